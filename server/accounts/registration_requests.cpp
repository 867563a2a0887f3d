/*
 * Keeps registration requests in one table, each stamped with the Clock when added. Requests older
 * than kLifetimeMs count as gone. add prunes stale rows and then inserts, waitingFor returns the
 * live requests for an address, and removeFor drops all of them.
 */
#include "accounts/registration_requests.hpp"

namespace quavel::server {

void RegistrationRequests::add(RegistrationRequest request) {
    // Any createdAt the caller set is replaced by now.
    request.createdAt = clock_.nowMs();
    // The <= here matches the > in waitingFor, so a request exactly one day old (86,400,000 ms) is
    // gone in both.
    db_.prepare("DELETE FROM registration_requests WHERE created_at <= ?1")
        .bind(1, request.createdAt - kLifetimeMs)
        .run();
    db_.prepare("INSERT INTO registration_requests (id, email, name, username, password_hash, terms_version, "
                "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, request.id)
        .bind(2, request.email)
        .bind(3, request.name)
        .bind(4, request.username)
        .bind(5, request.passwordHash)
        .bind(6, request.termsVersion)
        .bind(7, request.createdAt)
        .run();
}

std::vector<RegistrationRequest> RegistrationRequests::waitingFor(const std::string& email) {
    auto statement = db_.prepare("SELECT id, email, name, username, password_hash, terms_version, created_at "
                                 "FROM registration_requests WHERE email = ?1 AND created_at > ?2 "
                                 "ORDER BY created_at, rowid");
    statement.bind(1, email).bind(2, clock_.nowMs() - kLifetimeMs);
    std::vector<RegistrationRequest> requests;
    while (statement.step())
        requests.push_back(RegistrationRequest{statement.text(0), statement.text(1), statement.text(2),
                                               statement.text(3), statement.text(4), statement.text(5),
                                               statement.integer(6)});
    return requests;
}

void RegistrationRequests::removeFor(const std::string& email) {
    db_.prepare("DELETE FROM registration_requests WHERE email = ?1").bind(1, email).run();
}

} // namespace quavel::server
