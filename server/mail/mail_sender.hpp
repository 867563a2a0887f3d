#pragma once
// Where mail goes once the outbox has recorded it: over SMTP once the console
// has a mail server set up (smtp_mail_sender.hpp), else printed on the
// terminal of whoever started the server.
#include "mail/mail.hpp"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quavel::server {

class MailSender {
public:
    // Nothing when the mail is on its way, else the reason it is not.
    using Done = std::function<void(const std::optional<std::string>& failure)>;
    virtual ~MailSender() = default;
    // Whether this sender takes mail now (SMTP only once it is configured).
    virtual bool ready() const { return true; }
    // Hands the mail on. `done` runs once, on the main loop: at once, or
    // when a transfer done elsewhere is over.
    virtual void deliver(const Mail& mail, Done done) = 0;
    // A word for the record and the log ("terminal", "smtp").
    virtual std::string_view name() const = 0;
};

// Prints each e-mail, secret included, as one block on `out` (the terminal
// of whoever started the server).
class TerminalMailSender final : public MailSender {
public:
    explicit TerminalMailSender(std::ostream& out) : out_(out) {}
    void deliver(const Mail& mail, Done done) override;
    std::string_view name() const override { return "terminal"; }

private:
    std::ostream& out_;
};

// One e-mail as the terminal shows it.
void writeMail(std::ostream& out, std::string_view recipient, std::string_view subject, std::string_view text);

} // namespace quavel::server
