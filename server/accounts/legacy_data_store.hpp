#pragma once
// Rows of an account's older per-table cloud data, read once by the program's
// import. Only the known table names exist.
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace quavel::server {

class LegacyDataStore {
public:
    explicit LegacyDataStore(Database& db) : db_(db) {}

    static bool isLegacyTable(const std::string& table);
    // Replaces the table's rows for the account; each row must be an object.
    void replace(const std::string& accountId, const std::string& table, const nlohmann::json& rows);
    nlohmann::json rows(const std::string& accountId, const std::string& table, int limit);
    // Rows of the table over every account.
    std::int64_t rowCount(const std::string& table);
    void removeAll(const std::string& accountId);

private:
    Database& db_;
};

} // namespace quavel::server
