/*
 * Tests the price tracker. On load, a discount line is folded into the receipt item stored before
 * it, and that change is written back. Records are grouped into products by name. The file also
 * covers change badges, colours and chart labels, record order, search and sort, stale tracker
 * ids, the log-price dialog, and the JSON commands. `PricesTest` inserts rows straight into
 * `receipt_items` with `entry::kInsertReceiptItem`. It loads through a `PriceTracker` with the
 * fixture's db, saver and log, then checks both the screen models and the stored rows.
 * `saver.flushes` shows whether a load or a log wrote anything back.
 */
#include "screens/common/receipt_items.hpp"
#include "screens/entry/entry_save.hpp"
#include "screens/prices/price_commands.hpp"
#include "screens/prices/price_log.hpp"
#include "screens/prices/price_tracker.hpp"
#include "unit/ledger/command_harness.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace quavel;
using namespace quavel::ledger;
using namespace quavel::screens;
using namespace quavel::screens::prices;
using quavel::ledger::testing::CommandFixture;

namespace {

// The three stored columns a fold can change, compared in id order after a load.
struct Row {
    std::string name;
    double unit;
    double total;
    bool operator==(const Row&) const = default;
};
// Lets failing comparisons of `Row` print their fields.
void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.name << ", " << r.unit << ", " << r.total << "}"; }

struct PricesTest : CommandFixture {
    PriceTracker tracker;

    void SetUp() override {
        CommandFixture::SetUp();
        prices::registerPriceCommands(registry, views);
    }

    // Short form where the total is unit times quantity, on a default date and store.
    void item(const std::string& name, double unit, const std::string& date = "2026-01-05",
              const std::string& store = "Costco", double quantity = 1) {
        item(name, unit, quantity, unit * quantity, date, store);
    }
    void item(const std::string& name, double unit, double quantity, double total, const std::string& date,
              const std::string& store) {
        // Every inserted row carries "t1" as its transaction link.
        db.runStatement(entry::kInsertReceiptItem, {name, store, unit, quantity, total, date, "t1"});
    }

    // Rows are read in id order, so they line up with insertion order.
    std::vector<Row> ledgerRows() {
        std::vector<Row> rows;
        for (const auto& r : db.queryAll("SELECT * FROM receipt_items ORDER BY id"))
            rows.push_back({r["item_name"].toText(), r["unit_price"].toNumber(), r["total_price"].toNumber()});
        return rows;
    }

    // Each call is a full new load, so `list` and `detail` also run the fold and get a fresh
    // tracker id.
    TrackerSummary load() { return tracker.load(db, saver, log); }
    ProductList list(const std::string& search = "", PriceSort sort = PriceSort::Scans) {
        return tracker.products(load().trackerId, search, sort);
    }
    std::vector<std::string> names(const ProductList& l) {
        std::vector<std::string> out;
        for (const auto* c : l.products) out.push_back(c->name);
        return out;
    }
    ProductDetail detail(const std::string& key) {
        const auto d = tracker.product(load().trackerId, key);
        EXPECT_TRUE(d.has_value()) << key;
        // A missing product records a failure and goes on with an empty detail instead of
        // throwing.
        return d.value_or(ProductDetail{});
    }
    // Turns triggers on for this connection, so the tests can make deletes or inserts fail on
    // purpose.
    void allowTriggers() { sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr); }
};

// --- The discount test of the persistent fold -----------------------------------

TEST(PriceFoldGuard, ANameInTheCodeFormIsAProductUnlessItsPriceOrAWordSaysDiscount) {
    // `stored` is true for a name in the code form, such as "2/3", "12 / 24" or a leading "/", or
    // one with a discount word. `toDelete` additionally needs a price or total below zero, or a
    // discount word. "Milk 2/3" is not in the code form, and "2/3 Cup Yogurt" at 0 is kept.
    struct Case {
        const char* name;
        double unit;
        double total;
        bool stored; // isStoredDiscount
        bool toDelete;
    };
    const Case cases[] = {
        {"2/3 Cup Yogurt", 1.99, 1.99, true, false},
        {"12/24 Eggs", 5.49, 5.49, true, false},
        {"12 / 24 Eggs", 5.49, 5.49, true, false},
        {"/2 Bread", 2.50, 2.50, true, false},
        {"2/3 Cup Yogurt", 0, 0, true, false},
        {"2/$5 OFF", -1.00, -1.00, true, true},     // a price below zero
        {"2/3 Cup Yogurt", 1.99, -1.99, true, true}, // the total alone below zero
        {"12/24 coupon", 1.00, 1.00, true, true},    // a discount word
        {"COUPON", -0.50, -0.50, true, true},
        {"Savings club", 3.00, 3.00, true, true},
        {"Store discount", 1.00, 1.00, true, true},
        {"Milk", 4.00, 4.00, false, false},
        {"Milk 2/3", 4.00, 4.00, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isStoredDiscount(c.name, c.unit, c.total), c.stored) << c.name;
        EXPECT_EQ(isStoredDiscountToDelete(c.name, c.unit, c.total), c.toDelete) << c.name;
    }
}

