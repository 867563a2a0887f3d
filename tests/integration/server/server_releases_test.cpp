// The published release (release.json in the data folder) against the real
// server process: the update check's answer and the download page.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quavel::server::testing {
namespace {

// Each test starts its own server process in SetUp rather than sharing one per suite, so every
// test begins with no release.json in the data folder and with an empty log.
class ReleasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerRun run;
        // keepLog is needed so that serverLog() can be searched for the messages the broken-file
        // test expects.
        run.keepLog = true;
        server_ = std::make_unique<ServerProcess>(run);
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        // The starting point for the times publish() stamps on its writes; it is read from the
        // file clock so it compares with what the file system records.
        stamp_ = std::filesystem::file_time_type::clock::now();
    }
    void TearDown() override { EXPECT_TRUE(server_->running()) << "the server died"; }

    std::filesystem::path releaseFile() const { return server_->serverDataDir() / "release.json"; }
    // Writes the file as an operator would; each write gets a later time, so
    // the change is seen however coarse the file system's clock.
    void publish(const std::string& text) {
        // The text is written beside the real file and renamed into place, so the release path
        // goes from the old content to the complete new text in one step instead of being written
        // piece by piece.
        const auto temporary = releaseFile().string() + ".new";
        std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
        stamp_ += std::chrono::seconds(2);
        // With a start time T, the writes get T+2s, T+4s and so on, so two publishes in quick
        // succession never share a time stamp.
        std::filesystem::last_write_time(temporary, stamp_);
        std::filesystem::rename(temporary, releaseFile());
    }
    void publish(const nlohmann::json& release) { publish(release.dump(2)); }

    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::filesystem::file_time_type stamp_;
};

// The Windows and mac links are paths on this server, while the Linux link is a full URL on
// another host; the download page test expects all three hrefs unchanged.
const nlohmann::json kRelease = {
    {"version", "1.0.6"},
    {"platforms",
     {{"windows", {{"installer", {{"url", "/files/Quavel-Setup-1.0.6.exe"}, {"sizeFormatted", "84.2 MB"}}}}},
      {"mac", {{"dmg", {{"url", "/files/Quavel-1.0.6.dmg"}, {"sizeFormatted", "91.0 MB"}}}}},
      {"linux", {{"package", {{"url", "https://cdn.example/quavel_1.0.6_amd64.deb"}, {"sizeFormatted", "70.5 MB"}}}}}}},
};

// The request carries no token, so the 404 here, not a 401, shows the endpoint needs no sign-in.
TEST_F(ReleasesTest, NothingPublishedIsA404WithoutAnyToken) {
    const auto reply = client_->get("/api/releases/latest");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.error(), "No release has been published.");
}

TEST_F(ReleasesTest, APublishedFileIsServedAndChangesArePickedUp) {
    publish(kRelease);
    auto reply = client_->get("/api/releases/latest");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), kRelease);

    // This release has a "v" prefix and no platforms, yet it is served exactly as written: a
    // version text alone is enough.
    publish(nlohmann::json{{"version", "v1.0.7"}});
    reply = client_->get("/api/releases/latest");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), (nlohmann::json{{"version", "v1.0.7"}}));

    // After the file is removed the endpoint returns to 404, and a later publish must be served
    // again.
    std::filesystem::remove(releaseFile());
    EXPECT_EQ(client_->get("/api/releases/latest").status, 404);
    publish(kRelease); // published again
    EXPECT_EQ(client_->get("/api/releases/latest").json()["version"], "1.0.6");
}

