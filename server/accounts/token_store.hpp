#pragma once
// Bearer tokens of every kind: 256 random bits handed out once, kept only as
// their SHA-256.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quavel::server {

enum class TokenKind { Session, Admin, Realtime };

struct IssuedToken {
    std::string token;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
};

struct TokenRecord {
    std::string subjectId;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    bool mustChangePassword = false;
};

class TokenStore {
public:
    TokenStore(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    IssuedToken issue(TokenKind kind, const std::string& subjectId, std::int64_t lifetimeMs,
                      bool mustChangePassword = false);
    // The live record of a token; expired and unknown tokens give nullopt.
    std::optional<TokenRecord> find(TokenKind kind, const std::string& token);
    void clearMustChangePassword(const std::string& subjectId);
    // Ends every session of the account except the one of `keepToken`.
    void endOtherSessions(const std::string& subjectId, const std::string& keepToken);
    // Ends every session and realtime token of the account.
    void endAll(const std::string& subjectId);

private:
    Database& db_;
    const Clock& clock_;
};

} // namespace quavel::server