// --- Loading: folds written back ------------------------------------------------

TEST_F(PricesTest, LoadingFoldsDiscountsIntoTheLedgerOnce) {
    struct Case {
        const char* what;
        std::vector<Row> rows; // as stored, quantity 1
        std::vector<Row> after;
        std::vector<std::string> shown;
    };
    // Worked rows. Milk 4.00 with a coupon of -0.50 becomes 3.50, and the coupon row is deleted.
    // Gum 1.00 with -2.50 stops at 0 and is hidden. A later -0.50 then skips the zero Gum row and
    // lowers Milk to 3.50. A discount with no priced row before it, or one after a free line,
    // stays stored and unshown.
    const std::vector<Case> cases = {
        {"a coupon lowers the item before it and is deleted",
         {{"Milk", 4.00, 4.00}, {"COUPON", -0.50, -0.50}},
         {{"Milk", 3.50, 3.50}},
         {"Milk"}},
        {"a multi-buy line below zero is still a discount",
         {{"Yogurt", 3.00, 3.00}, {"2/$5 OFF", -1.00, -1.00}},
         {{"Yogurt", 2.00, 2.00}},
         {"Yogurt"}},
        {"a product named in the code form is kept",
         {{"Milk", 4.00, 4.00}, {"2/3 Cup Yogurt", 1.99, 1.99}, {"12/24 Eggs", 5.49, 5.49}},
         {{"Milk", 4.00, 4.00}, {"2/3 Cup Yogurt", 1.99, 1.99}, {"12/24 Eggs", 5.49, 5.49}},
         {"Milk", "2/3 Cup Yogurt", "12/24 Eggs"}},
        {"a discount word at a positive price is folded",
         {{"Milk", 4.00, 4.00}, {"12/24 coupon", 1.00, 1.00}},
         {{"Milk", 3.00, 3.00}},
         {"Milk"}},
        {"a discount never takes the total below zero; a record lowered to nothing is hidden at once",
         {{"Gum", 1.00, 1.00}, {"Coupon", -2.50, -2.50}},
         {{"Gum", 0, 0}},
         {}},
        {"a discount after a record lowered to nothing folds where the next load would fold it",
         {{"Milk", 4.00, 4.00}, {"Gum", 1.00, 1.00}, {"Coupon", -2.50, -2.50}, {"Coupon", -0.50, -0.50}},
         {{"Milk", 3.50, 3.50}, {"Gum", 0, 0}},
         {"Milk"}},
        {"a discount with nothing before it stays in the ledger, not shown",
         {{"COUPON", -0.50, -0.50}, {"Milk", 4.00, 4.00}},
         {{"COUPON", -0.50, -0.50}, {"Milk", 4.00, 4.00}},
         {"Milk"}},
        {"a discount after a free line is not folded",
         {{"Bag", 0, 0}, {"COUPON", -0.50, -0.50}},
         {{"Bag", 0, 0}, {"COUPON", -0.50, -0.50}},
         {}},
        {"a hidden line is not what a discount folds into",
         {{"Bread", 2.00, 2.00}, {"Free bag", 0, 0}, {"Coupon", -0.25, -0.25}},
         {{"Bread", 1.75, 1.75}, {"Free bag", 0, 0}},
         {"Bread"}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty table.
        db.runStatement("DELETE FROM receipt_items");
        for (const auto& r : c.rows) item(r.name, r.unit, 1, r.total, "2026-01-05", "Costco");
        saver.flushes = 0;
        // A fold is expected exactly when the row count changes, that is when a discount row is
        // deleted.
        const bool folds = c.rows.size() != c.after.size();

        EXPECT_EQ(names(list()), c.shown) << c.what;
        EXPECT_EQ(ledgerRows(), c.after) << c.what;
        // One flush for the whole load when anything folded, and none otherwise.
        EXPECT_EQ(saver.flushes, folds ? 1 : 0) << c.what;

        // The ledger is clean now: loading again changes and saves nothing.
        EXPECT_EQ(names(list()), c.shown) << c.what;
        EXPECT_EQ(ledgerRows(), c.after) << c.what;
        EXPECT_EQ(saver.flushes, folds ? 1 : 0) << c.what;
    }
}

// Soda at 3 × 2.00 = 6.00, less 1.00, totals 5.00, and its unit price becomes 5.00 / 3, stored as
// 1.67. Chips become 3.00 - 0.25 = 2.75. Two folds are saved with a single flush.
TEST_F(PricesTest, AFoldRecomputesTheUnitPriceOverTheQuantityAndSavesOnceForMany) {
    item("Soda", 2.00, 3, 6.00, "2026-01-05", "Costco");
    item("Soda coupon", -1.00, 1, -1.00, "2026-01-05", "Costco");
    item("Chips", 3.00, 1, 3.00, "2026-01-05", "Costco");
    item("Instant savings", -0.25, 1, -0.25, "2026-01-05", "Costco");
    load();
    EXPECT_EQ(ledgerRows(), (std::vector<Row>{{"Soda", 1.67, 5.00}, {"Chips", 2.75, 2.75}}));
    EXPECT_EQ(saver.flushes, 1);
}

TEST_F(PricesTest, AFoldThatCannotBeWrittenLeavesTheLedgerWholeAndStillShows) {
    allowTriggers();
    item("Milk", 4.00);
    item("COUPON", -0.50);
    // Aborts every delete on the table, so writing the fold back fails.
    db.runStatement("CREATE TRIGGER keep BEFORE DELETE ON receipt_items BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Both rounds show $3.50 while the stored rows stay as inserted. The fold happens only in the
    // loaded copy, and a second load folds the original rows again rather than lowering Milk to
    // 3.00.
    for (int round = 0; round < 2; ++round) {
        const auto cards = list().products;
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0]->latestText, "$3.50"); // never lowered twice
        EXPECT_EQ(ledgerRows(), (std::vector<Row>{{"Milk", 4.00, 4.00}, {"COUPON", -0.50, -0.50}}));
    }
}

