/*
 * Builds the e-mail that tells support an AI task failed on every model, and a marked test copy of
 * it. aiFailureAlertMail chooses its subject and opening sentence by whether the task is "chat".
 * It then lists the task, operation, user, UTC time and one line per attempt. The mail holds no
 * secret, so its kept text is the same as its delivered text. testSupportAlertMail passes a fixed
 * receipt report through the same function and then relabels the result, so the test copy has the
 * same layout as a real alert.
 */
#include "mail/ai_failure_mail.hpp"

#include <glib.h>

namespace quavel::server {

namespace {
// Divides by 1000 and drops the remainder, then formats the seconds in UTC; when GLib cannot build
// or format the time, the raw millisecond count is shown instead.
std::string isoTime(std::int64_t ms) {
    GDateTime* time = g_date_time_new_from_unix_utc(ms / 1000);
    if (!time) return std::to_string(ms);
    gchar* text = g_date_time_format(time, "%Y-%m-%d %H:%M:%S UTC");
    std::string formatted = text ? text : std::to_string(ms);
    g_free(text);
    g_date_time_unref(time);
    return formatted;
}

// One attempt per line reads better than the one-line log of the answer.
std::string attemptLines(const std::string& log) {
    std::string lines;
    std::size_t start = 0;
    // The <= makes an empty log still give one line holding only the two-space indent.
    while (start <= log.size()) {
        const auto end = log.find("; Attempt ", start);
        lines += "  " + log.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
        if (end == std::string::npos) break;
        // Skips only the "; ", so the next line starts at "Attempt": "Attempt 1 (A · m): HTTP 500;
        // Attempt 2 (B · n): timeout" becomes two indented lines.
        start = end + 2;
    }
    return lines;
}

bool isChat(const AiFailureReport& report) { return report.task == "chat"; }
} // namespace

Mail aiFailureAlertMail(const std::string& supportEmail, const AiFailureReport& report) {
    Mail mail{.recipient = supportEmail,
              .kind = "ai-failure-alert",
              .subject = isChat(report) ? "Quavel alert: the money coach failed on every AI model"
                                        : "Quavel alert: " + report.task + " parsing failed on every AI model",
              .fields = {{"task", report.task}, {"operationId", report.operationId}, {"userId", report.userId}}};
    const std::string what = isChat(report)
                                 ? "A question to the money coach went unanswered: every configured AI model failed, "
                                   "so the user was asked to try again in a moment."
                                 : "A " + report.task +
                                       " could not be read: every configured AI model failed, so the user was told to "
                                       "try again or enter it by hand.";
    mail.body = what + "\n\nTask: " + report.task + "\nOperation: " + (report.operationId.empty() ? "(none sent)" : report.operationId) +
                "\nUser: " + report.userId + "\nTime: " + isoTime(report.atMs) + "\n\nAttempts:\n" +
                attemptLines(report.attemptLog) +
                "\nCheck the providers' keys, quotas and models under AI & Scanning in the administration "
                "console.\n";
    // No secret fields are set, so secretLifetimeMs stays 0 and both texts are the same.
    mail.keptBody = mail.body;
    return mail;
}

Mail testSupportAlertMail(const std::string& supportEmail, std::int64_t atMs) {
    Mail mail = aiFailureAlertMail(supportEmail, AiFailureReport{.task = "receipt",
                                                                 .operationId = "test-alert",
                                                                 .userId = "(none: a test from the console)",
                                                                 .attemptLog = "Attempt 1 (Example provider · "
                                                                               "example-model): test only",
                                                                 .atMs = atMs});
    mail.kind = "support-alert-test";
    mail.subject = "[Test] " + mail.subject;
    mail.body = "THIS IS A TEST sent from the administration console to check that support alerts reach this "
                "address. Nothing failed; no action is needed. A real alert looks like this:\n\n" +
                mail.body;
    // The body was rewritten above, so the kept copy is taken again; without this it would lack
    // the test banner.
    mail.keptBody = mail.body;
    return mail;
}

} // namespace quavel::server
