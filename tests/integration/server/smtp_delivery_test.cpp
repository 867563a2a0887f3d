// E-mail over SMTP from the real server to a real SMTP sink on loopback: the
// settings saved in the console decide where mail goes at once, each
// encryption mode with a verified certificate, the console's test e-mail and
// test support alert with the mail server's own reasons, and the outbox's
// record of what was delivered and what failed.
#include "server_harness.hpp"
#include "smtp_sink_process.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>

namespace quavel::server::testing {
namespace {

// Administrator credentials handed to every server run; adminToken logs in with them to reach the
// console endpoints.
const std::pair<std::string, std::string> kAdministrator{"root@example.com", "admin password 1"};
// The From address saved in the settings; the tests expect it both in the envelope and in the From
// header.
const std::string kFrom = "no-reply@quavel.test";

ServerRun runWith(std::vector<std::string> arguments) {
    ServerRun run{true, std::move(arguments), kAdministrator};
    // keepLog is set so tests can search serverLog for delivery lines and check that no code or
    // password appears there.
    run.keepLog = true;
    run.environment = {{"QUAVEL_SERVER_KEY", ""}, {"QUAVEL_SMTP_PASSWORD", ""}};
    return run;
}

// Makes the server trust the sink's certificate.
// AnUntrustedCertificateOrPlainSessionIsNeverUsedInstead starts without this option to see
// verification fail.
std::vector<std::string> trustingTheSink() { return {"--smtp-ca-file", SmtpSink::certificate().string()}; }

std::string adminToken(HttpClient& client) {
    // A failed login is reported by EXPECT_EQ but the helper still returns; value("token", "")
    // then yields an empty token, so later admin calls fail rather than throw.
    const auto reply =
        client.post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json().value("token", "");
}

// The console's "Email (SMTP)" tab saved, pointing at `sink` in `encryption`.
void pointMailAt(HttpClient& client, const std::string& token, const SmtpSink& sink, const std::string& encryption,
                 const std::string& password) {
    // The settings go as a JSON string in a PUT, with the port as text and the username taken from
    // the sink. The password is a separate parameter so tests can save a wrong one. Mail sent on
    // the next request goes to the sink, so the save takes effect at once.
    const auto reply = client.send("PUT", "/api/admin/settings",
                                   nlohmann::json{{"smtp_host", "127.0.0.1"},
                                                  {"smtp_port", std::to_string(sink.port())},
                                                  {"smtp_encryption", encryption},
                                                  {"smtp_username", sink.run().user},
                                                  {"smtp_password", password},
                                                  {"smtp_from_name", "Quavel Tests"},
                                                  {"smtp_from_email", kFrom}}
                                       .dump(),
                                   token);
    // An ASSERT inside a void helper returns only from the helper; the calling test carries on
    // after a failed save.
    ASSERT_EQ(reply.status, 200) << reply.body;
}

std::optional<nlohmann::json> outboxEntry(HttpClient& client, const std::string& to, const std::string& kind) {
    // Returns the newest outbox record for that recipient and kind, or nullopt.
    return latestMail(client, to, kind);
}

class SmtpDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink needs an external runtime; without it, every test in this fixture is skipped
        // rather than failed.
        if (!SmtpSink::available()) GTEST_SKIP() << "node is not installed: the SMTP sink cannot run";
    }
    void start(std::vector<std::string> arguments) {
        // Each test starts its own server through start(), so settings saved in one test never
        // reach another.
        server_ = std::make_unique<ServerProcess>(runWith(std::move(arguments)));
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        token_ = adminToken(*client_);
    }
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string token_;
};

