// The figures of the wallets screen and the categories page on the reference
// ledger (100,000 transactions; design budget: well under 10 ms each). Each is
// measured alone and with its JSON text, the form in which it crosses the
// bridge.
#include "ledger/db/database.hpp"
#include "ledger/store/store_view.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "reference_ledger.hpp"
#include "screens/categories/categories_page.hpp"
#include "screens/wallets/wallet_figures.hpp"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quavel;
using namespace quavel::ledger;

namespace {

struct NoSave : SaveRequester {
    void flushSave() override {}
};

// One loaded view of the reference ledger, shared by every benchmark.
struct ReferenceView {
    platform::MemoryLogger log;
    LedgerDatabase db{log};
    platform::ManualClock clock{1'735'700'000'000}; // early 2025, after the ten years
    platform::OpenSslRandom random;
    NoSave saver;
    StoreDeps deps{db, clock, random, log, saver};
    std::unique_ptr<StoreView> view;

    ReferenceView() {
        db.openDatabase(bench::buildReferenceLedger());
        view = std::make_unique<StoreView>(deps);
    }
};

const StoreView& referenceView() {
    static ReferenceView reference;
    return *reference.view;
}

void BM_WalletsScreen(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(screens::wallets::walletsScreen(view));
    state.counters["transactions"] = static_cast<double>(view.transactions().size());
    state.counters["wallets"] = static_cast<double>(view.wallets().size());
}
BENCHMARK(BM_WalletsScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WalletsScreenAsJson(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json(screens::wallets::walletsScreen(view)).dump());
}
BENCHMARK(BM_WalletsScreenAsJson)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CategoriesPage(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(screens::categories::categoriesPage(view));
    state.counters["transactions"] = static_cast<double>(view.transactions().size());
    state.counters["categories"] = static_cast<double>(view.categories().size());
}
BENCHMARK(BM_CategoriesPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CategoriesPageAsJson(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json(screens::categories::categoriesPage(view)).dump());
}
BENCHMARK(BM_CategoriesPageAsJson)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor under both: one walk over the transactions reading two fields.
void BM_WalkOnly(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& t : view.transactions())
            if (t.paid) sum += t.amount;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
