// Where the server's e-mails go and what it keeps of them: printed on its
// standard output when started as scripts/run starts it (no --dev), shown
// once through the --dev outbox, and never kept with their secret afterwards.
#include "server_harness.hpp"

#include "core/secrets.hpp"
#include "db/database.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace quavel::server::testing {
namespace {

// The next printed e-mail to `email`: its lines, header included.
std::string nextPrintedMail(ServerProcess& server, const std::string& email) {
    // Reads printed lines one at a time and skips everything up to an "---- e-mail ----" marker. A
    // mail addressed to someone else is read in full and dropped, so a later call for that address
    // will not see it. Returns an empty string once nextPrintedLine gives up after its default 10
    // s bound, which callers treat as no mail.
    for (;;) {
        auto line = server.nextPrintedLine();
        if (!line) return {};
        if (*line != "---- e-mail ----") continue;
        std::string mail;
        while ((line = server.nextPrintedLine()) && *line != "----------------") mail += *line + "\n";
        if (mail.find("To: " + email + "\n") != std::string::npos) return mail;
    }
}

// Returns capture group 1 of the first match, or an empty string when nothing matches, so every
// pattern passed here needs a group. For example, "verification code is 123456." with the code
// pattern below gives "123456".
std::string firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// Every text the outbox table holds, for a look at what is kept on disk.
std::string everythingInTheOutbox(const std::filesystem::path& dataDir) {
    // Opens the same SQLite file the server uses, under the folder given as --data-dir.
    Database db(dataDir / "server.sqlite");
    // In SQLite, concatenating a NULL makes the whole expression NULL, so coalesce turns the
    // secret columns into empty strings when they are unset. The joined text can only be searched
    // for substrings; it cannot tell columns apart.
    auto rows = db.prepare("SELECT recipient || subject || body || fields || coalesce(secret_body, '') || "
                           "coalesce(secret_fields, '') FROM outbox");
    std::string all;
    while (rows.step()) all += rows.text(0) + "\n";
    return all;
}

// Without --dev the development endpoints answer 404, so the code and the temporary password can
// only be read from what the server prints.
TEST(PrintedMail, StartedAsScriptsRunStartsItTheServerPrintsEachMailAndKeepsNoSecret) {
    // dev is false, with no extra arguments and no administrator.
    ServerProcess server(ServerRun{false, {}, std::nullopt});
    HttpClient client(server.baseUrl());
    const std::string tag = uniqueTag();
    const std::string email = tag + "@example.com";
    const std::string username = "printed" + tag;
    ASSERT_EQ(client
                  .post("/api/auth/register/initiate", {{"name", "P"},
                                                        {"email", email},
                                                        {"username", username},
                                                        {"password", "printed password"},
                                                        {"termsVersion", "2026-08-29"}})
                  .status,
              200);
    // The registration mail is the first one printed to this address, and this call consumes it.
    const std::string mail = nextPrintedMail(server, email);
    ASSERT_FALSE(mail.empty()) << "no e-mail printed";
    EXPECT_NE(mail.find("Subject: Your Quavel verification code for \"" + username + "\""), std::string::npos) << mail;
    // Expects exactly six digits followed by a period; the size check below also catches an empty
    // result when the text did not match.
    const std::string code = firstMatch(mail, R"(verification code is (\d{6})\.)");
    ASSERT_EQ(code.size(), 6u) << mail;
    const auto confirmed = client.post("/api/auth/register/confirm", {{"email", email}, {"code", code}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;

    // Forgot-password sends a second mail to the same address. The registration mail was already
    // consumed, so the next mail found for this address is the recovery mail.
    ASSERT_EQ(client.post("/api/auth/forgot-password", {{"email", email}}).status, 200);
    const std::string recovery = nextPrintedMail(server, email);
    const std::string temporary = firstMatch(recovery, R"(Your temporary password: (\S+))");
    ASSERT_FALSE(temporary.empty()) << recovery;
    // Login accepts the username in the "email" field.
    EXPECT_EQ(client.post("/api/auth/login", {{"email", username}, {"password", temporary}}).status, 200);

    // Without --dev nobody reads codes or bans through the development endpoints.
    EXPECT_EQ(client.get("/api/dev/outbox").status, 404);
    EXPECT_EQ(client.post("/api/dev/account-status", {{"account", username}, {"status", "banned"}}).status, 404);
    EXPECT_EQ(client.post("/api/dev/clock", {{"advanceMs", 1}}).status, 404);
    // The session token from the confirm reply must be refused once the recovery has run.
    EXPECT_EQ(client.get("/api/auth/session", confirmed.json()["token"]).status, 401) << "ended by the recovery";

    // Delivered means gone from the record: neither the table nor
    // --show-outbox has the code or the password any more.
    ASSERT_EQ(server.terminate(), 0);
    // Reads the database only after the server has exited with status 0.
    const std::string kept = everythingInTheOutbox(server.serverDataDir());
    // The username must still be on record, which shows the mail rows exist; the code and the
    // temporary password must not appear in any column.
    EXPECT_NE(kept.find(username), std::string::npos);
    EXPECT_EQ(kept.find(code), std::string::npos);
    EXPECT_EQ(kept.find(temporary), std::string::npos);
    // --show-outbox runs as a separate process on the same data folder. It must exit 0 and list
    // the login-details mail, but without either secret.
    const auto shown = runServerToEnd({"--data-dir", server.serverDataDir().string(), "--show-outbox", email});
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_NE(shown.out.find("Subject: Your Quavel login details"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find(code), std::string::npos);
    EXPECT_EQ(shown.out.find(temporary), std::string::npos);
}

// Each test gets its own --dev server with the ServerRun defaults and a fresh data folder. SetUp
// creates them and the fixture's destruction ends them.
class DevOutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<ServerProcess>();
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
    }
    // A failed ASSERT here only returns from this helper, so the test itself carries on after a
    // failed initiate.
    void initiate(const std::string& email, const std::string& username) {
        ASSERT_EQ(client_
                      ->post("/api/auth/register/initiate", {{"name", "D"},
                                                             {"email", email},
                                                             {"username", username},
                                                             {"password", "dev password"},
                                                             {"termsVersion", "2026-08-29"}})
                      .status,
                  200);
    }
    // Outbox rows still holding a code or password.
    std::int64_t heldSecrets() {
        // Counts each row once, even when both secret columns are set.
        Database db(server_->serverDataDir() / "server.sqlite");
        auto count =
            db.prepare("SELECT count(*) FROM outbox WHERE secret_body IS NOT NULL OR secret_fields IS NOT NULL");
        // count(*) always yields exactly one row, so the result of step() is not checked.
        count.step();
        return count.integer(0);
    }
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
};

TEST_F(DevOutboxTest, ACodeIsShownOnceAndTheRecordKeepsTheMailWithoutIt) {
    const std::string tag = uniqueTag();
    const std::string email = tag + "@example.com";
    initiate(email, "once" + tag);
    // The first read of the dev outbox gives the code both as a "code" field and inside the text.
    const auto first = latestMail(*client_, email, "registration-code");
    ASSERT_TRUE(first && first->contains("code"));
    const std::string code = (*first)["code"];
    EXPECT_NE((*first)["text"].get<std::string>().find(code), std::string::npos);

    // A second read gets the same mail without the "code" field and with the code replaced by
    // "(removed once shown)"; the other fields, such as username, stay.
    const auto second = latestMail(*client_, email, "registration-code");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->contains("code"));
    EXPECT_EQ((*second)["username"], "once" + tag);
    EXPECT_EQ((*second)["text"].get<std::string>().find(code), std::string::npos);
    EXPECT_NE((*second)["text"].get<std::string>().find("(removed once shown)"), std::string::npos);
    // Shown is not used: the code still confirms.
    EXPECT_EQ(client_->post("/api/auth/register/confirm", {{"email", email}, {"code", code}}).status, 200);
    // After confirmation, no column of the outbox holds the code either.
    EXPECT_EQ(everythingInTheOutbox(server_->serverDataDir()).find(code), std::string::npos);
}

TEST_F(DevOutboxTest, ASecretNobodyCollectedIsDroppedWhenItCouldNoLongerBeUsed) {
    const std::string tag = uniqueTag();
    const std::string email = tag + "@example.com";
    initiate(email, "late" + tag);
    // Exactly one row holds a secret, because this test's data folder is new and only one mail has
    // been sent.
    EXPECT_EQ(heldSecrets(), 1);
    // Moves the --dev clock forward by 10 × 60 × 1000 = 600000 ms. The test expects this to pass
    // the point where the code could be used: the next read shows no code, and no row still holds
    // a secret.
    advanceServerClock(*client_, 10 * 60 * 1000);
    const auto mail = latestMail(*client_, email, "registration-code");
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->contains("code"));
    EXPECT_EQ(heldSecrets(), 0);
}

