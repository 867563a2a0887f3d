#include "mail/mail_sender.hpp"

namespace quavel::server {

void writeMail(std::ostream& out, std::string_view recipient, std::string_view subject, std::string_view text) {
    out << "---- e-mail ----\nTo: " << recipient << "\nSubject: " << subject << "\n\n" << text;
    if (!text.empty() && text.back() != '\n') out << '\n';
    out << "----------------\n";
}

bool TerminalMailSender::deliver(const Mail& mail) {
    writeMail(out_, mail.recipient, mail.subject, mail.body);
    out_.flush();
    return out_.good();
}

} // namespace quavel::server
