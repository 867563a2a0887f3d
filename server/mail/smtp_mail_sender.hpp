#pragma once
// Mail delivered over SMTP with libcurl, with the settings the console stores
// (read at each send, so a change needs no restart). A transfer blocks, so
// `SmtpMailSender` runs each one on its own worker thread and reports the
// outcome back on the main loop; `SmtpClient::send` is the blocking transfer
// itself, for callers already off the loop.
#include "core/clock.hpp"
#include "core/worker_pool.hpp"
#include "mail/mail.hpp"
#include "mail/mail_sender.hpp"
#include "settings/server_settings.hpp"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace quavel::server {

// The SMTP settings as one snapshot, handed to a worker thread.
struct SmtpSettings {
    std::string host;
    int port = 587;
    // "none" (plain), "ssl" (TLS from the start), "tls" (STARTTLS, required).
    std::string encryption = "tls";
    std::string username;
    std::string password;
    std::string fromName;
    std::string fromAddress;
};

inline constexpr const char* kSmtpNotConfigured =
    "SMTP is not configured. Fill in the SMTP host and the From email, then save.";

// The stored SMTP settings; nullopt until the host and the From address are set.
std::optional<SmtpSettings> smtpSettings(const ServerSettings& settings);
// "smtps://host:465", "smtp://host:587"; the port is the mode's usual one when unset.
std::string smtpUrl(const SmtpSettings& settings);

struct SmtpLimits {
    // Connecting and the whole transfer are bounded by this together.
    long timeoutMs = 30'000;
};

// Speaks SMTP for one mail at a time; safe to use from several threads.
class SmtpClient {
public:
    // `extraCaFile`: certificates trusted besides the system's (--smtp-ca-file);
    // throws std::invalid_argument when it cannot be read.
    explicit SmtpClient(const std::optional<std::filesystem::path>& extraCaFile = std::nullopt, SmtpLimits limits = {});

    // Sends `mail` (its full text, secret included) and waits for the server's
    // answer; nothing on success, else libcurl's reason. Never logs.
    std::optional<std::string> send(const SmtpSettings& settings, const Mail& mail, std::int64_t nowMs) const;
    // Ends transfers under way and refuses new ones (the server is stopping).
    void stop() { stopping_ = true; }

private:
    // The system's CA bundle with the extra certificates appended; empty
    // without extra ones (libcurl's own bundle is used then).
    std::string trustedCertificates_;
    SmtpLimits limits_;
    std::atomic<bool> stopping_ = false;
};

// The MailSender for the outbox: ready once SMTP is configured.
class SmtpMailSender final : public MailSender {
public:
    SmtpMailSender(const ServerSettings& settings, const Clock& clock,
                   const std::optional<std::filesystem::path>& extraCaFile);
    ~SmtpMailSender() override;

    bool ready() const override;
    void deliver(const Mail& mail, Done done) override;
    std::string_view name() const override { return "smtp"; }
    // For the console's test e-mails, which wait for their answer.
    const SmtpClient& client() const { return client_; }
    void stop() { client_.stop(); }

private:
    const ServerSettings& settings_;
    const Clock& clock_;
    SmtpClient client_;
    // One transfer at a time: mail is small and rare, and a slow mail server
    // must not take threads from password hashing. Last, so it stops first.
    WorkerPool workers_{1, 256};
};

} // namespace quavel::server
