#pragma once
// Runs tests/services/smtp-sink.mjs (an SMTP sink on node) on a free loopback
// port for a test, and reads the mails it received.
#include "node_service_process.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace quavel::server::testing {

struct SmtpSinkRun {
    std::string user = "mailer";
    std::string password = "sink-password-5e0d";
    // "none", "starttls" or "implicit"; the test certificate serves the last two.
    std::string tls = "starttls";
};

class SmtpSink {
public:
    // True when node can be found: without it the SMTP tests skip.
    static bool available();
    // The test-only certificate the sink serves (for --smtp-ca-file).
    static std::filesystem::path certificate();

    explicit SmtpSink(SmtpSinkRun run = {});
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;
    ~SmtpSink();

    int port() const { return process_->port(); }
    const SmtpSinkRun& run() const { return run_; }
    // Every mail so far: [{from, to: [...], subject, text, raw, user}].
    nlohmann::json mails() const;
    // Waits until at least `count` mails arrived; all of them then, or what
    // came when the bound passed.
    nlohmann::json waitForMails(std::size_t count, int boundMs = 20000) const;

private:
    SmtpSinkRun run_;
    std::filesystem::path folder_;
    std::unique_ptr<NodeServiceProcess> process_;
};

} // namespace quavel::server::testing
