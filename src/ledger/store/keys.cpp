/*
 * Issues keys not yet present in a table column. issueBatch asks a caller's maker for keys built
 * from a millisecond value and checks each against the table; on any clash it tries again with the
 * value one higher. issue is the single-key case, and rand4 builds four random base-36 characters.
 */
#include "ledger/store/keys.hpp"

#include "platform/clock.hpp"
#include "platform/secure_random.hpp"

#include <array>

namespace quavel::ledger {

bool KeyIssuer::taken(std::string_view table, std::string_view keyColumn, const std::string& key) const {
    // With no open database, every key counts as free.
    if (!db_.isDatabaseOpen()) return false;
    // The table and column names are spliced into the SQL text; only the key itself is bound.
    std::string sql = "SELECT 1 FROM ";
    sql += table;
    sql += " WHERE ";
    sql += keyColumn;
    sql += " = ? LIMIT 1";
    // A table that cannot be read takes no key; the write that follows fails
    // and is logged where it belongs.
    try {
        return db_.queryOne(sql, {key}).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> KeyIssuer::issueBatch(std::string_view table, std::string_view keyColumn,
                                               const KeyMaker& make) {
    std::int64_t now = clock_.nowMs();
    while (true) {
        auto keys = make(now);
        bool free = true;
        for (const auto& k : keys) {
            if (taken(table, keyColumn, k)) {
                free = false;
                break;
            }
        }
        if (free) return keys;
        // The loop ends only when the maker returns keys none of which is taken, and the value
        // advances one millisecond per try.
        ++now;
    }
}

std::string KeyIssuer::issue(std::string_view table, std::string_view keyColumn,
                             const std::function<std::string(std::int64_t)>& make) {
    return issueBatch(table, keyColumn, [&](std::int64_t now) { return std::vector<std::string>{make(now)}; }).front();
}

std::string KeyIssuer::rand4() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::array<std::uint8_t, 4> bytes{};
    random_.fill(bytes);
    std::string out;
    // Each random byte is reduced modulo 36 to pick one of the 36 characters.
    for (auto b : bytes) out += kDigits[b % 36];
    return out;
}

} // namespace quavel::ledger
