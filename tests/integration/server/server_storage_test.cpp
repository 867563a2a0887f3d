// The account key, the cloud copy, the one-time ledger notice and the legacy
// per-table data, against the real server process.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace quavel::server::testing {
namespace {

class StorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<ServerProcess>(ServerRun{true, {"--cloud-max-mb", "1"}, std::nullopt});
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { client_ = std::make_unique<HttpClient>(server_->baseUrl()); }

    HttpReply upload(const std::string& bytes, const std::string& token) {
        return client_->send("PUT", "/api/storage/cloud/file", bytes, token, "application/octet-stream");
    }

    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
};
std::unique_ptr<ServerProcess> StorageTest::server_;

std::string binaryBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) & 0xff);
    return bytes;
}

// The key comes back from registration as account.dbKey; three reads, and one more under a token
// from a fresh login, must all return that same value, while a second account must get a different
// key.
TEST_F(StorageTest, TheAccountKeyIsMadeOnceAndStaysTheSame) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto other = registerAccount(*client_, uniqueTag());
    for (int i = 0; i < 3; ++i) {
        const auto reply = client_->get("/api/storage/key", account.token);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json()["dbKey"], account.dbKey);
    }
    // A second login issues a new token, so the key lookup that follows shows the key belongs to
    // the account rather than to the session.
    const auto again = client_->post("/api/auth/login", {{"email", account.username}, {"password", account.password}});
    EXPECT_EQ(client_->get("/api/storage/key", again.json()["token"]).json()["dbKey"], account.dbKey);
    EXPECT_NE(other.dbKey, account.dbKey);
}

TEST_F(StorageTest, TheCloudFileIsMissingUntilTheFirstUploadThenRoundTripsWithItsTags) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto before = client_->get("/api/storage/cloud/status", account.token);
    ASSERT_EQ(before.status, 200);
    EXPECT_TRUE(before.json()["configured"].get<bool>());
    EXPECT_FALSE(before.json()["hasCloudDatabase"].get<bool>());
    EXPECT_TRUE(before.json()["etag"].is_null());
    EXPECT_EQ(client_->get("/api/storage/cloud/file", account.token).status, 404);

    // 200000 bytes sits well under the 1 MB cap this suite's server runs with, so the upload must
    // succeed.
    const std::string first = binaryBytes(200000, 7);
    const auto stored = upload(first, account.token);
    ASSERT_EQ(stored.status, 200) << stored.body;
    const std::string etag = stored.json()["etag"];
    EXPECT_FALSE(etag.empty());
    EXPECT_GT(stored.json()["lastModified"].get<std::int64_t>(), 0);

    const auto fetched = client_->get("/api/storage/cloud/file", account.token);
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, first);
    // The header wraps the tag in double quotes, as HTTP entity tags are written, while the JSON
    // reply gives it bare.
    EXPECT_EQ(fetched.headers.at("etag"), "\"" + etag + "\"");
    // libsoup parses the HTTP date and returns null if the header is not a valid HTTP date; the
    // raw header is then streamed. The GDateTime it allocates is released by g_date_time_unref
    // below.
    GDateTime* modified = soup_date_time_new_from_http_string(fetched.headers.at("last-modified").c_str());
    ASSERT_NE(modified, nullptr) << fetched.headers.at("last-modified");
    // HTTP dates carry whole seconds only, so, for example, a lastModified of 5123 ms must read
    // back as 5 s after the integer division.
    EXPECT_EQ(g_date_time_to_unix(modified), stored.json()["lastModified"].get<std::int64_t>() / 1000);
    g_date_time_unref(modified);

    const auto status = client_->get("/api/storage/cloud/status", account.token).json();
    EXPECT_TRUE(status["hasCloudDatabase"].get<bool>());
    // size is the byte count of the stored upload, here 200000.
    EXPECT_EQ(status["size"], first.size());
    EXPECT_EQ(status["etag"], etag);

    // The last upload wins, and the tag follows the content.
    const std::string second = binaryBytes(1000, 9);
    // The 1000-byte second upload replaces the 200000-byte first one; a tag equal to the old one
    // would fail, since the content changed.
    const auto replaced = upload(second, account.token);
    ASSERT_EQ(replaced.status, 200);
    EXPECT_NE(replaced.json()["etag"], etag);
    EXPECT_EQ(client_->get("/api/storage/cloud/file", account.token).body, second);

    // One file per account.
    const auto other = registerAccount(*client_, uniqueTag());
    // A fresh account sees 404 even though another account has a stored file.
    EXPECT_EQ(client_->get("/api/storage/cloud/file", other.token).status, 404);
}

