// The figures of the wallets screen and the categories page on the reference
// ledger (100,000 transactions; design budget: well under 10 ms each). Each is
// measured alone and through the command registry as the page calls it
// (arguments decoded, figures worked out, the answer's JSON text made).
#include "bridge/bridge.hpp"
#include "ledger/db/database.hpp"
#include "ledger/store/store_commands.hpp"
#include "ledger/store/store_view.hpp"
#include "platform/clock.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "reference_ledger.hpp"
#include "screens/categories/categories_page.hpp"
#include "screens/categories/category_commands.hpp"
#include "screens/wallets/wallet_commands.hpp"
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
    // The same ledger behind the commands, as the page reaches it.
    StoreViews views{deps};
    bridge::CommandRegistry registry;
    std::string viewId;

    ReferenceView() {
        db.openDatabase(bench::buildReferenceLedger());
        view = std::make_unique<StoreView>(views.source());
        registerStoreCommands(registry, views, nullptr);
        screens::wallets::registerWalletCommands(registry, views);
        screens::categories::registerCategoryCommands(registry, views);
        viewId = views.open(registry.pageGeneration());
    }

    // One call as the page makes it; the answer is turned into its JSON text.
    std::size_t call(const char* name) {
        std::size_t size = 0;
        registry.dispatch(name, nlohmann::json{{"viewId", viewId}},
                          bridge::Reply([&](bool, const nlohmann::json& value) { size = value.dump().size(); }));
        return size;
    }
};

ReferenceView& reference() {
    static ReferenceView instance;
    return instance;
}

const StoreView& referenceView() { return *reference().view; }

void BM_WalletsScreen(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(screens::wallets::walletsScreen(view));
    state.counters["transactions"] = static_cast<double>(view.transactions().size());
    state.counters["wallets"] = static_cast<double>(view.wallets().size());
}
BENCHMARK(BM_WalletsScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WalletsScreenThroughTheBridge(benchmark::State& state) {
    auto& ref = reference();
    for (auto _ : state) benchmark::DoNotOptimize(ref.call("wallets.screen"));
}
BENCHMARK(BM_WalletsScreenThroughTheBridge)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CategoriesPage(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(screens::categories::categoriesPage(view));
    state.counters["transactions"] = static_cast<double>(view.transactions().size());
    state.counters["categories"] = static_cast<double>(view.categories().size());
}
BENCHMARK(BM_CategoriesPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CategoriesPageThroughTheBridge(benchmark::State& state) {
    auto& ref = reference();
    for (auto _ : state) benchmark::DoNotOptimize(ref.call("categories.page"));
}
BENCHMARK(BM_CategoriesPageThroughTheBridge)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