// With the database closed, the load has no figures and the list falls back to the no-history
// empty state.
TEST_F(PricesTest, AFailingReadShowsTheEmptyState) {
    item("Milk", 4.00);
    db.closeDatabase();
    const auto summary = load();
    EXPECT_FALSE(summary.figures);
    const auto l = tracker.products(summary.trackerId, "", PriceSort::Scans);
    EXPECT_TRUE(l.products.empty());
    ASSERT_TRUE(l.empty);
    EXPECT_EQ(l.empty->title, "No price history yet");
    EXPECT_EQ(l.empty->line, "Scan receipts in Add Transaction or click below to log your first price point.");
}

// --- Products ----------------------------------------------------------------------

TEST_F(PricesTest, RecordsOfOneNameFormOneProductNamedAfterTheNewest) {
    // Names match once trimmed and case-folded, and the product takes the newest record's trimmed
    // name, "eggs". Store names count as written, so Costco and costco make three stores with
    // Walmart. The stores text runs newest first, and the trend runs oldest to newest. The
    // zero-priced row is stored (4 rows) but not counted (3 records).
    item("Eggs", 3.00, "2026-01-05", "Costco");
    item("eggs ", 3.30, "2026-02-01", "Walmart");
    item("  EGGS", 3.10, "2026-01-20", "costco");
    item("Free sample", 0, "2026-02-02"); // stored, not shown
    const auto summary = load();
    ASSERT_TRUE(summary.figures);
    EXPECT_EQ(summary.figures->products, 1u);
    EXPECT_EQ(summary.figures->records, 3u);
    EXPECT_EQ(summary.figures->stores, 3u); // store names as written
    EXPECT_EQ(summary.productNames, (std::vector<std::string>{"eggs"}));
    const auto cards = tracker.products(summary.trackerId, "", PriceSort::Scans).products;
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->key, "eggs");
    EXPECT_EQ(cards[0]->storesText, "Walmart, costco, Costco");
    EXPECT_EQ(cards[0]->trend, (std::vector<double>{3.00, 3.10, 3.30}));
    EXPECT_EQ(count("receipt_items"), 4u);
}

