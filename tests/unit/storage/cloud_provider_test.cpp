// The cloud storage place against a scripted account server: the status
// request, connecting in each mode, downloading with the entity tag and date,
// uploading raw bytes, and a failed upload leaving the ledger dirty.
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/cloud_provider.hpp"
#include "storage/http_date.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/storage_layer.hpp"
#include "storage/storage_module.hpp"
#include "storage_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

using testing::ScriptedHttp;

// Scripted answers are keyed by full URLs built from this origin, so they only match because
// server() builds request URLs with the same prefix.
constexpr const char* kOrigin = "http://server.test";
const std::string kStatusUrl = std::string(kOrigin) + "/api/storage/cloud/status";
const std::string kFileUrl = std::string(kOrigin) + "/api/storage/cloud/file";

// 2024-03-01T12:30:45Z
constexpr std::int64_t kMarchFirst = 1709296245000;

// finished records that the callback ran at all; capture fills either value or error, never both.
template <typename T>
struct Outcome {
    bool finished = false;
    std::optional<T> value;
    std::string error;
};

class CloudProviderTest : public ::testing::Test {
protected:
    // Each call builds a fresh ServerAccess from the shared HTTP double, a URL builder that
    // prefixes kOrigin, and a token lookup that counts calls and posts its answer onto the loop,
    // so the token is read when the posted task runs and nothing completes until the loop is run.
    ServerAccess server() {
        return ServerAccess{http, [](std::string_view path) { return kOrigin + std::string(path); },
                            [this](std::function<void(std::string)> done) {
                                ++tokenLookups;
                                loop.post([this, done = std::move(done)] { done(token); });
                            }};
    }

    std::shared_ptr<CloudProvider> makeProvider() {
        // The online check reads the member each time, so tests can flip `online` without building
        // a new provider; running the loop lets any work posted during create finish first.
        auto provider = CloudProvider::create({server(), [this] { return online; }});
        loop.runUntilIdle();
        return provider;
    }

    void answer(const std::string& methodAndUrl, int status, std::string body, platform::HttpHeaders headers = {}) {
        http.answer(methodAndUrl, status, std::move(body));
        http.answers[methodAndUrl].headers = std::move(headers);
    }

    template <typename T>
    static std::function<void(Result<T>)> capture(Outcome<T>& out) {
        return [&out](Result<T> result) {
            out.finished = true;
            if (result.ok())
                out.value = std::move(result.value());
            else
                out.error = errorMessage(result.error());
        };
    }

    // Every helper expects the callback to have run, so an operation that never completes fails
    // the test instead of returning an empty outcome.
    Outcome<CloudStatus> status() {
        Outcome<CloudStatus> out;
        getCloudStatus(server(), capture(out));
        loop.runUntilIdle();
        EXPECT_TRUE(out.finished);
        return out;
    }
    Outcome<Unit> connect(CloudProvider& provider, ConnectMode mode) {
        Outcome<Unit> out;
        provider.connect(mode, capture(out));
        loop.runUntilIdle();
        EXPECT_TRUE(out.finished);
        return out;
    }
    Outcome<std::optional<Bytes>> load(CloudProvider& provider) {
        Outcome<std::optional<Bytes>> out;
        provider.load(capture(out));
        loop.runUntilIdle();
        EXPECT_TRUE(out.finished);
        return out;
    }
    Outcome<Unit> save(CloudProvider& provider, Bytes bytes) {
        Outcome<Unit> out;
        // The bytes are moved into a shared read-only buffer, the form save takes.
        provider.save(std::make_shared<const Bytes>(std::move(bytes)), capture(out));
        loop.runUntilIdle();
        EXPECT_TRUE(out.finished);
        return out;
    }

    // Header names are matched without regard to case, and an absent header gives an empty string.
    static std::string headerOf(const platform::HttpRequest& request, std::string_view name) {
        for (const auto& [key, value] : request.headers)
            if (platform::equalsIgnoreCase(key, name)) return value;
        return {};
    }

