/*
 * Holds an account's older per-table data as JSON text in one legacy_rows table, keyed by account,
 * table name and position. replace swaps all of a table's rows for an account, rows reads them
 * back in position order, and removeAll clears the account.
 */
#include "accounts/legacy_data_store.hpp"

#include <array>
#include <string_view>

namespace quavel::server {

bool LegacyDataStore::isLegacyTable(const std::string& table) {
    // An exact, case-sensitive match against these seven names.
    static constexpr std::array<std::string_view, 7> kTables = {
        "wallets", "categories", "transactions", "budgets", "objectives", "associated_titles", "receipt_items"};
    for (auto known : kTables)
        if (table == known) return true;
    return false;
}

void LegacyDataStore::replace(const std::string& accountId, const std::string& table, const nlohmann::json& rows) {
    // The delete and the inserts share one transaction. The positions 0, 1, 2 and so on follow the
    // order in which the rows are iterated, which is the order rows later returns them in.
    db_.transaction([&] {
        db_.prepare("DELETE FROM legacy_rows WHERE account_id = ?1 AND table_name = ?2").bind(1, accountId).bind(2, table).run();
        std::int64_t position = 0;
        for (const auto& row : rows) {
            db_.prepare("INSERT INTO legacy_rows (account_id, table_name, position, row_json) VALUES (?1, ?2, ?3, ?4)")
                .bind(1, accountId)
                .bind(2, table)
                .bind(3, position++)
                .bind(4, row.dump())
                .run();
        }
    });
}

nlohmann::json LegacyDataStore::rows(const std::string& accountId, const std::string& table, int limit) {
    auto statement = db_.prepare("SELECT row_json FROM legacy_rows WHERE account_id = ?1 AND table_name = ?2 "
                                 "ORDER BY position LIMIT ?3");
    statement.bind(1, accountId).bind(2, table).bind(3, limit);
    nlohmann::json list = nlohmann::json::array();
    while (statement.step()) list.push_back(nlohmann::json::parse(statement.text(0)));
    return list;
}

std::int64_t LegacyDataStore::rowCount(const std::string& table) {
    auto statement = db_.prepare("SELECT COUNT(*) FROM legacy_rows WHERE table_name = ?1");
    statement.bind(1, table).step();
    return statement.integer(0);
}

void LegacyDataStore::removeAll(const std::string& accountId) {
    db_.prepare("DELETE FROM legacy_rows WHERE account_id = ?1").bind(1, accountId).run();
}

} // namespace quavel::server