// The colour compares first with latest: 2.00 to 2.50 is a rise. The badge compares the latest
// with the record before it: (2.50 - 3.00) / 3.00 = -16.7%. The net change is +0.50 on 2.00, or
// 25.0%. The points at 2.00 and 3.00 are marked as the extremes. Only quantity 2 gets a quantity
// text. History runs newest first, and its oldest entry has no badge.
TEST_F(PricesTest, ARiseFromFirstToLatestWithAFallAtTheEnd) {
    item("Bread", 2.00, "2026-01-05", "Costco");
    item("Bread", 3.00, "2026-02-10", "Walmart", 2);
    item("Bread", 2.50, "2026-03-15", "Costco");
    const ProductCard card = *list().products.at(0);
    EXPECT_EQ(card.color, kRisenColour);
    EXPECT_EQ(card.latestText, "$2.50");
    EXPECT_EQ(card.badge, (ChangeBadge{" -16.7%", "down"}));
    EXPECT_EQ(card.scansText, "3 scans");
    EXPECT_EQ(card.countText, "3 scans");
    EXPECT_EQ(card.min, 2.00);
    EXPECT_EQ(card.max, 3.00);

    const auto d = detail("bread");
    EXPECT_EQ(d.color, kRisenColour);
    EXPECT_EQ(d.countText, "(3 records)");
    EXPECT_EQ(d.minText, "$2.00");
    EXPECT_EQ(d.maxText, "$3.00");
    EXPECT_EQ(d.middleText, "$2.50");
    EXPECT_EQ(d.net.text, "+$0.50");
    EXPECT_EQ(d.net.percentText, "25.0%");
    EXPECT_EQ(d.net.direction, "up");
    EXPECT_EQ(d.first.priceText, "$2.00");
    EXPECT_EQ(d.first.dateText, "Jan 5");
    EXPECT_EQ(d.latest.priceText, "$2.50");
    EXPECT_EQ(d.latest.dateText, "Mar 15");
    EXPECT_EQ(d.lowText, "$2.00");
    ASSERT_EQ(d.points.size(), 3u);
    EXPECT_EQ(d.points[0].dateText, "Jan 5, 2026");
    EXPECT_EQ(d.points[1].quantityText, "Qty: 2");
    EXPECT_FALSE(d.points[0].quantityText);
    EXPECT_EQ(d.points[1].store, "Walmart");
    EXPECT_TRUE(d.points[0].extreme);
    EXPECT_TRUE(d.points[1].extreme);
    EXPECT_FALSE(d.points[2].extreme);
    ASSERT_EQ(d.history.size(), 3u);
    EXPECT_EQ(d.history[0].dateText, "Mar 15, 2026");
    EXPECT_EQ(d.history[0].badge, (ChangeBadge{" -16.7%", "down"}));
    EXPECT_EQ(d.history[1].badge, (ChangeBadge{" +50.0%", "up"}));
    EXPECT_EQ(d.history[2].badge, (ChangeBadge{"—", "none"}));
}

// A single record gives no trend line, the singular count texts, the steady colour, no middle
// price, and a net text of "0.00".
TEST_F(PricesTest, OneRecordHasNoTrendLineAndOnePointInTheChart) {
    item("Salt", 0.99);
    const ProductCard card = *list().products.at(0);
    EXPECT_FALSE(card.trend);
    EXPECT_FALSE(card.scansText);
    EXPECT_EQ(card.countText, "1 scan");
    EXPECT_EQ(card.color, kSteadyColour);
    EXPECT_EQ(card.badge, (ChangeBadge{"—", "none"}));
    const auto d = detail("salt");
    EXPECT_EQ(d.countText, "(1 record)");
    EXPECT_FALSE(d.middleText);
    EXPECT_EQ(d.net.text, "0.00");
    EXPECT_EQ(d.net.percentText, "0.0%");
    EXPECT_EQ(d.points.size(), 1u);
    EXPECT_EQ(d.points[0].dateLabel, "Jan 5");
}

