/*
 * Counts sign-in attempts per account key and per address key, each row holding failures, a window
 * start and a lock end time. begin checks both locks and, if neither is active, counts one attempt
 * for each key. succeeded then gives that credit back. All of begin's reads and writes share one
 * transaction and one clock reading.
 */
#include "accounts/sign_in_limits.hpp"

#include <algorithm>

namespace quavel::server {

std::optional<std::int64_t> SignInLimits::begin(const std::string& accountKey, const std::string& addressKey) {
    const std::int64_t now = clock_.nowMs();
    return db_.transaction([&]() -> std::optional<std::int64_t> {
        const std::int64_t longestWindow = std::max(rules_.perAccount.windowMs, rules_.perAddress.windowMs);
        // Drops rows that are neither locked nor inside the longest window, so stale keys do not
        // pile up.
        db_.prepare("DELETE FROM sign_in_attempts WHERE locked_until <= ?1 AND window_start <= ?2")
            .bind(1, now)
            .bind(2, now - longestWindow)
            .run();
        std::int64_t wait = 0;
        for (const std::string* key : {&accountKey, &addressKey}) {
            auto row = db_.prepare("SELECT locked_until FROM sign_in_attempts WHERE key = ?1");
            row.bind(1, *key);
            // An unlocked row has locked_until 0, which gives a negative wait that max ignores. An
            // account locked until now + 60,000, for example, yields 60,000.
            if (row.step()) wait = std::max(wait, row.integer(0) - now);
        }
        if (wait > 0) return wait;
        count(accountKey, rules_.perAccount, now);
        count(addressKey, rules_.perAddress, now);
        return std::nullopt;
    });
}

void SignInLimits::count(const std::string& key, const AttemptRule& rule, std::int64_t now) {
    std::int64_t failures = 0;
    std::int64_t windowStart = now;
    auto row = db_.prepare("SELECT failures, window_start FROM sign_in_attempts WHERE key = ?1");
    row.bind(1, key);
    // A window older than rule.windowMs starts over at now with the count reset.
    if (row.step() && now - row.integer(1) < rule.windowMs) {
        failures = row.integer(0);
        windowStart = row.integer(1);
    }
    ++failures;
    db_.prepare("INSERT INTO sign_in_attempts (key, failures, window_start, locked_until) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (key) DO UPDATE SET failures = excluded.failures, window_start = excluded.window_start, "
                "locked_until = excluded.locked_until")
        .bind(1, key)
        .bind(2, failures)
        .bind(3, windowStart)
        .bind(4, failures >= rule.maxFailures ? now + rule.lockMs : std::int64_t{0})
        .run();
}

void SignInLimits::succeeded(const std::string& accountKey, const std::string& addressKey) {
    db_.transaction([&] {
        db_.prepare("DELETE FROM sign_in_attempts WHERE key = ?1").bind(1, accountKey).run();
        // SQL reads the old failures on the right side. An address at 20 failures becomes 19, and
        // since 19 < 20 its lock is cleared.
        db_.prepare("UPDATE sign_in_attempts SET failures = max(failures - 1, 0), "
                    "locked_until = CASE WHEN failures - 1 >= ?2 THEN locked_until ELSE 0 END WHERE key = ?1")
            .bind(1, addressKey)
            .bind(2, rules_.perAddress.maxFailures)
            .run();
    });
}

void SignInLimits::forget(const std::string& key) {
    db_.prepare("DELETE FROM sign_in_attempts WHERE key = ?1").bind(1, key).run();
}

} // namespace quavel::server
