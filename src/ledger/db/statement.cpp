/*
 * Wraps the SQLite C API for the ledger. Statement prepares one statement, binds positional
 * parameters from SqlValues, steps through the results and copies each column into a Row, and
 * finalizes the handle when destroyed. The call order is construct, bind, then step until it
 * returns false, reading a row after each true step; reset allows another bind-and-run cycle.
 * Column names are read once per statement and shared by every row it yields. queryRows collects
 * fresh rows, visitRows refills a single row, and execSql runs parameterless text. Every failure
 * becomes a SqliteError.
 */
#include "ledger/db/statement.hpp"

#include "ledger/db/database.hpp"

#include <sqlite3.h>

namespace quavel::ledger {

void throwSqliteError(sqlite3* db, int code) {
    // With a connection, the extended code and message come from it; without one, only the result
    // code's generic text is available.
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw SqliteError(extended, message ? message : sqlite3_errstr(code));
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // The tail pointer is null, so any text after the first statement is ignored.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // stmt_ is finalized (a no-op when null) and cleared, so the destructor has nothing left
        // to free.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throwSqliteError(db, rc);
    }
    // Text holding only whitespace or comments prepares successfully but yields no statement; that
    // case is reported as misuse.
    if (!stmt_) throw SqliteError(SQLITE_MISUSE, "not an SQL statement");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::bind(const SqlParams& params) {
    const int expected = sqlite3_bind_parameter_count(stmt_);
    // A missing or extra value fails before anything runs.
    if (static_cast<int>(params.size()) != expected)
        throw InvalidParameterError("Statement expects " + std::to_string(expected) + " parameters, got " +
                                    std::to_string(params.size()));
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite parameter indices start at 1.
        const int index = static_cast<int>(i) + 1;
        const auto& p = params[i];
        int rc = SQLITE_OK;
        if (p.isNull())
            rc = sqlite3_bind_null(stmt_, index);
        else if (p.isInteger())
            rc = sqlite3_bind_int64(stmt_, index, p.integer());
        else if (p.isReal())
            rc = sqlite3_bind_double(stmt_, index, p.real());
        else
            rc = sqlite3_bind_text64(stmt_, index, p.text().data(), p.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        if (rc != SQLITE_OK) throwSqliteError(db_, rc);
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // throwSqliteError never returns, so no value is needed after it.
    throwSqliteError(db_, rc);
}

Row Statement::row() {
    Row out;
    readRow(out);
    return out;
}

void Statement::readRow(Row& into) {
    const int n = sqlite3_column_count(stmt_);
    // The first read fills in the names, and every later row of this statement shares that same
    // vector.
    if (!columns_) {
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(stmt_, i);
            names.emplace_back(name ? name : "");
        }
        columns_ = std::make_shared<const std::vector<std::string>>(std::move(names));
    }
    // Reshaping happens only for a new row or one filled by another statement, so a row reused
    // across steps keeps its value buffers and assignText can reuse string storage.
    if (into.sharedColumns() != columns_) into.reshape(columns_);
    auto& values = into.mutableValues();
    for (int i = 0; i < n; ++i) {
        auto& v = values[static_cast<std::size_t>(i)];
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: v.assignInteger(sqlite3_column_int64(stmt_, i)); break;
        case SQLITE_FLOAT: v.assignReal(sqlite3_column_double(stmt_, i)); break;
        case SQLITE_NULL: v.assignNull(); break;
        default: {
            // Text, and blobs read as their bytes (the ledger stores none).
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            // The byte count is read after the text pointer, so it matches the text form; using it
            // instead of strlen keeps embedded NULs.
            const int bytes = sqlite3_column_bytes(stmt_, i);
            v.assignText(std::string_view(text ? text : "", static_cast<std::size_t>(bytes)));
        }
        }
    }
}

void Statement::reset() {
    // reset's result is ignored here, and clear_bindings sets every parameter back to NULL, so
    // bind must run again before the next step.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Rows queryRows(sqlite3* db, std::string_view sql, const SqlParams& params) {
    Statement st(db, sql);
    st.bind(params);
    Rows rows;
    while (st.step()) rows.push_back(st.row());
    return rows;
}

void visitRows(sqlite3* db, std::string_view sql, const SqlParams& params,
               const std::function<void(const Row&)>& visit) {
    Statement st(db, sql);
    st.bind(params);
    Row row;
    while (st.step()) {
        // The same Row is refilled on each step and is reshaped only on the first.
        st.readRow(row);
        visit(row);
    }
}

void execSql(sqlite3* db, std::string_view sql) {
    // sqlite3_exec needs a NUL-terminated string.
    const std::string owned(sql);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, owned.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message is copied before sqlite3_free releases SQLite's buffer.
        const std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw SqliteError(sqlite3_extended_errcode(db), message);
    }
}

} // namespace quavel::ledger
