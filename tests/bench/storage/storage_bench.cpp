// Sealing, opening, saving and backing up the reference ledger. Besides the
// wall time, the save reports how much of it ran on the interface thread (the
// design budget: a save ≤ 350 ms, of which ≤ 30 ms on the interface thread).
// A backup without its dialog has a budget of 200 ms.
#include "ledger/db/database.hpp"
#include "platform/clock.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "reference_ledger.hpp"
#include "storage/file_system.hpp"
#include "storage/handle_store.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/local_file_provider.hpp"
#include "storage/sealed_file.hpp"
#include "storage/settings/backup_file.hpp"
#include "storage/storage_layer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace quavel::storage {
namespace {

using Clock = std::chrono::steady_clock;

const Bytes& referenceImage() {
    static const Bytes image = ledger::bench::buildReferenceLedger();
    return image;
}

const Bytes& referenceSealed() {
    static const Bytes sealed = [] {
        platform::OpenSslRandom random;
        return sealLedgerImage(referenceImage(), "reference-account-key", random);
    }();
    return sealed;
}

void setSizeCounters(benchmark::State& state, std::size_t bytes) {
    state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_DeriveLedgerKey(benchmark::State& state) {
    std::array<std::uint8_t, kSaltSize> salt{};
    for (auto _ : state) benchmark::DoNotOptimize(deriveLedgerKey("reference-account-key", salt));
}
BENCHMARK(BM_DeriveLedgerKey)->Unit(benchmark::kMillisecond);

void BM_SealReferenceLedger(benchmark::State& state) {
    platform::OpenSslRandom random;
    const Bytes& image = referenceImage();
    for (auto _ : state) benchmark::DoNotOptimize(sealLedgerImage(image, "reference-account-key", random));
    setSizeCounters(state, image.size());
}
BENCHMARK(BM_SealReferenceLedger)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenSealedReferenceLedger(benchmark::State& state) {
    const Bytes& sealed = referenceSealed();
    for (auto _ : state) benchmark::DoNotOptimize(openLedgerFile(sealed, "reference-account-key"));
    setSizeCounters(state, sealed.size());
}
BENCHMARK(BM_OpenSealedReferenceLedger)->Unit(benchmark::kMillisecond)->Iterations(5);

// The event loop, timing every task it runs on the interface thread.
class TimedLoop : public platform::EventLoop {
public:
    explicit TimedLoop(platform::linux_impl::GlibEventLoop& inner) : inner_(inner) {}
    TimerId setTimeout(std::chrono::milliseconds delay, Task fn) override {
        return inner_.setTimeout(delay, timed(std::move(fn)));
    }
    void clearTimeout(TimerId id) override { inner_.clearTimeout(id); }
    void post(Task fn) override { inner_.post(timed(std::move(fn))); }
    void runInBackground(Task work, Task done) override { inner_.runInBackground(std::move(work), timed(std::move(done))); }
    std::int64_t monotonicMs() const override { return inner_.monotonicMs(); }

    // Runs `fn` now on this thread and counts it.
    void runTimed(const Task& fn) { timed(fn)(); }
    double interfaceMs() const { return interfaceMs_; }
    double interfaceCpuMs() const { return interfaceCpuMs_; }
    void reset() { interfaceMs_ = interfaceCpuMs_ = 0; }

private:
    // CPU time of this thread, so that a busy machine preempting the loop
    // does not count as work done on it.
    static double threadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    }
    Task timed(Task fn) {
        return [this, fn = std::move(fn)] {
            const auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            fn();
            interfaceMs_ += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            interfaceCpuMs_ += threadCpuMs() - cpuStart;
        };
    }
    platform::linux_impl::GlibEventLoop& inner_;
    double interfaceMs_ = 0;
    double interfaceCpuMs_ = 0;
};

// The part of a save that must run on the interface thread: the export.
void BM_ExportReferenceLedger(benchmark::State& state) {
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    db.openDatabase(referenceImage());
    for (auto _ : state) benchmark::DoNotOptimize(db.exportDatabase());
    setSizeCounters(state, referenceImage().size());
}
BENCHMARK(BM_ExportReferenceLedger)->Unit(benchmark::kMillisecond);

// One autosave of the open reference ledger to a local file: export, seal
// with the key in force, atomic write with fsync.
void BM_SaveReferenceLedgerToLocalFile(benchmark::State& state) {
    platform::linux_impl::GlibEventLoop glib(2);
    TimedLoop loop(glib);
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    db.openDatabase(referenceImage());
    LedgerDatabasePort port(db);
    platform::OpenSslRandom random;
    platform::MemorySecretStore secrets(loop);
    platform::MemoryKeyValueStore settings;
    struct NoHttp : platform::HttpClient {
        void send(platform::HttpRequest, Done) override {}
    } http;
    const auto dir = std::filesystem::temp_directory_path() / "quavel-storage-bench";
    std::filesystem::create_directories(dir);
    PosixFileSystem files;
    auto handles = HandleStore::forUser(settings, files, (dir / "private").string(), "bench");
    StorageLayer layer({loop, random, log, port, secrets, settings,
                        ServerAccess{http, [](std::string_view p) { return std::string(p); },
                                     [](std::function<void(std::string)> done) { done(""); }},
                        {}});
    platform::SystemClock clock;
    auto provider = LocalFileProvider::create({loop, clock, files, handles, nullptr, dir.string()});
    // Without dialogs the provider writes its private copy: the same atomic
    // write path as a chosen file.
    layer.setActiveProvider(provider);
    layer.setLedgerKey(KeyText("reference-account-key"));

    double interfaceTotal = 0;
    double interfaceCpuTotal = 0;
    double worst = 0;
    for (auto _ : state) {
        db.markDirty();
        loop.reset();
        bool finished = false;
        loop.runTimed([&] {
            layer.flushSave([&] {
                finished = true;
                glib.quit();
            });
        });
        if (!finished) glib.run();
        if (db.isDirty()) state.SkipWithError("the save failed");
        interfaceTotal += loop.interfaceMs();
        interfaceCpuTotal += loop.interfaceCpuMs();
        worst = std::max(worst, loop.interfaceMs());
    }
    state.counters["interface_ms"] = interfaceTotal / static_cast<double>(state.iterations());
    state.counters["interface_ms_worst"] = worst;
    state.counters["interface_cpu_ms"] = interfaceCpuTotal / static_cast<double>(state.iterations());
    setSizeCounters(state, referenceImage().size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveReferenceLedgerToLocalFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The settings screen's backup without its dialog: flush (nothing pending,
// as after an autosave), the stored form sealed with the key in force, and
// the atomic write of the backup file.
void BM_BackupReferenceLedger(benchmark::State& state) {
    platform::linux_impl::GlibEventLoop glib(2);
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    db.openDatabase(referenceImage());
    LedgerDatabasePort port(db);
    platform::OpenSslRandom random;
    platform::MemorySecretStore secrets(glib);
    platform::MemoryKeyValueStore settings;
    struct NoHttp : platform::HttpClient {
        void send(platform::HttpRequest, Done) override {}
    } http;
    const auto dir = std::filesystem::temp_directory_path() / "quavel-backup-bench";
    std::filesystem::create_directories(dir);
    PosixFileSystem files;
    StorageLayer layer({glib, random, log, port, secrets, settings,
                        ServerAccess{http, [](std::string_view p) { return std::string(p); },
                                     [](std::function<void(std::string)> done) { done(""); }},
                        {}});
    layer.setLedgerKey(KeyText("reference-account-key"));
    db.clearDirty();
    platform::SystemClock clock;
    quavel::storage::settings::BackupMaker backups({glib, clock, log, layer, files, nullptr, dir.string()});
    const std::string path = (dir / "quavel-backup.sqlite").string();

    for (auto _ : state) {
        bool finished = false;
        bool failed = false;
        backups.writeBackup(path, [&](Result<Unit> written) {
            failed = !written.ok();
            finished = true;
            glib.quit();
        });
        if (!finished) glib.run();
        if (failed) state.SkipWithError("the backup failed");
    }
    setSizeCounters(state, referenceImage().size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BackupReferenceLedger)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace
} // namespace quavel::storage

BENCHMARK_MAIN();
