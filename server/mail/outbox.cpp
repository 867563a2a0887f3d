#include "mail/outbox.hpp"

namespace quavel::server {

void Outbox::send(const Mail& mail) {
    dropExpiredSecrets();
    const std::int64_t now = clock_.nowMs();
    auto insert = db_.prepare("INSERT INTO outbox (recipient, kind, subject, body, fields, created_at, secret_body, "
                              "secret_fields, secret_expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                              "RETURNING id");
    insert.bind(1, mail.recipient)
        .bind(2, mail.kind)
        .bind(3, mail.subject)
        .bind(4, mail.keptBody)
        .bind(5, mail.fields.dump())
        .bind(6, now)
        .bind(7, mail.body)
        .bind(8, mail.secretFields.dump())
        .bind(9, now + mail.secretLifetimeMs);
    insert.step();
    const std::int64_t id = insert.integer(0);
    insert.run();
    if (sender_ && sender_->deliver(mail)) {
        forgetSecret(id, sender_->name());
        logger_.info("[mail] delivered (" + std::string(sender_->name()) + "):", mail.kind + " for " + mail.recipient);
    } else if (sender_) {
        logger_.warning("[mail] could not deliver, kept for --show-outbox:", mail.kind + " for " + mail.recipient);
    } else {
        logger_.info("[mail] kept in the outbox:", mail.kind + " for " + mail.recipient);
    }
}

nlohmann::json Outbox::takeMessages(const std::optional<std::string>& recipient, const std::string& shownBy) {
    dropExpiredSecrets();
    auto statement = db_.prepare("SELECT id, recipient, kind, subject, body, fields, created_at, secret_body, "
                                 "secret_fields FROM outbox WHERE ?1 IS NULL OR recipient = ?1 ORDER BY id");
    statement.bind(1, recipient);
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::int64_t> shown;
    while (statement.step()) {
        const bool held = !statement.isNull(7);
        nlohmann::json message = {{"id", statement.integer(0)},
                                  {"to", statement.text(1)},
                                  {"kind", statement.text(2)},
                                  {"subject", statement.text(3)},
                                  {"text", held ? statement.text(7) : statement.text(4)},
                                  {"createdAt", statement.integer(6)}};
        for (const int column : {5, 8}) {
            if (column == 8 && !held) continue;
            const auto fields = nlohmann::json::parse(statement.text(column), nullptr, false);
            if (fields.is_object()) message.update(fields);
        }
        if (held) shown.push_back(statement.integer(0));
        list.push_back(std::move(message));
    }
    for (const std::int64_t id : shown) forgetSecret(id, shownBy);
    return list;
}

void Outbox::forgetSecret(std::int64_t id, std::string_view by) {
    db_.prepare("UPDATE outbox SET secret_body = NULL, secret_fields = NULL, secret_expires_at = NULL, "
                "delivered_at = ?2, delivered_by = ?3 WHERE id = ?1")
        .bind(1, id)
        .bind(2, clock_.nowMs())
        .bind(3, by)
        .run();
}

void Outbox::dropExpiredSecrets() {
    db_.prepare("UPDATE outbox SET secret_body = NULL, secret_fields = NULL, secret_expires_at = NULL "
                "WHERE secret_expires_at <= ?1")
        .bind(1, clock_.nowMs())
        .run();
}

} // namespace quavel::server