TEST_F(SmtpDeliveryTest, RegistrationCodeArrivesOverSmtpAndConfirmsTheAccount) {
    start(trustingTheSink());
    // A STARTTLS sink paired with the server setting "tls"; the sink starts after the server, and
    // pointMailAt points the server at it.
    SmtpSink sink({.tls = "starttls"});
    pointMailAt(*client_, token_, sink, "tls", sink.run().password);

    const std::string tag = uniqueTag();
    const std::string email = "reg" + tag + "@example.com";
    const auto initiated = client_->post("/api/auth/register/initiate", {{"name", "Reg " + tag},
                                                                         {"email", email},
                                                                         {"username", "user" + tag},
                                                                         {"password", "correct horse battery"},
                                                                         {"termsVersion", "2026-08-29"}});
    ASSERT_EQ(initiated.status, 200) << initiated.body;
    // On a shortfall the server log is streamed to show why delivery did not happen.
    const auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u) << server_->serverLog();
    const auto& mail = mails[0];
    EXPECT_EQ(mail["from"], kFrom);
    EXPECT_EQ(mail["to"], nlohmann::json::array({email}));
    // The sink records the user that authenticated, so this shows the login used the saved
    // username.
    EXPECT_EQ(mail["user"], sink.run().user);
    EXPECT_EQ(mail["subject"], "Your Quavel verification code for \"user" + tag + "\"");
    const std::string raw = mail["raw"];
    // Raw headers end in CRLF, and the From display name is quoted.
    EXPECT_NE(raw.find("From: \"Quavel Tests\" <" + kFrom + ">\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos) << raw;

    std::smatch code;
    const std::string text = mail["text"];
    // The capture group holds the six-digit code, which is then posted to confirm the
    // registration.
    ASSERT_TRUE(std::regex_search(text, code, std::regex("verification code is (\\d{6})"))) << text;
    const auto confirmed = client_->post("/api/auth/register/confirm", {{"email", email}, {"code", code[1].str()}});
    EXPECT_EQ(confirmed.status, 200) << confirmed.body;

    // Delivered: the record keeps the text without the code.
    const auto kept = outboxEntry(*client_, email, "registration-code");
    // The delivered record has deliveredBy "smtp" but no code field and no code in its text; the
    // log holds neither the code nor the SMTP password.
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ((*kept)["deliveredBy"], "smtp");
    EXPECT_FALSE(kept->contains("code"));
    EXPECT_EQ((*kept)["text"].get<std::string>().find(code[1].str()), std::string::npos);
    const std::string log = server_->serverLog();
    EXPECT_NE(log.find("[mail] delivered (smtp): registration-code for " + email), std::string::npos) << log;
    EXPECT_EQ(log.find(code[1].str()), std::string::npos);
    EXPECT_EQ(log.find(sink.run().password), std::string::npos);
}

TEST_F(SmtpDeliveryTest, TestEmailGoesInEveryEncryptionModeWithTheCertificateVerified) {
    start(trustingTheSink());
    struct Case {
        const char* encryption; // the server's setting
        const char* sinkTls;
    };
    // Pairs each server setting with a sink mode: tls with STARTTLS, ssl with implicit TLS, none
    // with plain. Each case gets a new sink on its own port, saved before sending, and the reply
    // must be exactly {"success": true}.
    for (const Case c : {Case{"tls", "starttls"}, Case{"ssl", "implicit"}, Case{"none", "none"}}) {
        SCOPED_TRACE(c.encryption);
        SmtpSink sink({.tls = c.sinkTls});
        pointMailAt(*client_, token_, sink, c.encryption, sink.run().password);
        const auto reply = client_->post("/api/admin/test-email", {{"to", "ops@example.com"}}, token_);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json(), nlohmann::json({{"success", true}}));
        const auto mails = sink.waitForMails(1);
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0]["subject"], "Quavel test e-mail");
        EXPECT_EQ(mails[0]["to"], nlohmann::json::array({"ops@example.com"}));
    }
}

