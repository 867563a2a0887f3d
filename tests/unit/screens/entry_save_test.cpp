/*
 * Tests for EntrySaver::save, which turns an entry form into ledger rows: at most one recurring
 * rule, a paid transaction, one receipt row per stored item and, for a recurring form, a pending
 * next occurrence. Each test starts from shopping() or recurringShopping() and saves through the
 * fixture's save helper. That helper passes a fixed today of 2024-03-05 and a token that ties
 * retries of one form together. Results are read back with raw SQL counts or a freshly built view.
 * Failure tests add SQLite triggers that abort chosen inserts, then check what stayed written, the
 * "kept" message, and that saving again with the same token finishes only the missing steps.
 */
#include "screens/entry/entry_save.hpp"
#include "screens/transactions/transaction_list.hpp"
#include "unit/ledger/store_fixture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

using namespace quavel::ledger;
using namespace quavel::screens;
using namespace quavel::screens::entry;
using quavel::ledger::testing::StoreFixture;

namespace {

// Short alias so absent numbers read briefly in line() calls and the FailingStep table.
constexpr std::nullopt_t none = std::nullopt;

// Arguments follow ItemLine's order: name, quantity, unit price, total; any of the three numbers
// may be absent, as on a form where the user filled only some fields.
ItemLine line(std::string name, std::optional<double> quantity, std::optional<double> unit,
              std::optional<double> total) {
    return ItemLine{std::move(name), quantity, unit, total};
}

// One receipt_items row as read back; the defaulted == lets whole vectors be compared field by
// field.
struct StoredItem {
    std::string name;
    std::string store;
    double unit;
    double quantity;
    double total;
    std::string scanDate;
    std::string transactionId;
    bool operator==(const StoredItem&) const = default;
};

// Lets gtest print a mismatched StoredItem readably in failure output.
void PrintTo(const StoredItem& i, std::ostream* os) {
    *os << "{" << i.name << ", " << i.store << ", " << i.unit << ", " << i.quantity << ", " << i.total << ", "
        << i.scanDate << ", " << i.transactionId << "}";
}

// Each test gets its own database from StoreFixture; every save in a test goes through the same
// view and the same entrySaver instance.
struct EntrySaveTest : StoreFixture {
    std::unique_ptr<StoreView> view;
    EntrySaver entrySaver;

    // createDatabase runs first so that makeView has tables to load from.
    void SetUp() override {
        db.createDatabase();
        // The ledger's connection refuses triggers (ledgers come from users'
        // files); these tests put their failures and marks on the tables
        // with triggers, so they allow them on this connection.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
        view = makeView();
    }

    // Calls that pass no token all use "form-1", so a second call is a retry of the same form. The
    // fixed date is what an empty or unreadable typed date falls back to.
    EntrySaveOutcome save(const EntryForm& form, const std::string& token = "form-1") {
        return entrySaver.save(*view, db, log, token, form, CalendarDate{2024, 3, 5});
    }

    // Walks categories in view order, which is the default the saver picks when no category is
    // chosen; on no match it records a test failure and returns an empty id so the caller can
    // continue.
    std::string firstCategory(EntryType type) const {
        for (const auto& c : view->categories())
            if (c.type == type) return c.id;
        ADD_FAILURE() << "no category of the type";
        return {};
    }

    // ORDER BY id returns rows in insert order, so expectations list items in the order the form
    // had them.
    std::vector<StoredItem> storedItems() {
        std::vector<StoredItem> items;
        for (const auto& row : db.queryAll("SELECT item_name, store_name, unit_price, quantity, total_price, "
                                           "scan_date, transaction_fk FROM receipt_items ORDER BY id"))
            items.push_back({row["item_name"].toText(), row["store_name"].toText(), row["unit_price"].toNumber(),
                             row["quantity"].toNumber(), row["total_price"].toNumber(), row["scan_date"].toText(),
                             row["transaction_fk"].toText()});
        return items;
    }