// The schema a data folder had before registration requests and outbox
// secrets were kept apart (version 1), with what such a folder held.
constexpr const char* kVersionOneFolder = R"sql(
CREATE TABLE accounts (id TEXT PRIMARY KEY, name TEXT NOT NULL, username TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, temp_password_hash TEXT, temp_password_expires INTEGER,
    status TEXT NOT NULL DEFAULT 'active', db_key TEXT NOT NULL, db_initialized INTEGER NOT NULL DEFAULT 0,
    terms_version TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL);
CREATE TABLE pending_registrations (email TEXT PRIMARY KEY, name TEXT NOT NULL, username TEXT NOT NULL,
    password_hash TEXT NOT NULL, terms_version TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE codes (purpose TEXT NOT NULL, email TEXT NOT NULL, code_hash TEXT, expires_at INTEGER NOT NULL DEFAULT 0,
    attempts INTEGER NOT NULL DEFAULT 0, window_start INTEGER NOT NULL, issued_in_window INTEGER NOT NULL,
    PRIMARY KEY (purpose, email));
CREATE TABLE tokens (token_hash TEXT PRIMARY KEY, kind TEXT NOT NULL, subject_id TEXT NOT NULL,
    created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, must_change_password INTEGER NOT NULL DEFAULT 0);
CREATE INDEX tokens_subject ON tokens (kind, subject_id);
CREATE TABLE admins (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL, kind TEXT NOT NULL,
    subject TEXT NOT NULL, body TEXT NOT NULL, fields TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE cloud_files (account_id TEXT PRIMARY KEY, etag TEXT NOT NULL, size INTEGER NOT NULL,
    modified_at INTEGER NOT NULL);
CREATE TABLE legacy_rows (account_id TEXT NOT NULL, table_name TEXT NOT NULL, position INTEGER NOT NULL,
    row_json TEXT NOT NULL, PRIMARY KEY (account_id, table_name, position));
INSERT INTO codes VALUES ('register', 'old@example.com', 'abc', 9999999999999, 0, 0, 1);
INSERT INTO outbox (recipient, kind, subject, body, fields, created_at) VALUES ('old@example.com',
    'registration-code', 'Your Quavel verification code', 'Your verification code is 482913.',
    '{"code":"482913"}', 0);
PRAGMA user_version = 1;
)sql";

// Builds a version-1 data folder by hand: the schema script with a stored code row and an outbox
// row whose body and fields contain a code. A pending registration is added, then a --dev server
// is started on the folder.
TEST(OutboxUpgrade, AFolderFromBeforeLosesItsStoredCodesAndKeepsItsWaitingRegistration) {
    // hashPassword below needs secrets::initialise to have succeeded.
    ASSERT_TRUE(secrets::initialise());
    // g_dir_make_tmp creates a new directory in place of XXXXXX and returns a newly allocated
    // path. It is copied into `folder` and freed right away.
    gchar* raw = g_dir_make_tmp("quavel-server-upgrade-XXXXXX", nullptr);
    const std::filesystem::path folder(raw);
    g_free(raw);
    // The server looks for server.sqlite in data/ under the folder it is given, as serverDataDir()
    // shows.
    std::filesystem::create_directories(folder / "data");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "data" / "server.sqlite").c_str(), &db), SQLITE_OK);
        // sqlite3_exec runs every semicolon-separated statement of the script, ending with setting
        // user_version to 1.
        ASSERT_EQ(sqlite3_exec(db, kVersionOneFolder, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_stmt* insert = nullptr;
        // Placeholders let the hash and the time be bound as values without quoting. This call's
        // return value is not checked.
        sqlite3_prepare_v2(db,
                           "INSERT INTO pending_registrations VALUES ('old@example.com', 'Old', 'olduser', ?1, "
                           "'2026-08-29', ?2)",
                           -1, &insert, nullptr);
        const std::string hash = secrets::hashPassword("old password 1");
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(insert, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
        // g_get_real_time returns microseconds, so dividing by 1000 gives milliseconds, the unit
        // the 60000 offset assumes.
        sqlite3_bind_int64(insert, 2, g_get_real_time() / 1000 - 60000); // made a minute ago
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    {
        // Passing `folder` reuses the prepared folder instead of a fresh one. The test removes it
        // itself at the end.
        ServerProcess server(ServerRun{}, folder);
        HttpClient client(server.baseUrl());
        // The old row is still listed, but without a code and with 482913 gone from its text, so
        // starting on the old folder removed the stored code.
        const auto old = latestMail(client, "old@example.com", "registration-code");
        ASSERT_TRUE(old);
        EXPECT_FALSE(old->contains("code"));
        EXPECT_EQ((*old)["text"].get<std::string>().find("482913"), std::string::npos);

        // The waiting registration is still there and gets a code of its own.
        ASSERT_EQ(client.post("/api/auth/register/resend", {{"email", "old@example.com"}}).status, 200);
        // resend issues a new code for the pending registration. The mail carries the username
        // from that row.
        const auto fresh = latestMail(client, "old@example.com", "registration-code");
        ASSERT_TRUE(fresh && fresh->contains("code"));
        EXPECT_EQ((*fresh)["username"], "olduser");
        ASSERT_EQ(client.post("/api/auth/register/confirm", {{"email", "old@example.com"}, {"code", (*fresh)["code"]}})
                      .status,
                  200);
        // The password hashed before the upgrade still signs in after confirmation.
        EXPECT_EQ(client.post("/api/auth/login", {{"email", "olduser"}, {"password", "old password 1"}}).status, 200);
        EXPECT_EQ(server.terminate(), 0);
    }
    // Checked after the server has exited, so nothing left in any outbox column contains the old
    // code.
    EXPECT_EQ(everythingInTheOutbox(folder / "data").find("482913"), std::string::npos);
    // The test removes the temporary folder itself, since it created it.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quavel::server::testing
