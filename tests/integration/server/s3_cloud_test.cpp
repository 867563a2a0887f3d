// The cloud copies in an S3-compatible bucket, against the real server and a
// real local store (tests/services/s3-server.mjs, which checks every
// request's signature): which store serves, what each endpoint answers with
// the object's own size, tag and time, a refused key, and the console's
// storage test.
#include "s3_store_process.hpp"
#include "server_harness.hpp"

#include "cloud/bucket_cloud_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quavel::server::testing {
namespace {

// The administrator account handed to each ServerRun at startup; adminToken logs in with the same
// pair, so both must stay in step.
const std::pair<std::string, std::string> kAdministrator{"storage-admin@example.com", "admin password 1"};
const std::string kBucket = "quavel-test-bucket";
const std::string kAccessKeyId = "QUAVELTESTKEY0001";
const std::string kSecret = "s3-secret-9b2e41d7c05a";

// A failed login records a failure but does not stop the test: the returned token is then whatever
// "token" holds, or empty, and later admin calls fail with 401 instead of aborting here.
std::string adminToken(HttpClient& client) {
    const auto reply = client.post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json().value("token", "");
}

// Deterministic test bytes where byte i is (i*131 + seed) & 0xff. With seed 3 the first bytes are
// 3, 134 and 9 (265 & 0xff). Because 131 is odd, any 256 consecutive bytes hold every value,
// including zero. A different seed gives different contents, so a replaced copy can be told apart.
std::string binaryBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) & 0xff);
    return bytes;
}

// Parses an HTTP date with libsoup into whole Unix seconds. An unparsable header gives -1, so a
// comparison against a real time fails.
std::int64_t unixSecondsOf(const std::string& httpDate) {
    GDateTime* parsed = soup_date_time_new_from_http_string(httpDate.c_str());
    if (!parsed) return -1;
    const std::int64_t seconds = g_date_time_to_unix(parsed);
    g_date_time_unref(parsed);
    return seconds;
}

// One local store and one server are shared by every test in the suite, so stored settings carry
// over between tests. This is why each test calls useTheBucket before anything else.
class S3CloudTest : public ::testing::Test {
protected:
    // Without node, store_ stays null; SetUp checks it and skips every test instead of failing.
    static void SetUpTestSuite() {
        if (!NodeServiceProcess::nodeAvailable()) return;
        store_ = std::make_unique<S3StoreProcess>(kBucket, kAccessKeyId, kSecret);
        server_ = std::make_unique<ServerProcess>(serverRun(store_->endpoint()));
    }
    // Teardown runs in reverse order of creation, so the server stops before the store it talks to
    // goes away.
    static void TearDownTestSuite() {
        server_.reset();
        store_.reset();
    }
    // Points the server at the local store and caps uploads at 1 MB, which the 413 check relies
    // on. keepLog keeps serverLog() readable for the secret checks. The two environment variables
    // are blanked so a value set in the developer's shell cannot supply a secret or replace the
    // endpoint.
    static ServerRun serverRun(const std::string& endpoint) {
        ServerRun run{true, {"--s3-endpoint", endpoint, "--cloud-max-mb", "1"}, kAdministrator};
        run.keepLog = true;
        run.environment = {{"QUAVEL_R2_SECRET_ACCESS_KEY", ""}, {"QUAVEL_S3_ENDPOINT", ""}};
        return run;
    }
    // Each test gets a fresh client and a fresh administrator token; the server itself is not
    // restarted.
    void SetUp() override {
        if (!store_) GTEST_SKIP() << "node is needed for the local S3 store";
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        token_ = adminToken(*client_);
    }

    HttpReply saveSettings(const nlohmann::json& settings) {
        return client_->send("PUT", "/api/admin/settings", settings.dump(), token_);
    }
    // All four set, the right secret.
    void useTheBucket(const std::string& secret = kSecret, const std::string& bucket = kBucket) {
        // The defaults restore the working secret and bucket, so a test that switched to a bad
        // pair calls this with no arguments to switch back.
        const auto saved = saveSettings({{"r2_account_id", "0123456789abcdef0123456789abcdef"},
                                         {"r2_bucket_name", bucket},
                                         {"r2_access_key_id", kAccessKeyId},
                                         {"r2_secret_access_key", secret}});
        // ASSERT_EQ in a void helper only returns from the helper; the calling test keeps running
        // after a failed save.
        ASSERT_EQ(saved.status, 200) << saved.body;
    }
    HttpReply upload(const std::string& bytes, const std::string& token) {
        // Raw bytes go as the request body with the caller's own token, because copies belong to
        // accounts, not to the administrator.
        return client_->send("PUT", "/api/storage/cloud/file", bytes, token, "application/octet-stream");
    }
    // Callers pass the token explicitly so the same call can check refusal with user, empty or
    // invalid tokens.
    HttpReply testR2(const std::string& token) { return client_->send("POST", "/api/admin/storage/test-r2", "{}", token); }

