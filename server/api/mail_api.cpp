// The console's checks of the outgoing mail: a test e-mail and a test support
// alert, sent over SMTP with the settings stored right now. Each waits for the
// mail server's answer off the loop, so the operator reads its reason.
#include "api/mail_api.hpp"

#include "ai/stored_ai_settings.hpp"
#include "http/json_body.hpp"
#include "mail/ai_failure_mail.hpp"
#include "mail/mail_message.hpp"
#include "mail/smtp_mail_sender.hpp"

#include <vector>

namespace quavel::server {

namespace {
constexpr std::size_t kMaxAddressText = 4000;

SmtpSettings configuredSmtp(const ApiContext& context) {
    auto settings = smtpSettings(context.serverSettings);
    if (!settings) throw ApiError(400, kSmtpNotConfigured);
    return *settings;
}

// The well-formed addresses of a comma-separated text that can also stand in
// a header as they are (no line break can get through).
std::vector<std::string> sendableAddresses(std::string_view text) {
    std::vector<std::string> addresses;
    for (auto& address : wellFormedAddresses(text))
        if (isHeaderSafeAddress(address)) addresses.push_back(std::move(address));
    return addresses;
}

struct Sending {
    Mail mail;
    std::int64_t outboxId = 0;
    std::optional<std::string> failure;
};

// Records each mail, sends them one after the other off the loop, records
// each outcome and answers with `answer` when all went, else 502 with
// `failurePrefix`, the recipient when `nameRecipient`, and the first reason.
Reply sendAndAnswer(ApiContext& context, const SmtpClient& smtp, const SmtpSettings& settings,
                    const std::vector<Mail>& mails, std::string failurePrefix, bool nameRecipient,
                    nlohmann::json answer) {
    std::vector<Sending> sendings;
    for (const auto& mail : mails) sendings.push_back({mail, context.outbox.record(mail), std::nullopt});
    return OffLoop{[&context, &smtp, settings, sendings = std::move(sendings), nowMs = context.clock.nowMs(),
                    failurePrefix = std::move(failurePrefix), nameRecipient, answer = std::move(answer)]() mutable {
        for (auto& sending : sendings) sending.failure = smtp.send(settings, sending.mail, nowMs);
        return [&context, sendings = std::move(sendings), failurePrefix, nameRecipient, answer] {
            std::optional<std::string> firstFailure;
            for (const auto& sending : sendings) {
                context.outbox.recordOutcome(sending.outboxId, sending.mail, "smtp", sending.failure);
                if (sending.failure && !firstFailure)
                    firstFailure = (nameRecipient ? sending.mail.recipient + ": " : "") + *sending.failure;
            }
            if (firstFailure) throw ApiError(502, failurePrefix + *firstFailure);
            return Response::json(answer);
        };
    }};
}

Reply testEmail(ApiContext& context, const SmtpClient& smtp, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    const std::string to = body.requiredText("to", kMaxAddressText);
    const auto addresses = sendableAddresses(to);
    if (addresses.size() != 1 || to.find(',') != std::string::npos)
        throw ApiError(400, "Enter one valid e-mail address to send the test e-mail to.");
    const SmtpSettings settings = configuredSmtp(context);
    return sendAndAnswer(context, smtp, settings, {testEmailMail(addresses.front())},
                         "Could not send the test e-mail: ", false, {{"success", true}});
}

Reply testSupportEmail(ApiContext& context, const SmtpClient& smtp, const Request& request) {
    requireAdmin(context, request);
    const JsonBody body(request.body);
    const auto addresses = sendableAddresses(body.requiredText("email", kMaxAddressText));
    if (addresses.empty())
        throw ApiError(400, "Enter at least one valid support e-mail address (separate several with commas).");
    const SmtpSettings settings = configuredSmtp(context);
    std::vector<Mail> mails;
    for (const auto& address : addresses) mails.push_back(testSupportAlertMail(address, context.clock.nowMs()));
    return sendAndAnswer(context, smtp, settings, mails, "Could not send the test support alert to ", true,
                         {{"success", true}, {"recipients", addresses}});
}
} // namespace

void addMailRoutes(Router& router, ApiContext& context, const SmtpClient& smtp) {
    router.add("POST", "/api/admin/test-email",
               [&context, &smtp](const Request& request) { return testEmail(context, smtp, request); });
    router.add("POST", "/api/admin/test-support-email",
               [&context, &smtp](const Request& request) { return testSupportEmail(context, smtp, request); });
}

} // namespace quavel::server
