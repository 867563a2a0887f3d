#pragma once
// Helpers shared by the ledger tests: images built with the plain SQLite API,
// a process time zone the tests choose, and a counting save requester.
#include "support/local_time.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace quavel::ledger::testing {

// Builds an SQLite image from `sql` on a scratch in-memory connection.
inline std::vector<std::uint8_t> imageFromSql(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "?";
        sqlite3_free(err);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
    std::vector<std::uint8_t> image(data, data + size);
    sqlite3_free(data);
    sqlite3_close(db);
    return image;
}

using quavel::testing::localMs;
using quavel::testing::useTimeZone;

} // namespace quavel::ledger::testing
