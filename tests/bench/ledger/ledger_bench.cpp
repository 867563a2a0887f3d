// Benchmarks of the ledger core on the reference ledger (design budget §9).
#include "ledger/db/database.hpp"
#include "ledger/db/ledger_copy.hpp"
#include "ledger/store/ledger_snapshot.hpp"
#include "ledger/store/snapshot_source.hpp"
#include "ledger/store/store_view.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "reference_ledger.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace quavel;
using namespace quavel::ledger;

namespace {

struct NullLogger : platform::Logger {
    void log(platform::LogLevel, std::string_view, std::string_view) override {}
};

struct NoSave : SaveRequester {
    void flushSave() override {}
};

const std::vector<std::uint8_t>& referenceImage() {
    static const std::vector<std::uint8_t> image = bench::buildReferenceLedger();
    return image;
}

// A ledger session over the reference ledger, with the seams a view needs.
// Snapshots are read on the calling thread, so a view is loaded once made.
struct Session {
    NullLogger log;
    LedgerDatabase db{log};
    platform::ManualClock clock{1'735'700'000'000}; // early 2025, after the ten years
    platform::OpenSslRandom random;
    NoSave saver;
    StoreDeps deps{db, clock, random, log, saver};
    SnapshotSource source{deps};

    Session() { db.openDatabase(referenceImage()); }
};

// Heap in use, small blocks and large (mapped) ones.
std::size_t heapInUse() {
    malloc_trim(0);
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_OpenLoadAndRecurringPass(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        s.db.openDatabase(referenceImage());
        StoreView view(s.source);
        benchmark::DoNotOptimize(view.transactions().size());
    }
    state.counters["imageBytes"] = static_cast<double>(referenceImage().size());
}
BENCHMARK(BM_OpenLoadAndRecurringPass)->Unit(benchmark::kMillisecond);

void BM_OpenDatabaseOnly(benchmark::State& state) {
    Session s;
    for (auto _ : state) s.db.openDatabase(referenceImage());
}
BENCHMARK(BM_OpenDatabaseOnly)->Unit(benchmark::kMillisecond);

// What runs off the interface thread: every list read from a copy of the
// ledger into one snapshot, goal amounts and the recurring pass's input.
void BM_SnapshotBuild(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        const LedgerCopy copy(s.db.exportDatabase());
        auto read = readLedgerSnapshot(copy, s.clock.nowMs(), s.log);
        benchmark::DoNotOptimize(read.snapshot.transactions->size());
    }
}
BENCHMARK(BM_SnapshotBuild)->Unit(benchmark::kMillisecond);

// A view's load after another view changed one transaction: the shared
// snapshot takes in the written row, then the recurring pass runs. All of it
// on the interface thread.
void BM_ReloadAfterAnEdit(benchmark::State& state) {
    Session s;
    StoreView editor(s.source);
    StoreView view(s.source);
    const std::string id = editor.transactions()[50'000].id;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.updateTransaction(id, [&](Transaction& t) { t.amount = ++n; });
        state.ResumeTiming();
        view.load();
        benchmark::DoNotOptimize(view.transactions().size());
    }
}
BENCHMARK(BM_ReloadAfterAnEdit)->Unit(benchmark::kMillisecond);

void BM_ExportDatabase(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        auto image = s.db.exportDatabase();
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_ExportDatabase)->Unit(benchmark::kMillisecond);

// A view opened while nothing changed since the last snapshot.
void BM_OpenViewOnUnchangedLedger(benchmark::State& state) {
    Session s;
    StoreView first(s.source);
    for (auto _ : state) {
        StoreView view(s.source);
        benchmark::DoNotOptimize(view.transactions().size());
    }
}
BENCHMARK(BM_OpenViewOnUnchangedLedger)->Unit(benchmark::kMicrosecond);

void BM_AddTransaction(benchmark::State& state) {
    Session s;
    StoreView view(s.source);
    const std::string category = view.categories()[3].id;
    int n = 0;
    for (auto _ : state) {
        s.clock.advance(1);
        Transaction t;
        t.title = (n++ % 2) ? std::string("Corner Grocer") : "New Place " + std::to_string(n);
        t.amount = 12.34;
        t.categoryId = category;
        t.walletId = view.wallets()[0].id;
        t.date = "2025-01-01";
        t.time = "10:00";
        benchmark::DoNotOptimize(view.addTransaction(std::move(t)));
    }
}
BENCHMARK(BM_AddTransaction)->Unit(benchmark::kMicrosecond);

// Changing one transaction in a view that shares its records with another.
void BM_UpdateSharedTransaction(benchmark::State& state) {
    Session s;
    StoreView other(s.source);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<StoreView>(s.source);
        const std::string id = view->transactions()[50'000].id;
        state.ResumeTiming();
        view->updateTransaction(id, [&](Transaction& t) { t.amount = ++n; });
        benchmark::DoNotOptimize(view->transactions().size());
    }
}
BENCHMARK(BM_UpdateSharedTransaction)->Unit(benchmark::kMicrosecond);

void BM_WalletBalancesAllWallets(benchmark::State& state) {
    Session s;
    StoreView view(s.source);
    for (auto _ : state) {
        double total = 0;
        for (const auto& w : view.wallets()) total += view.getWalletBalance(w.id);
        benchmark::DoNotOptimize(total);
    }
    state.counters["wallets"] = static_cast<double>(view.wallets().size());
}
BENCHMARK(BM_WalletBalancesAllWallets)->Unit(benchmark::kMillisecond);

void BM_WalletBalancesOnePass(benchmark::State& state) {
    Session s;
    StoreView view(s.source);
    for (auto _ : state) benchmark::DoNotOptimize(view.getWalletBalances());
}
BENCHMARK(BM_WalletBalancesOnePass)->Unit(benchmark::kMillisecond);

// Heap held by the first loaded view of a newly opened ledger (the shared
// snapshot), then by a second and a third view on the unchanged ledger, and
// by a view after it changed one transaction of its own.
void BM_ViewMemory(benchmark::State& state) {
    double first = 0, second = 0, third = 0, changed = 0;
    for (auto _ : state) {
        Session s;
        std::vector<std::unique_ptr<StoreView>> views;
        auto before = heapInUse();
        views.push_back(std::make_unique<StoreView>(s.source));
        first = static_cast<double>(heapInUse()) - static_cast<double>(before);
        before = heapInUse();
        views.push_back(std::make_unique<StoreView>(s.source));
        second = static_cast<double>(heapInUse()) - static_cast<double>(before);
        before = heapInUse();
        views.push_back(std::make_unique<StoreView>(s.source));
        third = static_cast<double>(heapInUse()) - static_cast<double>(before);
        before = heapInUse();
        const std::string id = views[2]->transactions()[50'000].id;
        views[2]->updateTransaction(id, [](Transaction& t) { t.amount += 1; });
        changed = static_cast<double>(heapInUse()) - static_cast<double>(before);
        benchmark::DoNotOptimize(views.data());
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["firstViewMiB"] = first / kMiB;
    state.counters["secondViewKiB"] = second / 1024.0;
    state.counters["thirdViewKiB"] = third / 1024.0;
    state.counters["ownChangeKiB"] = changed / 1024.0;
    state.counters["bytesPerTransaction"] = first / 100'000.0;
    state.counters["ledgerImageMiB"] = static_cast<double>(referenceImage().size()) / kMiB;
}
BENCHMARK(BM_ViewMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
