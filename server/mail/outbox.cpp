/*
 * Keeps a database row for every mail and passes the mail to a sender. send records first, so the
 * row exists whatever happens next, then hands the mail to the first ready sender, whose callback
 * records the outcome. Each row holds the kept text and fields, plus the secret text and fields
 * with an expiry. The secret columns are cleared on delivery, when takeMessages shows them, or
 * once expired, and expired ones are swept before every record and take.
 */
#include "mail/outbox.hpp"

#include <algorithm>

namespace quavel::server {

void Outbox::send(const Mail& mail) {
    const std::int64_t id = record(mail);
    // Null entries and senders that are not ready are passed over; with none left, the mail only
    // waits in the outbox with its secret until it expires.
    const auto ready = std::find_if(senders_.begin(), senders_.end(), [](MailSender* s) { return s && s->ready(); });
    if (ready == senders_.end()) {
        logger_.info("[mail] kept in the outbox:", mail.kind + " for " + mail.recipient);
        return;
    }
    MailSender& sender = **ready;
    // The callback may run after this call returns, so it holds its own copy of the mail and keeps
    // the sender's name as a string rather than the view that name() returns.
    sender.deliver(mail, [this, id, mail, by = std::string(sender.name())](const std::optional<std::string>& failure) {
        recordOutcome(id, mail, by, failure);
    });
}

std::int64_t Outbox::record(const Mail& mail) {
    dropExpiredSecrets();
    const std::int64_t now = clock_.nowMs();
    auto insert = db_.prepare("INSERT INTO outbox (recipient, kind, subject, body, fields, created_at, secret_body, "
                              "secret_fields, secret_expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                              "RETURNING id");
    // The expiry is now plus the lifetime. With a lifetime of 0, as for mails without a secret, a
    // row created at 1000 expires at 1000, and the next sweep at 1000 or later clears its secret
    // columns.
    insert.bind(1, mail.recipient)
        .bind(2, mail.kind)
        .bind(3, mail.subject)
        .bind(4, mail.keptBody)
        .bind(5, mail.fields.dump())
        .bind(6, now)
        .bind(7, mail.body)
        .bind(8, mail.secretFields.dump())
        .bind(9, now + mail.secretLifetimeMs);
    // The first step yields the RETURNING row, whose column 0 is the new id.
    insert.step();
    const std::int64_t id = insert.integer(0);
    insert.run();
    return id;
}

void Outbox::recordOutcome(std::int64_t id, const Mail& mail, std::string_view by,
                           const std::optional<std::string>& failure) {
    const std::string what = mail.kind + " for " + mail.recipient;
    if (!failure) {
        // A delivery counts as the secret's one showing: the secret is cleared and the row is
        // marked as delivered by this sender.
        forgetSecret(id, by);
        logger_.info("[mail] delivered (" + std::string(by) + "):", what);
        return;
    }
    // The secret stays only as long as an undelivered one does.
    db_.prepare("UPDATE outbox SET delivery_failure = ?2 WHERE id = ?1")
        .bind(1, id)
        .bind(2, "(" + std::string(by) + ") " + *failure)
        .run();
    logger_.warning("[mail] could not deliver (" + std::string(by) + "), kept for --show-outbox: " + what + ":",
                    *failure);
}

nlohmann::json Outbox::takeMessages(const std::optional<std::string>& recipient, const std::string& shownBy) {
    dropExpiredSecrets();
    auto statement = db_.prepare("SELECT id, recipient, kind, subject, body, fields, created_at, secret_body, "
                                 "secret_fields, delivered_by, delivery_failure FROM outbox WHERE ?1 IS NULL OR recipient = ?1 ORDER BY id");
    // When ?1 is NULL, the WHERE clause's "?1 IS NULL" holds for every row, so all mails are
    // listed.
    statement.bind(1, recipient);
    nlohmann::json list = nlohmann::json::array();
    std::vector<std::int64_t> shown;
    while (statement.step()) {
        // Column 7 is secret_body; a row that still holds it shows the secret text and its secret
        // fields, and any other row shows the kept text alone.
        const bool held = !statement.isNull(7);
        nlohmann::json message = {{"id", statement.integer(0)},
                                  {"to", statement.text(1)},
                                  {"kind", statement.text(2)},
                                  {"subject", statement.text(3)},
                                  {"text", held ? statement.text(7) : statement.text(4)},
                                  {"createdAt", statement.integer(6)}};
        for (const int column : {5, 8}) {
            if (column == 8 && !held) continue;
            // Parsed without exceptions, so a value that is not a JSON object adds nothing; secret
            // fields are merged after the kept ones and win on a shared key.
            const auto fields = nlohmann::json::parse(statement.text(column), nullptr, false);
            if (fields.is_object()) message.update(fields);
        }
        if (!statement.isNull(9)) message["deliveredBy"] = statement.text(9);
        if (!statement.isNull(10)) message["deliveryFailure"] = statement.text(10);
        if (held) shown.push_back(statement.integer(0));
        list.push_back(std::move(message));
    }
    // Secrets are cleared only after the SELECT has been read to its end, each row marked as
    // delivered by shownBy, so a second call returns the kept text.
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
    // Rows whose secret is already gone have a NULL expiry, which the comparison never matches;
    // delivered_at is left unset, so an expired mail does not count as delivered.
    db_.prepare("UPDATE outbox SET secret_body = NULL, secret_fields = NULL, secret_expires_at = NULL "
                "WHERE secret_expires_at <= ?1")
        .bind(1, clock_.nowMs())
        .run();
}

} // namespace quavel::server
