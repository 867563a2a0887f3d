#pragma once
// The record of every e-mail the server sends, in the data folder. A mail's
// secret (code, temporary password) is kept only until it has been delivered
// or shown once; after that the record holds the text without it. Without a
// sender ready (a --dev server without SMTP) mails wait here to be read once
// through the development endpoint or --show-outbox, and a secret nobody
// collected is dropped when it could no longer be used anyway; so is the
// secret of a mail whose delivery failed (the reason is recorded).
#include "core/clock.hpp"
#include "core/logger.hpp"
#include "db/database.hpp"
#include "mail/mail.hpp"
#include "mail/mail_sender.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::server {

class Outbox {
public:
    // `senders` in order of preference: each mail goes to the first one ready
    // (null entries are skipped).
    Outbox(Database& db, const Clock& clock, Logger& logger, std::vector<MailSender*> senders = {})
        : db_(db), clock_(clock), logger_(logger), senders_(std::move(senders)) {}

    // Records the mail and hands it to the first sender ready.
    void send(const Mail& mail);
    // For a caller delivering a mail itself (the console's test e-mails):
    // record it, then its outcome as one of the senders would.
    std::int64_t record(const Mail& mail);
    void recordOutcome(std::int64_t id, const Mail& mail, std::string_view by,
                       const std::optional<std::string>& failure);
    // Stored messages, oldest first, for one address or all. A secret still
    // held is included and, being shown now, dropped from the record.
    nlohmann::json takeMessages(const std::optional<std::string>& recipient, const std::string& shownBy);

private:
    void forgetSecret(std::int64_t id, std::string_view by);
    void dropExpiredSecrets();
    Database& db_;
    const Clock& clock_;
    Logger& logger_;
    std::vector<MailSender*> senders_;
};

} // namespace quavel::server
