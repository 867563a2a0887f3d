// store.open, store.load and store.refresh when the ledger's records are read
// off the interface thread: answered once the view holds them, with every
// other call answered at once meanwhile. Background work runs only when the
// virtual loop is drained.
#include "command_harness.hpp"
#include "ledger/store/row_mapping.hpp"
#include "platform/virtual_event_loop.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::ledger::testing;

namespace {

// Counts the reads sent off the interface thread.
class CountingLoop : public platform::VirtualEventLoop {
public:
    // The call is counted and then handed on unchanged, so work and done still run only when the
    // loop is drained.
    void runInBackground(Task work, Task done) override {
        ++backgroundRuns;
        VirtualEventLoop::runInBackground(std::move(work), std::move(done));
    }
    int backgroundRuns = 0;
};

// The number of transaction rows SetUp inserts; tests compare view and page counts against it.
constexpr int kSeeded = 1200;

struct AsyncOpenTest : StoreFixture {
    CountingLoop loop;
    bridge::CommandRegistry registry;
    RecordingSink sink;
    // These views get the counting loop, so their reads go to the background, unlike the fixture's
    // own source, which reads on the calling thread.
    StoreViews views{StoreDeps{db, clock, random, log, saver}, &loop};

    void SetUp() override {
        registerStoreCommands(registry, views, &sink);
        db.createDatabase();
        // The recursive query yields i from 1 to kSeeded, one row each: for i = 8 it inserts key
        // 'seed8', title 'Title 1' (8 % 7), amount 8, and a creation time 8 minutes past the base,
        // since each step adds 60000 ms.
        db.runStatement("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(kSeeded) +
                        ") INSERT INTO transactions (transaction_pk, name, amount, date_created) "
                        "SELECT 'seed' || i, 'Title ' || (i % 7), i, 1700000000000 + i * 60000 FROM n");
        // The read the new ledger started by itself saw it empty; with the
        // seeding beyond what the journal follows, the first view needs a
        // whole read again. The tests count their own reads.
        db.forgetRowChanges();
        // Any read started by creating the ledger runs here, and the counter is reset afterwards,
        // so each test sees only the background runs its own calls cause.
        loop.runUntilIdle();
        loop.backgroundRuns = 0;
    }

    // An answer that may come later: empty until it does.
    using Pending = std::shared_ptr<std::optional<Answer>>;
    // The reply captures a copy of the shared pointer, so it can fill the answer now, after a
    // drain, or after the caller has dropped its handle.
    Pending call(const std::string& name, const Json& args = Json::object()) {
        auto answer = std::make_shared<std::optional<Answer>>();
        registry.dispatch(name, args, bridge::Reply([answer](bool ok, const Json& v) { *answer = Answer{ok, v}; }));
        return answer;
    }

    // A call that must be answered at once, successfully.
    Json now(const std::string& name, const Json& args = Json::object()) {
        // After a failed expectation an empty Json comes back, so callers can index the result
        // without touching an empty optional.
        const auto a = call(name, args);
        EXPECT_TRUE(a->has_value()) << name << " should be answered at once";
        if (!a->has_value()) return {};
        EXPECT_TRUE((*a)->ok) << name << ": " << (*a)->value.dump();
        return (*a)->value;
    }

    std::string viewIdOf(const Pending& answer) {
        EXPECT_TRUE(answer->has_value());
        // An empty id marks an open that is unanswered or failed, which callers assert on with
        // id.empty().
        if (!answer->has_value() || !(*answer)->ok) return "";
        return (*answer)->value["viewId"].get<std::string>();
    }

    // A view that has loaded, and the loop drained.
    std::string openLoaded() {
        // The loop is drained before the id is read, because the answer only arrives once the
        // background read ends.
        const auto answer = call("store.open");
        loop.runUntilIdle();
        return viewIdOf(answer);
    }