TEST_F(StorageTest, AnUploadOverTheLimitIsRefusedAndLeavesTheStoredFileAlone) {
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string kept = binaryBytes(5000, 3);
    ASSERT_EQ(upload(kept, account.token).status, 200);

    // One byte over 1024*1024 is refused with 413 and a non-empty error message.
    const auto tooBig = upload(binaryBytes(1024 * 1024 + 1, 5), account.token);
    EXPECT_EQ(tooBig.status, 413);
    EXPECT_FALSE(tooBig.error().empty());
    // An empty body is refused as 400, a different status from the oversize case.
    EXPECT_EQ(upload(std::string(), account.token).status, 400);
    // Neither refusal may have replaced the 5000 bytes stored first.
    EXPECT_EQ(client_->get("/api/storage/cloud/file", account.token).body, kept);
    // Exactly 1024*1024 bytes is accepted, so the cap includes its own size.
    EXPECT_EQ(upload(binaryBytes(1024 * 1024, 5), account.token).status, 200);
}

TEST_F(StorageTest, TheLedgerNoticeSetsDbInitialized) {
    const auto account = registerAccount(*client_, uniqueTag());
    // A newly registered account starts with dbInitialized false.
    EXPECT_FALSE(client_->get("/api/storage/cloud/status", account.token).json()["dbInitialized"].get<bool>());
    // Sent without a body, as the program does.
    const auto notice = client_->send("POST", "/api/account/db-initialized", std::nullopt, account.token);
    // Passing std::nullopt sends the POST with no body at all.
    ASSERT_EQ(notice.status, 200) << notice.body;
    EXPECT_TRUE(client_->get("/api/storage/cloud/status", account.token).json()["dbInitialized"].get<bool>());
}

TEST_F(StorageTest, LegacyTablesGiveTheAccountsOwnRowsOnly) {
    const auto account = registerAccount(*client_, uniqueTag());
    const auto other = registerAccount(*client_, uniqueTag());
    const nlohmann::json rows = nlohmann::json::array({{{"id", 1}, {"name", "Cash"}, {"balance", 12.5}},
                                                      {{"id", 2}, {"name", "Bank"}, {"colour", nullptr}}});
    const auto seeded =
        client_->post("/api/dev/legacy-data", {{"account", account.email}, {"table", "wallets"}, {"rows", rows}});
    ASSERT_EQ(seeded.status, 200) << seeded.body;

    const auto mine = client_->get("/api/data/wallets?limit=10000", account.token);
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(mine.json()["data"], rows);
    // limit=1 cuts the two seeded rows down to one.
    EXPECT_EQ(client_->get("/api/data/wallets?limit=1", account.token).json()["data"].size(), 1u);
    // A known table with no rows for this account answers with an empty array, not 404.
    EXPECT_EQ(client_->get("/api/data/objectives?limit=10000", account.token).json()["data"], nlohmann::json::array());
    // The second account gets none of the first account's rows.
    EXPECT_EQ(client_->get("/api/data/wallets?limit=10000", other.token).json()["data"], nlohmann::json::array());

    struct Case {
        std::string path;
        int status;
    };
    // Names outside the set of legacy tables, including the server's own tables and a name with
    // encoded extra characters, give 404. limit must be an integer from 1 to 10000, so zero,
    // 10001, a negative number and exponent form give 400.
    const Case refused[] = {{"/api/data/accounts?limit=10", 404},
                            {"/api/data/sqlite_master?limit=10", 404},
                            {"/api/data/wallets%3B%20DROP%20TABLE%20accounts?limit=10", 404},
                            {"/api/data/wallets?limit=0", 400},
                            {"/api/data/wallets?limit=10001", 400},
                            {"/api/data/wallets?limit=-5", 400},
                            {"/api/data/wallets?limit=1e3", 400}};
    for (const auto& c : refused) EXPECT_EQ(client_->get(c.path, account.token).status, c.status) << c.path;
    // rows must hold objects; an array of plain numbers makes the seeding endpoint answer 400.
    EXPECT_EQ(client_->post("/api/dev/legacy-data", {{"account", account.email}, {"table", "wallets"}, {"rows", {1, 2}}})
                  .status,
              400);
}

TEST(StorageWithoutCloud, StatusSaysNotConfiguredAndTheFileIsRefused) {
    // This test runs its own server started with --no-cloud: status still answers 200 but reports
    // configured false, and an upload gets 503 with the exact message below.
    ServerProcess server(ServerRun{true, {"--no-cloud"}, std::nullopt});
    HttpClient client(server.baseUrl());
    const auto account = registerAccount(client, uniqueTag());
    const auto status = client.get("/api/storage/cloud/status", account.token);
    ASSERT_EQ(status.status, 200);
    EXPECT_FALSE(status.json()["configured"].get<bool>());
    EXPECT_FALSE(status.json()["hasCloudDatabase"].get<bool>());
    const auto upload = client.send("PUT", "/api/storage/cloud/file", std::string("x"), account.token);
    EXPECT_EQ(upload.status, 503);
    EXPECT_EQ(upload.error(), "Cloud storage is not currently configured on the server.");
}

