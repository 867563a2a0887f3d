#pragma once
// Where the server's e-mails go: a mail drop in the data folder. Nothing is
// sent anywhere; the log says a message was stored but never its secret.
#include "core/clock.hpp"
#include "core/logger.hpp"
#include "db/database.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quavel::server {

struct Mail {
    std::string recipient;
    std::string kind;
    std::string subject;
    std::string body;
    // The message's values in machine-readable form (code, username, …).
    nlohmann::json fields = nlohmann::json::object();
};

Mail registrationCodeMail(const std::string& email, const std::string& code);
Mail deviceAuthorisationMail(const std::string& email, const std::string& code);
Mail accountRecoveryMail(const std::string& email, const std::string& username, const std::string& temporaryPassword);

class Outbox {
public:
    Outbox(Database& db, const Clock& clock, Logger& logger) : db_(db), clock_(clock), logger_(logger) {}

    void send(const Mail& mail);
    // Stored messages, oldest first, for one address or all.
    nlohmann::json messages(const std::optional<std::string>& recipient);

private:
    Database& db_;
    const Clock& clock_;
    Logger& logger_;
};

} // namespace quavel::server
