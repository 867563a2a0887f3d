/*
 * Builds and upgrades the ledger's schema, and checks that a byte image starts like a SQLite
 * database. ensureSchema creates every missing table and index in array order, then adds the
 * columns older ledgers lack, then rewrites the schema_version meta row. Only added columns make
 * it report a change, and openDatabase uses that result to decide whether a freshly opened ledger
 * starts dirty. validateDatabaseHeader looks only at the first sixteen bytes, before any
 * connection is opened.
 */
#include "ledger/db/schema.hpp"

#include "ledger/db/database.hpp"
#include "ledger/db/statement.hpp"
#include "platform/logger.hpp"

#include <sqlite3.h>

#include <array>
#include <map>

namespace quavel::ledger {

namespace {

// In creation order. `"order"` is a reserved word and always quoted.
constexpr std::array<const char*, 10> kTables = {
    R"(CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS wallets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  wallet_pk TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  colour TEXT NOT NULL DEFAULT '#00D1A0',
  icon_name TEXT NOT NULL DEFAULT 'Wallet',
  currency TEXT NOT NULL DEFAULT 'USD',
  currency_format TEXT,
  decimals INTEGER NOT NULL DEFAULT 2,
  "order" INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS categories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  category_pk TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  colour TEXT NOT NULL DEFAULT '#94a3b8',
  icon_name TEXT,
  emoji_icon_name TEXT,
  income INTEGER NOT NULL DEFAULT 0,
  method_added INTEGER NOT NULL DEFAULT 0,
  mainCategoryPk TEXT,
  "order" INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS transactions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  transaction_pk TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  note TEXT,
  category_fk TEXT,
  wallet_fk TEXT NOT NULL DEFAULT '0',
  date_created INTEGER NOT NULL DEFAULT 0,
  date_time_modified INTEGER NOT NULL DEFAULT 0,
  income INTEGER NOT NULL DEFAULT 0,
  paid INTEGER NOT NULL DEFAULT 1,
  objective_fk TEXT,
  type TEXT,
  method_added INTEGER NOT NULL DEFAULT 0,
  recurring_fk TEXT,
  shipping REAL NOT NULL DEFAULT 0,
  tax REAL NOT NULL DEFAULT 0,
  discount REAL NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS budgets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  budget_pk TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  colour TEXT NOT NULL DEFAULT '#00D1A0',
  icon_name TEXT NOT NULL DEFAULT '📊',
  start_date INTEGER NOT NULL DEFAULT 0,
  end_date INTEGER NOT NULL DEFAULT 0,
  category_fks TEXT,
  category_fks_exclude TEXT,
  wallet_fks TEXT,
  wallet_fk TEXT NOT NULL DEFAULT '0',
  income INTEGER NOT NULL DEFAULT 0,
  archived INTEGER NOT NULL DEFAULT 0,
  added_transactions_only INTEGER NOT NULL DEFAULT 0,
  period_length INTEGER NOT NULL DEFAULT 1,
  reoccurrence TEXT,
  pinned INTEGER NOT NULL DEFAULT 0,
  "order" INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS objectives (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  objective_pk TEXT NOT NULL UNIQUE,
  type INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  colour TEXT NOT NULL DEFAULT '#00D1A0',
  icon_name TEXT NOT NULL DEFAULT 'Target',
  emoji_icon_name TEXT,
  income INTEGER NOT NULL DEFAULT 0,
  pinned INTEGER NOT NULL DEFAULT 1,
  archived INTEGER NOT NULL DEFAULT 0,
  wallet_fk TEXT NOT NULL DEFAULT '0',
  "order" INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS associated_titles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  associated_title_pk TEXT NOT NULL UNIQUE,
  category_fk TEXT,
  title TEXT NOT NULL DEFAULT '',
  is_exact_match INTEGER NOT NULL DEFAULT 0,
  "order" INTEGER NOT NULL DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS receipt_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  receipt_item_pk TEXT UNIQUE,
  item_name TEXT NOT NULL DEFAULT '',
  store_name TEXT,
  unit_price REAL NOT NULL DEFAULT 0,
  quantity REAL NOT NULL DEFAULT 1,
  total_price REAL NOT NULL DEFAULT 0,
  scan_date TEXT,
  transaction_fk TEXT
))",
    // The detail view reads one transaction's items; without it that is a
    // scan of every item ever scanned.
    "CREATE INDEX IF NOT EXISTS receipt_items_by_transaction ON receipt_items (transaction_fk)",
    R"(CREATE TABLE IF NOT EXISTS recurring_rules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  recurring_pk TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  type TEXT NOT NULL DEFAULT 'expense',
  category_fk TEXT,
  wallet_fk TEXT NOT NULL DEFAULT '0',
  notes TEXT,
  frequency TEXT NOT NULL DEFAULT 'monthly',
  interval INTEGER NOT NULL DEFAULT 1,
  day_of_month INTEGER,
  start_date TEXT NOT NULL,
  next_date TEXT NOT NULL,
  end_type TEXT NOT NULL DEFAULT 'never',
  end_count INTEGER,
  end_date TEXT,
  total_occurrences INTEGER NOT NULL DEFAULT 1,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL DEFAULT 0
))",
};

