/*
 * Tests the goals screen in three layers: the figures and cards `goalsScreen` builds from a list
 * of goals, creating, adding to and deleting goals through a store view, and the same steps as
 * JSON commands. The store tests start each case from a freshly created database with a new view
 * onto it. The command tests register the goal commands in the fixture's registry and pass one
 * open view's id as `viewId`. Deposits are checked as paid expense transactions: they raise a
 * goal's saved amount and stay in the ledger after the goal is deleted.
 */
#include "screens/goals/goal_commands.hpp"
#include "screens/goals/goal_dialogs.hpp"
#include "screens/goals/goal_figures.hpp"
#include "unit/ledger/command_harness.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quavel::ledger;
using namespace quavel::screens::goals;
using quavel::ledger::testing::CommandFixture;
using quavel::ledger::testing::StoreFixture;
using quavel::testing::localMs;
using quavel::testing::useTimeZone;

namespace {

// The name doubles as the id, so two goals built with the same name share an id. Fields not set
// here keep the defaults of `Goal`.
Goal goal(std::string name, double target, double saved) {
    Goal g;
    g.id = name;
    g.name = std::move(name);
    g.targetAmount = target;
    g.currentAmount = saved;
    return g;
}

TEST(GoalFigures, ProgressToGoAndReached) {
    // One row per target and saved pair, holding every figure and text the card shows for it.
    struct Case {
        double target;
        double saved;
        int percent;
        const char* targetText;
        const char* savedText;
        const char* toGoText;
        bool reached;
    };
    // Worked rows: 100 of 500 gives 20% and $400 to go. 1 of 200 is 0.5%, which shows as 1%.
    // 1234.5 of 3000 is 41.15%, which shows as 41%. A zero or negative target gives 0% and is
    // never reached. "To go" stops at $0 once the saved amount passes the target. `reached`
    // follows the shown percent: 99.6 reaches while $0.4 is still to go. A NaN saved amount reads
    // as $0.
    const Case cases[] = {
        {500, 100, 20, "$500", "$100 saved", "$400 to go", false},
        {500, 550, 100, "$500", "$550 saved", "$0 to go", true}, // 300 + 250
        {500, 500, 100, "$500", "$500 saved", "$0 to go", true},
        {0, 75, 0, "$0", "$75 saved", "$0 to go", false},       // a target of 0 is never a share
        {-10, 5, 0, "-$10", "$5 saved", "$0 to go", false},
        {200, 1, 1, "$200", "$1 saved", "$199 to go", false},   // 0.5 % rounds up
        {1000, 4.994, 0, "$1,000", "$4.994 saved", "$995.006 to go", false},
        {3000, 1234.5, 41, "$3,000", "$1,234.5 saved", "$1,765.5 to go", false},
        {100, 99.6, 100, "$100", "$99.6 saved", "$0.4 to go", true}, // 99.6 % shows as 100 %
        {100, std::numeric_limits<double>::quiet_NaN(), 0, "$100", "$0 saved", "$100 to go", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.saved << " of " << c.target);
        // `at(0)` throws if the screen makes no card, so a missing card fails the case instead of
        // reading past the end.
        const GoalCard card = goalsScreen(SharedList<Goal>{goal("Home", c.target, c.saved)}).goals.at(0);
        EXPECT_EQ(card.percent, c.percent);
        // The percent text is always the whole-number percent followed by "%".
        EXPECT_EQ(card.percentText, std::to_string(c.percent) + "%");
        EXPECT_EQ(card.targetText, c.targetText);
        EXPECT_EQ(card.savedText, c.savedText);
        EXPECT_EQ(card.toGoText, c.toGoText);
        EXPECT_EQ(card.reached, c.reached);
    }
}

// Accents come from position alone, alternating between two values from the first card on. The
// first three goals share one colour, and none of the goals' own colours appears.
TEST(GoalFigures, AccentAlternatesByPositionWhateverTheColour) {
    SharedList<Goal> goals;
    for (const char* color : {"#EF4444", "#EF4444", "#EF4444", "#2EE6A8"}) {
        Goal g = goal("G", 10, 0);
        g.color = color;
        goals.pushBack(g);
    }
    const GoalsScreen screen = goalsScreen(goals);
    std::vector<std::string> accents;
    for (const auto& card : screen.goals) accents.push_back(card.accent);
    EXPECT_EQ(accents, (std::vector<std::string>{"#2EE6A8", "#3B7DD8", "#2EE6A8", "#3B7DD8"}));
    EXPECT_FALSE(screen.empty);

    // An empty list sets the `empty` state with its title and line. The filled screen above left
    // it unset.
    const GoalsScreen none = goalsScreen(SharedList<Goal>{});
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->title, "No goals yet");
    EXPECT_EQ(none.empty->line, "Add a financial goal to start tracking progress.");
}