TEST_F(PricesTest, ChangeBadgesColoursAndNetFluctuation) {
    struct Case {
        double previous;
        double current;
        ChangeBadge badge;
        const char* colour; // with previous as the first price
        const char* net;
        const char* percent;
    };
    // `changeBadge` takes the current price first, while `trendColour` and `netFluctuation` take
    // the previous first. 2.00 to 2.0005 counts as flat. From 0 the badge has no number, the
    // colour is still a rise, and the net shows +$1.00 at 0%.
    const Case cases[] = {
        {2.00, 2.50, {" +25.0%", "up"}, kRisenColour, "+$0.50", "25.0%"},
        {2.50, 2.00, {" -20.0%", "down"}, kFallenColour, "-$0.50", "-20.0%"},
        {2.00, 2.0005, {" 0%", "flat"}, kSteadyColour, "0.00", "0.0%"},
        {3.00, 3.00, {" 0%", "flat"}, kSteadyColour, "0.00", "0.0%"},
        // No share of nothing: a badge without a number, no NaN or infinity.
        {0, 1.00, {"—", "none"}, kRisenColour, "+$1.00", "0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(changeBadge(c.current, c.previous), c.badge) << c.previous << " → " << c.current;
        EXPECT_EQ(trendColour(c.previous, c.current), c.colour);
        EXPECT_EQ(netFluctuation(c.previous, c.current).text, c.net);
        EXPECT_EQ(netFluctuation(c.previous, c.current).percentText, c.percent);
    }
    EXPECT_EQ(changeBadge(1.00, std::nullopt), (ChangeBadge{"—", "none"}));
}

// Tea's seven points are labelled at the first, middle (index 3) and last point only. Cocoa's two
// points are both labelled.
TEST_F(PricesTest, DateLabelsUnderFivePointsOrUnderFirstMiddleAndLast) {
    for (int day = 1; day <= 7; ++day) item("Tea", day, "2026-04-0" + std::to_string(day));
    item("Cocoa", 2, "2026-04-01");
    item("Cocoa", 3, "2026-04-02");
    std::vector<std::string> labels;
    for (const auto& p : detail("tea").points) labels.push_back(p.dateLabel.value_or("-"));
    EXPECT_EQ(labels, (std::vector<std::string>{"Apr 1", "-", "-", "Apr 4", "-", "-", "Apr 7"}));
    labels.clear();
    for (const auto& p : detail("cocoa").points) labels.push_back(p.dateLabel.value_or("-"));
    EXPECT_EQ(labels, (std::vector<std::string>{"Apr 1", "Apr 2"}));
}

// "Jan 4, 2026" is read as a date and sorts between Jan 5 and the unreadable "someday", which
// counts as oldest. The two Jan 6 rows keep stored order both in history (newest first) and in
// points (oldest first), so the row stored first gives the latest price.
TEST_F(PricesTest, RecordsOfOneDateKeepRowOrderBothWaysAndUndatedOnesAreOldest) {
    item("Rice", 1.00, "2026-01-05");
    item("Rice", 2.00, "2026-01-06");
    item("Rice", 3.00, "2026-01-06");
    item("Rice", 4.00, "someday");
    item("Rice", 5.00, "Jan 4, 2026");
    const auto d = detail("rice");
    std::vector<std::string> history;
    for (const auto& h : d.history) history.push_back(h.priceText + " " + h.dateText);
    // Among the newest date the row stored first gives the latest price.
    EXPECT_EQ(history, (std::vector<std::string>{"$2.00 Jan 6, 2026", "$3.00 Jan 6, 2026", "$1.00 Jan 5, 2026",
                                                 "$5.00 Jan 4, 2026", "$4.00 someday"}));
    std::vector<double> points;
    for (const auto& p : d.points) points.push_back(p.price);
    EXPECT_EQ(points, (std::vector<double>{4.00, 5.00, 1.00, 2.00, 3.00}));
    // A record without a readable date shows its stored text, never today's date.
    EXPECT_EQ(d.first.dateText, "someday"); // no date: the text, never today
    EXPECT_EQ(d.latest.dateText, "Jan 6");
}

// --- Search and sort -----------------------------------------------------------

TEST_F(PricesTest, SortsKeepFirstAppearanceForEqualKeys) {
    // Newest first: Apple (Mar 3), banana (Mar 2), Cherry and date (Mar 1).
    item("Cherry", 2.00, "2026-01-01");
    // Cherry goes from 2.00 to 3.00 (+50%), and banana from 1.00 to 0.50 (-50%).
    item("Cherry", 3.00, "2026-03-01"); // +50 %
    item("date", 1.00, "2026-03-01");
    item("banana", 1.00, "2026-02-01");
    item("banana", 0.50, "2026-03-02"); // −50 %
    item("Apple", 1.00, "2026-03-03");
    // Ties keep newest-first order. banana and Cherry both have 2 scans and a 50% change, and
    // banana is newer. Cherry and date share Mar 1, and Cherry was stored first. The name sort
    // ignores case.
    const std::pair<PriceSort, std::vector<std::string>> cases[] = {
        {PriceSort::Scans, {"banana", "Cherry", "Apple", "date"}},
        {PriceSort::Change, {"banana", "Cherry", "Apple", "date"}},
        {PriceSort::Recent, {"Apple", "banana", "Cherry", "date"}},
        {PriceSort::Name, {"Apple", "banana", "Cherry", "date"}},
    };
    for (const auto& [sort, expected] : cases) EXPECT_EQ(names(list("", sort)), expected) << priceSortName(sort);
    // An unknown sort name throws `std::invalid_argument`.
    EXPECT_THROW(priceSortFromName("price"), std::invalid_argument);
}

TEST_F(PricesTest, SearchFindsNamesAndStoresIgnoringCase) {
    item("Milk", 4.00, "2026-01-05", "Costco");
    item("Bread", 2.00, "2026-01-05", "Walmart");
    item("Crème fraîche", 3.00, "2026-01-05", "ÉPICERIE");
    // The search is trimmed and case-folded, including accented letters, and matches store names
    // too. "r" finds Bread through its store Walmart and Crème fraîche through its name. Results
    // keep the newest-first order, which here is insertion order since all share one date.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {"Milk", "Bread", "Crème fraîche"}},
        {"  MILK ", {"Milk"}},
        {"walm", {"Bread"}},
        {"CRÈME", {"Crème fraîche"}},
        {"épicerie", {"Crème fraîche"}},
        {"r", {"Bread", "Crème fraîche"}},
    };
    for (const auto& [search, expected] : cases) EXPECT_EQ(names(list(search)), expected) << search;
    const auto none = list("cheese");
    EXPECT_TRUE(none.products.empty());
    ASSERT_TRUE(none.empty);
    EXPECT_EQ(none.empty->title, "No items match your search");
    EXPECT_EQ(none.empty->line, "Try a different search keyword or clear the search input.");
}