TEST_F(SmtpDeliveryTest, AnUntrustedCertificateOrPlainSessionIsNeverUsedInstead) {
    // No --smtp-ca-file: the sink's certificate is signed by nobody the system trusts.
    start({});
    {
        // Without the CA option, certificate verification fails: 502, an error with the fixed
        // prefix that mentions the certificate, and nothing reaches the sink. rfind(prefix, 0) ==
        // 0 is a prefix check.
        SmtpSink sink({.tls = "starttls"});
        pointMailAt(*client_, token_, sink, "tls", sink.run().password);
        const auto reply = client_->post("/api/admin/test-email", {{"to", "ops@example.com"}}, token_);
        EXPECT_EQ(reply.status, 502) << reply.body;
        EXPECT_EQ(reply.error().rfind("Could not send the test e-mail: ", 0), 0u) << reply.error();
        EXPECT_NE(reply.error().find("certificate"), std::string::npos) << reply.error();
        EXPECT_TRUE(sink.mails().empty());
    }
    {
        // "tls" requires STARTTLS: a server that does not offer it gets nothing.
        SmtpSink sink({.tls = "none"});
        // "tls" against a sink that offers no STARTTLS is refused with 502, and no mail is sent
        // over the plain session.
        pointMailAt(*client_, token_, sink, "tls", sink.run().password);
        const auto reply = client_->post("/api/admin/test-email", {{"to", "ops@example.com"}}, token_);
        EXPECT_EQ(reply.status, 502) << reply.body;
        EXPECT_TRUE(sink.mails().empty());
    }
}

TEST_F(SmtpDeliveryTest, WrongPasswordIsReportedAndRecordedAsFailed) {
    start(trustingTheSink());
    SmtpSink sink({.tls = "starttls"});
    // A wrong password, searched for in the log later to check that it was never written there.
    pointMailAt(*client_, token_, sink, "tls", "not-the-password-71c2");

    const auto reply = client_->post("/api/admin/test-email", {{"to", "ops@example.com"}}, token_);
    EXPECT_EQ(reply.status, 502) << reply.body;
    // The error carries the sink's own reason after the fixed prefix; the outbox record has a
    // deliveryFailure with that reason and no deliveredBy.
    EXPECT_EQ(reply.error().rfind("Could not send the test e-mail: Login denied", 0), 0u) << reply.error();
    const auto record = outboxEntry(*client_, "ops@example.com", "test-email");
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(record->contains("deliveredBy"));
    EXPECT_NE((*record)["deliveryFailure"].get<std::string>().find("Login denied"), std::string::npos) << *record;

    // Mail the server sends by itself fails the same way, off the request:
    // its code stays in the outbox (for --show-outbox) and the log says why.
    const auto account = registerAccount(*client_, uniqueTag()); // the code is read from the outbox
    // Registration still completes, because registerAccount reads the code from the outbox while
    // the SMTP delivery fails.
    ASSERT_FALSE(account.token.empty());
    // That delivery runs off the request, so the test polls the log, with 20000 as the limit
    // passed to iterateUntil, until the failure line appears.
    ASSERT_TRUE(iterateUntil(
        [&] { return server_->serverLog().find("could not deliver (smtp)") != std::string::npos; }, 20000));
    const std::string log = server_->serverLog();
    EXPECT_NE(log.find("Login denied"), std::string::npos) << log;
    EXPECT_EQ(log.find("not-the-password-71c2"), std::string::npos);
    EXPECT_TRUE(sink.mails().empty());
}

TEST_F(SmtpDeliveryTest, TestEmailRefusesStrangersBadAddressesAndMissingSettings) {
    start(trustingTheSink());
    // Without the admin token, both test endpoints answer 401.
    EXPECT_EQ(client_->post("/api/admin/test-email", {{"to", "ops@example.com"}}).status, 401);
    EXPECT_EQ(client_->post("/api/admin/test-support-email", {{"email", "ops@example.com"}}).status, 401);

    for (const char* path : {"/api/admin/test-email", "/api/admin/test-support-email"}) {
        // Both fields are sent so each endpoint finds its own; with no SMTP settings saved yet,
        // both answer 400 with the same message.
        const auto reply = client_->post(path, {{"to", "ops@example.com"}, {"email", "ops@example.com"}}, token_);
        EXPECT_EQ(reply.status, 400) << path;
        EXPECT_EQ(reply.error(), "SMTP is not configured. Fill in the SMTP host and the From email, then save.");
    }

    SmtpSink sink({.tls = "starttls"});
    pointMailAt(*client_, token_, sink, "tls", sink.run().password);
    // Each of these is refused with 400: line breaks that would add a header, a closing bracket
    // followed by a second recipient command, a comma list, a display-name form, free text and an
    // empty string. Only a bare single address is taken.
    for (const char* to : {"ops@example.com\r\nBcc: victim@example.com", "ops@example.com\nBcc: victim@example.com",
                           "ops@example.com>\r\nRCPT TO:<victim@example.com", "ops@example.com, victim@example.com",
                           "Ops <ops@example.com>", "not an address", ""}) {
        const auto reply = client_->post("/api/admin/test-email", {{"to", to}}, token_);
        EXPECT_EQ(reply.status, 400) << to << " → " << reply.body;
    }
    // The support endpoint answers 400 when its list holds no well-formed address at all.
    EXPECT_EQ(client_->post("/api/admin/test-support-email", {{"email", "nobody, at all@"}}, token_).status, 400);
    // Nothing went out for any of them.
    EXPECT_TRUE(sink.waitForMails(1, 500).empty());
}