    // The loop is declared before the HTTP double because the double is built with it, and members
    // are initialised in declaration order.
    platform::VirtualEventLoop loop;
    ScriptedHttp http{loop};
    // Tests clear this to act as signed out; the lookup hands back whatever it holds when the
    // posted task runs.
    std::string token = "session-token";
    bool online = true;
    int tokenLookups = 0;
};

// Bytes that a text-based body would mangle: a NUL, high bytes, a newline.
Bytes binaryImage() { return Bytes{'Q', 'U', 'A', 0x00, 0xff, 0x80, '\n', 0x7f, 0x00, 'x'}; }

// --- Status -------------------------------------------------------------------------

TEST_F(CloudProviderTest, StatusWithoutATokenIsAllFalseAndSendsNothing) {
    // An empty token counts as signed out.
    token.clear();
    auto out = status();
    ASSERT_TRUE(out.value) << out.error;
    // Comparing with a default CloudStatus requires every flag false and every optional field
    // empty.
    EXPECT_EQ(*out.value, CloudStatus{});
    EXPECT_FALSE(out.value->lastModified);
    EXPECT_FALSE(out.value->etag);
    // Without a token the status is answered without sending any request.
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(CloudProviderTest, StatusReadsEveryFieldWithTheBearerToken) {
    answer("GET " + kStatusUrl, 200,
           R"({"configured":true,"dbInitialized":true,"hasCloudDatabase":true,"size":4096,)"
           R"("lastModified":1709296245000,"etag":"abc123"})");
    auto out = status();
    ASSERT_TRUE(out.value) << out.error;
    EXPECT_TRUE(out.value->configured);
    EXPECT_TRUE(out.value->dbInitialized);
    EXPECT_TRUE(out.value->hasCloudDatabase);
    EXPECT_EQ(out.value->size, 4096);
    // A numeric lastModified in the answer is taken as milliseconds unchanged.
    EXPECT_EQ(out.value->lastModified, kMarchFirst);
    EXPECT_EQ(out.value->etag, "abc123");
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].method, "GET");
    // The session token goes out as a bearer credential.
    EXPECT_EQ(headerOf(http.requests[0], "Authorization"), "Bearer session-token");
}

TEST_F(CloudProviderTest, StatusWithoutAFileHasNullFields) {
    answer("GET " + kStatusUrl, 200,
           R"({"configured":true,"dbInitialized":false,"hasCloudDatabase":false,"size":null,)"
           R"("lastModified":null,"etag":null})");
    auto out = status();
    ASSERT_TRUE(out.value) << out.error;
    EXPECT_TRUE(out.value->configured);
    EXPECT_FALSE(out.value->hasCloudDatabase);
    EXPECT_FALSE(out.value->size);
    EXPECT_FALSE(out.value->lastModified);
    EXPECT_FALSE(out.value->etag);
}

TEST_F(CloudProviderTest, StatusFailures) {
    struct Case {
        const char* name;
        int status; // 0: the request cannot be sent
        std::string body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"server error", 500, R"({"error":"boom"})", cloud_texts::kStatusFailed},
        {"forbidden", 403, R"({"error":"Account banned"})", cloud_texts::kStatusFailed},
        {"unreadable answer", 200, "<html>", cloud_texts::kStatusFailed},
        {"unreachable", 0, "", cloud_texts::kNetworkError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers are cleared per case so the previous case's answer cannot be reused; with status
        // 0 none is registered.
        http.answers.clear();
        if (c.status != 0) answer("GET " + kStatusUrl, c.status, c.body);
        auto out = status();
        EXPECT_FALSE(out.value);
        EXPECT_EQ(out.error, c.error);
    }
}

// --- Connect ------------------------------------------------------------------------

