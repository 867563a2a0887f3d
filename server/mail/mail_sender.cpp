/*
 * Prints each mail as a framed block on a stream. A newline is added after text that lacks one, so
 * the closing rule stands on its own line. Delivery fails only when the flushed stream is in a bad
 * state.
 */
#include "mail/mail_sender.hpp"

namespace quavel::server {

void writeMail(std::ostream& out, std::string_view recipient, std::string_view subject, std::string_view text) {
    out << "---- e-mail ----\nTo: " << recipient << "\nSubject: " << subject << "\n\n" << text;
    if (!text.empty() && text.back() != '\n') out << '\n';
    out << "----------------\n";
}

void TerminalMailSender::deliver(const Mail& mail, Done done) {
    writeMail(out_, mail.recipient, mail.subject, mail.body);
    out_.flush();
    done(out_.good() ? std::nullopt : std::optional<std::string>("standard output cannot be written"));
}

} // namespace quavel::server
