#pragma once
// Six-digit e-mail codes, kept hashed, expiring and single-use. A code belongs
// to an address and a subject: the address itself for device authorisation,
// one registration request for registration, so a code confirms only what it
// was issued for. Guesses and codes per hour are counted per address.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

enum class CodePurpose { Registration, DeviceAuthorisation };

struct CodeRules {
    std::int64_t lifetimeMs = 10 * 60 * 1000;
    int maxAttempts = 5;
    int maxCodesPerWindow = 10;
    std::int64_t windowMs = 60 * 60 * 1000;
};

enum class CodeCheck { Accepted, Wrong, Expired, Missing, TooManyAttempts };

struct CodeOutcome {
    CodeCheck check = CodeCheck::Missing;
    // The subject whose code matched (Accepted only).
    std::string subject;
};

class VerificationCodes {
public:
    VerificationCodes(Database& db, const Clock& clock, CodeRules rules = {}) : db_(db), clock_(clock), rules_(rules) {}

    // A new code for the subject, replacing its earlier one; nullopt when the
    // address has asked for too many codes in the current window.
    std::optional<std::string> issue(CodePurpose purpose, const std::string& email, const std::string& subject = {});
    // Looks for the code among the live codes of the given subjects only.
    // Accepted consumes that code. The last allowed wrong guess kills every
    // code of the address, so a burst of guesses ends with TooManyAttempts
    // until a new code is sent.
    CodeOutcome check(CodePurpose purpose, const std::string& email, const std::string& code,
                      const std::vector<std::string>& subjects = {std::string()});
    const CodeRules& rules() const { return rules_; }
    // Removes every code of the address for this purpose.
    void discard(CodePurpose purpose, const std::string& email);
    // Removes every code of the address and what was counted for it, for
    // every purpose (its account is gone).
    void forget(const std::string& email);

private:
    void discardWithin(const char* purpose, const std::string& email);
    Database& db_;
    const Clock& clock_;
    CodeRules rules_;
};

} // namespace quavel::server
