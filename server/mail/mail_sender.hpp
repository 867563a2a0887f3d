#pragma once
// Where mail goes once the outbox has recorded it. The local server has no
// mail server of its own and prints each e-mail on its terminal; a sender
// speaking SMTP takes the same place when one is configured.
#include "mail/mail.hpp"

#include <ostream>
#include <string_view>

namespace quavel::server {

class MailSender {
public:
    virtual ~MailSender() = default;
    // True once the mail is on its way; false leaves it in the outbox.
    virtual bool deliver(const Mail& mail) = 0;
    // A word for the record and the log ("terminal", "smtp").
    virtual std::string_view name() const = 0;
};

// Prints each e-mail, secret included, as one block on `out` (the terminal
// of whoever started the server).
class TerminalMailSender final : public MailSender {
public:
    explicit TerminalMailSender(std::ostream& out) : out_(out) {}
    bool deliver(const Mail& mail) override;
    std::string_view name() const override { return "terminal"; }

private:
    std::ostream& out_;
};

// One e-mail as the terminal shows it.
void writeMail(std::ostream& out, std::string_view recipient, std::string_view subject, std::string_view text);

} // namespace quavel::server
