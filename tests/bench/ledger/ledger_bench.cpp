// Benchmarks of the ledger core on the reference ledger (design budget §9).
#include "ledger/db/database.hpp"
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
struct Session {
    NullLogger log;
    LedgerDatabase db{log};
    platform::ManualClock clock{1'735'700'000'000}; // early 2025, after the ten years
    platform::OpenSslRandom random;
    NoSave saver;
    StoreDeps deps{db, clock, random, log, saver};

    Session() { db.openDatabase(referenceImage()); }
};

void BM_OpenLoadAndRecurringPass(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        s.db.openDatabase(referenceImage());
        StoreView view(s.deps);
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

void BM_LoadViewOnly(benchmark::State& state) {
    Session s;
    StoreView view(s.deps);
    for (auto _ : state) {
        view.load();
        benchmark::DoNotOptimize(view.transactions().size());
    }
}
BENCHMARK(BM_LoadViewOnly)->Unit(benchmark::kMillisecond);

void BM_ExportDatabase(benchmark::State& state) {
    Session s;
    for (auto _ : state) {
        auto image = s.db.exportDatabase();
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_ExportDatabase)->Unit(benchmark::kMillisecond);

void BM_AddTransaction(benchmark::State& state) {
    Session s;
    StoreView view(s.deps);
    const std::string category = view.categories()[3].id;
    int n = 0;
    for (auto _ : state) {
        s.clock.advance(1);
        Transaction t;
        t.title = (n++ % 2) ? "Corner Grocer" : "New Place " + std::to_string(n);
        t.amount = 12.34;
        t.categoryId = category;
        t.walletId = view.wallets()[0].id;
        t.date = "2025-01-01";
        t.time = "10:00";
        benchmark::DoNotOptimize(view.addTransaction(std::move(t)));
    }
}
BENCHMARK(BM_AddTransaction)->Unit(benchmark::kMicrosecond);

void BM_WalletBalancesAllWallets(benchmark::State& state) {
    Session s;
    StoreView view(s.deps);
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
    StoreView view(s.deps);
    for (auto _ : state) benchmark::DoNotOptimize(view.getWalletBalances());
}
BENCHMARK(BM_WalletBalancesOnePass)->Unit(benchmark::kMillisecond);

// Heap held by one loaded view, beyond the open ledger itself.
void BM_LoadedViewMemory(benchmark::State& state) {
    Session s;
    double bytes = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        auto view = std::make_unique<StoreView>(s.deps);
        const auto after = mallinfo2().uordblks;
        bytes = static_cast<double>(after - before);
        benchmark::DoNotOptimize(view.get());
    }
    state.counters["viewHeapMiB"] = bytes / (1024.0 * 1024.0);
    state.counters["ledgerImageMiB"] = static_cast<double>(referenceImage().size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadedViewMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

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
