#pragma once
// Accounts: who they are, their passwords and state.
#include "accounts/registration_requests.hpp"
#include "core/clock.hpp"
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

struct Account {
    std::string id;
    std::string name;
    std::string username;
    std::string email;
    std::string passwordHash;
    std::optional<std::string> tempPasswordHash;
    std::int64_t tempPasswordExpires = 0;
    std::string status;
    std::string dbKey;
    bool dbInitialized = false;
    std::int64_t createdAt = 0;
    // The operator chose the password: the next sign-in must replace it.
    bool mustChangePassword = false;

    bool banned() const { return status == "banned"; }
    // The user record the client keeps: never a hash or the key.
    nlohmann::json userRecord() const;
};

class AccountStore {
public:
    AccountStore(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    std::optional<Account> findById(const std::string& id);
    std::optional<Account> findByEmail(const std::string& email);
    std::optional<Account> findByUsername(const std::string& username);
    // A sign-in name: the user name, or the e-mail address.
    std::optional<Account> findByLogin(const std::string& login);

    // Creates the account with a fresh id and its account key, made once here.
    Account create(const RegistrationRequest& registration);
    // The user's own new password (any temporary one and any demand to
    // change it end).
    void setPassword(const std::string& id, const std::string& passwordHash);
    // A password the operator set: the temporary one ends, and the next
    // sign-in must choose a new password.
    void setOperatorPassword(const std::string& id, const std::string& passwordHash);
    void setTemporaryPassword(const std::string& id, const std::string& hash, std::int64_t expiresAt);
    // The temporary password works once: signing in with it uses it up.
    void clearTemporaryPassword(const std::string& id);
    void setStatus(const std::string& id, const std::string& status);
    void markDbInitialized(const std::string& id);

    std::int64_t count();
    // Every account, the newest first.
    std::vector<Account> newestFirst();
    // Removes the account (its account key with it). `belongings` runs in the
    // same transaction, before the account goes, for what other stores keep
    // of it: when anything throws, nothing is removed.
    void remove(const std::string& id, const std::function<void()>& belongings);

private:
    std::optional<Account> findWhere(const char* sql, const std::string& value);
    Database& db_;
    const Clock& clock_;
};

} // namespace quavel::server
