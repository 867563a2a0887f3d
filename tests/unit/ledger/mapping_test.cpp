/*
 * Checks the ledger's row mapping layer against fixed expectations. It covers the text helpers
 * that unescape entities and lower-case Unicode, the split and join between a stored date_created
 * value and local date and time strings, and how each record type is read from rows with missing
 * or odd cells and written back as ordered column lists. Rows are built in memory by makeRow, so
 * most mapping functions run without a database; insertRow, updateRow and deleteRow run on a fresh
 * LedgerDatabase. Every test starts in UTC so that localMs values and the literal times agree,
 * unless a test switches zone itself.
 */
#include "ledger/db/database.hpp"
#include "ledger/store/row_mapping.hpp"
#include "ledger/store/text.hpp"
#include "ledger_test_support.hpp"
#include "platform/logger.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quavel::ledger;
using quavel::ledger::testing::localMs;
using quavel::ledger::testing::useTimeZone;

namespace {

// Builds a Row whose column names and values follow the order of the pairs given. The names go
// into one shared vector, and each value is copied into the row's own list.
Row makeRow(std::vector<std::pair<std::string, SqlValue>> cells) {
    auto cols = std::make_shared<std::vector<std::string>>();
    std::vector<SqlValue> values;
    for (auto& [c, v] : cells) {
        cols->push_back(c);
        values.push_back(v);
    }
    return Row(cols, std::move(values));
}

// Setting UTC before each test keeps localMs and the expected time strings in step.
// DateSplitFollowsTheLocalZone changes the zone afterwards, inside its own body.
struct MappingTest : ::testing::Test {
    void SetUp() override { useTimeZone("UTC"); }
};

// The expected results show that entities are replaced one kind at a time across the whole string,
// ampersand first. So '&amp;lt;' becomes '&lt;' and then '<', while '&amp;amp;' stops at '&amp;'
// because the ampersand pass runs only once.
TEST_F(MappingTest, EntitiesUnescapeInOrderOverTheWholeText) {
    struct Case {
        const char* stored;
        const char* read;
    };
    const Case cases[] = {
        {"Fish &amp; Chips", "Fish & Chips"},
        {"&amp;lt;", "<"},
        {"a &lt;b&gt; &quot;c&quot; &#039;d&#039;", "a <b> \"c\" 'd'"},
        {"&amp;amp;", "&amp;"}, // one pass per entity, not repeated
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(unescapeEntities(c.stored), c.read) << c.stored;
}

// Capitals outside ASCII, such as Cyrillic and Greek, must fold letter by letter, so a closing
// Sigma becomes the plain σ form. A four-byte emoji and invalid lone bytes pass through unchanged;
// only the ASCII X after them is lowered.
TEST_F(MappingTest, LowerCaseFoldsUnicodeLettersAndKeepsBadBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Coffee SHOP", "coffee shop"},
        {"CAFÉ ÜBER ÅS", "café über ås"},
        {"ЖУРНАЛ", "журнал"},
        {"ΣΟΦΙΑ", "σοφια"},
        {"emoji 😀 STAYS", "emoji 😀 stays"},
        {std::string("bad \xC3 byte \xFF X"), std::string("bad \xC3 byte \xFF x")},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(toLowerCase(c.in), c.out) << c.in;
}

// The fixed now of 2025-06-07 14:33 local is the fallback: any value that cannot be read as a
// positive instant or a date string splits into that date and time.
TEST_F(MappingTest, DateCreatedSplitsInLocalTime) {
    const std::int64_t now = localMs(2025, 6, 7, 14, 33);
    struct Case {
        SqlValue value;
        const char* date;
        const char* time;
    };
    // Strings are trimmed and read as a date with an optional time, and a date alone takes noon.
    // Integers, doubles and digit strings are millisecond instants shown in local time. Zero,
    // NULL, empty, unreadable and negative values all fall back to now.
    const Case cases[] = {
        {SqlValue("2024-03-05T08:15:00"), "2024-03-05", "08:15"},
        {SqlValue("2024-03-05"), "2024-03-05", "12:00"},
        {SqlValue("  2024-03-05 21:40  "), "2024-03-05", "21:40"},
        {SqlValue(localMs(2023, 12, 31, 23, 59)), "2023-12-31", "23:59"},
        {SqlValue(static_cast<double>(localMs(2020, 1, 2, 3, 4))), "2020-01-02", "03:04"},
        {SqlValue(std::to_string(localMs(2021, 2, 3, 4, 5))), "2021-02-03", "04:05"},
        {SqlValue(0), "2025-06-07", "14:33"},
        {SqlValue(), "2025-06-07", "14:33"},
        {SqlValue(""), "2025-06-07", "14:33"},
        {SqlValue("garbage"), "2025-06-07", "14:33"},
        {SqlValue(-5), "2025-06-07", "14:33"},
    };
    for (const auto& c : cases) {
        const auto dt = splitDateCreated(c.value, now);
        EXPECT_EQ(dt.date, c.date) << c.value.toText();
        EXPECT_EQ(dt.time, c.time) << c.value.toText();
    }
    // A zero instant reads as "today", which moves with the clock.
    EXPECT_EQ(splitDateCreated(SqlValue(0), now + 86400000).date, "2025-06-08");
}

// Under New York time in early March the UTC midnight instant falls five hours earlier, on the
// previous day. Joining those local strings gives back the same instant, so split and join undo
// each other within one zone. The now of 0 is never reached because both values are valid.
TEST_F(MappingTest, DateSplitFollowsTheLocalZone) {
    useTimeZone("America/New_York");
    const std::int64_t utcMidnight = 1709596800000; // 2024-03-05T00:00Z
    const auto dt = splitDateCreated(SqlValue(utcMidnight), 0);
    EXPECT_EQ(dt.date, "2024-03-04");
    EXPECT_EQ(dt.time, "19:00");
    EXPECT_EQ(joinDateCreated("2024-03-04", "19:00", 0), utcMidnight);
}

// Join falls back part by part. An empty time means noon of the given date, and a date not in
// YYYY-MM-DD form takes today's date but keeps the time. An impossible date such as February 31,
// or a time like '8h', returns now whole.
TEST_F(MappingTest, JoinFallsBackToTodayNoonOrNow) {
    const std::int64_t now = localMs(2025, 6, 7, 14, 33);
    EXPECT_EQ(joinDateCreated("2024-03-05", "08:15", now), localMs(2024, 3, 5, 8, 15));
    EXPECT_EQ(joinDateCreated("2024-03-05", "", now), localMs(2024, 3, 5, 12, 0));
    EXPECT_EQ(joinDateCreated("5/3/2024", "08:15", now), localMs(2025, 6, 7, 8, 15));
    EXPECT_EQ(joinDateCreated("2024-02-31", "08:15", now), now);
    EXPECT_EQ(joinDateCreated("2024-03-05", "8h", now), now);
}

// The sparse row shows the read defaults. NULL or empty keys become empty or absent, a NULL wallet
// becomes '0', and a NULL paid reads as paid. Non-numeric text like 'abc' in a number column reads
// as zero.
TEST_F(MappingTest, TransactionRowDefaultsAndRoundTrip) {
    const std::int64_t now = localMs(2025, 6, 7, 14, 33);
    const Row sparse = makeRow({{"transaction_pk", "t1"},
                                {"name", "Caf&amp;e"},
                                {"amount", 12.5},
                                {"date_created", "2024-03-05T08:15:00"},
                                {"income", 1},
                                {"category_fk", nullptr},
                                {"wallet_fk", nullptr},
                                {"objective_fk", ""},
                                {"note", nullptr},
                                {"paid", nullptr},
                                {"recurring_fk", nullptr},
                                {"shipping", "abc"},
                                {"tax", nullptr},
                                {"discount", 1.5}});
    const Transaction t = transactionFromRow(sparse, now);
    EXPECT_EQ(t.id, "t1");
    // The name is entity-unescaped on read, so 'Caf&amp;e' becomes 'Caf&e'.
    EXPECT_EQ(t.title, "Caf&e");
    EXPECT_EQ(t.type, EntryType::Income);
    EXPECT_EQ(t.categoryId, "");
    EXPECT_EQ(t.walletId, "0");
    EXPECT_FALSE(t.objectiveFk);
    EXPECT_EQ(t.notes, "");
    EXPECT_TRUE(t.paid) << "NULL paid reads as paid";
    EXPECT_FALSE(t.recurringFk);
    EXPECT_EQ(t.shipping, 0);
    EXPECT_EQ(t.tax, 0);
    EXPECT_EQ(t.discount, 1.5);

    // Writing a pending copy with an empty wallet shows the write defaults. The fixed column order
    // checked next is what the index checks rely on: 5 wallet_fk, 6 date_created, 7
    // date_time_modified, 9 paid, 10 objective_fk and 11 type.
    Transaction pending = t;
    pending.paid = false;
    pending.walletId = "";
    const auto cols = transactionToRow(pending, now);
    std::vector<std::string> names;
    for (const auto& [c, v] : cols) names.push_back(c);
    EXPECT_EQ(names, (std::vector<std::string>{"transaction_pk", "name", "amount", "note", "category_fk", "wallet_fk",
                                               "date_created", "date_time_modified", "income", "paid", "objective_fk",
                                               "type", "method_added", "recurring_fk", "shipping", "tax", "discount"}));
    // An empty wallet is written as '0', the same value a NULL wallet reads as.
    EXPECT_EQ(cols[5].second, SqlValue("0"));
    // The strings 2024-03-05 and 08:15 are joined back into one local millisecond instant.
    EXPECT_EQ(cols[6].second, SqlValue(localMs(2024, 3, 5, 8, 15)));
    // date_time_modified takes the now passed to transactionToRow, not a stored value.
    EXPECT_EQ(cols[7].second, SqlValue(now));
    EXPECT_EQ(cols[9].second, SqlValue(0));
    // An absent objective is written as NULL rather than an empty string, and the type column is
    // NULL as well.
    EXPECT_TRUE(cols[10].second.isNull());
    EXPECT_TRUE(cols[11].second.isNull());
}

// now is a fixed instant here because the budget and rule defaults copy it directly into their
// fields.
TEST_F(MappingTest, OtherRecordDefaults) {
    const std::int64_t now = 1'700'000'000'000;
    // A wallet row of NULLs reads with fixed colour, icon and currency defaults, two decimals and
    // order zero. The integer key 7 comes back as the text '7'.
    const Wallet w = walletFromRow(makeRow({{"wallet_pk", 7}, {"name", "A"}, {"colour", nullptr}, {"icon_name", nullptr},
                                            {"currency", nullptr}, {"decimals", nullptr}, {"order", nullptr}}));
    EXPECT_EQ(w, (Wallet{"7", "A", "#00D1A0", "Wallet", "USD", 2, 0}));

    // An empty mainCategoryPk means no parent, and income 0 reads as an expense.
    const Category c = categoryFromRow(makeRow({{"category_pk", "c"}, {"name", "N"}, {"income", 0},
                                                {"icon_name", nullptr}, {"colour", nullptr}, {"mainCategoryPk", ""}}));
    EXPECT_EQ(c.icon, "");
    EXPECT_EQ(c.color, "#94a3b8");
    EXPECT_EQ(c.type, EntryType::Expense);
    EXPECT_FALSE(c.parentId);

    // category_fks is split on commas, with spaces trimmed and empty pieces dropped, so ' a , ,b '
    // gives a and b. Missing dates default to now and to now plus 720 hours, which is 30 days.
    const Budget b = budgetFromRow(
        makeRow({{"budget_pk", "b"}, {"category_fks", " a , ,b "}, {"start_date", nullptr}, {"end_date", nullptr},
                 {"wallet_fk", nullptr}, {"icon_name", nullptr}, {"period_length", nullptr}}),
        now);
    EXPECT_EQ(b.categoryIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(b.startDate, now);
    EXPECT_EQ(b.endDate, now + 720LL * 3600 * 1000);
    EXPECT_EQ(b.walletFk, "0");
    EXPECT_EQ(b.icon, "\xF0\x9F\x93\x8A");
    EXPECT_EQ(b.periodLength, 1);
    // Column 7 holds the category list: an empty list is written as NULL, and a filled one as the
    // comma-joined text without spaces.
    Budget all = b;
    all.categoryIds.clear();
    EXPECT_TRUE(budgetToRow(all)[7].second.isNull());
    EXPECT_EQ(budgetToRow(b)[7].second, SqlValue("a,b"));

    // day_of_month 0 and an empty end_date both read as absent. NULL interval and count read as 1,
    // and NULL is_active reads as active. Frequency and end type fall back to monthly and never,
    // and the notes are unescaped like names.
    const RecurringRule r = recurringRuleFromRow(
        makeRow({{"recurring_pk", "r"}, {"type", "income"}, {"day_of_month", 0}, {"end_count", nullptr},
                 {"end_date", ""}, {"interval", nullptr}, {"total_occurrences", nullptr}, {"is_active", nullptr},
                 {"created_at", nullptr}, {"frequency", nullptr}, {"end_type", nullptr}, {"notes", "x &amp; y"}}),
        now);
    EXPECT_EQ(r.type, EntryType::Income);
    EXPECT_FALSE(r.dayOfMonth) << "day 0 means none";
    EXPECT_FALSE(r.endCount);
    EXPECT_FALSE(r.endDate);
    EXPECT_EQ(r.interval, 1);
    EXPECT_EQ(r.totalOccurrences, 1);
    EXPECT_TRUE(r.isActive);
    EXPECT_EQ(r.createdAt, now);
    EXPECT_EQ(r.frequency, "monthly");
    EXPECT_EQ(r.endType, "never");
    EXPECT_EQ(r.notes, "x & y");
    // On write, a zero interval and a zero count are raised to 1 (columns 8 and 15), and a zero
    // createdAt is replaced by now (column 17).
    RecurringRule zero = r;
    zero.interval = 0;
    zero.totalOccurrences = 0;
    zero.createdAt = 0;
    const auto rc = recurringRuleToRow(zero, now);
    EXPECT_EQ(rc[8].second, SqlValue(1));
    EXPECT_EQ(rc[15].second, SqlValue(1));
    EXPECT_EQ(rc[17].second, SqlValue(now));

    // A goal's NULL icon and wallet take defaults, and its amount column becomes targetAmount.
    const Goal g = goalFromRow(makeRow({{"objective_pk", "g"}, {"amount", 100}, {"icon_name", nullptr}, {"wallet_fk", nullptr}}));
    EXPECT_EQ(g.icon, "Target");
    EXPECT_EQ(g.walletFk, "0");
    EXPECT_EQ(g.targetAmount, 100);

    // is_exact_match 1 reads as true. A row with no category column at all gives an empty
    // categoryId.
    const AssociatedTitle a = associatedTitleFromRow(makeRow({{"associated_title_pk", "a"}, {"title", "T"}, {"is_exact_match", 1}}));
    EXPECT_TRUE(a.isExactMatch);
    EXPECT_EQ(a.categoryId, "");
}

// These statements run against the real schema. Only the column named order needs quoting, and
// consecutive inserts get consecutive rowids.
TEST_F(MappingTest, StatementsQuoteOrderAndBindEveryValue) {
    quavel::platform::MemoryLogger log;
    LedgerDatabase db(log);
    db.createDatabase();
    EXPECT_EQ(quoteColumn("order"), "\"order\"");
    EXPECT_EQ(quoteColumn("name"), "name");

    Wallet w = defaultWallet();
    w.id = "w1";
    const auto first = insertRow(db, "wallets", walletToRow(w));
    w.id = "w2";
    // A name holding a quote, a semicolon and SQL text must be stored and read back verbatim,
    // which holds only if values are bound rather than pasted into the statement.
    w.name = "Robert'); DROP TABLE wallets;--";
    const auto second = insertRow(db, "wallets", walletToRow(w));
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);

    // The update writes every wallet column plus order, keyed on wallet_pk. The first row must
    // keep its default name and order 0.
    ColumnValues changes = walletToRow(w);
    changes.emplace_back("order", 5);
    updateRow(db, "wallets", "wallet_pk", "w2", changes);
    const auto rows = db.queryAll(R"(SELECT wallet_pk, name, "order" FROM wallets ORDER BY id)");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["name"].text(), "Main Wallet") << "only the keyed row changes";
    EXPECT_EQ(rows[0]["order"].integer(), 0);
    EXPECT_EQ(rows[1]["name"].text(), w.name);
    EXPECT_EQ(rows[1]["order"].integer(), 5);

    // deleteRow removes by the key column, so only w2 remains.
    deleteRow(db, "wallets", "wallet_pk", "w1");
    EXPECT_EQ(db.queryAll("SELECT * FROM wallets").size(), 1u);
}

// applyJson overlays only the keys present, so later calls leave other fields alone. A JSON null
// clears an optional, and type travels as the text 'income'. A value of the wrong JSON type throws
// invalid_argument instead of being converted.
TEST_F(MappingTest, JsonLaysFieldsOverARecordAndRejectsWrongTypes) {
    Transaction t;
    applyJson(t, Json{{"title", "Tea"}, {"amount", 3}, {"type", "income"}, {"paid", false}, {"objectiveFk", "g1"}});
    EXPECT_EQ(t.title, "Tea");
    EXPECT_EQ(t.amount, 3);
    EXPECT_EQ(t.type, EntryType::Income);
    EXPECT_FALSE(t.paid);
    EXPECT_EQ(t.objectiveFk, "g1");
    applyJson(t, Json{{"objectiveFk", nullptr}});
    EXPECT_FALSE(t.objectiveFk);
    EXPECT_EQ(toJson(t)["type"], "income");
    EXPECT_TRUE(toJson(t)["objectiveFk"].is_null());
    EXPECT_THROW(applyJson(t, Json{{"amount", "3"}}), std::invalid_argument);
    Budget b;
    EXPECT_THROW(applyJson(b, Json{{"categoryIds", Json::array({1})}}), std::invalid_argument);
}

} // namespace
