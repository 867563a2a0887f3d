/*
 * Builds the mails the server sends to users: registration and device codes, a recovery password
 * and an SMTP test. Each builder that carries a secret fills in the recipient, kind, subject and
 * machine-readable fields. It then lets withSecret render the same text twice, once with the
 * secret and once with a placeholder, so the delivered and kept bodies differ only there.
 * Lifetimes arrive in milliseconds and are written out in words.
 */
#include "mail/mail.hpp"

#include <functional>

namespace quavel::server {

namespace {
constexpr const char* kRemoved = "(removed once shown)";

// "10 minutes", "1 hour", "2 hours".
std::string duration(std::int64_t ms) {
    // Truncates to whole minutes and uses hours only for exact multiples of 60: 600000 ms gives
    // "10 minutes", 5400000 ms gives "90 minutes", 7200000 ms gives "2 hours", and anything under
    // a minute gives "0 minutes".
    const std::int64_t minutes = ms / 60000;
    if (minutes >= 60 && minutes % 60 == 0) {
        const std::int64_t hours = minutes / 60;
        return std::to_string(hours) + (hours == 1 ? " hour" : " hours");
    }
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Calls `text` twice, so the callback must build its text only from the value it is given and from
// what it captured; otherwise the kept body would differ from the delivered one in more than the
// secret.
Mail withSecret(Mail mail, const std::string& secret, const std::function<std::string(const std::string&)>& text) {
    mail.body = text(secret);
    mail.keptBody = text(kRemoved);
    return mail;
}
} // namespace

Mail registrationCodeMail(const std::string& email, const std::string& username, const std::string& code,
                          std::size_t waitingRequests, std::int64_t lifetimeMs) {
    // The user name is named so the owner of the address can tell a
    // stranger's request from their own before typing the code anywhere.
    Mail mail{.recipient = email,
              .kind = "registration-code",
              .subject = "Your Quavel verification code for \"" + username + "\"",
              .fields = {{"username", username}},
              .secretFields = {{"code", code}},
              .secretLifetimeMs = lifetimeMs};
    // The lambda captures by reference, which holds because withSecret calls it only before this
    // function returns.
    return withSecret(std::move(mail), code, [&](const std::string& shown) {
        std::string text = "Someone asked to create a Quavel account with this e-mail address and the user name \"" +
                           username + "\".\n\nYour verification code is " + shown + ". It expires in " +
                           duration(lifetimeMs) + ".\n\nThis code creates only the account \"" + username +
                           "\". If you did not ask for that user name, do not enter the code anywhere and ignore "
                           "this e-mail.\n";
        // A single request needs no mention; with 3 waiting, the added line reads "3 registration
        // requests for this address are waiting".
        if (waitingRequests > 1)
            text += "\n" + std::to_string(waitingRequests) +
                    " registration requests for this address are waiting; each has its own code and its own "
                    "e-mail naming its user name.\n";
        return text;
    });
}

Mail deviceAuthorisationMail(const std::string& email, const std::string& code, std::int64_t lifetimeMs) {
    Mail mail{.recipient = email,
              .kind = "device-authorization-code",
              .subject = "Authorize database access on a new device",
              .secretFields = {{"code", code}},
              .secretLifetimeMs = lifetimeMs};
    return withSecret(std::move(mail), code, [&](const std::string& shown) {
        return "Your Quavel device authorization code is " + shown + ".\nIt expires in " + duration(lifetimeMs) +
               ". If you did not ask for it, change your password.\n";
    });
}

Mail testEmailMail(const std::string& email) {
    Mail mail{.recipient = email, .kind = "test-email", .subject = "Quavel test e-mail"};
    mail.body = "This is a test e-mail sent from the Quavel administration console.\n\nIt arrived, so the "
                "server's SMTP settings work: registration codes, device codes and temporary passwords will reach "
                "your users.\n";
    // Holds no secret, so the kept text is the delivered text and secretLifetimeMs stays 0.
    mail.keptBody = mail.body;
    return mail;
}

Mail accountRecoveryMail(const std::string& email, const std::string& username, const std::string& temporaryPassword,
                         std::int64_t lifetimeMs) {
    Mail mail{.recipient = email,
              .kind = "account-recovery",
              .subject = "Your Quavel login details",
              .fields = {{"username", username}},
              .secretFields = {{"temporaryPassword", temporaryPassword}},
              .secretLifetimeMs = lifetimeMs};
    return withSecret(std::move(mail), temporaryPassword, [&](const std::string& shown) {
        return "Your username: " + username + "\nYour temporary password: " + shown + "\n\nSign in with it within " +
               duration(lifetimeMs) +
               "; it works once, and you will be asked to choose a new password. Your current password keeps "
               "working until then.\n";
    });
}

} // namespace quavel::server
