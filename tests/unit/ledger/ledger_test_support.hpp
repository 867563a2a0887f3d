#pragma once
// Helpers shared by the ledger tests: images built with the plain SQLite API,
// a process time zone the tests choose, and a counting save requester.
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

inline void useTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

// Milliseconds of a local wall-clock time in the current TZ.
inline std::int64_t localMs(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

} // namespace quavel::ledger::testing