// Each test gets a newly created database and a view made after it.
struct GoalsStoreTest : StoreFixture {
    std::unique_ptr<StoreView> view;
    void SetUp() override {
        db.createDatabase();
        view = makeView();
    }
    // Advances the fixture clock one step before each creation, so every goal is created at a
    // distinct clock value. The icon and colour match the new-goal dialog's defaults, and the
    // result's `goalId` is returned.
    std::string create(std::string name, std::string target) {
        clock.advance(1);
        return createGoal(*view, {"\U0001F3AF", std::move(name), std::move(target), "#00D1A0"}).goalId;
    }
};

TEST_F(GoalsStoreTest, NewDialogCreatesOnlyWithNameAndTarget) {
    const NewGoalDialog dialog = newGoalDialog();
    EXPECT_EQ(dialog.title, "New Goal");
    EXPECT_EQ(dialog.confirmLabel, "Create Goal");
    EXPECT_EQ(dialog.namePlaceholder, "Goal name (e.g. New Home)");
    EXPECT_EQ(dialog.targetPlaceholder, "Target amount");
    // The dialog starts with the default icon, empty name and target, and the first swatch colour.
    EXPECT_EQ(dialog.fields, (GoalFields{"\U0001F3AF", "", "", "#00D1A0"}));
    EXPECT_EQ(dialog.colorSwatches,
              (std::vector<std::string>{"#00D1A0", "#081F3A", "#F5C056", "#3B82F6", "#8B5CF6", "#EF4444"}));

    // Refused fields: a blank name, an empty target and a target that is not a number. Each
    // returns an empty `goalId` and hands the typed fields back unchanged, and nothing is stored.
    for (const GoalFields& refused : {GoalFields{"\U0001F3AF", " ", "500", "#00D1A0"},
                                      GoalFields{"\U0001F3AF", "Home", "", "#00D1A0"},
                                      GoalFields{"\U0001F3AF", "Home", "lots", "#00D1A0"}}) {
        const CreateGoalResult result = createGoal(*view, refused);
        EXPECT_EQ(result.goalId, "");
        EXPECT_EQ(result.fields, refused);
    }
    EXPECT_TRUE(view->goals().empty());

    // On success the name is trimmed to "New Home" and the target is parsed to 500. The returned
    // fields reset to the dialog's defaults, and the stored goal gets `walletFk` "0".
    const CreateGoalResult made = createGoal(*view, {"\U0001F3E0", "  New Home ", "500", "#8B5CF6"});
    EXPECT_EQ(made.fields, dialog.fields);
    ASSERT_EQ(view->goals().size(), 1u);
    const Goal& g = view->goals()[0];
    EXPECT_EQ(g.id, made.goalId);
    EXPECT_EQ(g.name, "New Home");
    EXPECT_EQ(g.targetAmount, 500);
    EXPECT_EQ(g.icon, "\U0001F3E0");
    EXPECT_EQ(g.color, "#8B5CF6");
    EXPECT_EQ(g.walletFk, "0");
}

