#pragma once
// Registrations waiting for their e-mail code. Every request is kept as it
// was made: a later request for the same address never replaces an earlier
// one, so a stranger's request cannot swap in their own user name or
// password under someone else's code.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

struct RegistrationRequest {
    std::string id;
    std::string email;
    std::string name;
    std::string username;
    std::string passwordHash;
    std::string termsVersion;
    std::int64_t createdAt = 0;
};

class RegistrationRequests {
public:
    // How long a request waits; a resend within it gives it a fresh code.
    static constexpr std::int64_t kLifetimeMs = 24LL * 60 * 60 * 1000;

    RegistrationRequests(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    // Stores the request, under the id it came with, as made now.
    void add(RegistrationRequest request);
    // The address's requests still waiting, oldest first.
    std::vector<RegistrationRequest> waitingFor(const std::string& email);
    // Drops every request of the address (it has its account now).
    void removeFor(const std::string& email);

private:
    Database& db_;
    const Clock& clock_;
};

} // namespace quavel::server
