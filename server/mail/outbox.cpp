#include "mail/outbox.hpp"

namespace quavel::server {

Mail registrationCodeMail(const std::string& email, const std::string& code) {
    return Mail{email, "registration-code", "Your Quavel verification code",
                "Welcome to Quavel!\n\nYour verification code is " + code +
                    ".\nIt expires in 10 minutes. If you did not sign up, ignore this e-mail.\n",
                {{"code", code}}};
}

Mail deviceAuthorisationMail(const std::string& email, const std::string& code) {
    return Mail{email, "device-authorization-code", "Authorize database access on a new device",
                "Your Quavel device authorization code is " + code +
                    ".\nIt expires in 10 minutes. If you did not ask for it, change your password.\n",
                {{"code", code}}};
}

Mail accountRecoveryMail(const std::string& email, const std::string& username, const std::string& temporaryPassword) {
    return Mail{email, "account-recovery", "Your Quavel login details",
                "Your username: " + username + "\nYour temporary password: " + temporaryPassword +
                    "\n\nSign in with it within 24 hours; you will be asked to choose a new password.\n",
                {{"username", username}, {"temporaryPassword", temporaryPassword}}};
}

void Outbox::send(const Mail& mail) {
    db_.prepare("INSERT INTO outbox (recipient, kind, subject, body, fields, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, mail.recipient)
        .bind(2, mail.kind)
        .bind(3, mail.subject)
        .bind(4, mail.body)
        .bind(5, mail.fields.dump())
        .bind(6, clock_.nowMs())
        .run();
    logger_.info("[mail] stored in the outbox:", mail.kind + " for " + mail.recipient);
}

nlohmann::json Outbox::messages(const std::optional<std::string>& recipient) {
    auto statement = db_.prepare("SELECT id, recipient, kind, subject, body, fields, created_at FROM outbox "
                                 "WHERE ?1 IS NULL OR recipient = ?1 ORDER BY id");
    statement.bind(1, recipient);
    nlohmann::json list = nlohmann::json::array();
    while (statement.step()) {
        nlohmann::json message = {{"id", statement.integer(0)},      {"to", statement.text(1)},
                                  {"kind", statement.text(2)},       {"subject", statement.text(3)},
                                  {"text", statement.text(4)},       {"createdAt", statement.integer(6)}};
        const auto fields = nlohmann::json::parse(statement.text(5), nullptr, false);
        if (fields.is_object()) message.update(fields);
        list.push_back(std::move(message));
    }
    return list;
}

} // namespace quavel::server