    std::size_t transactionsIn(const std::string& viewId) {
        // The count is read through the store.lists command, the same path a page uses, and not
        // from the view object.
        return now("store.lists", {{"viewId", viewId}})["transactionCount"].get<std::size_t>();
    }
};

// An open on a freshly seeded ledger starts exactly one background read and stays unanswered until
// the loop drains; it is then answered with a finished view that holds all 1200 rows, the default
// wallet and six categories.
TEST_F(AsyncOpenTest, OpenIsAnsweredOnlyOnceTheRecordsAreRead) {
    const auto answer = call("store.open");
    EXPECT_FALSE(answer->has_value()) << "the read has not run yet";
    EXPECT_EQ(loop.backgroundRuns, 1);
    EXPECT_TRUE(views.source().building());

    loop.runUntilIdle();
    ASSERT_TRUE(answer->has_value());
    ASSERT_TRUE((*answer)->ok) << (*answer)->value.dump();
    const auto id = viewIdOf(answer);
    EXPECT_FALSE(views.get(id).loading());
    EXPECT_EQ(transactionsIn(id), static_cast<std::size_t>(kSeeded));
    const auto lists = now("store.lists", {{"viewId", id}});
    EXPECT_EQ(lists["wallets"].size(), 1u) << "the empty ledger's default wallet";
    EXPECT_EQ(lists["categories"].size(), 6u);
    const auto page = now("store.transactions", {{"viewId", id}, {"offset", 0}, {"limit", 2}});
    EXPECT_EQ(page["items"][0]["title"], "Title 1");
    EXPECT_EQ(page["total"], kSeeded);
    EXPECT_FALSE(views.source().building());
}

// Once the shared records are current, another open is answered inside dispatch with a new view id
// and no further read; after one added row, the next open takes it in without a read too, giving
// 1201.
TEST_F(AsyncOpenTest, OpenOnAnUnchangedLedgerIsAnsweredAtOnce) {
    const auto first = openLoaded();
    const auto again = call("store.open");
    ASSERT_TRUE(again->has_value()) << "the shared records are up to date";
    EXPECT_NE(viewIdOf(again), first);
    EXPECT_EQ(loop.backgroundRuns, 1);

    // A change a catch-up can take in is taken in on the spot too.
    now("store.addTransaction", {{"viewId", first}, {"transaction", {{"title", "Lunch"}, {"amount", 9}}}});
    const auto third = call("store.open");
    ASSERT_TRUE(third->has_value());
    EXPECT_EQ(transactionsIn(viewIdOf(third)), static_cast<std::size_t>(kSeeded) + 1);
    EXPECT_EQ(loop.backgroundRuns, 1);
}

// Opening a ledger image starts its own read at once, so a later store.open is answered
// synchronously and the counter stays at 1.
TEST_F(AsyncOpenTest, AnOpenedLedgerIsReadBeforeAnyViewAsks) {
    db.openDatabase(db.exportDatabase());
    EXPECT_EQ(loop.backgroundRuns, 1) << "opening starts the read";
    loop.runUntilIdle();
    const auto opened = call("store.open");
    ASSERT_TRUE(opened->has_value()) << "the records were ready";
    EXPECT_EQ(transactionsIn(viewIdOf(opened)), static_cast<std::size_t>(kSeeded));
    EXPECT_EQ(loop.backgroundRuns, 1);
}

// The read that opening starts leaves the wallets table empty and the database clean; only the
// first view's load writes the default wallet.
TEST_F(AsyncOpenTest, TheReadOnOpeningOnlyReadsTheDefaultsWaitForAView) {
    db.openDatabase(db.exportDatabase());
    loop.runUntilIdle();
    EXPECT_EQ(count("wallets"), 0u) << "an import may still be filling the ledger";
    EXPECT_FALSE(db.isDirty());
    const auto opened = call("store.open");
    ASSERT_TRUE(opened->has_value());
    EXPECT_EQ(count("wallets"), 1u) << "the view's load gives an empty ledger its wallet";
    EXPECT_EQ(views.get(viewIdOf(opened)).wallets().size(), 1u);
    EXPECT_EQ(views.get(viewIdOf(opened)).wallets()[0].name, "Main Wallet");
}

// While a rebuild runs, a loaded view keeps answering from its old lists, and close still works at
// once; only the new open waits for the drain.
TEST_F(AsyncOpenTest, CheapCallsAreAnsweredWhileABuildRuns) {
    const auto loaded = openLoaded();
    const auto other = openLoaded();
    db.openDatabase(db.exportDatabase()); // a new ledger: read whole again
    EXPECT_TRUE(views.source().building());
    EXPECT_TRUE(views.get(loaded).loading());

    // Two reads are already under way or done here: one from the opens, one from reopening the
    // ledger.
    const auto opening = call("store.open");
    EXPECT_FALSE(opening->has_value());
    EXPECT_EQ(transactionsIn(loaded), static_cast<std::size_t>(kSeeded)) << "the lists it had";
    now("store.transactions", {{"viewId", loaded}, {"offset", 0}, {"limit", 5}});
    now("store.close", {{"viewId", other}});
    EXPECT_THROW(views.get(other), StoreViewNotFoundError);
    EXPECT_FALSE(opening->has_value());

    loop.runUntilIdle();
    EXPECT_TRUE(opening->has_value());
    EXPECT_FALSE(views.get(loaded).loading());
}

// All three opens arrive before any drain, so they share the one background read.
TEST_F(AsyncOpenTest, OpensDuringOneBuildAreAnsweredByIt) {
    const auto a = call("store.open");
    const auto b = call("store.open");
    const auto c = call("store.open");
    EXPECT_EQ(loop.backgroundRuns, 1);
    EXPECT_FALSE(b->has_value());
    loop.runUntilIdle();
    EXPECT_EQ(loop.backgroundRuns, 1) << "one read for all three";
    for (const auto& answer : {a, b, c}) {
        const auto id = viewIdOf(answer);
        ASSERT_FALSE(id.empty());
        EXPECT_EQ(transactionsIn(id), static_cast<std::size_t>(kSeeded));
    }
    // And all three hold the very same records.
    EXPECT_EQ(&views.get(viewIdOf(a)).transactions()[700], &views.get(viewIdOf(c)).transactions()[700]);
}

// The count of 2 is the read for the first open plus the one reopening the ledger starts; load,
// refresh and whenLoaded all wait on that read and add none.
TEST_F(AsyncOpenTest, LoadAndRefreshWaitForTheBuildToo) {
    const auto id = openLoaded();
    db.openDatabase(db.exportDatabase());
    const auto load = call("store.load", {{"viewId", id}});
    const auto refresh = call("store.refresh", {{"viewId", id}});
    EXPECT_FALSE(load->has_value());
    EXPECT_FALSE(refresh->has_value());
    bool waited = false;
    views.get(id).whenLoaded([&] { waited = true; });
    EXPECT_FALSE(waited);
    loop.runUntilIdle();
    ASSERT_TRUE(load->has_value());
    ASSERT_TRUE(refresh->has_value());
    EXPECT_TRUE((*load)->ok);
    EXPECT_TRUE((*refresh)->ok);
    EXPECT_TRUE(waited);
    EXPECT_EQ(loop.backgroundRuns, 2) << "one read for the opened ledger and both calls";
    // Without a pending build, a load is answered at once.
    EXPECT_TRUE(call("store.load", {{"viewId", id}})->has_value());
}

// Neither open has been drained when the page reloads, so both pending answers are given as
// failures and both views are dropped; a later open still builds normally.
TEST_F(AsyncOpenTest, AViewClosedBeforeItsBuildEndsIsDroppedQuietly) {
    const auto survivor = call("store.open");
    const auto answer = call("store.open");
    ASSERT_EQ(views.size(), 2u);
    // The page reloads: its views go, one of them still opening.
    registry.pageReloaded();
    EXPECT_EQ(views.size(), 0u);
    ASSERT_TRUE(answer->has_value()) << "the dropped open call is answered";
    EXPECT_FALSE((*answer)->ok);
    ASSERT_TRUE(survivor->has_value());
    EXPECT_FALSE((*survivor)->ok);

    const auto fresh = call("store.open");
    loop.runUntilIdle();
    EXPECT_EQ(transactionsIn(viewIdOf(fresh)), static_cast<std::size_t>(kSeeded));
    EXPECT_EQ(views.size(), 1u);
}

// The load is parked on a read that outlives its view; when the read ends the load fails, and
// later calls for that id report StoreViewNotFoundError.
TEST_F(AsyncOpenTest, AStoreLoadOfAViewClosedMeanwhileIsAnswered) {
    const auto id = openLoaded();
    db.openDatabase(db.exportDatabase());
    const auto load = call("store.load", {{"viewId", id}});
    now("store.close", {{"viewId", id}});
    // It is let go when the read it waits for ends.
    loop.runUntilIdle();
    ASSERT_TRUE(load->has_value()) << "a closed view's pending load must not hang";
    EXPECT_FALSE((*load)->ok);
    const auto gone = call("store.lists", {{"viewId", id}});
    ASSERT_TRUE(gone->has_value());
    EXPECT_FALSE((*gone)->ok);
    EXPECT_EQ((*gone)->value["name"], "StoreViewNotFoundError");
}

// One row is added through the loaded view and one row is deleted in the database during the
// build; the row changes carry both, so no third read is needed and the total stays 1200 + 1 - 1 =
// 1200.
TEST_F(AsyncOpenTest, AChangeWhileTheBuildRunsIsTakenInBeforeAnswering) {
    const auto loaded = openLoaded();
    db.openDatabase(db.exportDatabase());
    const auto opening = call("store.open");
    // The loaded view writes while the read of the ledger is under way.
    now("store.addTransaction", {{"viewId", loaded}, {"transaction", {{"title", "Late"}, {"amount", 3}}}});
    db.runStatement("DELETE FROM transactions WHERE transaction_pk = 'seed5'");
    loop.runUntilIdle();
    EXPECT_EQ(loop.backgroundRuns, 2)
        << "one read of the reopened ledger; what changed meanwhile is taken in from the row changes";
    const auto id = viewIdOf(opening);
    ASSERT_FALSE(id.empty());
    const auto& list = views.get(id).transactions();
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kSeeded));
    EXPECT_TRUE(list.indexWhere([](const Transaction& t) { return t.title == "Late"; }));
    EXPECT_FALSE(list.indexWhere([](const Transaction& t) { return t.id == "seed5"; }));
    EXPECT_EQ(transactionsIn(loaded), static_cast<std::size_t>(kSeeded)) << "the writer loaded the same";
}

