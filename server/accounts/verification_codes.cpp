/*
 * Issues six-digit codes per purpose, address and subject, keeping only a hash tied to all three,
 * and checks entered codes against them. Per purpose and address, code_limits holds how many codes
 * were issued in the current window and how many wrong entries were made. issue resets the
 * wrong-entry count and check raises it. Each call runs in its own transaction with one clock
 * reading.
 */
#include "accounts/verification_codes.hpp"

#include "core/secrets.hpp"

#include <algorithm>

namespace quavel::server {

namespace {
const char* purposeName(CodePurpose purpose) {
    return purpose == CodePurpose::Registration ? "register" : "device-auth";
}

std::string codeHash(const char* purpose, const std::string& email, const std::string& subject,
                     const std::string& code) {
    return secrets::sha256Hex(std::string(purpose) + "\n" + email + "\n" + subject + "\n" + code);
}
} // namespace

std::optional<std::string> VerificationCodes::issue(CodePurpose purpose, const std::string& email,
                                                    const std::string& subject) {
    const char* name = purposeName(purpose);
    const std::int64_t now = clock_.nowMs();
    return db_.transaction([&]() -> std::optional<std::string> {
        std::int64_t windowStart = now;
        std::int64_t issued = 0;
        auto current =
            db_.prepare("SELECT window_start, issued_in_window FROM code_limits WHERE purpose = ?1 AND email = ?2");
        current.bind(1, name).bind(2, email);
        // A window older than windowMs restarts at now with nothing issued. With a limit of 3, for
        // example, the fourth issue in one window returns nullopt and changes nothing.
        if (current.step() && now - current.integer(0) < rules_.windowMs) {
            windowStart = current.integer(0);
            issued = current.integer(1);
        }
        if (issued >= rules_.maxCodesPerWindow) return std::nullopt;
        // A new code resets the wrong-entry count to 0 for the whole purpose and address.
        db_.prepare("INSERT INTO code_limits (purpose, email, attempts, window_start, issued_in_window) "
                    "VALUES (?1, ?2, 0, ?3, ?4) ON CONFLICT (purpose, email) DO UPDATE SET attempts = 0, "
                    "window_start = excluded.window_start, issued_in_window = excluded.issued_in_window")
            .bind(1, name)
            .bind(2, email)
            .bind(3, windowStart)
            .bind(4, issued + 1)
            .run();
        std::string code = secrets::randomDigits(6);
        // The upsert replaces the subject's earlier code, so only its latest code works. Codes for
        // other subjects remain.
        db_.prepare("INSERT INTO codes (purpose, email, subject, code_hash, expires_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                    "ON CONFLICT (purpose, email, subject) DO UPDATE SET code_hash = excluded.code_hash, "
                    "expires_at = excluded.expires_at")
            .bind(1, name)
            .bind(2, email)
            .bind(3, subject)
            .bind(4, codeHash(name, email, subject, code))
            .bind(5, now + rules_.lifetimeMs)
            .run();
        return code;
    });
}

CodeOutcome VerificationCodes::check(CodePurpose purpose, const std::string& email, const std::string& code,
                                     const std::vector<std::string>& subjects) {
    const char* name = purposeName(purpose);
    const std::int64_t now = clock_.nowMs();
    return db_.transaction([&]() -> CodeOutcome {
        struct Live {
            std::string subject;
            std::string hash;
            std::int64_t expiresAt;
        };
        std::vector<Live> candidates;
        auto rows = db_.prepare("SELECT subject, code_hash, expires_at FROM codes WHERE purpose = ?1 AND email = ?2");
        rows.bind(1, name).bind(2, email);
        while (rows.step()) {
            Live live{rows.text(0), rows.text(1), rows.integer(2)};
            // Only codes for the subjects the caller passes are considered.
            if (std::find(subjects.begin(), subjects.end(), live.subject) != subjects.end())
                candidates.push_back(std::move(live));
        }
        if (candidates.empty()) return {CodeCheck::Missing, {}};

        auto limits = db_.prepare("SELECT attempts FROM code_limits WHERE purpose = ?1 AND email = ?2");
        limits.bind(1, name).bind(2, email);
        // The limit is checked before any comparison, so once it is reached even the right code is
        // refused and this purpose's codes are discarded.
        const std::int64_t attempts = limits.step() ? limits.integer(0) : 0;
        if (attempts >= rules_.maxAttempts) {
            discardWithin(name, email);
            return {CodeCheck::TooManyAttempts, {}};
        }

        bool anyLive = false;
        for (const auto& candidate : candidates) {
            // Expired codes are deleted as they are met and do not count as a wrong entry.
            if (now >= candidate.expiresAt) {
                db_.prepare("DELETE FROM codes WHERE purpose = ?1 AND email = ?2 AND subject = ?3")
                    .bind(1, name)
                    .bind(2, email)
                    .bind(3, candidate.subject)
                    .run();
                continue;
            }
            anyLive = true;
            if (secrets::equalSecrets(candidate.hash, codeHash(name, email, candidate.subject, code))) {
                // Only the matched code is deleted. attempts stays as it is until the next issue.
                db_.prepare("DELETE FROM codes WHERE purpose = ?1 AND email = ?2 AND subject = ?3")
                    .bind(1, name)
                    .bind(2, email)
                    .bind(3, candidate.subject)
                    .run();
                return {CodeCheck::Accepted, candidate.subject};
            }
        }
        // When every candidate had expired, no attempt is counted.
        if (!anyLive) return {CodeCheck::Expired, {}};

        db_.prepare("UPDATE code_limits SET attempts = attempts + 1 WHERE purpose = ?1 AND email = ?2")
            .bind(1, name)
            .bind(2, email)
            .run();
        // Compares the count just written. With a limit of 5, the fifth wrong entry reaches 5 and
        // discards the codes at once.
        if (attempts + 1 >= rules_.maxAttempts) {
            discardWithin(name, email);
            return {CodeCheck::TooManyAttempts, {}};
        }
        return {CodeCheck::Wrong, {}};
    });
}

void VerificationCodes::discard(CodePurpose purpose, const std::string& email) {
    discardWithin(purposeName(purpose), email);
}

// Unlike discard, this also deletes code_limits rows for every purpose, so the address's issue and
// attempt counts start over.
void VerificationCodes::forget(const std::string& email) {
    db_.prepare("DELETE FROM codes WHERE email = ?1").bind(1, email).run();
    db_.prepare("DELETE FROM code_limits WHERE email = ?1").bind(1, email).run();
}

// code_limits is kept, so the window's issue count still holds.
void VerificationCodes::discardWithin(const char* purpose, const std::string& email) {
    db_.prepare("DELETE FROM codes WHERE purpose = ?1 AND email = ?2").bind(1, purpose).bind(2, email).run();
}

} // namespace quavel::server