TEST_F(CloudProviderTest, ConnectModes) {
    const std::string withFile =
        R"({"configured":true,"dbInitialized":true,"hasCloudDatabase":true,"size":10,)"
        R"("lastModified":1709296245000,"etag":"tag-1"})";
    const std::string empty = R"({"configured":true,"dbInitialized":false,"hasCloudDatabase":false})";
    const std::string unconfigured = R"({"configured":false,"dbInitialized":false,"hasCloudDatabase":false})";
    struct Case {
        const char* name;
        bool signedIn;
        int status;
        std::string body;
        ConnectMode mode;
        std::string error; // empty: connects
    };
    // With a cloud copy every mode connects; with an empty cloud only Open fails; an unconfigured
    // server, a refused status and a signed-out user fail whatever the mode.
    const std::vector<Case> cases = {
        {"open with a cloud copy", true, 200, withFile, ConnectMode::Open, ""},
        {"restore with a cloud copy", true, 200, withFile, ConnectMode::Restore, ""},
        {"create over a cloud copy", true, 200, withFile, ConnectMode::Create, ""},
        {"open with an empty cloud", true, 200, empty, ConnectMode::Open, cloud_texts::kNoCloudDatabase},
        {"create with an empty cloud", true, 200, empty, ConnectMode::Create, ""},
        {"restore with an empty cloud", true, 200, empty, ConnectMode::Restore, ""},
        {"server without cloud storage", true, 200, unconfigured, ConnectMode::Create, cloud_texts::kNotConfigured},
        {"status refused", true, 500, "{}", ConnectMode::Restore, cloud_texts::kStatusFailed},
        {"signed out", false, 200, withFile, ConnectMode::Open, cloud_texts::kSignInToConnect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token = c.signedIn ? "session-token" : "";
        // Only the request log is cleared; each case overwrites the status answer under the same
        // key.
        http.requests.clear();
        answer("GET " + kStatusUrl, c.status, c.body);
        auto provider = makeProvider();
        auto out = connect(*provider, c.mode);
        EXPECT_EQ(out.error, c.error);
        // A signed-out connect sends nothing, and every signed-in case sends exactly the one
        // status request.
        EXPECT_EQ(http.requests.size(), c.signedIn ? 1u : 0u);
        // A successful connect against the answer with a file stores its tag and date on the
        // provider.
        if (c.error.empty() && c.body == withFile) {
            EXPECT_EQ(provider->lastModified(), kMarchFirst);
            EXPECT_EQ(provider->etag(), "tag-1");
        }
        // A failed connect must leave neither tag nor date set.
        if (!c.error.empty()) {
            EXPECT_FALSE(provider->lastModified());
            EXPECT_FALSE(provider->etag());
        }
    }
}

// --- Load ---------------------------------------------------------------------------

TEST_F(CloudProviderTest, LoadReturnsTheBytesWithTheTagUnquotedAndTheDate) {
    const Bytes image = binaryImage();
    // The body carries NUL and high bytes through a std::string, and the tag arrives wrapped in
    // double quotes.
    answer("GET " + kFileUrl, 200, std::string(image.begin(), image.end()),
           {{"ETag", "\"5d41402abc4b2a76\""}, {"Last-Modified", "Fri, 01 Mar 2024 12:30:45 GMT"}});
    auto provider = makeProvider();
    auto out = load(*provider);
    ASSERT_TRUE(out.value) << out.error;
    ASSERT_TRUE(*out.value);
    EXPECT_EQ(**out.value, image);
    // The surrounding double quotes are stripped from the stored tag.
    EXPECT_EQ(provider->etag(), "5d41402abc4b2a76");
    // The HTTP-date header is converted to the same milliseconds as kMarchFirst.
    EXPECT_EQ(provider->lastModified(), kMarchFirst);
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].method, "GET");
    EXPECT_EQ(headerOf(http.requests[0], "Authorization"), "Bearer session-token");
}