// Forgetting the row changes while the build runs leaves nothing to catch up from, so a third
// whole read follows and the view holds 1200 - 1 = 1199 rows.
TEST_F(AsyncOpenTest, AChangeTheJournalCannotFollowDuringTheBuildIsReadAgainWhole) {
    const auto loaded = openLoaded();
    db.openDatabase(db.exportDatabase());
    const auto opening = call("store.open");
    db.runStatement("DELETE FROM transactions WHERE transaction_pk = 'seed5'");
    db.forgetRowChanges();
    loop.runUntilIdle();
    EXPECT_EQ(loop.backgroundRuns, 3) << "the read of the reopened ledger, then a whole read again";
    const auto id = viewIdOf(opening);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(views.get(id).transactions().size(), static_cast<std::size_t>(kSeeded) - 1);
    EXPECT_FALSE(views.get(id).transactions().indexWhere([](const Transaction& t) { return t.id == "seed5"; }));
}

// A recurring rule whose next date lies ahead gets one unpaid occurrence row; two views loading in
// the same read must not insert it twice, and a reload started during a later read must not add
// another.
TEST_F(AsyncOpenTest, ViewsLoadingTogetherQueueOnePendingOccurrence) {
    RecurringRule rule;
    rule.id = "r1";
    rule.title = "Rent";
    rule.amount = 900;
    rule.startDate = "2024-03-05";
    rule.nextDate = "2024-04-05";
    insertRow(db, "recurring_rules", recurringRuleToRow(rule, clock.nowMs()));
    const auto a = call("store.open");
    const auto b = call("store.open");
    loop.runUntilIdle();
    const auto pendingIn = [&](const std::string& id) {
        const auto& list = views.get(id).transactions();
        return std::count_if(list.begin(), list.end(), [](const Transaction& t) { return !t.paid && t.recurringFk == "r1"; });
    };
    EXPECT_EQ(db.queryAll("SELECT 1 FROM transactions WHERE recurring_fk = 'r1' AND paid = 0").size(), 1u);
    EXPECT_EQ(pendingIn(viewIdOf(a)), 1);
    EXPECT_EQ(pendingIn(viewIdOf(b)), 1);

    // Both load again on a reopened ledger, and once more while its read runs.
    db.openDatabase(db.exportDatabase());
    const auto loadA = call("store.load", {{"viewId", viewIdOf(a)}});
    loop.runUntilIdle();
    ASSERT_TRUE(loadA->has_value());
    EXPECT_EQ(db.queryAll("SELECT 1 FROM transactions WHERE recurring_fk = 'r1' AND paid = 0").size(), 1u);
    EXPECT_EQ(pendingIn(viewIdOf(a)), 1);
    EXPECT_EQ(pendingIn(viewIdOf(b)), 1);
}

// When the database closes mid-read, the open is still answered successfully, with an empty view,
// and the source stops building.
TEST_F(AsyncOpenTest, ALedgerClosedWhileTheBuildRunsStillAnswers) {
    const auto opening = call("store.open");
    db.closeDatabase();
    loop.runUntilIdle();
    ASSERT_TRUE(opening->has_value());
    EXPECT_TRUE((*opening)->ok);
    const auto lists = now("store.lists", {{"viewId", viewIdOf(opening)}});
    EXPECT_EQ(lists["transactionCount"], 0) << "nothing read from a ledger that went";
    EXPECT_FALSE(views.source().building());
}

// The StoreViews is destroyed with its read still queued; draining the loop afterwards must
// neither crash nor run the ready callback.
TEST_F(AsyncOpenTest, TheSourceGoneBeforeTheReadEndsIsNoCrash) {
    auto other = std::make_unique<StoreViews>(StoreDeps{db, clock, random, log, saver}, &loop);
    bool ready = false;
    other->open(1, [&](const std::string&) { ready = true; });
    other.reset();
    loop.runUntilIdle();
    EXPECT_FALSE(ready);
}

} // namespace