TEST(CloudLeftovers, UnfinishedUploadsAreRemovedAtStartAndNothingElse) {
    // g_dir_make_tmp replaces XXXXXX with a unique suffix and returns a newly allocated path,
    // which is copied into folder before g_free.
    gchar* raw = g_dir_make_tmp("quavel-server-leftovers-XXXXXX", nullptr);
    ASSERT_NE(raw, nullptr);
    const std::filesystem::path folder(raw);
    g_free(raw);
    const auto data = folder / "data";
    const auto cloud = data / "cloud";
    // create_directories also creates data and data/cloud on the way down to inner.
    std::filesystem::create_directories(cloud / "inner");
    const std::string id = "0123abcd-4567-89ab-cdef-0123456789ab";
    // The temporary ofstream writes size bytes of 'x' and closes at the end of the statement,
    // before the server starts.
    const auto write = [](const std::filesystem::path& path, std::size_t size) {
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    };
    // What a kill during an upload leaves: our own temporary names.
    const std::filesystem::path leftovers[] = {cloud / (id + ".bin.tmp-0a1b2c3d4e5f"),
                                               cloud / ("fedcba98-7654-3210-fedc-ba9876543210.bin.tmp-ffffffffffff")};
    // Both match the leftover shape: a lowercase id, then ".bin.tmp-" and twelve lowercase hex
    // digits, directly in data/cloud. Size does not matter; 12 MB and 10 bytes must both go.
    write(leftovers[0], 12 * 1024 * 1024);
    write(leftovers[1], 10);
    // Anything else stays: other names, our names elsewhere, folders and links.
    const auto outside = folder / "outside.txt";
    write(outside, 5);
    // Each kept path differs from the leftover shape in one way: no tmp suffix, an unrelated name,
    // an extra suffix, a prefix that is not an id, uppercase hex, a subfolder, the parent folder,
    // or outside data entirely.
    const std::filesystem::path kept[] = {cloud / (id + ".bin"),
                                          cloud / "notes.txt",
                                          cloud / (id + ".bin.tmp-0a1b2c3d4e5f.keep"),
                                          cloud / "someone.bin.tmp-0a1b2c3d4e5f",
                                          cloud / (id + ".bin.tmp-0A1B2C3D4E5F"),
                                          cloud / "inner" / (id + ".bin.tmp-0a1b2c3d4e5f"),
                                          data / (id + ".bin.tmp-0a1b2c3d4e5f"),
                                          outside};
    for (const auto& path : kept)
        if (path != outside) write(path, 3);
    // A symlink and a directory that both carry a leftover-shaped name must survive; the link
    // points at outside, so removing the link's target would also show up as a failure.
    const auto link = cloud / ("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee.bin.tmp-000000000000");
    std::filesystem::create_symlink(outside, link);
    const auto folderLike = cloud / ("bbbbbbbb-bbbb-cccc-dddd-eeeeeeeeeeee.bin.tmp-000000000000");
    std::filesystem::create_directory(folderLike);
    {
        // The checks right after construction expect the start-up sweep to be finished by the time
        // the constructor returns.
        ServerProcess server(ServerRun{}, folder);
        for (const auto& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
        for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_TRUE(std::filesystem::is_directory(folderLike));
        // Uploads work as before.
        HttpClient client(server.baseUrl());
        const auto account = registerAccount(client, uniqueTag());
        EXPECT_EQ(client
                      .send("PUT", "/api/storage/cloud/file", std::string("sealed"), account.token,
                            "application/octet-stream")
                      .status,
                  200);
        // terminate returns the exit status, and 0 means a clean stop. Closing the block destroys
        // the server before remove_all deletes its folder.
        EXPECT_EQ(server.terminate(), 0);
    }
    std::filesystem::remove_all(folder);
}

TEST(DataFolder, ASecondServerOnTheSameFolderIsRefused) {
    ServerProcess first;
    // The second run uses the first server's data directory and must exit with status 1, name the
    // folder as in use on stderr, and never print "listening on".
    const auto second = runServerToEnd({"--port", "0", "--data-dir", first.serverDataDir().string(), "--dev"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.err.find("is in use by another quavel-server"), std::string::npos) << second.err;
    EXPECT_EQ(second.out.find("listening on"), std::string::npos);
    // The first one carries on.
    HttpClient client(first.baseUrl());
    // The first server must still answer requests after the refused start.
    EXPECT_EQ(client.get("/api/auth/check-username?username=someone").status, 200);
}

} // namespace
} // namespace quavel::server::testing
