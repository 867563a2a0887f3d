// The screens' figures on the reference ledger (100,000 transactions; design
// budget: well under 10 ms each), and saving the add-transaction form (budget:
// 5 ms for 20 items, the sealed save excluded: it runs off the interface
// thread). Each is measured through the command registry as the page calls it
// (arguments decoded, work done, the answer's JSON text made), most also alone.
#include "account/api_client.hpp"
#include "bridge/bridge.hpp"
#include "coach/coach_commands.hpp"
#include "coach/financial_summary.hpp"
#include "ledger/db/database.hpp"
#include "ledger/store/store_commands.hpp"
#include "ledger/store/store_view.hpp"
#include "platform/clock.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "reference_ledger.hpp"
#include "screens/budgets/budget_commands.hpp"
#include "screens/categories/categories_page.hpp"
#include "screens/categories/category_commands.hpp"
#include "screens/dashboard/dashboard_commands.hpp"
#include "screens/entry/entry_commands.hpp"
#include "screens/goals/goal_commands.hpp"
#include "screens/prices/price_commands.hpp"
#include "screens/receipts/receipt_answer.hpp"
#include "screens/statements/statement_review.hpp"
#include "screens/statements/statement_rows.hpp"
#include "screens/transactions/list_index.hpp"
#include "screens/transactions/transaction_commands.hpp"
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
        screens::budgets::registerBudgetCommands(registry, views);
        screens::goals::registerGoalCommands(registry, views);
        screens::dashboard::registerDashboardCommands(registry, views);
        screens::categories::registerCategoryCommands(registry, views);
        screens::entry::registerEntryCommands(registry, views);
        screens::transactions::registerTransactionCommands(registry, views);
        screens::prices::registerPriceCommands(registry, views);
        viewId = views.open(registry.pageGeneration());
    }

    // One call as the page makes it; the answer is turned into its JSON text.
    std::size_t call(const char* name) { return call(name, nlohmann::json::object()).dump().size(); }
    nlohmann::json call(const char* name, nlohmann::json args) {
        args["viewId"] = viewId;
        nlohmann::json answer;
        bool ok = false;
        registry.dispatch(name, args, bridge::Reply([&](bool done, const nlohmann::json& value) {
                              ok = done;
                              benchmark::DoNotOptimize(value.dump()); // the text the page receives
                              answer = value;
                          }));
        if (!ok) throw std::runtime_error(std::string(name) + ": " + answer.dump());
        return answer;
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

// The price tracker over the reference ledger's receipt items (20,000, about
// 50 records for each of 400 products), before the entry form's save adds
// more. A load reads, folds and groups every record; the list and a product
// are answered from it.
std::string priceTracker(ReferenceView& ref) { return ref.call("prices.load", {})["trackerId"].get<std::string>(); }

void BM_PricesLoad(benchmark::State& state) {
    auto& ref = reference();
    nlohmann::json summary;
    for (auto _ : state) summary = ref.call("prices.load", {});
    state.counters["records"] = summary["figures"]["records"].get<double>();
    state.counters["products"] = summary["figures"]["products"].get<double>();
}
BENCHMARK(BM_PricesLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void pricesProductsBenchmark(benchmark::State& state, const char* search, const char* sort) {
    auto& ref = reference();
    const nlohmann::json args = {{"trackerId", priceTracker(ref)}, {"search", search}, {"sort", sort}};
    std::size_t shown = 0;
    for (auto _ : state) shown = ref.call("prices.products", args)["products"].size();
    state.counters["products"] = static_cast<double>(shown);
}

void BM_PricesProducts(benchmark::State& state) { pricesProductsBenchmark(state, "", "scans"); }
BENCHMARK(BM_PricesProducts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A store's name: every product bought there.
void BM_PricesProductsSearch(benchmark::State& state) { pricesProductsBenchmark(state, "market", "change"); }
BENCHMARK(BM_PricesProductsSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PricesProduct(benchmark::State& state) {
    auto& ref = reference();
    const std::string trackerId = priceTracker(ref);
    const auto list = ref.call("prices.products", {{"trackerId", trackerId}, {"search", ""}, {"sort", "scans"}});
    const nlohmann::json args = {{"trackerId", trackerId}, {"key", list["products"][0]["key"]}};
    std::size_t points = 0;
    for (auto _ : state) points = ref.call("prices.product", args)["points"].size();
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_PricesProduct)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// An expense with 20 items, shipping, tax and a discount, saved as the page
// saves it: a fresh form and key, the form filled in, then entry.save.
nlohmann::json filledForm(ReferenceView& ref) {
    nlohmann::json fresh = ref.call("entry.newForm", nlohmann::json::object());
    nlohmann::json form = fresh["form"];
    form["title"] = "Corner Market";
    form["amount"] = "84.20";
    form["date"] = "2024-12-30";
    form["shipping"] = "4.99";
    form["tax"] = "6.10";
    form["discount"] = "2.00";
    form["items"] = nlohmann::json::array();
    for (int i = 0; i < 20; ++i)
        form["items"].push_back({{"name", "Article " + std::to_string(i)}, {"quantity", 1 + i % 3},
                                 {"unit_price", 1.25 + i}, {"total", (1.25 + i) * (1 + i % 3)}});
    form["items"].push_back({{"name", "Store coupon"}, {"quantity", 1}, {"unit_price", -1.5}, {"total", -1.5}});
    return nlohmann::json{{"saveToken", fresh["saveToken"]}, {"form", form}};
}

void BM_SaveTransactionWith20Items(benchmark::State& state) {
    auto& ref = reference();
    for (auto _ : state) {
        state.PauseTiming();
        const nlohmann::json args = filledForm(ref);
        state.ResumeTiming();
        const auto outcome = ref.call("entry.save", args);
        if (!outcome["saved"].get<bool>()) state.SkipWithError(outcome.dump().c_str());
    }
}
BENCHMARK(BM_SaveTransactionWith20Items)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The figures the form asks for after every keystroke.
void BM_EntryFiguresWith20Items(benchmark::State& state) {
    auto& ref = reference();
    const nlohmann::json args = {{"form", filledForm(ref)["form"]}};
    for (auto _ : state) benchmark::DoNotOptimize(ref.call("entry.figures", args));
}
BENCHMARK(BM_EntryFiguresWith20Items)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Opening a transaction's detail view: the lookup by key among 100,000 and
// the query of its receipt items.
void BM_TransactionDetail(benchmark::State& state) {
    auto& ref = reference();
    const auto& list = ref.views.get(ref.viewId).transactions();
    const nlohmann::json args = {{"transactionId", list[list.size() - 1].id}};
    for (auto _ : state) benchmark::DoNotOptimize(ref.call("transactions.detail", args));
}
BENCHMARK(BM_TransactionDetail)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);


// The dashboard, budgets and goals screens, one call each as the page makes it.
// The dashboard walks every transaction once; the budgets screen walks them
// once for all its budgets, reading each distinct date text once in a row.
void BM_DashboardFigures(benchmark::State& state) {
    auto& ref = reference();
    for (auto _ : state) benchmark::DoNotOptimize(ref.call("dashboard.figures", nlohmann::json::object()));
}
BENCHMARK(BM_DashboardFigures)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void budgetsBenchmark(benchmark::State& state, nlohmann::json year, int monthIndex) {
    auto& ref = reference();
    const nlohmann::json args = {{"year", std::move(year)}, {"monthIndex", monthIndex}};
    nlohmann::json answer;
    for (auto _ : state) benchmark::DoNotOptimize(answer = ref.call("budgets.screen", args));
    state.counters["budgets"] = static_cast<double>(answer["budgets"].size());
}

void BM_BudgetsOneMonth(benchmark::State& state) { budgetsBenchmark(state, 2024, 6); }
BENCHMARK(BM_BudgetsOneMonth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BudgetsOneYear(benchmark::State& state) { budgetsBenchmark(state, 2024, 0); }
BENCHMARK(BM_BudgetsOneYear)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BudgetsAllYears(benchmark::State& state) { budgetsBenchmark(state, "all", 0); }
BENCHMARK(BM_BudgetsAllYears)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GoalsScreen(benchmark::State& state) {
    auto& ref = reference();
    nlohmann::json answer;
    for (auto _ : state) benchmark::DoNotOptimize(answer = ref.call("goals.screen", nlohmann::json::object()));
    state.counters["goals"] = static_cast<double>(answer["goals"].size());
}
BENCHMARK(BM_GoalsScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The transactions list as the page asks for it: the query's figures and the
// shown list (kept for the windows), then a window of 60 lines. The reference
// ledger's months hold about 830 transactions, its years about 10,000.
nlohmann::json listQuery(nlohmann::json year, int monthIndex, const char* search = "") {
    return {{"query",
             {{"year", std::move(year)}, {"monthIndex", monthIndex}, {"type", "all"}, {"status", "all"},
              {"categoryId", "all"}, {"walletId", nullptr}, {"search", search}}}};
}

void listBenchmark(benchmark::State& state, const nlohmann::json& args) {
    auto& ref = reference();
    nlohmann::json answer;
    for (auto _ : state) benchmark::DoNotOptimize(answer = ref.call("transactions.list", args));
    state.counters["shown"] = answer["shownCount"].get<double>();
    state.counters["lines"] = answer["lineCount"].get<double>();
}

void BM_ListOneMonth(benchmark::State& state) { listBenchmark(state, listQuery(2024, 6)); }
BENCHMARK(BM_ListOneMonth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ListOneYear(benchmark::State& state) { listBenchmark(state, listQuery(2024, 0)); }
BENCHMARK(BM_ListOneYear)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ListAllYears(benchmark::State& state) { listBenchmark(state, listQuery("all", 0)); }
BENCHMARK(BM_ListAllYears)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A merchant's name typed in lower case, matched in every year.
void BM_ListSearchAllYears(benchmark::State& state) { listBenchmark(state, listQuery(2024, 6, "market")); }
BENCHMARK(BM_ListSearchAllYears)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 60 lines from the middle of all years' list, headers and rows.
void BM_ListLinesWindow(benchmark::State& state) {
    auto& ref = reference();
    const auto list = ref.call("transactions.list", listQuery("all", 0));
    const nlohmann::json args = {
        {"listId", list["listId"]}, {"offset", list["lineCount"].get<int>() / 2}, {"limit", 60}};
    for (auto _ : state) {
        const auto window = ref.call("transactions.lines", args);
        if (window["stale"].get<bool>() || window["lines"].size() != 60) state.SkipWithError("no window");
    }
}
BENCHMARK(BM_ListLinesWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the first list after a change of the view's transactions pays on top:
// the index made again.
void BM_ListIndex(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(screens::transactions::ListIndex(view));
}
BENCHMARK(BM_ListIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// A scanned receipt of 20 lines (one a discount) filled into a fresh form:
// the category match and the duplicate test walk the reference ledger.
void BM_ReceiptAnswerFillsTheForm(benchmark::State& state) {
    auto& ref = reference();
    nlohmann::json answer = {{"transaction",
                              {{"title", "Corner Market"}, {"amount", 84.2}, {"date", "2024-12-30"}, {"time", "18:05"},
                               {"type", "expense"}, {"tax", 6.1}, {"category", "Steakhouse"}}},
                             {"items", nlohmann::json::array()}};
    for (int i = 0; i < 19; ++i)
        answer["items"].push_back({{"name", "ARTICLE " + std::to_string(i)}, {"quantity", 1}, {"unit_price", 1.25 + i},
                                   {"total", 1.25 + i}});
    answer["items"].push_back({{"name", "INSTANT SAVINGS"}, {"quantity", 1}, {"unit_price", -1.0}, {"total", -1.0}});
    const nlohmann::json fresh = ref.call("entry.newForm", nlohmann::json::object())["form"];
    for (auto _ : state) {
        auto form = fresh.get<screens::entry::EntryForm>();
        screens::receipts::fillEntryForm(form, screens::receipts::readReceiptAnswer(answer), *ref.view, {2025, 1, 1});
        benchmark::DoNotOptimize(nlohmann::json(form).dump());
    }
}
BENCHMARK(BM_ReceiptAnswerFillsTheForm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A statement of 300 rows: reading the answer into review rows (filter, keys,
// duplicates and category guesses against 100,000 transactions), and the
// review figures the page asks for after every change, with the rows decoded
// and the answer written as the bridge does.
nlohmann::json statementAnswer(int count) {
    static const char* kPayees[] = {"PAYROLL ACME CORP", "CORNER MARKET", "NETFLIX.COM", "SHELL 4411",
                                    "CITY WATER", "PHARMACY PLUS", "TRANSFER TO SAVINGS", "BURGER BARN"};
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back({{"date", "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                                     std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)},
                        {"description", kPayees[i % 8]},
                        {"amount", 5.0 + (i * 37 % 4000) / 10.0},
                        {"type", i % 8 == 0 ? "income" : "expense"},
                        {"category", i % 3 == 0 ? "Groceries" : ""}});
    return {{"transactions", rows}};
}

void BM_StatementRead300Rows(benchmark::State& state) {
    auto& ref = reference();
    const nlohmann::json answer = statementAnswer(300);
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json(screens::statements::statementRows(answer, *ref.view)).dump());
}
BENCHMARK(BM_StatementRead300Rows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StatementReview300Rows(benchmark::State& state) {
    auto& ref = reference();
    const nlohmann::json rows = screens::statements::statementRows(statementAnswer(300), *ref.view);
    for (auto _ : state) {
        const auto decoded = rows.get<std::vector<screens::statements::StatementRow>>();
        const auto review = screens::statements::statementReview("statement.pdf", decoded, ref.view->categories(), {});
        benchmark::DoNotOptimize(nlohmann::json(review).dump());
    }
}
BENCHMARK(BM_StatementReview300Rows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The money coach's state as the page asks for it: the financial summary (one
// walk over the transactions, then each budget's all-time spending) and the
// figures around the conversation. No question is asked, so the account
// server is never reached.
struct CoachCommands {
    struct NoServer : platform::HttpClient {
        void send(platform::HttpRequest, Done) override {}
    };
    platform::VirtualEventLoop loop;
    NoServer http;
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    account::AccountEvents events;
    account::PageNavigator navigator;
    account::ApiClient api;

    explicit CoachCommands(ReferenceView& ref)
        : api(account::ApiConfig("https://api.test", "rt.test"), http, secrets, settings, ref.log, events, navigator) {
        coach::registerCoachCommands(ref.registry, ref.views,
                                     {loop, api, [] { return std::string(); }, settings, ref.random, ref.log, nullptr});
    }
};

void BM_CoachSummary(benchmark::State& state) {
    const StoreView& view = referenceView();
    for (auto _ : state) benchmark::DoNotOptimize(coach::financialSummary(view));
}
BENCHMARK(BM_CoachSummary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CoachStateThroughTheBridge(benchmark::State& state) {
    auto& ref = reference();
    static CoachCommands commands(ref);
    for (auto _ : state) benchmark::DoNotOptimize(ref.call("coach.state"));
}
BENCHMARK(BM_CoachStateThroughTheBridge)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
