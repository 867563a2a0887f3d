#pragma once
// How many sign-in attempts an account and an address get. Kept in the
// database, so a restart forgets nothing. An attempt is counted when it
// starts, before its password is checked, so attempts still being hashed
// count too; a right password gives it back.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quavel::server {

struct AttemptRule {
    // Failures within the window before further attempts are refused.
    int maxFailures = 5;
    std::int64_t windowMs = 15 * 60 * 1000;
    // How long attempts are refused once the count is reached.
    std::int64_t lockMs = 15 * 60 * 1000;
};

struct SignInRules {
    AttemptRule perAccount{5, 15 * 60 * 1000, 15 * 60 * 1000};
    // Higher: every program on this machine shares the loopback address.
    AttemptRule perAddress{20, 15 * 60 * 1000, 15 * 60 * 1000};
};

class SignInLimits {
public:
    SignInLimits(Database& db, const Clock& clock, SignInRules rules = {}) : db_(db), clock_(clock), rules_(rules) {}

    // Counts an attempt for the account and the address. nullopt lets it go
    // ahead; otherwise nothing is counted and the result is how long (ms)
    // until either lock ends.
    std::optional<std::int64_t> begin(const std::string& accountKey, const std::string& addressKey);
    // The password was right: the account's count starts over, the address
    // only gets this attempt back (signing into one's own account between
    // guesses at others must buy nothing).
    void succeeded(const std::string& accountKey, const std::string& addressKey);
    // Drops what was counted for an account or name (it no longer exists).
    void forget(const std::string& key);

private:
    void count(const std::string& key, const AttemptRule& rule, std::int64_t now);
    Database& db_;
    const Clock& clock_;
    SignInRules rules_;
};

} // namespace quavel::server
