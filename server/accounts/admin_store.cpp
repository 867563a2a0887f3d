/*
 * Keeps operator accounts in the admins table. upsert creates one or gives it a new password by
 * e-mail, and the two lookups return id, e-mail and hash, or nullopt when nothing matches.
 */
#include "accounts/admin_store.hpp"

#include "core/secrets.hpp"

namespace quavel::server {

// A fresh id and time are bound on each call, but for an existing e-mail only password_hash
// changes, so the admin keeps its first id and created_at.
void AdminStore::upsert(const std::string& email, const std::string& passwordHash) {
    db_.prepare("INSERT INTO admins (id, email, password_hash, created_at) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (email) DO UPDATE SET password_hash = excluded.password_hash")
        .bind(1, secrets::randomId())
        .bind(2, email)
        .bind(3, passwordHash)
        .bind(4, clock_.nowMs())
        .run();
}

std::optional<Admin> AdminStore::findByEmail(const std::string& email) {
    auto statement = db_.prepare("SELECT id, email, password_hash FROM admins WHERE email = ?1");
    statement.bind(1, email);
    if (!statement.step()) return std::nullopt;
    return Admin{statement.text(0), statement.text(1), statement.text(2)};
}

std::optional<Admin> AdminStore::findById(const std::string& id) {
    auto statement = db_.prepare("SELECT id, email, password_hash FROM admins WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step()) return std::nullopt;
    return Admin{statement.text(0), statement.text(1), statement.text(2)};
}

} // namespace quavel::server
