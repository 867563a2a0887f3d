#pragma once
// Records ↔ ledger rows, and the three generic statements that write rows.
// Mappers are pure: the current instant comes in as `nowMs`.
#include "ledger/db/database.hpp"
#include "ledger/store/dates.hpp"
#include "ledger/store/records.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quavel::ledger {

// Column values in the written order of a record; the order decides the order
// of columns in the generated statements.
using ColumnValues = std::vector<std::pair<const char*, SqlValue>>;

// "&amp;", "&lt;", "&gt;", "&quot;", "&#039;" replaced one after the other,
// each over the whole text; so "&amp;lt;" reads as "<".
std::string unescapeEntities(std::string_view text);

// date_created → local date and time (see the ledger's date rules).
DateAndTime splitDateCreated(const SqlValue& value, std::int64_t nowMs);
// Local date and time → date_created; today / 12:00 / now stand in for what
// cannot be read.
std::int64_t joinDateCreated(std::string_view date, std::string_view time, std::int64_t nowMs);

Wallet walletFromRow(const Row& row);
ColumnValues walletToRow(const Wallet& w);
Category categoryFromRow(const Row& row);
ColumnValues categoryToRow(const Category& c);
Transaction transactionFromRow(const Row& row, std::int64_t nowMs);

// Maps many transaction rows in a row, as transactionFromRow does, with the
// texts of all of them shared (one title, date, key… held once) and the
// local time of their instants worked out once per day.
class TransactionReader {
public:
    explicit TransactionReader(std::int64_t nowMs);
    Transaction read(const Row& row);

    // The columns read, for a SELECT that needs no others.
    static const char* columnList();
    static constexpr std::size_t kColumnCount = 14;

private:
    enum class Column {
        Key, Name, Amount, DateCreated, Income, Category, Wallet, Objective, Note, Paid, Recurring, Shipping, Tax, Discount
    };
    const SqlValue& cell(const Row& row, Column column);
    SharedText textOf(const SqlValue& value, bool escaped);
    std::optional<SharedText> optionalTextOf(const SqlValue& value);
    SharedText dateText(std::int64_t day);
    SharedText timeText(int minuteOfDay);

    std::int64_t nowMs_;
    // Held, so that no other layout can take its place at the same address.
    std::shared_ptr<const std::vector<std::string>> positionsFor_;
    std::array<int, kColumnCount> positions_{};
    TextPool texts_;
    LocalClockReader clock_;
    std::unordered_map<std::int64_t, SharedText> dates_;
    std::array<SharedText, 24 * 60> times_;
};
ColumnValues transactionToRow(const Transaction& t, std::int64_t nowMs);
RecurringRule recurringRuleFromRow(const Row& row, std::int64_t nowMs);
ColumnValues recurringRuleToRow(const RecurringRule& r, std::int64_t nowMs);
Budget budgetFromRow(const Row& row, std::int64_t nowMs);
ColumnValues budgetToRow(const Budget& b);
Goal goalFromRow(const Row& row);
ColumnValues goalToRow(const Goal& g);
AssociatedTitle associatedTitleFromRow(const Row& row);
ColumnValues associatedTitleToRow(const AssociatedTitle& a);

// The row a read would return for a record written with `values`.
Row toRow(const ColumnValues& values);

// `order` is a reserved word: it is written "order" (quoted); other names bare.
std::string quoteColumn(std::string_view name);

// INSERT INTO table (cols) VALUES (?, ...); returns last_insert_rowid(), 0 when none.
std::int64_t insertRow(LedgerDatabase& db, std::string_view table, const ColumnValues& values);
// UPDATE table SET col = ?, ... WHERE keyColumn = ?
void updateRow(LedgerDatabase& db, std::string_view table, std::string_view keyColumn, const SqlValue& key,
               const ColumnValues& values);
// DELETE FROM table WHERE keyColumn = ?
void deleteRow(LedgerDatabase& db, std::string_view table, std::string_view keyColumn, const SqlValue& key);

} // namespace quavel::ledger