TEST_F(ReleasesTest, ABrokenFileIsA500WithALogLineAndTheServerKeepsServing) {
    // Each pair is a file text and a fragment the server log must contain. The reply only ever
    // gives one generic message, so the specific cause is checked in the log.
    const std::pair<std::string, std::string> broken[] = {
        {"{\"version\": \"1.0.6\",", "not valid JSON"},
        {"{\"version\": 106}", "\"version\" is missing or not a text"},
        {"{\"platforms\": {}}", "\"version\" is missing or not a text"},
        {"[\"1.0.6\"]", "does not hold a JSON object"},
        {"{\"version\": \"1.0.6\", \"platforms\": []}", "\"platforms\" is not an object"},
    };
    for (const auto& [text, logged] : broken) {
        SCOPED_TRACE(text);
        publish(text);
        const auto reply = client_->get("/api/releases/latest");
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.error(), "The published release information cannot be read.");
        EXPECT_NE(server_->serverLog().find(logged), std::string::npos) << server_->serverLog();
        // The page and an unrelated endpoint must still answer 200 after each broken read.
        EXPECT_EQ(client_->get("/").status, 200);
        EXPECT_EQ(client_->get("/api/auth/check-username?username=someone").status, 200);
    }
    publish(kRelease); // fixed by the operator: served again
    EXPECT_EQ(client_->get("/api/releases/latest").status, 200);
}

// Before anything is published, the page must still render its download section with a placeholder
// line.
TEST_F(ReleasesTest, TheDownloadPageListsTheReleaseAndEscapesItsTexts) {
    auto page = client_->get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.headers["content-type"].find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"download\""), std::string::npos);
    EXPECT_NE(page.body.find("No release has been published yet."), std::string::npos);

    publish(kRelease);
    page = client_->get("/");
    EXPECT_NE(page.body.find("id=\"download\""), std::string::npos);
    EXPECT_NE(page.body.find("Quavel 1.0.6"), std::string::npos);
    for (const char* expected : {"href=\"/files/Quavel-Setup-1.0.6.exe\"", "href=\"/files/Quavel-1.0.6.dmg\"",
                                 "href=\"https://cdn.example/quavel_1.0.6_amd64.deb\"", "84.2 MB", "91.0 MB",
                                 "70.5 MB"})
        EXPECT_NE(page.body.find(expected), std::string::npos) << expected;

    // Every text here carries HTML-special characters: tags, a quote and an ampersand in the
    // version, tags in the size, and the javascript scheme in the mac link.
    publish(nlohmann::json{
        {"version", "<script>alert('v')</script>&1"},
        {"platforms",
         {{"windows", {{"installer", {{"url", "/f?a=1&b=\"2\""}, {"sizeFormatted", "<b>84</b>"}}}}},
          {"mac", {{"dmg", {{"url", "javascript:alert(1)"}}}}}}}});
    page = client_->get("/");
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_EQ(page.body.find("<b>84"), std::string::npos);
    EXPECT_EQ(page.body.find("javascript:"), std::string::npos);
    // The expected encodings are &lt; and &gt; for the angle brackets, &#39; for the single quote,
    // &amp; for the ampersand and, inside the href, &quot; for the double quote.
    EXPECT_NE(page.body.find("&lt;script&gt;alert(&#39;v&#39;)&lt;/script&gt;&amp;1"), std::string::npos);
    EXPECT_NE(page.body.find("href=\"/f?a=1&amp;b=&quot;2&quot;\""), std::string::npos);
    EXPECT_NE(page.body.find("&lt;b&gt;84&lt;/b&gt;"), std::string::npos);
}

TEST_F(ReleasesTest, TheWindowsDownloadLeadsToThePublishedInstaller) {
    // The request is sent as raw text so the status line and the Location header are checked
    // exactly as the server writes them.
    auto answer = rawExchange(server_->port(), "GET /api/download/windows HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(answer.find(" 404 "), std::string::npos) << answer;
    publish(kRelease);
    answer = rawExchange(server_->port(), "GET /api/download/windows HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(answer.find(" 302 "), std::string::npos) << answer;
    EXPECT_NE(answer.find("Location: /files/Quavel-Setup-1.0.6.exe"), std::string::npos) << answer;
}

} // namespace
} // namespace quavel::server::testing
