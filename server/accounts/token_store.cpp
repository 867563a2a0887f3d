/*
 * Issues and checks bearer tokens, stored only as SHA-256 hex together with their kind, subject
 * and expiry. issue returns the plain token once. find hashes what it is given and matches hash,
 * kind and expiry together, so a token of one kind never passes as another. The clear and end
 * methods act on a subject's tokens of the named kinds at once.
 */
#include "accounts/token_store.hpp"

#include "core/secrets.hpp"

namespace quavel::server {

namespace {
const char* kindName(TokenKind kind) {
    switch (kind) {
    case TokenKind::Session: return "session";
    case TokenKind::Admin: return "admin";
    case TokenKind::Realtime: return "realtime";
    }
    // Reached only for a value outside the three enumerators, which is then stored as a session.
    return "session";
}
// Long enough that a real token never reaches it, short enough to refuse junk cheaply.
constexpr std::size_t kMaxTokenLength = 256;
} // namespace

IssuedToken TokenStore::issue(TokenKind kind, const std::string& subjectId, std::int64_t lifetimeMs,
                              bool mustChangePassword) {
    IssuedToken issued{secrets::randomToken(), clock_.nowMs(), 0};
    issued.expiresAt = issued.issuedAt + lifetimeMs;
    // Each issue also deletes expired tokens of every kind and subject.
    db_.prepare("DELETE FROM tokens WHERE expires_at <= ?1").bind(1, issued.issuedAt).run();
    db_.prepare("INSERT INTO tokens (token_hash, kind, subject_id, created_at, expires_at, must_change_password) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, secrets::sha256Hex(issued.token))
        .bind(2, kindName(kind))
        .bind(3, subjectId)
        .bind(4, issued.issuedAt)
        .bind(5, issued.expiresAt)
        .bind(6, mustChangePassword)
        .run();
    return issued;
}

std::optional<TokenRecord> TokenStore::find(TokenKind kind, const std::string& token) {
    // Empty or overlong input is refused before any hashing or query.
    if (token.empty() || token.size() > kMaxTokenLength) return std::nullopt;
    auto statement = db_.prepare("SELECT subject_id, created_at, expires_at, must_change_password FROM tokens "
                                 "WHERE token_hash = ?1 AND kind = ?2 AND expires_at > ?3");
    // expires_at > now makes a token dead at the exact millisecond it expires, the same boundary
    // issue's cleanup uses with <=.
    statement.bind(1, secrets::sha256Hex(token)).bind(2, kindName(kind)).bind(3, clock_.nowMs());
    if (!statement.step()) return std::nullopt;
    return TokenRecord{statement.text(0), statement.integer(1), statement.integer(2), statement.integer(3) != 0};
}

void TokenStore::clearMustChangePassword(const std::string& subjectId) {
    db_.prepare("UPDATE tokens SET must_change_password = 0 WHERE kind = 'session' AND subject_id = ?1")
        .bind(1, subjectId)
        .run();
}

void TokenStore::endOtherSessions(const std::string& subjectId, const std::string& keepToken) {
    db_.prepare("DELETE FROM tokens WHERE kind = 'session' AND subject_id = ?1 AND token_hash <> ?2")
        .bind(1, subjectId)
        .bind(2, secrets::sha256Hex(keepToken))
        .run();
}

void TokenStore::endAll(const std::string& subjectId) {
    // Admin tokens are left alone.
    db_.prepare("DELETE FROM tokens WHERE kind IN ('session', 'realtime') AND subject_id = ?1")
        .bind(1, subjectId)
        .run();
}

} // namespace quavel::server
