/*
 * Stores and reads user accounts in the accounts table, stamping new ones with the Clock. Every
 * read goes through the one column list and readAccount, so a new column must be added to both at
 * the same position. Lookups give nullopt when no row matches. Each write is one UPDATE keyed by
 * id, and an unknown id changes no row. Removal runs in one transaction together with the caller's
 * clean-up.
 */
#include "accounts/account_store.hpp"

#include "core/secrets.hpp"

namespace quavel::server {

namespace {
// The trailing space lets a WHERE or ORDER BY clause be appended directly. The column order here
// is the index order readAccount reads, so the two change together.
constexpr const char* kAccountColumns =
    "SELECT id, name, username, email, password_hash, temp_password_hash, temp_password_expires, status, db_key, "
    "db_initialized, created_at, must_change_password FROM accounts ";

// Reads one row in kAccountColumns order. Both flag columns become true for any non-zero value.
Account readAccount(const Statement& row) {
    Account account;
    account.id = row.text(0);
    account.name = row.text(1);
    account.username = row.text(2);
    account.email = row.text(3);
    account.passwordHash = row.text(4);
    account.tempPasswordHash = row.optionalText(5);
    account.tempPasswordExpires = row.integer(6);
    account.status = row.text(7);
    account.dbKey = row.text(8);
    account.dbInitialized = row.integer(9) != 0;
    account.createdAt = row.integer(10);
    account.mustChangePassword = row.integer(11) != 0;
    return account;
}
} // namespace

// Only these six fields go out. createdAt is sent as date_created, in the milliseconds the Clock
// gave it.
nlohmann::json Account::userRecord() const {
    return {{"id", id}, {"name", name}, {"username", username}, {"email", email}, {"status", status},
            {"date_created", createdAt}};
}

// Only the first row the statement yields is used, so when several rows match, the database
// decides which one is returned. `where` must use ?1 as its only parameter.
std::optional<Account> AccountStore::findWhere(const char* where, const std::string& value) {
    auto statement = db_.prepare(std::string(kAccountColumns) + where);
    statement.bind(1, value);
    if (!statement.step()) return std::nullopt;
    return readAccount(statement);
}

std::optional<Account> AccountStore::findById(const std::string& id) { return findWhere("WHERE id = ?1", id); }

std::optional<Account> AccountStore::findByEmail(const std::string& email) {
    return findWhere("WHERE email = ?1", email);
}

std::optional<Account> AccountStore::findByUsername(const std::string& username) {
    return findWhere("WHERE username = ?1", username);
}

// The user name is tried first, so when one account's user name equals another's e-mail address,
// the user-name owner is returned.
std::optional<Account> AccountStore::findByLogin(const std::string& login) {
    if (auto byName = findByUsername(login)) return byName;
    return findByEmail(login);
}

// Columns not inserted (the temporary password, db_initialized, must_change_password) take the
// table's defaults, while the returned Account holds the struct's defaults. termsVersion is stored
// but is not kept in the Account.
Account AccountStore::create(const RegistrationRequest& registration) {
    Account account;
    account.id = secrets::randomId();
    account.name = registration.name;
    account.username = registration.username;
    account.email = registration.email;
    account.passwordHash = registration.passwordHash;
    account.status = "active";
    account.dbKey = secrets::randomToken();
    account.createdAt = clock_.nowMs();
    db_.prepare("INSERT INTO accounts (id, name, username, email, password_hash, status, db_key, terms_version, "
                "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, account.id)
        .bind(2, account.name)
        .bind(3, account.username)
        .bind(4, account.email)
        .bind(5, account.passwordHash)
        .bind(6, account.status)
        .bind(7, account.dbKey)
        .bind(8, registration.termsVersion)
        .bind(9, account.createdAt)
        .run();
    return account;
}

void AccountStore::setPassword(const std::string& id, const std::string& passwordHash) {
    // Clearing the temporary password here means an old temporary one stops working once the user
    // has set a real password.
    db_.prepare("UPDATE accounts SET password_hash = ?2, temp_password_hash = NULL, temp_password_expires = NULL, "
                "must_change_password = 0 WHERE id = ?1")
        .bind(1, id)
        .bind(2, passwordHash)
        .run();
}

void AccountStore::setOperatorPassword(const std::string& id, const std::string& passwordHash) {
    db_.prepare("UPDATE accounts SET password_hash = ?2, temp_password_hash = NULL, temp_password_expires = NULL, "
                "must_change_password = 1 WHERE id = ?1")
        .bind(1, id)
        .bind(2, passwordHash)
        .run();
}

void AccountStore::setTemporaryPassword(const std::string& id, const std::string& hash, std::int64_t expiresAt) {
    // Overwrites any earlier temporary password, so only the latest is stored. The permanent
    // password_hash is left as it is.
    db_.prepare("UPDATE accounts SET temp_password_hash = ?2, temp_password_expires = ?3 WHERE id = ?1")
        .bind(1, id)
        .bind(2, hash)
        .bind(3, expiresAt)
        .run();
}

void AccountStore::clearTemporaryPassword(const std::string& id) {
    db_.prepare("UPDATE accounts SET temp_password_hash = NULL, temp_password_expires = NULL WHERE id = ?1")
        .bind(1, id)
        .run();
}

void AccountStore::setStatus(const std::string& id, const std::string& status) {
    db_.prepare("UPDATE accounts SET status = ?2 WHERE id = ?1").bind(1, id).bind(2, status).run();
}

void AccountStore::markDbInitialized(const std::string& id) {
    db_.prepare("UPDATE accounts SET db_initialized = 1 WHERE id = ?1").bind(1, id).run();
}

// COUNT(*) always yields one row, so the step result need not be checked.
std::int64_t AccountStore::count() {
    auto statement = db_.prepare("SELECT COUNT(*) FROM accounts");
    statement.step();
    return statement.integer(0);
}

std::vector<Account> AccountStore::newestFirst() {
    // The id breaks ties of accounts made in the same millisecond, so the order is stable.
    auto statement = db_.prepare(std::string(kAccountColumns) + "ORDER BY created_at DESC, rowid DESC");
    std::vector<Account> accounts;
    while (statement.step()) accounts.push_back(readAccount(statement));
    return accounts;
}

void AccountStore::remove(const std::string& id, const std::function<void()>& belongings) {
    db_.transaction([&] {
        belongings();
        db_.prepare("DELETE FROM accounts WHERE id = ?1").bind(1, id).run();
    });
}

} // namespace quavel::server
