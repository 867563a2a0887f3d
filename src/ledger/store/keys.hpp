#pragma once
// Text keys of new rows, made from the clock ("now" in ms, sometimes with four
// random base-36 characters). Two rows of one table made within the same
// millisecond would get the same key and the second would be lost on the
// UNIQUE constraint, so a key already taken in its table is never issued:
// "now" is moved on until the key is free.
#include "ledger/db/database.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::platform {
class Clock;
class SecureRandom;
} // namespace quavel::platform

namespace quavel::ledger {

class KeyIssuer {
public:
    KeyIssuer(const LedgerDatabase& db, const platform::Clock& clock, platform::SecureRandom& random)
        : db_(db), clock_(clock), random_(random) {}

    // Builds keys from an instant; a batch of keys shares one instant.
    using KeyMaker = std::function<std::vector<std::string>(std::int64_t nowMs)>;

    // The keys `make` builds from the first instant, starting at now, for which
    // none is taken in `table`.`keyColumn`. Without an open ledger nothing can
    // be taken and now is used as it is.
    std::vector<std::string> issueBatch(std::string_view table, std::string_view keyColumn, const KeyMaker& make);
    std::string issue(std::string_view table, std::string_view keyColumn,
                      const std::function<std::string(std::int64_t)>& make);

    // Four characters from the base-36 digits.
    std::string rand4();

private:
    bool taken(std::string_view table, std::string_view keyColumn, const std::string& key) const;

    const LedgerDatabase& db_;
    const platform::Clock& clock_;
    platform::SecureRandom& random_;
};

} // namespace quavel::ledger