    // Reads the first column of the single row a COUNT query always returns.
    int countOf(const std::string& sql) { return static_cast<int>(db.queryOne(sql)->values()[0].toNumber()); }
    int rules() { return countOf("SELECT COUNT(*) FROM recurring_rules"); }
    // The booked entry is stored with paid = 1 and a queued next occurrence with paid = 0, so
    // these two counts tell them apart.
    int paid() { return countOf("SELECT COUNT(*) FROM transactions WHERE paid = 1"); }
    int pending() { return countOf("SELECT COUNT(*) FROM transactions WHERE paid = 0"); }
    int items() { return countOf("SELECT COUNT(*) FROM receipt_items"); }

    // The ledger as the next load reads it.
    Transaction reloaded(const std::string& id) {
        // Built anew instead of using view, so only what reached the database is checked.
        const auto fresh = makeView();
        for (const auto& t : fresh->transactions())
            if (t.id == id) return t;
        // Returns an empty Transaction after recording the failure, so later expectations still
        // run.
        ADD_FAILURE() << "transaction " << id << " is not in the ledger";
        return {};
    }
};

// Milk 6.00 less a 1.50 coupon, a loaf priced by the unit and a bag priced by
// its total; shipping 4, tax typed as -1.5, a credit of 2.
EntryForm shopping() {
    EntryForm form;
    // Padded with spaces to show the title is trimmed before it is stored.
    form.title = "  Corner Shop ";
    form.amount = "16.60";
    form.date = "2025-11-03";
    form.time = "14:20";
    form.notes = "weekly shop";
    form.items = {line("Milk", 2, 3.00, 6.00), line("Store coupon", none, none, -1.50), line("Bread", none, 2.50, none),
                  line("Bag", none, none, 0.10)};
    form.shipping = "4";
    // Typed negative; the stored tax is expected to be 1.5, so the sign is dropped.
    form.tax = "-1.5";
    form.discount = "2";
    return form;
}

// nextDate is one month after the form's date of 2025-11-03 and becomes the pending occurrence's
// date.
Schedule monthlyOnThe3rd() {
    Schedule s;
    s.frequency = "monthly";
    s.interval = 1;
    s.dayOfMonth = 3;
    s.nextDate = "2025-12-03";
    return s;
}

EntryForm recurringShopping() {
    EntryForm form = shopping();
    form.date = "2025/11/3"; // as typed; the rule keeps it so, the transaction normalises it
    form.recurringOn = true;
    form.recurring = monthlyOnThe3rd();
    return form;
}

TEST_F(EntrySaveTest, AnExpenseWithItemsBooksOneTransactionAndItsReceiptRows) {
    const auto outcome = save(shopping());
    ASSERT_TRUE(outcome.saved) << outcome.error.value_or("") << outcome.problem.value_or("");
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(outcome.problem);
    // The route's year and month come from the normalised date 2025-11-03: year=2025, month=11.
    EXPECT_EQ(outcome.route, "/transactions?year=2025&month=11");
    ASSERT_TRUE(outcome.transactionId);
    const std::string id = *outcome.transactionId;

    EXPECT_EQ(paid(), 1);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(rules(), 0);
    const Transaction t = reloaded(id);
    EXPECT_EQ(t.title.str(), "Corner Shop");
    EXPECT_EQ(t.amount, 16.6);
    EXPECT_EQ(t.date.str(), "2025-11-03");
    EXPECT_EQ(t.time.str(), "14:20");
    EXPECT_EQ(t.type, EntryType::Expense);
    EXPECT_EQ(t.categoryId.str(), firstCategory(EntryType::Expense)) << "none chosen: the first expense category";
    EXPECT_EQ(t.walletId.str(), view->wallets()[0].id) << "none chosen: the first wallet";
    EXPECT_EQ(t.notes.str(), "weekly shop");
    EXPECT_TRUE(t.paid);
    EXPECT_FALSE(t.recurringFk);
    EXPECT_EQ(t.shipping, 4);
    EXPECT_EQ(t.tax, 1.5);
    EXPECT_EQ(t.discount, 2);

    // The coupon is folded into the milk; a missing unit price or quantity is
    // filled from the total and 1.
    const std::vector<StoredItem> expected = {
        {"Milk", "Corner Shop", 2.25, 2, 4.50, "2025-11-03", id},
        {"Bread", "Corner Shop", 2.50, 1, 2.50, "2025-11-03", id},
        {"Bag", "Corner Shop", 0.10, 1, 0.10, "2025-11-03", id},
    };
    EXPECT_EQ(storedItems(), expected);
    // A successful save writes no failure line to the log.
    EXPECT_FALSE(log.contains("Failed to save transaction"));
}

TEST_F(EntrySaveTest, ChosenCategoryAndWalletAreBooked) {
    const std::string cash = view->addWallet(Wallet{.name = "Cash"});
    EntryForm form = shopping();
    form.items.clear();
    form.walletId = cash;
    // An income category on an expense entry is accepted as chosen, not replaced.
    form.categoryId = firstCategory(EntryType::Income); // any type may be chosen
    const auto outcome = save(form);
    ASSERT_TRUE(outcome.saved);
    const Transaction t = reloaded(*outcome.transactionId);
    EXPECT_EQ(t.walletId.str(), cash);
    EXPECT_EQ(t.categoryId.str(), firstCategory(EntryType::Income));
    EXPECT_EQ(items(), 0);
}

TEST_F(EntrySaveTest, TheDateIsNormalisedAndTheRouteOpensItsMonth) {
    struct Case {
        const char* typed;
        const char* date;
        const char* route;
    };
    // Month/day/year with slashes, year-first with slashes, and a trailing time are all
    // normalised; an empty or unreadable date falls back to the fixed today, 2024-03-05.
    const Case cases[] = {
        {"3/7/2026", "2026-03-07", "/transactions?year=2026&month=3"},
        {"2026/12/1", "2026-12-01", "/transactions?year=2026&month=12"},
        {"2026-3-7T10:00", "2026-03-07", "/transactions?year=2026&month=3"},
        {"", "2024-03-05", "/transactions?year=2024&month=3"},             // today
        {"not a date", "2024-03-05", "/transactions?year=2024&month=3"},   // today
    };
    int n = 0;
    for (const auto& c : cases) {
        EntryForm form = shopping();
        form.items = {line("Milk", 1, 1.00, 1.00)};
        form.date = c.typed;
        // Each case needs its own token; reusing a finished one would return the earlier outcome
        // and book nothing.
        const auto outcome = save(form, "form-" + std::to_string(++n));
        ASSERT_TRUE(outcome.saved) << c.typed;
        EXPECT_EQ(outcome.route, c.route) << c.typed;
        EXPECT_EQ(reloaded(*outcome.transactionId).date.str(), c.date) << c.typed;
        EXPECT_EQ(storedItems().back().scanDate, c.date) << c.typed;
    }
}

// An income entry stores zero shipping, tax and discount even when they are typed.
TEST_F(EntrySaveTest, IncomeBooksNoShippingTaxOrDiscount) {
    EntryForm form = shopping();
    form.type = "income";
    form.items.clear();
    form.shipping = "5";
    form.tax = "2";
    form.discount = "1";
    const auto outcome = save(form);
    ASSERT_TRUE(outcome.saved);
    const Transaction t = reloaded(*outcome.transactionId);
    EXPECT_EQ(t.type, EntryType::Income);
    EXPECT_EQ(t.categoryId.str(), firstCategory(EntryType::Income));
    EXPECT_EQ(t.shipping, 0);
    EXPECT_EQ(t.tax, 0);
    EXPECT_EQ(t.discount, 0);
}

TEST_F(EntrySaveTest, AFailingCheckWritesNothingAndKeepsTheKeyFree) {
    EntryForm form = shopping();
    form.title = "   ";
    auto outcome = save(form);
    EXPECT_FALSE(outcome.saved);
    // A validation failure is reported in problem, not error; error is kept for failed writes.
    EXPECT_EQ(outcome.problem, "Please enter a merchant or transaction title.");
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(paid(), 0);
    EXPECT_EQ(items(), 0);
    EXPECT_FALSE(log.contains("Failed to save transaction"));

    // Saving again with the same default token shows that a rejected form does not use up its
    // token.
    form.title = "Corner Shop";
    outcome = save(form);
    EXPECT_TRUE(outcome.saved) << "the same key saves once the form passes";
    EXPECT_EQ(paid(), 1);
}

TEST_F(EntrySaveTest, RecurringBooksTheRuleThenThePaidTransactionThenTheItemsThenThePendingOne) {
    // Every insert leaves its mark in a table of its own, in the order it ran.
    db.runStatement("CREATE TABLE write_order (seq INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)");
    db.runStatement("CREATE TRIGGER log_rule AFTER INSERT ON recurring_rules BEGIN "
                    "INSERT INTO write_order (what) VALUES ('rule'); END");
    // The CASE tells the paid booking apart from the pending occurrence, which go to the same
    // table.
    db.runStatement("CREATE TRIGGER log_transaction AFTER INSERT ON transactions BEGIN "
                    "INSERT INTO write_order (what) VALUES (CASE NEW.paid WHEN 0 THEN 'pending' ELSE 'paid' END); END");
    db.runStatement("CREATE TRIGGER log_item AFTER INSERT ON receipt_items BEGIN "
                    "INSERT INTO write_order (what) VALUES ('item ' || NEW.item_name); END");

    const auto outcome = save(recurringShopping());
    ASSERT_TRUE(outcome.saved) << outcome.error.value_or("");
    EXPECT_EQ(outcome.route, "/transactions?year=2025&month=11");

    std::vector<std::string> order;
    for (const auto& row : db.queryAll("SELECT what FROM write_order ORDER BY seq"))
        order.push_back(row["what"].toText());
    // The rule is written first so that both transactions can point at it; items follow the paid
    // transaction they belong to; the pending occurrence comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"rule", "paid", "item Milk", "item Bread", "item Bag", "pending"}));

    const auto fresh = makeView();
    ASSERT_EQ(fresh->recurringRules().size(), 1u);
    const RecurringRule& rule = fresh->recurringRules()[0];
    EXPECT_EQ(rule.title, "Corner Shop");
    EXPECT_EQ(rule.amount, 16.6);
    EXPECT_EQ(rule.type, EntryType::Expense);
    EXPECT_EQ(rule.categoryId, firstCategory(EntryType::Expense));
    EXPECT_EQ(rule.walletId, view->wallets()[0].id);
    EXPECT_EQ(rule.notes, "weekly shop");
    EXPECT_EQ(rule.frequency, "monthly");
    EXPECT_EQ(rule.interval, 1);
    EXPECT_EQ(rule.dayOfMonth, 3);
    // The rule keeps the start date as it was typed, while the transactions hold 2025-11-03.
    EXPECT_EQ(rule.startDate, "2025/11/3");
    EXPECT_EQ(rule.nextDate, "2025-12-03");
    EXPECT_EQ(rule.endType, "never");

    const Transaction booked = reloaded(*outcome.transactionId);
    EXPECT_TRUE(booked.paid);
    EXPECT_EQ(booked.date.str(), "2025-11-03");
    ASSERT_TRUE(booked.recurringFk);
    EXPECT_EQ(booked.recurringFk->str(), rule.id);

    std::optional<Transaction> next;
    for (const auto& t : fresh->transactions())
        if (!t.paid) next = t;
    ASSERT_TRUE(next);
    EXPECT_EQ(next->date.str(), "2025-12-03");
    // The pending occurrence gets 09:00, not the form's 14:20, and its notes carry a "
    // (Recurring)" suffix.
    EXPECT_EQ(next->time.str(), "09:00");
    EXPECT_EQ(next->notes.str(), "weekly shop (Recurring)");
    ASSERT_TRUE(next->recurringFk);
    EXPECT_EQ(next->recurringFk->str(), rule.id);
    EXPECT_EQ(next->title.str(), "Corner Shop");
    EXPECT_EQ(next->amount, 16.6);
    EXPECT_EQ(next->categoryId, booked.categoryId);
    EXPECT_EQ(next->walletId, booked.walletId);
    EXPECT_EQ(next->shipping, 4);
    EXPECT_EQ(next->tax, 1.5);
    EXPECT_EQ(next->discount, 2);
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(paid(), 1);
}

// With empty notes the pending occurrence gets "Recurring payment" instead of a suffix; the paid
// one stays empty.
TEST_F(EntrySaveTest, ThePendingOccurrenceWithoutNotesSaysRecurringPayment) {
    EntryForm form = recurringShopping();
    form.notes.clear();
    form.items.clear();
    ASSERT_TRUE(save(form).saved);
    const auto fresh = makeView();
    int pendingSeen = 0;
    for (const auto& t : fresh->transactions()) {
        if (t.paid) {
            EXPECT_EQ(t.notes.str(), "");
        } else {
            ++pendingSeen;
            EXPECT_EQ(t.notes.str(), "Recurring payment");
        }
    }
    EXPECT_EQ(pendingSeen, 1);
}

TEST_F(EntrySaveTest, RecurringOnWithoutAScheduleBooksAPlainTransaction) {
    EntryForm form = shopping();
    // recurringOn alone is not enough: with no schedule, neither a rule nor a pending row is
    // written.
    form.recurringOn = true; // the editor was closed without an answer
    ASSERT_TRUE(save(form).saved);
    EXPECT_EQ(rules(), 0);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(paid(), 1);
}

TEST_F(EntrySaveTest, SavingAgainWithTheKeyOfAFinishedSaveBooksNothingMore) {
    const auto first = save(recurringShopping());
    ASSERT_TRUE(first.saved);
    // Same default token as first, so this returns the first outcome instead of booking again.
    const auto second = save(recurringShopping());
    EXPECT_TRUE(second.saved);
    EXPECT_EQ(second.transactionId, first.transactionId);
    EXPECT_EQ(second.route, first.route);

    EntryForm changed = recurringShopping();
    changed.title = "Another shop";
    const auto third = save(changed);
    EXPECT_EQ(third.transactionId, first.transactionId) << "a finished key answers the same whatever the form";
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(paid(), 1);
    EXPECT_EQ(pending(), 1);
    // Three items, not four, because the coupon is folded into Milk.
    EXPECT_EQ(items(), 3);

    const auto other = save(shopping(), "form-2");
    ASSERT_TRUE(other.saved);
    EXPECT_NE(other.transactionId, first.transactionId) << "a new form's key books again";
    EXPECT_EQ(paid(), 2);
    // Six items: three from each of the two tokens' bookings.
    EXPECT_EQ(items(), 6);
}

// --- A failure part-way --------------------------------------------------------------------

struct FailingStep {
    // One place to abort a save: trigger names the table and an optional WHEN condition; kept is
    // the expected message; the four counts are the rows expected to survive the failure.
    const char* name;
    const char* trigger; // the table and condition the failure is put on
    std::optional<std::string> kept;
    int rules, paid, items, pending; // what stays written
};

// Prints only the name so parameter output stays short.
void PrintTo(const FailingStep& s, std::ostream* os) { *os << s.name; }

struct EntrySaveFailureTest : EntrySaveTest, ::testing::WithParamInterface<FailingStep> {
    // Milk and Bread, with a monthly rule.
    static EntryForm form() {
        EntryForm f = recurringShopping();
        // Two items, so failing on Bread leaves exactly one of two written.
        f.items = {line("Milk", 2, 3.00, 6.00), line("Bread", 1, 2.50, 2.50)};
        return f;
    }
    void failAt(const FailingStep& step) {
        // step.trigger is spliced after ON, so it may carry a WHEN clause; RAISE(ABORT, ...) makes
        // that insert fail with the given message.
        db.runStatement(std::string("CREATE TRIGGER fail_step BEFORE INSERT ON ") + step.trigger +
                        " BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
};

TEST_P(EntrySaveFailureTest, KeepsWhatWasWrittenAndAResumeFinishesOnlyTheMissingSteps) {
    const FailingStep& step = GetParam();
    failAt(step);
    const auto failed = save(form());
    EXPECT_FALSE(failed.saved);
    // The error is the database's own message from the RAISE.
    EXPECT_EQ(failed.error, "disk is full");
    EXPECT_EQ(failed.kept, step.kept);
    EXPECT_FALSE(failed.route);
    EXPECT_FALSE(failed.problem);
    EXPECT_TRUE(log.contains("Failed to save transaction"));
    EXPECT_EQ(rules(), step.rules);
    EXPECT_EQ(paid(), step.paid);
    EXPECT_EQ(items(), step.items);
    EXPECT_EQ(pending(), step.pending);

    // With the trigger gone, saving with the same token resumes the interrupted save.
    db.runStatement("DROP TRIGGER fail_step");
    const auto resumed = save(form());
    ASSERT_TRUE(resumed.saved) << resumed.error.value_or("");
    EXPECT_FALSE(resumed.error);
    EXPECT_EQ(resumed.route, "/transactions?year=2025&month=11");
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(paid(), 1);
    EXPECT_EQ(pending(), 1);

    // Each piece points at the one written before it.
    const auto rule = db.queryOne("SELECT recurring_pk FROM recurring_rules")->values()[0].toText();
    const auto booked = db.queryOne("SELECT transaction_pk, recurring_fk FROM transactions WHERE paid = 1");
    EXPECT_EQ((*booked)["transaction_pk"].toText(), resumed.transactionId.value_or(""));
    EXPECT_EQ((*booked)["recurring_fk"].toText(), rule);
    EXPECT_EQ(db.queryOne("SELECT recurring_fk FROM transactions WHERE paid = 0")->values()[0].toText(), rule);
    std::vector<std::string> names;
    for (const auto& item : storedItems()) {
        names.push_back(item.name);
        EXPECT_EQ(item.transactionId, *resumed.transactionId);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Milk", "Bread"}));

    const auto again = save(form());
    EXPECT_TRUE(again.saved);
    // 1 rule + 1 paid + 1 pending + 2 items = 5; a third save with the finished token adds
    // nothing.
    EXPECT_EQ(paid() + pending() + rules() + items(), 5) << "a finished resume books nothing more";
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, EntrySaveFailureTest,
    ::testing::Values(
        FailingStep{"Rule", "recurring_rules", none, 0, 0, 0, 0},
        FailingStep{"PaidTransaction", "transactions WHEN NEW.paid = 1",
                    "Already saved: the recurring rule. Save again to finish.", 1, 0, 0, 0},
        FailingStep{"OneItem", "receipt_items WHEN NEW.item_name = 'Bread'",
                    "Already saved: the recurring rule, the transaction and 1 of 2 items. Save again to finish.", 1, 1,
                    1, 0},
        FailingStep{"EveryItem", "receipt_items",
                    "Already saved: the recurring rule and the transaction. Save again to finish.", 1, 1, 0, 0},
        FailingStep{"PendingOccurrence", "transactions WHEN NEW.paid = 0",
                    "Already saved: the recurring rule, the transaction and 2 of 2 items. Save again to finish.", 1,
                    1, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntrySaveTest, AFailureWithoutAMessageGetsTheGeneralOne) {
    // An empty RAISE message is replaced by the general one; kept is empty because the abort hits
    // the first insert.
    db.runStatement("CREATE TRIGGER fail_step BEFORE INSERT ON transactions BEGIN SELECT RAISE(ABORT, ''); END");
    EntryForm form = shopping();
    form.items.clear();
    const auto outcome = save(form);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.error, "Failed to save transaction. Please try again.");
    EXPECT_FALSE(outcome.kept);
    EXPECT_TRUE(log.contains("Failed to save transaction"));
}

TEST_F(EntrySaveTest, AFormChangedAfterAFailureIsANewSave) {
    // Every item insert fails, so only the transaction is written.
    db.runStatement("CREATE TRIGGER fail_step BEFORE INSERT ON receipt_items BEGIN "
                    "SELECT RAISE(ABORT, 'disk is full'); END");
    EntryForm form = shopping();
    const auto failed = save(form);
    ASSERT_FALSE(failed.saved);
    EXPECT_EQ(failed.kept, "Already saved: the transaction. Save again to finish.");
    ASSERT_TRUE(failed.transactionId);
    db.runStatement("DROP TRIGGER fail_step");

    // A changed form is treated as a new save rather than a resume, even with the same token.
    form.title = "Corner Shop & Deli";
    const auto saved = save(form);
    ASSERT_TRUE(saved.saved);
    ASSERT_TRUE(saved.transactionId);
    EXPECT_NE(*saved.transactionId, *failed.transactionId);
    EXPECT_EQ(paid(), 2) << "the first booking stays; nothing is rolled back";
    const auto stored = storedItems();
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& item : stored) {
        EXPECT_EQ(item.transactionId, *saved.transactionId);
        // Items attach to the new transaction and take the new title as store name.
        EXPECT_EQ(item.store, "Corner Shop & Deli");
    }
}

// A load between the failure and the resume runs the ledger's own recurring
// pass, which queues the rule's next occurrence when it has none. The resume
// must not queue a second one.
TEST_F(EntrySaveTest, AResumeAfterTheLedgerReloadedQueuesOnePendingOccurrence) {
    EntryForm form = recurringShopping();
    form.items.clear();
    // Only the pending insert fails, so the rule and the paid booking exist before the refresh.
    db.runStatement("CREATE TRIGGER fail_step BEFORE INSERT ON transactions WHEN NEW.paid = 0 BEGIN "
                    "SELECT RAISE(ABORT, 'disk is full'); END");
    ASSERT_FALSE(save(form).saved);
    db.runStatement("DROP TRIGGER fail_step");
    // The refresh is the load that runs the ledger's recurring pass.
    view->refresh();
    ASSERT_TRUE(save(form).saved);
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(paid(), 1);
    EXPECT_EQ(pending(), 1);
}

// The list the save route opens reads the same store view. A failed write
// stays listed in the view until its next load, so after a resume the month
// must still show the booking once.
TEST_F(EntrySaveTest, AfterAResumeTheMonthListsTheBookingOnce) {
    EntryForm form = recurringShopping();
    form.items.clear();
    // Aborting the paid insert leaves only the rule written before the resume.
    db.runStatement("CREATE TRIGGER fail_step BEFORE INSERT ON transactions WHEN NEW.paid = 1 BEGIN "
                    "SELECT RAISE(ABORT, 'disk is full'); END");
    ASSERT_FALSE(save(form).saved);
    db.runStatement("DROP TRIGGER fail_step");
    ASSERT_TRUE(save(form).saved);
    ASSERT_EQ(paid(), 1);

    int listed = 0;
    const transactions::ListQuery november{.year = 2025, .monthIndex = 11};
    const auto answer = transactions::transactionList(*view, november, localDateOf(clock.nowMs()));
    // A bool adds 1 for each listed position whose transaction has this title.
    for (const auto position : answer.shown.positions) listed += view->transactions()[position].title == "Corner Shop";
    EXPECT_EQ(listed, 1);
}

} // namespace