    static std::unique_ptr<S3StoreProcess> store_;
    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string token_;
};
// Out-of-class definitions of the static fixture members; they start null until SetUpTestSuite
// runs.
std::unique_ptr<S3StoreProcess> S3CloudTest::store_;
std::unique_ptr<ServerProcess> S3CloudTest::server_;

TEST_F(S3CloudTest, WithTheFourSettingsTheCopyIsAnObjectOfTheBucketAnsweredWithItsOwnTagAndTime) {
    useTheBucket();
    const auto account = registerAccount(*client_, uniqueTag());
    // Before any upload the store counts as configured but holds nothing: no database, a null tag,
    // and a 404 for the file.
    const auto before = client_->get("/api/storage/cloud/status", account.token);
    ASSERT_EQ(before.status, 200) << before.body;
    EXPECT_TRUE(before.json()["configured"].get<bool>());
    EXPECT_FALSE(before.json()["hasCloudDatabase"].get<bool>());
    EXPECT_TRUE(before.json()["etag"].is_null());
    EXPECT_EQ(client_->get("/api/storage/cloud/file", account.token).status, 404);

    // 300000 bytes stays below the 1 MB (1048576 bytes) cap set in serverRun.
    const std::string first = binaryBytes(300000, 3);
    const auto stored = upload(first, account.token);
    ASSERT_EQ(stored.status, 200) << stored.body;
    const std::string etag = stored.json()["etag"];
    EXPECT_FALSE(etag.empty());
    EXPECT_EQ(stored.json()["size"], first.size());

    // The object itself, read with the store's keys: the same bytes and tag.
    const auto object = store_->client().get(cloudObjectKey(account.id));
    // The object is read back with the store's own keys, so the server's reply is compared with
    // what actually landed in the bucket.
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->bytes, first);
    EXPECT_EQ(object->info.etag, etag);
    // The reply's lastModified must be the store's own millisecond time, not a time the server
    // made up.
    EXPECT_EQ(stored.json()["lastModified"], object->info.lastModifiedMs);
    // Nothing went to the data folder.
    EXPECT_FALSE(std::filesystem::exists(server_->serverDataDir() / "cloud" / (account.id + ".bin")));

    const auto status = client_->get("/api/storage/cloud/status", account.token).json();
    EXPECT_TRUE(status["hasCloudDatabase"].get<bool>());
    EXPECT_EQ(status["size"], first.size());
    EXPECT_EQ(status["etag"], etag);
    EXPECT_EQ(status["lastModified"], object->info.lastModifiedMs);

    const auto fetched = client_->get("/api/storage/cloud/file", account.token);
    ASSERT_EQ(fetched.status, 200) << fetched.body;
    EXPECT_EQ(fetched.body, first);
    // The ETag header carries the quoted form of the bare tag in the JSON reply.
    EXPECT_EQ(fetched.headers.at("etag"), "\"" + etag + "\"");
    // Last-Modified holds whole seconds only. Multiplying back by 1000 and matching exactly
    // requires the stored millisecond time to have no sub-second part.
    EXPECT_EQ(unixSecondsOf(fetched.headers.at("last-modified")) * 1000, object->info.lastModifiedMs);

    // The next upload replaces the object and its tag.
    const std::string second = binaryBytes(1000, 99);
    // 1000 different bytes replace the 300000, so both the tag and the reported size must change.
    const auto replaced = upload(second, account.token);
    ASSERT_EQ(replaced.status, 200) << replaced.body;
    EXPECT_NE(replaced.json()["etag"], etag);
    EXPECT_EQ(client_->get("/api/storage/cloud/file", account.token).body, second);
    const auto after = client_->get("/api/storage/cloud/status", account.token).json();
    EXPECT_EQ(after["etag"], replaced.json()["etag"]);
    EXPECT_EQ(after["size"], second.size());

    // Each account has its own object; the upload limit and the empty upload hold as before.
    const auto other = registerAccount(*client_, uniqueTag());
    // A fresh account sees no copy even though the first account has one in the same bucket.
    EXPECT_FALSE(client_->get("/api/storage/cloud/status", other.token).json()["hasCloudDatabase"].get<bool>());
    // 1024*1024+1 = 1048577 bytes is one byte over the cap, so the request is refused with 413
    // before it reaches the store.
    EXPECT_EQ(upload(std::string(1024 * 1024 + 1, 'x'), other.token).status, 413);
    EXPECT_EQ(upload("", other.token).status, 400);
    // Neither refused upload may have created an object for the second account.
    EXPECT_FALSE(store_->client().head(cloudObjectKey(other.id)).has_value());
}

