#pragma once
// Operator accounts of the administration console.
#include "core/clock.hpp"
#include "db/database.hpp"

#include <optional>
#include <string>

namespace quavel::server {

struct Admin {
    std::string id;
    std::string email;
    std::string passwordHash;
};

class AdminStore {
public:
    AdminStore(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    // Creates the administrator, or gives an existing one the new password.
    void upsert(const std::string& email, const std::string& passwordHash);
    std::optional<Admin> findByEmail(const std::string& email);
    std::optional<Admin> findById(const std::string& id);

private:
    Database& db_;
    const Clock& clock_;
};

} // namespace quavel::server