// Each load issues a new tracker id, and only the latest one answers. An older id reports `stale`
// and finds no product.
TEST_F(PricesTest, OnlyTheLastLoadIsKept) {
    item("Milk", 4.00);
    const auto first = load().trackerId;
    const auto second = load().trackerId;
    EXPECT_NE(first, second);
    EXPECT_TRUE(tracker.products(first, "", PriceSort::Scans).stale);
    EXPECT_FALSE(tracker.product(first, "milk"));
    EXPECT_FALSE(tracker.products(second, "", PriceSort::Scans).stale);
    EXPECT_TRUE(tracker.product(second, "milk"));
    EXPECT_FALSE(tracker.product(second, "bread"));
}

// --- The log dialog -----------------------------------------------------------

TEST_F(PricesTest, LogDialogStartsWithTodayAndTheChecksComeInOrder) {
    // The dialog's date is the given day in ISO form, the quantity starts at "1", and the name is
    // the preset or empty.
    const auto fields = logDialog(std::string("Milk"), CalendarDate{2026, 1, 5});
    EXPECT_EQ(fields.name, "Milk");
    EXPECT_EQ(fields.store, "");
    EXPECT_EQ(fields.price, "");
    EXPECT_EQ(fields.date, "2026-01-05");
    EXPECT_EQ(fields.quantity, "1");
    EXPECT_EQ(logDialog(std::nullopt, CalendarDate{2026, 1, 5}).name, "");

    struct Case {
        PriceFields fields;
        const char* error;
    };
    // The checks run in order. A blank name is reported even when the price is also bad. An empty,
    // blank, non-numeric or negative price is refused. Nothing is written and nothing is flushed.
    const Case cases[] = {
        {{"  ", "Costco", "abc", "2026-01-05", "1"}, "Please enter a product name"},
        {{"Milk", "", "", "2026-01-05", "1"}, "Please enter a valid price"},
        {{"Milk", "", "  ", "2026-01-05", "1"}, "Please enter a valid price"},
        {{"Milk", "", "abc", "2026-01-05", "1"}, "Please enter a valid price"},
        {{"Milk", "", "-0.01", "2026-01-05", "1"}, "Please enter a valid price"},
    };
    for (const auto& c : cases) {
        const auto outcome = logPrice(db, saver, log, c.fields, CalendarDate{2026, 1, 5});
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.error, c.error) << c.fields.name << "/" << c.fields.price;
    }
    EXPECT_EQ(count("receipt_items"), 0u);
    EXPECT_EQ(saver.flushes, 0);
}

