#pragma once
// Records ↔ ledger rows, and the three generic statements that write rows.
// Mappers are pure: the current instant comes in as `nowMs`.
#include "ledger/db/database.hpp"
#include "ledger/store/dates.hpp"
#include "ledger/store/records.hpp"

#include <cstdint>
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
ColumnValues transactionToRow(const Transaction& t, std::int64_t nowMs);
RecurringRule recurringRuleFromRow(const Row& row, std::int64_t nowMs);
ColumnValues recurringRuleToRow(const RecurringRule& r, std::int64_t nowMs);
Budget budgetFromRow(const Row& row, std::int64_t nowMs);
ColumnValues budgetToRow(const Budget& b);
Goal goalFromRow(const Row& row);
ColumnValues goalToRow(const Goal& g);
AssociatedTitle associatedTitleFromRow(const Row& row);
ColumnValues associatedTitleToRow(const AssociatedTitle& a);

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
