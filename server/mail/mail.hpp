#pragma once
// The e-mails the server sends and their texts. A mail carries its secret
// (a code or a temporary password) in the text it is delivered with, and a
// second text without it: what may be kept once it has been delivered.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace quavel::server {

struct Mail {
    std::string recipient;
    std::string kind;
    std::string subject;
    // The text as delivered, secret included.
    std::string body;
    // The same text with the secret taken out.
    std::string keptBody;
    // Values in machine-readable form that may be kept (username).
    nlohmann::json fields = nlohmann::json::object();
    // The secret in machine-readable form (code, temporaryPassword).
    nlohmann::json secretFields = nlohmann::json::object();
    // After this long nobody can use the secret, delivered or not.
    std::int64_t secretLifetimeMs = 0;
};

// `waitingRequests` counts the address's registration requests, this one included.
Mail registrationCodeMail(const std::string& email, const std::string& username, const std::string& code,
                          std::size_t waitingRequests, std::int64_t lifetimeMs);
Mail deviceAuthorisationMail(const std::string& email, const std::string& code, std::int64_t lifetimeMs);
// Sent from the console to check the SMTP settings; holds nothing secret.
Mail testEmailMail(const std::string& email);
Mail accountRecoveryMail(const std::string& email, const std::string& username, const std::string& temporaryPassword,
                         std::int64_t lifetimeMs);

} // namespace quavel::server