TEST_F(PricesTest, ALoggedPricePointIsOneRowOfItsOwn) {
    // The name is trimmed, and a blank store is stored as "Store". The total is 1.10 × 3 = 3.30.
    // The date comes from the fields, not from the given day. `transaction_fk` is empty text, not
    // NULL. One flush.
    const auto outcome =
        logPrice(db, saver, log, {" Milk 1 Gal ", "  ", "1.10", "2026-01-05", "3"}, CalendarDate{2026, 1, 9});
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(saver.flushes, 1);
    const auto rows = db.queryAll("SELECT * FROM receipt_items");
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(r["item_name"].toText(), "Milk 1 Gal");
    EXPECT_EQ(r["store_name"].toText(), "Store");
    EXPECT_EQ(r["unit_price"].toNumber(), 1.10);
    EXPECT_EQ(r["quantity"].toNumber(), 3);
    EXPECT_EQ(r["total_price"].toNumber(), 3.30);
    EXPECT_EQ(r["scan_date"].toText(), "2026-01-05");
    EXPECT_TRUE(r["transaction_fk"].isText());
    EXPECT_EQ(r["transaction_fk"].toText(), "");

    // Logged at 0: stored, not shown.
    EXPECT_TRUE(logPrice(db, saver, log, {"Water", "Costco", "0", "2026-01-05", "1"}, CalendarDate{2026, 1, 9}).saved);
    EXPECT_EQ(count("receipt_items"), 2u);
    EXPECT_EQ(names(list()), (std::vector<std::string>{"Milk 1 Gal"}));
}

TEST_F(PricesTest, TheQuantityIsAWholeNumberFromOne) {
    // The leading whole number is taken with a floor of 1: "2.7" gives 2 and "3 pcs" gives 3,
    // while "", "abc", "0", "-2" and "0.5" all give 1.
    const std::pair<const char*, double> cases[] = {{"1", 1}, {"4", 4},  {"", 1},    {"abc", 1}, {"0", 1},
                                                    {"-2", 1}, {"0.5", 1}, {"2.7", 2}, {"3 pcs", 3}};
    for (const auto& [typed, quantity] : cases) EXPECT_EQ(loggedQuantity(typed), quantity) << typed;
}

TEST_F(PricesTest, AFailingInsertIsLoggedAndAnsweredWithItsMessage) {
    allowTriggers();
    // The trigger raises the given message, which comes back as the error, or "Failed to save
    // record" when it is empty. Each failure is logged, and nothing is flushed.
    const std::pair<const char*, const char*> cases[] = {{"disk is full", "disk is full"},
                                                         {"", "Failed to save record"}};
    for (const auto& [raised, shown] : cases) {
        db.runStatement(std::string("CREATE TRIGGER fail BEFORE INSERT ON receipt_items BEGIN SELECT RAISE(ABORT, '") +
                        raised + "'); END");
        log.clear();
        const auto outcome = logPrice(db, saver, log, {"Milk", "", "4", "2026-01-05", "1"}, CalendarDate{2026, 1, 5});
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.error, shown);
        EXPECT_TRUE(log.contains("Failed to add price record"));
        db.runStatement("DROP TRIGGER fail");
    }
    EXPECT_EQ(saver.flushes, 0);

    db.closeDatabase();
    // A closed database still answers with some non-empty error.
    const auto closed = logPrice(db, saver, log, {"Milk", "", "4", "2026-01-05", "1"}, CalendarDate{2026, 1, 5});
    EXPECT_FALSE(closed.saved);
    EXPECT_TRUE(closed.error && !closed.error->empty());
}

