#pragma once
// The alert support receives when a parse task or a money coach question
// failed on every AI model: the task, the operation, the user and the attempt
// log. Never the file, the conversation or a key.
#include "mail/mail.hpp"

#include <string>

namespace quavel::server {

struct AiFailureReport {
    std::string task;        // "receipt", "statement", "chat"
    std::string operationId; // as the program sent it; may be empty
    std::string userId;
    std::string attemptLog; // "Attempt 1 (Provider · model): HTTP 500; …"
    std::int64_t atMs = 0;
};

Mail aiFailureAlertMail(const std::string& supportEmail, const AiFailureReport& report);
// The same alert marked as a test, sent from the console to check that
// support alerts arrive. Nothing failed.
Mail testSupportAlertMail(const std::string& supportEmail, std::int64_t atMs);

} // namespace quavel::server