TEST_F(CloudProviderTest, LoadWithoutTagOrDateKeepsNoTagAndTheConnectDate) {
    // The status answer omits dbInitialized and size, and Open still connects.
    answer("GET " + kStatusUrl, 200,
           R"({"configured":true,"hasCloudDatabase":true,"lastModified":1709296245000,"etag":"old"})");
    // The download has no ETag header and a Last-Modified value that cannot be parsed.
    answer("GET " + kFileUrl, 200, "bytes", {{"Last-Modified", "not a date"}});
    auto provider = makeProvider();
    ASSERT_EQ(connect(*provider, ConnectMode::Open).error, "");
    auto out = load(*provider);
    ASSERT_TRUE(out.value) << out.error;
    // The download's own tag is what the cloud copy has now: none.
    EXPECT_FALSE(provider->etag());
    // The unparseable header leaves the date stored by connect in place.
    EXPECT_EQ(provider->lastModified(), kMarchFirst);
}

TEST_F(CloudProviderTest, LoadStatuses) {
    struct Case {
        const char* name;
        bool signedIn;
        int status; // 0: the request cannot be sent
        std::string body;
        std::string error; // empty: loads nothing
    };
    // A 404 means no cloud copy yet and succeeds with nothing; a 403 shows the server's error text
    // only when it is non-empty, otherwise the generic text with the status; other statuses always
    // use the generic text, e.g. "(500)" even with "disk on fire".
    const std::vector<Case> cases = {
        {"no cloud copy yet", true, 404, R"({"error":"Not found"})", ""},
        {"forbidden with the server's text", true, 403, R"({"error":"Your account is suspended"})",
         "Your account is suspended"},
        {"forbidden without a text", true, 403, "", "Failed to load cloud database (403)"},
        {"forbidden with an empty text", true, 403, R"({"error":""})", "Failed to load cloud database (403)"},
        {"server error ignores its text", true, 500, R"({"error":"disk on fire"})",
         "Failed to load cloud database (500)"},
        {"not configured", true, 503, "{}", "Failed to load cloud database (503)"},
        {"unreachable", true, 0, "", cloud_texts::kNetworkError},
        {"signed out", false, 200, "bytes", cloud_texts::kNotAuthenticated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token = c.signedIn ? "session-token" : "";
        http.answers.clear();
        http.requests.clear();
        if (c.status != 0) answer("GET " + kFileUrl, c.status, c.body);
        auto provider = makeProvider();
        auto out = load(*provider);
        EXPECT_EQ(out.error, c.error);
        // An empty error means success whose value is an empty optional, which tells "no cloud
        // copy" apart from a failure.
        if (c.error.empty()) {
            ASSERT_TRUE(out.value);
            EXPECT_FALSE(*out.value);
        }
        // Signed out means the load fails before any request is sent.
        EXPECT_EQ(http.requests.size(), c.signedIn ? 1u : 0u);
    }
}

// --- Save ---------------------------------------------------------------------------

TEST_F(CloudProviderTest, SaveUploadsTheRawBytesAndKeepsTheNewTag) {
    // The upload answer carries a new tag and a numeric date for the provider to keep.
    answer("PUT " + kFileUrl, 200, R"({"etag":"new-tag","lastModified":1709296245000,"size":10})");
    auto provider = makeProvider();
    const Bytes image = binaryImage();
    auto out = save(*provider, image);
    EXPECT_EQ(out.error, "");
    ASSERT_EQ(http.requests.size(), 1u);
    const auto& request = http.requests[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.url, kFileUrl);
    EXPECT_EQ(headerOf(request, "Authorization"), "Bearer session-token");
    // The body must be the raw bytes with an octet-stream type; any text encoding would alter the
    // NUL and high bytes of binaryImage.
    EXPECT_EQ(headerOf(request, "Content-Type"), "application/octet-stream");
    ASSERT_TRUE(request.body);
    EXPECT_EQ(Bytes(request.body->begin(), request.body->end()), image);
    EXPECT_EQ(provider->etag(), "new-tag");
    EXPECT_EQ(provider->lastModified(), kMarchFirst);
}

TEST_F(CloudProviderTest, SaveAnswerFieldsReplaceOnlyWhatTheyCarry) {
    // Connecting first seeds the provider with tag "before" and date 1000, so each case can show
    // which fields a save answer replaces.
    answer("GET " + kStatusUrl, 200,
           R"({"configured":true,"hasCloudDatabase":true,"lastModified":1000,"etag":"before"})");
    auto provider = makeProvider();
    ASSERT_EQ(connect(*provider, ConnectMode::Open).error, "");

    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> etag;
        std::optional<std::int64_t> lastModified;
    };
    // The cases run in order on one provider and each starts from what the previous left, e.g.
    // "t2" set by the tag-only case must survive the later cases.
    const std::vector<Case> cases = {
        {"unreadable answer counts as empty", "OK", "before", 1000},
        {"empty object", "{}", "before", 1000},
        {"only a tag", R"({"etag":"t2"})", "t2", 1000},
        {"only a date, as text", R"({"lastModified":"2024-03-01T12:30:45.000Z"})", "t2", kMarchFirst},
        {"null fields are absent", R"({"etag":null,"lastModified":null})", "t2", kMarchFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 201 answer counts as a successful upload as well.
        answer("PUT " + kFileUrl, 201, c.body);
        EXPECT_EQ(save(*provider, {1, 2, 3}).error, "");
        EXPECT_EQ(provider->etag(), c.etag);
        EXPECT_EQ(provider->lastModified(), c.lastModified);
    }
}

TEST_F(CloudProviderTest, SaveFailures) {
    struct Case {
        const char* name;
        bool signedIn;
        int status; // 0: the request cannot be sent
        std::string body;
        std::string error;
    };
    // A 403 or 413 shows the server's error text; with no text, an empty body or an empty object,
    // the save gives kSyncFailed, without the status code that a load failure includes.
    const std::vector<Case> cases = {
        {"forbidden with the server's text", true, 403, R"({"error":"Your account is suspended"})",
         "Your account is suspended"},
        {"too large with the server's text", true, 413, R"({"error":"File too large"})", "File too large"},
        {"server error without a text", true, 500, "", cloud_texts::kSyncFailed},
        {"forbidden without a text", true, 403, "{}", cloud_texts::kSyncFailed},
        {"unreachable", true, 0, "", cloud_texts::kNetworkError},
        {"signed out", false, 200, "{}", cloud_texts::kNotAuthenticated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        token = c.signedIn ? "session-token" : "";
        http.answers.clear();
        http.requests.clear();
        if (c.status != 0) answer("PUT " + kFileUrl, c.status, c.body);
        auto provider = makeProvider();
        EXPECT_EQ(save(*provider, {9, 9}).error, c.error);
        EXPECT_EQ(http.requests.size(), c.signedIn ? 1u : 0u);
        // Each case starts from a new provider with no tag, and a failed save must not set one.
        EXPECT_FALSE(provider->etag());
    }
}

// --- Disconnect, location, availability ----------------------------------------------

TEST_F(CloudProviderTest, DisconnectForgetsTagAndDateAndLeavesTheCloudCopy) {
    answer("GET " + kStatusUrl, 200,
           R"({"configured":true,"hasCloudDatabase":true,"lastModified":1709296245000,"etag":"tag"})");
    auto provider = makeProvider();
    ASSERT_EQ(connect(*provider, ConnectMode::Open).error, "");
    ASSERT_TRUE(provider->etag());
    http.requests.clear();

    Outcome<Unit> out;
    provider->disconnect(capture(out));
    loop.runUntilIdle();
    // Disconnecting succeeds with a value even though no request is made.
    EXPECT_TRUE(out.value);
    EXPECT_FALSE(provider->etag());
    EXPECT_FALSE(provider->lastModified());
    // No request is sent, so nothing is deleted on the server.
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(CloudProviderTest, IdentityAndLocation) {
    auto provider = makeProvider();
    EXPECT_EQ(provider->id(), "cloud_r2");
    EXPECT_EQ(provider->label(), "Quavel Cloud Sync");
    EXPECT_EQ(provider->getLocation(),
              (StorageLocation{"cloud_r2", "Quavel Cloud Sync", "Cloudflare R2 (Encrypted)", "quavel.sqlite"}));
    // A new provider has neither tag nor date until a connect, load or save supplies them.
    EXPECT_FALSE(provider->lastModified());
    EXPECT_FALSE(provider->etag());
}

TEST_F(CloudProviderTest, AvailableWithANetworkAndASession) {
    auto provider = makeProvider();
    // Availability reads the online callback each time it is asked.
    EXPECT_TRUE(provider->isAvailable());
    online = false;
    EXPECT_FALSE(provider->isAvailable());
    online = true;

    // Signing out is noticed at the next request.
    token.clear();
    // This load fails as not signed in, and afterwards the provider reports itself unavailable
    // although it is still online.
    load(*provider);
    EXPECT_FALSE(provider->isAvailable());
    // A provider made while signed out is unavailable at once, so it learns the session state
    // during creation, which makeProvider lets finish by running the loop.
    auto signedOut = makeProvider();
    EXPECT_FALSE(signedOut->isAvailable());
}

// --- With the storage layer ------------------------------------------------------------

class CloudAutosaveTest : public CloudProviderTest {
protected:
    // The layer is built in the constructor body, after every member it depends on has been
    // initialised.
    CloudAutosaveTest() {
        layer = std::make_unique<StorageLayer>(
            StorageLayerDeps{loop, random, log, port, secrets, settings, server(), nullptr});
    }
    // Counts only PUT requests to the file URL.
    std::size_t uploads() const { return http.count("PUT", kFileUrl); }

    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db{log};
    LedgerDatabasePort port{db};
    platform::MemorySecretStore secrets{loop};
    platform::MemoryKeyValueStore settings;
    std::unique_ptr<StorageLayer> layer;
};

TEST_F(CloudAutosaveTest, AFailedUploadKeepsTheLedgerDirtyAndTheNextSaveUploadsAgain) {
    // Creating the ledger and a table leaves it with unsaved changes before any save runs.
    db.createDatabase();
    db.runStatement("CREATE TABLE notes (body TEXT)");
    auto provider = makeProvider();
    layer->setActiveProvider(provider);

    // The upload is refused with 503 and a server text; that text is what the save failure
    // carries.
    answer("PUT " + kFileUrl, 503, R"({"error":"Cloud storage is not configured"})");
    std::exception_ptr failure;
    // The callback receives the save's failure as an exception_ptr.
    layer->flushSaveReporting([&](std::exception_ptr f) { failure = f; });
    loop.runUntilIdle();
    EXPECT_EQ(errorMessage(failure), "Cloud storage is not configured");
    // The ledger stays dirty because nothing reached the cloud, so a later save still has work to
    // do.
    EXPECT_TRUE(db.isDirty());
    EXPECT_TRUE(log.contains("[storage] save failed"));
    EXPECT_EQ(uploads(), 1u);
    // The token never reaches the log.
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.text.find(token), std::string::npos);
        EXPECT_EQ(entry.detail.find(token), std::string::npos);
    }

    // The next change uploads the whole ledger again, 2000 ms later.
    answer("PUT " + kFileUrl, 200, R"({"etag":"after-retry"})");
    // A new change schedules an autosave that advancing the virtual clock by kAutosaveDelay sets
    // off.
    db.runStatement("INSERT INTO notes (body) VALUES (?)", {std::string("note")});
    loop.advance(kAutosaveDelay);
    EXPECT_EQ(uploads(), 2u);
    // The successful upload clears the dirty flag and the provider keeps the tag from the answer.
    EXPECT_FALSE(db.isDirty());
    EXPECT_EQ(provider->etag(), "after-retry");
    const auto& body = http.requests.back().body;
    ASSERT_TRUE(body);
    // No ledger key was set in this fixture, and the uploaded body is compared with the plain
    // export.
    EXPECT_EQ(Bytes(body->begin(), body->end()), db.exportDatabase());
}

TEST(CloudStorageModuleTest, TheSavedCloudLocationComesBackAsACloudProvider) {
    testing::TempDir dir;
    platform::VirtualEventLoop loop;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    ledger::LedgerDatabase db(log);
    platform::MemorySecretStore secrets(loop);
    platform::MemoryKeyValueStore settings;
    ScriptedHttp http(loop);
    http.answer("GET " + kStatusUrl, 200,
                R"({"configured":true,"hasCloudDatabase":false,"lastModified":null,"etag":null})");
    // Here the token lookup answers at once instead of posting onto the loop as the fixture's
    // does.
    StorageModule module({loop, loop.clock(), random, log, db, secrets, settings,
                          ServerAccess{http, [](std::string_view p) { return kOrigin + std::string(p); },
                                       [](std::function<void(std::string)> done) { done("session-token"); }},
                          nullptr, dir.file("data"), dir.file("Documents"), {}});
    // Saving the cloud provider's location makes it the place reconnectSavedProvider restores.
    module.layer().locations().saveLocation(module.newCloudProvider()->getLocation());

    // The result is ignored; the active provider and the request log are checked after the loop
    // runs.
    module.layer().reconnectSavedProvider([](Result<Unit>) {});
    loop.runUntilIdle();
    auto active = module.layer().getActiveProvider();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->id(), "cloud_r2");
    // Restoring accepts an empty cloud: the status was asked, nothing else.
    EXPECT_EQ(http.count("GET", kStatusUrl), 1u);
    // The status request is the only request made.
    EXPECT_EQ(http.requests.size(), 1u);
}

