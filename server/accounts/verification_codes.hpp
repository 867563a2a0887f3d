#pragma once
// Six-digit e-mail codes: one live code per purpose and address, kept hashed,
// expiring, single-use, with a bounded number of guesses and of codes per hour.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quavel::server {

enum class CodePurpose { Registration, DeviceAuthorisation };

struct CodeRules {
    std::int64_t lifetimeMs = 10 * 60 * 1000;
    int maxAttempts = 5;
    int maxCodesPerWindow = 10;
    std::int64_t windowMs = 60 * 60 * 1000;
};

enum class CodeCheck { Accepted, Wrong, Expired, Missing, TooManyAttempts };

class VerificationCodes {
public:
    VerificationCodes(Database& db, const Clock& clock, CodeRules rules = {}) : db_(db), clock_(clock), rules_(rules) {}

    // A new code replacing any earlier one; nullopt when the address has
    // asked for too many codes in the current window.
    std::optional<std::string> issue(CodePurpose purpose, const std::string& email);
    // Accepted consumes the code. The last allowed wrong guess also kills it,
    // so a burst of guesses ends with TooManyAttempts until a new code is sent.
    CodeCheck check(CodePurpose purpose, const std::string& email, const std::string& code);

private:
    Database& db_;
    const Clock& clock_;
    CodeRules rules_;
};

} // namespace quavel::server
