#include "accounts/verification_codes.hpp"

#include "core/secrets.hpp"

namespace quavel::server {

namespace {
const char* purposeName(CodePurpose purpose) {
    return purpose == CodePurpose::Registration ? "register" : "device-auth";
}

std::string codeHash(CodePurpose purpose, const std::string& email, const std::string& code) {
    return secrets::sha256Hex(std::string(purposeName(purpose)) + "\n" + email + "\n" + code);
}
} // namespace

std::optional<std::string> VerificationCodes::issue(CodePurpose purpose, const std::string& email) {
    const std::int64_t now = clock_.nowMs();
    return db_.transaction([&]() -> std::optional<std::string> {
        std::int64_t windowStart = now;
        std::int64_t issued = 0;
        auto current = db_.prepare("SELECT window_start, issued_in_window FROM codes WHERE purpose = ?1 AND email = ?2");
        current.bind(1, purposeName(purpose)).bind(2, email);
        if (current.step() && now - current.integer(0) < rules_.windowMs) {
            windowStart = current.integer(0);
            issued = current.integer(1);
        }
        if (issued >= rules_.maxCodesPerWindow) return std::nullopt;
        std::string code = secrets::randomDigits(6);
        db_.prepare("INSERT INTO codes (purpose, email, code_hash, expires_at, attempts, window_start, "
                    "issued_in_window) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6) ON CONFLICT (purpose, email) DO UPDATE SET "
                    "code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = 0, "
                    "window_start = excluded.window_start, issued_in_window = excluded.issued_in_window")
            .bind(1, purposeName(purpose))
            .bind(2, email)
            .bind(3, codeHash(purpose, email, code))
            .bind(4, now + rules_.lifetimeMs)
            .bind(5, windowStart)
            .bind(6, issued + 1)
            .run();
        return code;
    });
}

CodeCheck VerificationCodes::check(CodePurpose purpose, const std::string& email, const std::string& code) {
    return db_.transaction([&] {
        auto current = db_.prepare(
            "SELECT code_hash, expires_at, attempts FROM codes WHERE purpose = ?1 AND email = ?2");
        current.bind(1, purposeName(purpose)).bind(2, email);
        if (!current.step() || current.isNull(0)) return CodeCheck::Missing;
        const std::string storedHash = current.text(0);
        const std::int64_t expiresAt = current.integer(1);
        const std::int64_t attempts = current.integer(2);
        const auto kill = [&] {
            db_.prepare("UPDATE codes SET code_hash = NULL WHERE purpose = ?1 AND email = ?2")
                .bind(1, purposeName(purpose))
                .bind(2, email)
                .run();
        };
        if (attempts >= rules_.maxAttempts) {
            kill();
            return CodeCheck::TooManyAttempts;
        }
        if (clock_.nowMs() >= expiresAt) {
            kill();
            return CodeCheck::Expired;
        }
        if (secrets::equalSecrets(storedHash, codeHash(purpose, email, code))) {
            kill();
            return CodeCheck::Accepted;
        }
        db_.prepare("UPDATE codes SET attempts = attempts + 1 WHERE purpose = ?1 AND email = ?2")
            .bind(1, purposeName(purpose))
            .bind(2, email)
            .run();
        if (attempts + 1 >= rules_.maxAttempts) {
            kill();
            return CodeCheck::TooManyAttempts;
        }
        return CodeCheck::Wrong;
    });
}

} // namespace quavel::server
