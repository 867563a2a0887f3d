#pragma once
// RAII over one prepared statement of the ledger connection. Internal to the
// ledger database: everyone else goes through LedgerDatabase.
#include "ledger/db/sql_value.hpp"

#include <functional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quavel::ledger {

class Statement {
public:
    // Prepares `sql`; throws SqliteError. Only the first statement of `sql` runs.
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds positional parameters in order; throws SqliteError.
    void bind(const SqlParams& params);
    // True while a row is available; throws SqliteError on failure.
    bool step();
    // The current row, with column names shared across rows of this statement.
    Row row();
    // Refills `into` with the current row, reusing its buffers.
    void readRow(Row& into);
    // Makes the statement ready to bind and run again.
    void reset();

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<const std::vector<std::string>> columns_;
};

// Every row of one query on `db`, all at once or one by one (the row handed
// to `visit` is reused: copy what must outlive the call).
Rows queryRows(sqlite3* db, std::string_view sql, const SqlParams& params = {});
void visitRows(sqlite3* db, std::string_view sql, const SqlParams& params,
               const std::function<void(const Row&)>& visit);

// Runs one or more statements without parameters; throws SqliteError.
void execSql(sqlite3* db, std::string_view sql);

// Throws SqliteError carrying the connection's current error.
[[noreturn]] void throwSqliteError(sqlite3* db, int code);

} // namespace quavel::ledger