TEST_F(S3CloudTest, TheStorageTestWritesReadsAndDeletesAProbeAndNeedsTheAdministrator) {
    useTheBucket();
    // The administrator's token from SetUp; the account tokens below must be refused.
    const auto tested = testR2(token_);
    ASSERT_EQ(tested.status, 200) << tested.body;
    EXPECT_TRUE(tested.json()["success"].get<bool>());
    EXPECT_EQ(tested.json()["message"], "R2 connection successful: bucket " + kBucket + " is reachable and writable.");
    // Every key left in the bucket must start with "databases/", the prefix of account copies. A
    // probe object under any other key fails the check.
    const auto keys = store_->objectKeys();
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(), [](const std::string& key) {
        return key.rfind("databases/", 0) != 0;
    })) << "a probe object was left behind";

    const auto account = registerAccount(*client_, uniqueTag());
    // An empty token, a plain account's token and a malformed one each get 401.
    for (const std::string& token : {std::string(), account.token, std::string("not-a-token")})
        EXPECT_EQ(testR2(token).status, 401) << "token: " << token;
}

TEST_F(S3CloudTest, ARefusedKeyOrMissingBucketFailsTheUploadAndTheStorageTestSaysWhy) {
    useTheBucket();
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string kept = binaryBytes(5000, 1);
    // A good copy stored first, so the failures below can be shown to leave it untouched.
    ASSERT_EQ(upload(kept, account.token).status, 200);

    // reasonHolds lists pieces of text the storage test's message must contain for that case.
    struct Case {
        const char* name;
        std::string secret;
        std::string bucket;
        std::vector<std::string> reasonHolds;
    };
    // A wrong secret fails the store's signature check with 403; an unknown bucket gets 404. Each
    // message must say which step failed and which bucket was used.
    const Case cases[] = {
        {"wrong secret", "not-the-secret-0000", kBucket,
         {"R2 connection failed while writing a test object to bucket " + kBucket + ": HTTP 403 SignatureDoesNotMatch: "}},
        {"no such bucket", kSecret, "no-such-bucket",
         {"R2 connection failed while writing a test object to bucket no-such-bucket: HTTP 404 NoSuchBucket"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved settings take effect on the running server at once; no restart happens between
        // cases.
        useTheBucket(c.secret, c.bucket);
        const auto refused = upload(binaryBytes(4000, 2), account.token);
        // The store's refusal comes back as 502 with an error text and no tag, not as a success.
        EXPECT_EQ(refused.status, 502) << refused.body;
        EXPECT_FALSE(refused.error().empty());
        EXPECT_FALSE(refused.json().contains("etag"));
        // Status and download also go to the refusing store, so they fail with 502 rather than
        // answering 404 or a stale result.
        EXPECT_EQ(client_->get("/api/storage/cloud/status", account.token).status, 502);
        EXPECT_EQ(client_->get("/api/storage/cloud/file", account.token).status, 502);

        const auto tested = testR2(token_);
        // The storage test itself answers 200; its failure is reported through success false and
        // the message.
        ASSERT_EQ(tested.status, 200) << tested.body;
        EXPECT_FALSE(tested.json()["success"].get<bool>());
        const std::string message = tested.json()["message"];
        for (const auto& part : c.reasonHolds) EXPECT_NE(message.find(part), std::string::npos) << message;
        // The message never repeats the secret that was configured for the case.
        EXPECT_EQ(message.find(c.secret), std::string::npos);
    }
    // The stored copy was never touched, and the log never holds a secret.
    const auto object = store_->client().get(cloudObjectKey(account.id));
    // After both failing cases, the object written with the good settings still holds its original
    // bytes.
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->bytes, kept);
    const std::string log = server_->serverLog();
    // The log records the store's error code but, checked on the next line, neither secret.
    EXPECT_NE(log.find("SignatureDoesNotMatch"), std::string::npos);
    for (const auto& secret : {kSecret, std::string("not-the-secret-0000")})
        EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(S3CloudTest, DeletingAnAccountDeletesItsObjectAndARefusingStoreKeepsTheAccountWhole) {
    useTheBucket();
    const auto account = registerAccount(*client_, uniqueTag());
    const std::string bytes = binaryBytes(3000, 8);
    ASSERT_EQ(upload(bytes, account.token).status, 200);
    // DELETE with no body and an empty content type, sent with the administrator's token.
    const auto remove = [&] { return client_->send("DELETE", "/api/admin/users/" + account.id, std::nullopt, token_, ""); };

    useTheBucket("not-the-secret-0000");
    // With a wrong secret the object cannot be deleted, and the whole account deletion is refused
    // with 502.
    const auto refused = remove();
    EXPECT_EQ(refused.status, 502) << refused.body;
    useTheBucket();
    // After switching back, the account's token still works and its object is still there, so
    // nothing was half-removed.
    EXPECT_EQ(client_->get("/api/storage/cloud/status", account.token).status, 200) << "the account was kept";
    ASSERT_TRUE(store_->client().head(cloudObjectKey(account.id)).has_value());

    const auto removed = remove();
    ASSERT_EQ(removed.status, 200) << removed.body;
    EXPECT_FALSE(store_->client().head(cloudObjectKey(account.id)).has_value());
    // Once deletion succeeds the object is gone and the account's token is refused with 401; a
    // second delete finds nothing and gets 404.
    EXPECT_EQ(client_->get("/api/storage/cloud/status", account.token).status, 401);
    EXPECT_EQ(remove().status, 404);
}

// A server of its own: a secret once stored cannot be taken back through the console.
TEST_F(S3CloudTest, IncompleteSettingsAreNamedAndTheDataFolderServesWithoutMovingCopies) {
    // A fresh server starts with no stored settings, so the first case sees all four settings
    // missing.
    ServerProcess server(serverRun(store_->endpoint()));
    HttpClient client(server.baseUrl());
    const std::string token = adminToken(client);
    const auto test = [&] { return client.send("POST", "/api/admin/storage/test-r2", "{}", token).json(); };
    const auto save = [&](const nlohmann::json& settings) {
        ASSERT_EQ(client.send("PUT", "/api/admin/settings", settings.dump(), token).status, 200);
    };

    struct Case {
        nlohmann::json settings;
        std::string message;
    };
    // Saves merge with what is stored. The third case does not send the bucket name, yet only the
    // secret is named, because the bucket from the second case is still stored. A whitespace-only
    // access key id counts as missing. Missing names are listed in a fixed order.
    const Case cases[] = {
        {nlohmann::json::object(),
         "R2 is not configured: missing Account ID, Bucket Name, Access Key ID, Secret Access Key."},
        {{{"r2_bucket_name", kBucket}, {"r2_access_key_id", "   "}},
         "R2 is not configured: missing Account ID, Access Key ID, Secret Access Key."},
        {{{"r2_account_id", "acc0unt"}, {"r2_access_key_id", kAccessKeyId}},
         "R2 is not configured: missing Secret Access Key."},
    };
    for (const auto& c : cases) {
        save(c.settings);
        const auto answer = test();
        EXPECT_FALSE(answer["success"].get<bool>());
        EXPECT_EQ(answer["message"], c.message);
    }

    // Three of four: the data folder serves.
    const auto account = registerAccount(client, uniqueTag());
    // Three of the four settings are set here, so the store is not configured and the copy goes to
    // the data folder.
    const std::string bytes = binaryBytes(2000, 5);
    const auto stored = client.send("PUT", "/api/storage/cloud/file", bytes, account.token, "application/octet-stream");
    ASSERT_EQ(stored.status, 200) << stored.body;
    // The data-folder copy lives at cloud/<account id>.bin, and nothing was written to the bucket.
    EXPECT_TRUE(std::filesystem::exists(server.serverDataDir() / "cloud" / (account.id + ".bin")));
    EXPECT_FALSE(store_->client().head(cloudObjectKey(account.id)).has_value());
    const auto status = client.get("/api/storage/cloud/status", account.token).json();
    EXPECT_TRUE(status["hasCloudDatabase"].get<bool>());
    // dbInitialized is only required to be present as a boolean here; its value is checked at the
    // end.
    EXPECT_TRUE(status["dbInitialized"].is_boolean());

    // The fourth setting moves the serving to the bucket at once; the data
    // folder's copy stays where it was and is not moved over.
    save({{"r2_secret_access_key", kSecret}});
    // Saving the secret completes the settings, and serving switches to the bucket, which holds no
    // copy for this account.
    EXPECT_TRUE(test()["success"].get<bool>());
    EXPECT_FALSE(client.get("/api/storage/cloud/status", account.token).json()["hasCloudDatabase"].get<bool>());
    EXPECT_EQ(client.get("/api/storage/cloud/file", account.token).status, 404);
    // The data-folder file is neither moved to the bucket nor deleted.
    EXPECT_TRUE(std::filesystem::exists(server.serverDataDir() / "cloud" / (account.id + ".bin")));

    // And back: emptying a plain setting returns the data folder's copy.
    save({{"r2_bucket_name", ""}});
    // Emptying the bucket name makes the settings incomplete again, so the earlier data-folder
    // copy is served byte for byte.
    const auto fetched = client.get("/api/storage/cloud/file", account.token);
    ASSERT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, bytes);

    // The ledger notice is the account's own, whichever store serves.
    ASSERT_EQ(client.send("POST", "/api/account/db-initialized", std::nullopt, account.token, "").status, 200);
    // The initialized flag set while the data folder served is still reported after switching to
    // the bucket.
    save({{"r2_bucket_name", kBucket}});
    EXPECT_TRUE(client.get("/api/storage/cloud/status", account.token).json()["dbInitialized"].get<bool>());
}

// Certificates are always checked: a store whose certificate no one vouches
// for gets neither the keys' signatures nor the bytes.
TEST_F(S3CloudTest, AStoreWithAnUntrustedCertificateIsNeverUsed) {
    // Passing true serves the store over https with a certificate no system trusts. The store gets
    // its own server so the shared store and server stay as they are.
    S3StoreProcess untrusted(kBucket, kAccessKeyId, kSecret, true);
    ServerProcess server(serverRun(untrusted.endpoint()));
    HttpClient client(server.baseUrl());
    const std::string token = adminToken(client);
    ASSERT_EQ(client.send("PUT", "/api/admin/settings",
                          nlohmann::json({{"r2_account_id", "acc"},
                                          {"r2_bucket_name", kBucket},
                                          {"r2_access_key_id", kAccessKeyId},
                                          {"r2_secret_access_key", kSecret}})
                              .dump(),
                          token)
                  .status,
              200);
    // The storage test must name both the missing answer and the certificate as the reason.
    const auto tested = client.send("POST", "/api/admin/storage/test-r2", "{}", token).json();
    EXPECT_FALSE(tested["success"].get<bool>());
    const std::string message = tested["message"];
    EXPECT_NE(message.find("no answer"), std::string::npos) << message;
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;

    const auto account = registerAccount(client, uniqueTag());
    // The upload fails with 502, and the store's folder stays empty, so no request with data or
    // signatures got through.
    EXPECT_EQ(client.send("PUT", "/api/storage/cloud/file", "bytes", account.token, "application/octet-stream").status,
              502);
    EXPECT_TRUE(untrusted.objectKeys().empty());
}

TEST(S3EndpointOption, AnAddressThatIsNoHttpUrlStopsTheStartFromTheCommandLineOrTheEnvironment) {
    // A unique path that must never be created, checked after the loop.
    const auto folder = std::filesystem::temp_directory_path() / ("quavel-s3-endpoint-" + uniqueTag());
    const std::vector<std::string> base = {"--port", "0", "--data-dir", folder.string()};
    // Four refused endpoints: a non-http scheme, no scheme at all, an address with a user and
    // password, and https with no host. Each must stop the server with exit status 1 and a message
    // naming the S3 endpoint.
    for (const std::string endpoint : {"ftp://127.0.0.1:9000", "127.0.0.1:9000", "http://user:pw@host", "https://"}) {
        auto arguments = base;
        arguments.insert(arguments.end(), {"--s3-endpoint", endpoint});
        const auto fromOption = runServerToEnd(arguments);
        EXPECT_EQ(fromOption.exitStatus, 1) << endpoint;
        EXPECT_NE(fromOption.err.find("S3 endpoint"), std::string::npos) << fromOption.err;
        // The same endpoint given through the environment variable instead of the option must be
        // refused the same way.
        const auto fromEnvironment = runServerToEnd(base, {{"QUAVEL_S3_ENDPOINT", endpoint}});
        EXPECT_EQ(fromEnvironment.exitStatus, 1) << endpoint;
        EXPECT_NE(fromEnvironment.err.find("S3 endpoint"), std::string::npos) << fromEnvironment.err;
    }
    // Nothing was made before the refusal.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
} // namespace quavel::server::testing
