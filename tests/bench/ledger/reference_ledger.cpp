/*
 * Builds the benchmark ledger in an in-memory SQLite database and returns it serialised as bytes.
 * Every random choice comes from one fixed-seed generator, so the same shape draws the same values
 * on each run. Rows go in through prepared statements that are reused for each row, all inside one
 * transaction. Wallets, categories and goals are written before the budgets, transactions, rules
 * and title rules that refer to them by id.
 */
#include "reference_ledger.hpp"

#include "ledger/db/schema.hpp"
#include "ledger/db/statement.hpp"
#include "platform/logger.hpp"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <ctime>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace quavel::ledger::bench {

namespace {

struct NullLogger : platform::Logger {
    void log(platform::LogLevel, std::string_view, std::string_view) override {}
};

// 24 × 3,600 × 1,000 milliseconds.
constexpr std::int64_t kDayMs = 86'400'000;
// 2015-01-01T00:00:00Z: the first day of the ten years.
constexpr std::int64_t kStartMs = 1'420'070'400'000;

// Indexed modulo the array, so more than 12 main categories repeat names. With 12, the last two,
// Salary and Side income, are the income ones.
constexpr std::array<const char*, 12> kMainNames = {"Food", "Home", "Transport", "Fun", "Health", "Shopping",
                                                    "Bills", "Travel", "Education", "Gifts", "Salary", "Side income"};
// Indices 22 and 23 are the income payers; expenses draw only from the first 22.
constexpr std::array<const char*, 24> kMerchants = {
    "Corner Grocer", "Metro Fuel", "City Transit", "Book Nook", "Cafe Aroma", "Pharma Plus", "Cinema 8",
    "Power & Light", "Water Works", "Net Connect", "Hardware Hub", "Fresh Market", "Pizza Place", "Gym Club",
    "Clothes Co", "Pet Shop", "Toy Town", "Garden Store", "Music Hall", "Taxi Go", "Airline One", "Hotel Stay",
    "Employer Inc", "Freelance Client"};

// The UTC calendar date of a millisecond time; sub-second parts are dropped. For example, kStartMs
// gives 2015-01-01.
std::string isoDate(std::int64_t ms) {
    const auto t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

// One prepared insert, run once per row.
class Inserter {
public:
    Inserter(sqlite3* db, const char* sql) : st_(db, sql) {}
    // The statement is reset after each step so that the next call can bind a new row into it.
    void operator()(const SqlParams& values) {
        st_.bind(values);
        st_.step();
        st_.reset();
    }

private:
    Statement st_;
};

} // namespace

std::vector<std::uint8_t> buildReferenceLedger(const ReferenceLedgerShape& shape) {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("cannot open scratch database");
    // Closes the connection on every exit from here on, including the throws below, which leave
    // the transaction uncommitted.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    NullLogger nullLog;
    ensureSchema(db, nullLog);
    // One transaction for every insert; it is committed just before the image is serialised.
    execSql(db, "BEGIN");

    // A fixed seed, so any added, removed or reordered draw shifts every value drawn after it.
    std::mt19937_64 rng(20240305);
    // Gives a value in [0, n); n must be positive.
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // A uniform draw in [lo, hi) rounded to cents: 12.3456 becomes 1,234.56, rounds to 1,235, and
    // gives 12.35.
    const auto money = [&](double lo, double hi) {
        std::uniform_real_distribution<double> d(lo, hi);
        return std::round(d(rng) * 100) / 100;
    };

    std::vector<std::string> wallets;
    Inserter wallet(db, R"(INSERT INTO wallets (wallet_pk, name, colour, icon_name, currency, currency_format, decimals, "order") VALUES (?, ?, '#00D1A0', 'Wallet', 'USD', NULL, 2, ?))");
    for (int i = 0; i < shape.wallets; ++i) {
        // Ids run w_1420000000000, w_1420000000001 and so on, and order follows the index.
        wallets.push_back("w_" + std::to_string(1'420'000'000'000 + i));
        wallet({wallets.back(), "Wallet " + std::to_string(i + 1), i});
    }

    std::vector<std::string> expenseCats;
    std::vector<std::string> incomeCats;
    Inserter category(db, R"(INSERT INTO categories (category_pk, name, colour, icon_name, emoji_icon_name, income, method_added, mainCategoryPk, "order") VALUES (?, ?, '#3B82F6', 'Utensils', NULL, ?, 0, ?, ?))");
    int order = 0;
    for (int m = 0; m < shape.mainCategories; ++m) {
        // The last two main categories are income. With the default shape that gives 50 expense
        // ids (10 mains and 40 subs) and 10 income ids.
        const bool income = m >= shape.mainCategories - 2;
        const std::string name = kMainNames[static_cast<std::size_t>(m) % kMainNames.size()];
        const std::string mainId = "cat_" + std::to_string(m);
        auto& list = income ? incomeCats : expenseCats;
        // The main category has no parent. One counter orders mains and subs together: cat_0 gets
        // 0, cat_0_0 to cat_0_3 get 1 to 4, and cat_1 gets 5.
        category({mainId, name, income ? 1 : 0, nullptr, order++});
        list.push_back(mainId);
        for (int s = 0; s < shape.subcategoriesPerMain; ++s) {
            const std::string subId = mainId + "_" + std::to_string(s);
            category({subId, name + " " + std::to_string(s + 1), income ? 1 : 0, mainId, order++});
            list.push_back(subId);
        }
    }

    std::vector<std::string> goals;
    Inserter goal(db, "INSERT INTO objectives (objective_pk, type, name, amount, colour, icon_name, emoji_icon_name, income, pinned, archived, wallet_fk) VALUES (?, 0, ?, ?, '#00D1A0', 'Target', NULL, 0, 1, 0, ?)");
    for (int g = 0; g < shape.goals; ++g) {
        goals.push_back("goal_" + std::to_string(g));
        // Amounts grow by 1,000 per goal (goal_9 targets 10,000), and wallets are assigned
        // round-robin.
        goal({goals.back(), "Goal " + std::to_string(g + 1), 1000.0 * (g + 1), wallets[static_cast<std::size_t>(g) % wallets.size()]});
    }

    // Leap days are not counted: ten years of 365 days from 2015-01-01 end on 2024-12-29. The cast
    // keeps the product in 64 bits.
    const std::int64_t spanMs = static_cast<std::int64_t>(shape.years) * 365 * kDayMs;
    const std::int64_t endMs = kStartMs + spanMs;
    Inserter budget(db, "INSERT INTO budgets (budget_pk, name, amount, colour, icon_name, start_date, end_date, category_fks, category_fks_exclude, wallet_fks, wallet_fk, income, archived, added_transactions_only, period_length, reoccurrence, pinned) VALUES (?, ?, ?, '#00D1A0', 'Wallet', ?, ?, ?, NULL, NULL, ?, 0, 0, 0, 1, NULL, 0)");
    for (int b = 0; b < shape.budgets; ++b) {
        // Each budget covers two adjacent expense ids; budget 0, for example, takes cat_0 and
        // cat_0_0.
        const std::string fks = expenseCats[static_cast<std::size_t>(b * 2) % expenseCats.size()] + "," +
                                expenseCats[static_cast<std::size_t>(b * 2 + 1) % expenseCats.size()];
        // Each budget spans the last 30 days. Every fifth budget has null categories, and every
        // fourth uses the first wallet, otherwise the text "0".
        budget({"budget_" + std::to_string(b), "Budget " + std::to_string(b + 1), money(100, 2000), endMs - 30 * kDayMs,
                endMs, b % 5 == 0 ? SqlValue() : SqlValue(fks), b % 4 == 0 ? SqlValue(wallets[0]) : SqlValue("0")});
    }

    // Paid transactions spread evenly over the ten years.
    Inserter transaction(db, "INSERT INTO transactions (transaction_pk, name, amount, note, category_fk, wallet_fk, date_created, date_time_modified, income, paid, objective_fk, type, method_added, recurring_fk, shipping, tax, discount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, ?, ?, 0)");
    Inserter item(db, "INSERT INTO receipt_items (item_name, store_name, unit_price, quantity, total_price, scan_date, transaction_fk) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Paid plus pending equals shape.transactions: 99,950 paid and 50 pending by default.
    const int pendingCount = shape.recurringRules;
    const int paidCount = shape.transactions - pendingCount;
    int items = 0;
    for (int i = 0; i < paidCount; ++i) {
        // Spaced evenly by index, plus a random offset from 0 to 43,199 seconds.
        const std::int64_t when = kStartMs + spanMs * i / paidCount + static_cast<std::int64_t>(pick(12 * 3600)) * 1000;
        // Every twelfth row is income, starting with row 0; row 997 is the first deposit, with
        // empty category text and a goal chosen round-robin.
        const bool income = i % 12 == 0;
        const bool deposit = !income && i % 997 == 0;
        // Unique because it contains the loop index.
        const std::string key = std::to_string(when) + "t" + std::to_string(i);
        const std::string merchant = kMerchants[income ? 22 + pick(2) : pick(22)];
        const std::string& cat = income ? incomeCats[pick(incomeCats.size())] : expenseCats[pick(expenseCats.size())];
        // A note on every seventh row, shipping on every fifth and tax on every third;
        // recurring_fk is null.
        transaction({key, merchant, income ? money(800, 4000) : money(2, 250),
                     i % 7 == 0 ? SqlValue("note " + std::to_string(i)) : SqlValue(), deposit ? SqlValue("") : SqlValue(cat),
                     wallets[pick(wallets.size())], when, when, income ? 1 : 0, 1,
                     deposit ? SqlValue(goals[static_cast<std::size_t>(i) % goals.size()]) : SqlValue(), nullptr,
                     i % 5 == 0 ? money(0, 10) : 0.0, i % 3 == 0 ? money(0, 15) : 0.0});
        // Every fifth expense is a scanned receipt of four lines.
        if (!income && i % 5 == 1 && items < shape.receiptItems) {
            // Receipts come from the 11 out of every 60 rows with i % 5 == 1 that are not income.
            // By default the cap of 20,000 is reached after 5,000 four-line receipts, so the
            // standalone item loop below adds none.
            for (int line = 0; line < 4 && items < shape.receiptItems; ++line, ++items) {
                const double unit = money(0.5, 30);
                const double qty = static_cast<double>(1 + pick(3));
                // The total is unit × quantity rounded to cents, dated on the transaction's day
                // and linked by its key.
                item({"Item " + std::to_string(pick(400)), merchant, unit, qty, std::round(unit * qty * 100) / 100,
                      isoDate(when), key});
            }
        }
    }
    // Items entered on their own in the price tracker.
    for (; items < shape.receiptItems; ++items)
        item({"Item " + std::to_string(pick(400)), kMerchants[pick(22)], money(0.5, 30), 1.0, money(0.5, 30),
              isoDate(endMs - static_cast<std::int64_t>(pick(365)) * kDayMs), nullptr});

    // Recurring rules, each with its one pending occurrence at the next date.
    Inserter rule(db, "INSERT INTO recurring_rules (recurring_pk, title, amount, type, category_fk, wallet_fk, notes, frequency, interval, day_of_month, start_date, next_date, end_type, end_count, end_date, total_occurrences, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'never', NULL, NULL, ?, 1, ?)");
    // Rules cycle through the four frequencies by index.
    static constexpr std::array<const char*, 4> kFrequencies = {"monthly", "weekly", "custom_days", "custom_months"};
    for (int r = 0; r < shape.recurringRules; ++r) {
        const std::string id = "rec_" + std::to_string(kStartMs + r);
        const std::string frequency = kFrequencies[static_cast<std::size_t>(r) % kFrequencies.size()];
        // Monthly kinds get a day of month from 1 to 28; the others get null. The interval is 14
        // for custom_days, 3 for custom_months, and 1 otherwise.
        const bool monthly = frequency == "monthly" || frequency == "custom_months";
        // Start is a random day among the first 3,000, and next_date falls 0 to 27 days after
        // endMs.
        const std::int64_t start = kStartMs + static_cast<std::int64_t>(pick(3000)) * kDayMs;
        const std::string next = isoDate(endMs + static_cast<std::int64_t>(pick(28)) * kDayMs);
        // Rules 0, 10, 20 and so on are income.
        const bool income = r % 10 == 0;
        const std::string& cat = income ? incomeCats[pick(incomeCats.size())] : expenseCats[pick(expenseCats.size())];
        const double amount = money(5, 1500);
        const std::string wallet = wallets[pick(wallets.size())];
        // created_at is the start time in milliseconds, and total_occurrences is a random value
        // from 1 to 100.
        rule({id, "Recurring " + std::to_string(r + 1), amount, income ? "income" : "expense", cat, wallet, "",
              frequency, frequency == "custom_days" ? 14 : frequency == "custom_months" ? 3 : 1,
              monthly ? SqlValue(static_cast<int>(1 + pick(28))) : SqlValue(), isoDate(start), next,
              static_cast<int>(1 + pick(100)), start});
        // The unpaid occurrence is linked to its rule through recurring_fk. Its date is a separate
        // draw from next_date, so the two days need not match.
        transaction({"rec_tx_" + id + "_" + std::to_string(endMs) + "_ab12", "Recurring " + std::to_string(r + 1), amount,
                     "Recurring payment", cat, wallet, endMs + static_cast<std::int64_t>(pick(28)) * kDayMs, endMs,
                     income ? 1 : 0, 0, nullptr, id, 0.0, 0.0});
    }

    // Learned title rules for every merchant.
    Inserter title(db, "INSERT INTO associated_titles (associated_title_pk, category_fk, title, is_exact_match) VALUES (?, ?, ?, 0)");
    // One rule per merchant, 24 in all, each mapped to expense id m modulo the expense count.
    for (std::size_t m = 0; m < kMerchants.size(); ++m)
        title({std::to_string(kStartMs + static_cast<std::int64_t>(m)) + "a", expenseCats[m % expenseCats.size()], kMerchants[m]});

    execSql(db, "COMMIT");
    sqlite3_int64 size = 0;
    // Flags of 0 make SQLite return a copy that must be released with sqlite3_free; a null result
    // means the copy failed.
    unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
    if (!data) throw std::runtime_error("cannot serialise the reference ledger");
    // Copies the image into the vector before the SQLite buffer is freed.
    std::vector<std::uint8_t> image(data, data + size);
    sqlite3_free(data);
    return image;
}

} // namespace quavel::ledger::bench