// --- Dates ----------------------------------------------------------------------------

TEST(HttpDateTest, ParsesServerDates) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // RFC 1123 dates in GMT and ISO 8601 dates in UTC with optional fractions are accepted, ".5"
    // giving 500 ms and ".123" giving 123 ms; 29 February 2024 is valid, being a leap year, and
    // its value is kMarchFirst minus 131445000 ms, one day and 12:30:45; an invalid day, a
    // non-English month, another zone, trailing text, a bare date and an empty string all give
    // nothing.
    const std::vector<Case> cases = {
        {"Fri, 01 Mar 2024 12:30:45 GMT", kMarchFirst},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Thu, 29 Feb 2024 00:00:00 GMT", 1709164800000},
        {"2024-03-01T12:30:45Z", kMarchFirst},
        {"2024-03-01T12:30:45.123Z", kMarchFirst + 123},
        {"2024-03-01T12:30:45.5+00:00", kMarchFirst + 500},
        {"Fri, 30 Feb 2024 12:30:45 GMT", std::nullopt},
        {"Fri, 01 Mrz 2024 12:30:45 GMT", std::nullopt},
        {"Fri, 01 Mar 2024 12:30:45 CET", std::nullopt},
        {"Fri, 01 Mar 2024 12:30:45 GMT trailing", std::nullopt},
        {"2024-03-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDateMs(c.text), c.ms);
    }
    // A number is taken as milliseconds unchanged and a string is read as a date; null and a
    // boolean give nothing.
    EXPECT_EQ(jsonDateMs(nlohmann::json(kMarchFirst)), kMarchFirst);
    EXPECT_EQ(jsonDateMs(nlohmann::json("2024-03-01T12:30:45Z")), kMarchFirst);
    EXPECT_EQ(jsonDateMs(nlohmann::json()), std::nullopt);
    EXPECT_EQ(jsonDateMs(nlohmann::json(true)), std::nullopt);
}

} // namespace
} // namespace quavel::storage