// One column to add to an existing table; definition is the type and constraints placed after the
// quoted column name in ALTER TABLE ... ADD COLUMN.
struct ColumnMigration {
    const char* table;
    const char* column;
    const char* definition;
};

// Older ledgers lack these; applied in this order.
constexpr std::array<ColumnMigration, 4> kMigrations = {{
    {"transactions", "recurring_fk", "TEXT"},
    {"transactions", "shipping", "REAL NOT NULL DEFAULT 0"},
    {"transactions", "tax", "REAL NOT NULL DEFAULT 0"},
    {"transactions", "discount", "REAL NOT NULL DEFAULT 0"},
}};

// The sixteen bytes every SQLite 3 file begins with: the text "SQLite format 3" followed by a zero
// byte.
constexpr std::array<std::uint8_t, 16> kHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                  'o', 'r', 'm', 'a', 't', ' ', '3', 0};

} // namespace

std::set<std::string> tableColumns(sqlite3* db, std::string_view table) {
    // PRAGMA arguments cannot be bound; table names here are our own constants,
    // and the name is quoted as an identifier all the same.
    std::string quoted = "\"";
    // Each embedded quote is doubled so the name stays one identifier: a"b becomes "a""b".
    for (char c : table) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    Statement st(db, "PRAGMA table_info(" + quoted + ")");
    std::set<std::string> columns;
    while (st.step()) {
        const Row row = st.row();
        if (const SqlValue* name = row.find("name"); name && name->isText()) columns.insert(name->text());
    }
    return columns;
}

// A failed ALTER is logged and skipped, so one bad entry neither stops the later ones nor fails
// the open; the ledger then just lacks that column and the result stays false unless another was
// added.
bool migrateColumns(sqlite3* db, platform::Logger& logger) {
    bool changed = false;
    std::map<std::string, std::set<std::string>, std::less<>> cache;
    for (const auto& m : kMigrations) {
        auto it = cache.find(m.table);
        if (it == cache.end()) it = cache.emplace(m.table, tableColumns(db, m.table)).first;
        auto& columns = it->second;
        // An empty set means the table is absent; a column already there needs nothing.
        if (columns.empty() || columns.contains(m.column)) continue;
        try {
            execSql(db, std::string("ALTER TABLE ") + m.table + " ADD COLUMN \"" + m.column + "\" " + m.definition);
            columns.insert(m.column);
            changed = true;
        } catch (const std::exception& e) {
            logger.error(std::string("[db] failed to add ") + m.table + "." + m.column, e.what());
        }
    }
    return changed;
}

// IF NOT EXISTS makes the create pass harmless on an existing ledger, but it never alters an
// existing table, so a column added to a CREATE statement above also needs a kMigrations entry to
// reach older ledgers.
bool ensureSchema(sqlite3* db, platform::Logger& logger) {
    for (const char* sql : kTables) execSql(db, sql);
    const bool changed = migrateColumns(db, logger);
    // The version row is rewritten on every call and does not count toward the returned flag, so
    // an unmigrated ledger still opens clean.
    Statement st(db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)");
    st.bind({kMetaSchemaVersion, std::to_string(kSchemaVersion)});
    st.step();
    return changed;
}

// The size test comes first, so the loop never reads past a short or empty image. Only the header
// string is compared; deeper damage is left to the quick_check that runs when the image is loaded.
void validateDatabaseHeader(std::span<const std::uint8_t> image) {
    if (image.size() < kHeader.size())
        throw InvalidDatabaseHeaderError("Not a SQLite database file: file is too small");
    for (std::size_t i = 0; i < kHeader.size(); ++i)
        if (image[i] != kHeader[i])
            throw InvalidDatabaseHeaderError(R"(Not a SQLite database file: missing "SQLite format 3" header)");
}

} // namespace quavel::ledger