// --- Through the registry, as the page calls it -----------------------------------

TEST_F(PricesTest, ThePageLoadsListsOpensAndLogs) {
    // On an empty table the first load has no figures, and the sort choices come in a fixed key
    // and label order.
    auto summary = ok("prices.load");
    EXPECT_TRUE(summary["figures"].is_null());
    EXPECT_EQ(summary["sortChoices"],
              (Json::array({{{"key", "scans"}, {"label", "Sort: Most Scans"}},
                            {{"key", "change"}, {"label", "Sort: Biggest Fluctuation"}},
                            {{"key", "recent"}, {"label", "Sort: Most Recent"}},
                            {{"key", "name"}, {"label", "Sort: Product Name"}}})));

    auto fields = ok("prices.logDialog", {{"presetName", nullptr}});
    EXPECT_EQ(fields, (Json{{"name", ""}, {"store", ""}, {"price", ""}, {"date", "2024-03-05"}, {"quantity", "1"}}));
    fields["name"] = "Milk";
    fields["price"] = "4";
    EXPECT_EQ(ok("prices.logPrice", {{"fields", fields}}), (Json{{"saved", true}, {"error", nullptr}}));
    fields["price"] = "4.5";
    fields["date"] = "2024-03-06";
    ok("prices.logPrice", {{"fields", fields}});
    EXPECT_EQ(ok("prices.logDialog", {{"presetName", "Milk"}})["name"], "Milk");

    // Both Milk rows have a blank store saved as "Store", hence one store. 4 to 4.5 gives +0.50 on
    // 4, or 12.5%, in both the badge and the net. Quantity 1 leaves `quantityText` null.
    summary = ok("prices.load");
    EXPECT_EQ(summary["figures"], (Json{{"products", 1}, {"stores", 1}, {"records", 2}}));
    EXPECT_EQ(summary["productNames"], Json::array({"Milk"}));
    const auto id = summary["trackerId"];
    const auto list = ok("prices.products", {{"trackerId", id}, {"search", ""}, {"sort", "recent"}});
    EXPECT_FALSE(list["stale"]);
    EXPECT_TRUE(list["empty"].is_null());
    ASSERT_EQ(list["products"].size(), 1u);
    const auto& card = list["products"][0];
    EXPECT_EQ(card["key"], "milk");
    EXPECT_EQ(card["trend"], Json::array({4, 4.5}));
    EXPECT_EQ(card["badge"], (Json{{"text", " +12.5%"}, {"direction", "up"}}));
    EXPECT_EQ(card["storesText"], "Store");

    const auto product = ok("prices.product", {{"trackerId", id}, {"key", "milk"}});
    EXPECT_EQ(product["net"], (Json{{"text", "+$0.50"}, {"percentText", "12.5%"}, {"direction", "up"}}));
    EXPECT_EQ(product["points"][1]["dateText"], "Mar 6, 2024");
    EXPECT_TRUE(product["points"][1]["quantityText"].is_null());
    EXPECT_EQ(product["first"], (Json{{"priceText", "$4.00"}, {"dateText", "Mar 5"}}));
    // An unknown tracker id gives a null product and a stale list. An unknown sort name makes the
    // call fail.
    EXPECT_TRUE(ok("prices.product", {{"trackerId", "old"}, {"key", "milk"}}).is_null());
    EXPECT_TRUE(ok("prices.products", {{"trackerId", "old"}, {"search", ""}, {"sort", "scans"}})["stale"]);
    EXPECT_FALSE(call("prices.products", {{"trackerId", id}, {"search", ""}, {"sort", "cheapest"}}).ok);

    fields["name"] = " ";
    EXPECT_EQ(ok("prices.logPrice", {{"fields", fields}}),
              (Json{{"saved", false}, {"error", "Please enter a product name"}}));
}

} // namespace