TEST_F(SmtpDeliveryTest, TestSupportAlertReachesEachWellFormedAddress) {
    start(trustingTheSink());
    SmtpSink sink({.tls = "implicit"});
    pointMailAt(*client_, token_, sink, "ssl", sink.run().password);

    // The list is split on commas and trimmed; the malformed entry and the one with a line break
    // are dropped, and the repeated ops address is kept once. The reply lists the kept recipients
    // in first-seen order: ops, then help.
    const auto reply = client_->post(
        "/api/admin/test-support-email",
        {{"email", " ops@example.com, not-an-address ,help@example.org,ops@example.com,bad\r\nBcc: x@y.z"}}, token_);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), nlohmann::json({{"success", true},
                                            {"recipients", {"ops@example.com", "help@example.org"}}}));
    // One mail per recipient, each with that single address in to, so two mails for two addresses.
    auto mails = sink.waitForMails(2);
    ASSERT_EQ(mails.size(), 2u);
    std::set<std::string> reached;
    for (const auto& mail : mails) {
        reached.insert(mail["to"][0].get<std::string>());
        // Each support alert starts its subject with "[Test] " and says THIS IS A TEST in its
        // body.
        EXPECT_EQ(mail["subject"].get<std::string>().rfind("[Test] ", 0), 0u) << mail["subject"];
        EXPECT_NE(mail["text"].get<std::string>().find("THIS IS A TEST"), std::string::npos);
    }
    EXPECT_EQ(reached, (std::set<std::string>{"ops@example.com", "help@example.org"}));

    // A refusal names the address it was for and the server's reason.
    pointMailAt(*client_, token_, sink, "ssl", "wrong-password-3b1a");
    // Same implicit-TLS sink, now saved with a wrong password; the refusal names the address and
    // the sink's reason.
    const auto refused = client_->post("/api/admin/test-support-email", {{"email", "ops@example.com"}}, token_);
    EXPECT_EQ(refused.status, 502) << refused.body;
    EXPECT_EQ(refused.error().rfind("Could not send the test support alert to ops@example.com: Login denied", 0), 0u)
        << refused.error();
}

TEST(SmtpCaFileOption, AFileWithoutACertificateStopsTheStart) {
    const auto folder = std::filesystem::temp_directory_path() / ("quavel-smtp-ca-" + uniqueTag());
    const auto key = SmtpSink::certificate().parent_path() / "smtp-sink.key";
    // Both files must stop the start with status 1 and the same message: a path that does not
    // exist, and the sink's private key, which exists but holds no certificate.
    for (const std::string& file : {(folder / "missing.pem").string(), key.string()}) {
        const auto run = runServerToEnd({"--port", "0", "--data-dir", (folder / "data").string(), "--smtp-ca-file", file});
        EXPECT_EQ(run.exitStatus, 1) << file;
        EXPECT_NE(run.err.find("--smtp-ca-file " + file + " holds no PEM certificate"), std::string::npos) << run.err;
    }
    // The data folder is only named on the command line, never created by the test; remove_all
    // cleans up whatever exists under folder.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quavel::server::testing