TEST_F(GoalsStoreTest, DepositsShowAsSavedAndAsExpensesAndOutliveTheGoal) {
    const std::string home = create("Home", "500");
    // The dialog looks the goal up by id among the view's goals, and an unknown id gives no
    // dialog.
    const auto dialog = progressDialog(view->goals(), home);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Add Progress");
    EXPECT_EQ(dialog->message, "How much did you save toward \"Home\"?");
    EXPECT_EQ(dialog->placeholder, "Amount saved");
    EXPECT_EQ(dialog->confirmLabel, "Add");
    EXPECT_FALSE(progressDialog(view->goals(), "nope"));

    // An empty or blank amount, or an unknown goal, answers false and books no transaction.
    EXPECT_FALSE(addGoalProgress(*view, home, "")) << "an empty amount adds nothing";
    EXPECT_FALSE(addGoalProgress(*view, home, "  "));
    EXPECT_FALSE(addGoalProgress(*view, "nope", "10"));
    EXPECT_TRUE(view->transactions().empty());

    // 100 toward 500 gives 20% and $400 to go. The deposit is booked as a paid expense titled
    // "<name> (Deposit)" with no category.
    EXPECT_TRUE(addGoalProgress(*view, home, "100"));
    GoalCard card = goalsScreen(*view).goals.at(0);
    EXPECT_EQ(card.savedText, "$100 saved");
    EXPECT_EQ(card.percent, 20);
    EXPECT_EQ(card.toGoText, "$400 to go");
    ASSERT_EQ(view->transactions().size(), 1u);
    const Transaction& deposit = view->transactions()[0];
    EXPECT_EQ(deposit.title, "Home (Deposit)");
    EXPECT_EQ(deposit.amount, 100);
    EXPECT_EQ(deposit.type, EntryType::Expense);
    EXPECT_TRUE(deposit.paid);
    EXPECT_TRUE(deposit.categoryId.empty());

    // A linked pending transaction counts once it is paid.
    Transaction pending = tx("Home (Deposit)", 50);
    pending.objectiveFk = SharedText(home);
    pending.paid = false;
    clock.advance(1);
    const std::string pendingId = view->addTransaction(pending);
    EXPECT_EQ(goalsScreen(*view).goals.at(0).savedText, "$100 saved");
    view->markPendingAsPaid(pendingId);
    EXPECT_EQ(goalsScreen(*view).goals.at(0).savedText, "$150 saved");

    clock.advance(1);
    // 150 + 400 = 550 passes the target of 500, so the goal is reached and "to go" stays at $0.
    EXPECT_TRUE(addGoalProgress(*view, home, "400"));
    card = goalsScreen(*view).goals.at(0);
    EXPECT_TRUE(card.reached);
    EXPECT_EQ(card.toGoText, "$0 to go");

    const auto confirmation = deleteGoalConfirmation();
    EXPECT_EQ(confirmation.title, "Delete Goal");
    EXPECT_EQ(confirmation.message, "Are you sure you want to delete this goal?");
    EXPECT_TRUE(confirmation.destructive);
    // A second delete of the same id answers false. The transaction count is unchanged both in
    // this view and in a freshly made one, so the deposits were kept in storage too.
    const std::size_t booked = view->transactions().size();
    EXPECT_TRUE(deleteGoal(*view, home));
    EXPECT_FALSE(deleteGoal(*view, home));
    EXPECT_TRUE(view->goals().empty());
    EXPECT_EQ(view->transactions().size(), booked) << "the deposits stay";
    EXPECT_EQ(makeView()->transactions().size(), booked);
}

// Date and time come from the local clock. 23:30 on 5 March in this zone is booked as 2024-03-05
// 23:30, although UTC has already reached the next day. The zone is set back to UTC at the end;
// failed `EXPECT`s do not stop the test, so the reset still runs.
TEST_F(GoalsStoreTest, ALateEveningDepositIsDatedWithTheLocalDay) {
    useTimeZone("America/Sao_Paulo"); // UTC−3: 23:30 local is 02:30 the next day in UTC
    clock.set(localMs(2024, 3, 5, 23, 30));
    const std::string home = create("Home", "500");
    EXPECT_TRUE(addGoalProgress(*view, home, "25.5"));
    const Transaction& deposit = view->transactions()[0];
    EXPECT_EQ(deposit.date, "2024-03-05");
    EXPECT_EQ(deposit.time, "23:30");
    useTimeZone("UTC");
}

// The goal commands are registered before the view is opened, and every call below passes that
// view's id.
struct GoalCommandsTest : CommandFixture {
    std::string view;
    void SetUp() override {
        CommandFixture::SetUp();
        registerGoalCommands(registry, views);
        view = open();
    }
};

// The fields from `goals.newDialog` are edited and sent back as they are. 50 of 200 gives 25%, an
// empty amount answers `done` false, and the first card gets the first accent of the alternating
// pair.
TEST_F(GoalCommandsTest, ScreenAndDialogsAsThePageCallsThem) {
    EXPECT_EQ(ok("goals.screen", {{"viewId", view}})["empty"]["title"], "No goals yet");
    Json fields = ok("goals.newDialog")["fields"];
    fields["name"] = "Bike";
    fields["target"] = "200";
    const auto made = ok("goals.create", {{"viewId", view}, {"fields", fields}});
    const std::string id = made["goalId"].get<std::string>();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(ok("goals.progressDialog", {{"viewId", view}, {"goalId", id}})["message"],
              "How much did you save toward \"Bike\"?");
    EXPECT_EQ(ok("goals.addProgress", {{"viewId", view}, {"goalId", id}, {"amount", ""}}), (Json{{"done", false}}));
    EXPECT_EQ(ok("goals.addProgress", {{"viewId", view}, {"goalId", id}, {"amount", "50"}}), (Json{{"done", true}}));
    const auto screen = ok("goals.screen", {{"viewId", view}});
    EXPECT_TRUE(screen["empty"].is_null());
    EXPECT_EQ(screen["goals"][0]["percentText"], "25%");
    EXPECT_EQ(screen["goals"][0]["accent"], "#2EE6A8");
    EXPECT_EQ(ok("goals.delete", {{"viewId", view}, {"goalId", id}}), (Json{{"done", true}}));
}

} // namespace
