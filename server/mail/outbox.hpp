#pragma once
// The record of every e-mail the server sends, in the data folder. A mail's
// secret (code, temporary password) is kept only until it has been delivered
// or shown once; after that the record holds the text without it. Without a
// sender (a --dev server) mails wait here to be read once through the
// development endpoint or --show-outbox, and a secret nobody collected is
// dropped when it could no longer be used anyway.
#include "core/clock.hpp"
#include "core/logger.hpp"
#include "db/database.hpp"
#include "mail/mail.hpp"
#include "mail/mail_sender.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quavel::server {

class Outbox {
public:
    Outbox(Database& db, const Clock& clock, Logger& logger, MailSender* sender = nullptr)
        : db_(db), clock_(clock), logger_(logger), sender_(sender) {}

    void send(const Mail& mail);
    // Stored messages, oldest first, for one address or all. A secret still
    // held is included and, being shown now, dropped from the record.
    nlohmann::json takeMessages(const std::optional<std::string>& recipient, const std::string& shownBy);

private:
    void forgetSecret(std::int64_t id, std::string_view by);
    void dropExpiredSecrets();
    Database& db_;
    const Clock& clock_;
    Logger& logger_;
    MailSender* sender_;
};

} // namespace quavel::server
