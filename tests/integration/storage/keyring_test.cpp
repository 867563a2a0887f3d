// The account key in the desktop's real Secret Service (gnome-keyring in a
// private D-Bus session; see run_in_keyring_session.sh).
#include "ledger/db/database.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/libsecret_store.hpp"
#include "platform/logger.hpp"
#include "platform/secure_random.hpp"
#include "storage/ledger_database_port.hpp"
#include "storage/storage_layer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quavel::storage {
namespace {

using platform::linux_impl::GlibEventLoop;
using platform::linux_impl::LibsecretStore;

class KeyringTest : public ::testing::Test {
protected:
    // Runs the loop until `start` has called its completion (or 20 s passed).
    void runUntilDone(const std::function<void(std::function<void()>)>& start) {
        // If start completes at once, finished is already true and the loop never runs. Otherwise
        // the loop runs until the completion or the 20 s guard calls quit. The guard is cleared
        // either way, so an old timeout cannot end a later run.
        bool finished = false;
        const auto guard = loop.setTimeout(std::chrono::seconds(20), [this] { loop.quit(); });
        start([&] {
            finished = true;
            loop.quit();
        });
        if (!finished) loop.run();
        loop.clearTimeout(guard);
        // This ASSERT only returns from the helper, so lookup, write and remove then hand back
        // their defaults: nullopt or false.
        ASSERT_TRUE(finished) << "the secret service did not answer";
    }

    std::optional<std::string> lookup(platform::SecretStore& store, const std::string& key) {
        std::optional<std::string> value;
        runUntilDone([&](auto done) {
            store.lookup(key, [&, done](std::optional<std::string> v) {
                value = std::move(v);
                done();
            });
        });
        return value;
    }
    bool write(platform::SecretStore& store, const std::string& key, const std::string& value) {
        bool ok = false;
        runUntilDone([&](auto done) {
            store.store(key, value, [&, done](bool r) {
                ok = r;
                done();
            });
        });
        return ok;
    }
    bool remove(platform::SecretStore& store, const std::string& key) {
        bool ok = false;
        runUntilDone([&](auto done) {
            store.remove(key, [&, done](bool r) {
                ok = r;
                done();
            });
        });
        return ok;
    }

    GlibEventLoop loop{1};
    platform::MemoryLogger log;
};

TEST_F(KeyringTest, TheAccountKeyIsStoredAndReadThroughTheSecretService) {
    LibsecretStore store(loop, log);
    ASSERT_TRUE(write(store, kAccountKeyEntry, "first-key"));
    // The check comes after a write has gone through. A true usingFallback() means the value did
    // not reach the Secret Service, and the test stops with a hint on how to run it.
    ASSERT_FALSE(store.usingFallback()) << "no secret service answered; run inside run_in_keyring_session.sh";
    EXPECT_EQ(lookup(store, kAccountKeyEntry), "first-key");
    ASSERT_TRUE(write(store, kAccountKeyEntry, "second-key")); // replaces the earlier value

    // Another store object (as at the next start) finds it in the service.
    LibsecretStore later(loop, log);
    // later is a separate object, so this value can only have come from the service, not from
    // state held by store.
    EXPECT_EQ(lookup(later, kAccountKeyEntry), "second-key");
    EXPECT_FALSE(later.usingFallback());

    ASSERT_TRUE(remove(later, kAccountKeyEntry));
    // A removal made through one object is seen through the other.
    EXPECT_EQ(lookup(store, kAccountKeyEntry), std::nullopt);
    EXPECT_FALSE(log.contains("[storage] No secret service answered"));
}

TEST_F(KeyringTest, GetDbKeyKeepsTheLocalKeyInTheSecretService) {
    LibsecretStore secrets(loop, log);
    platform::MemoryKeyValueStore settings;
    // The saved user id 314 is what localKeyEntry("314") names below.
    settings.set(kSavedUserKey, R"({"id":314})");
    platform::OpenSslRandom random;
    ledger::LedgerDatabase db(log);
    LedgerDatabasePort port(db);
    struct NoServer : platform::HttpClient {
        // Any request fails the test. Together with the empty token below, this means getDbKey has
        // to produce the key with no server.
        void send(platform::HttpRequest, Done) override { ADD_FAILURE() << "no request without a token"; }
    } http;
    // The path mapper returns its input unchanged, and the token provider always answers with an
    // empty string.
    StorageLayer layer({loop, random, log, port, secrets, settings,
                        ServerAccess{http, [](std::string_view p) { return std::string(p); },
                                     [](std::function<void(std::string)> done) { done(""); }},
                        {}});

    std::optional<KeyText> key;
    runUntilDone([&](auto done) {
        layer.getDbKey([&, done](std::optional<KeyText> k) {
            key = std::move(k);
            done();
        });
    });
    ASSERT_TRUE(key);
    // The key text is expected to be 64 characters long.
    EXPECT_EQ(key->text().size(), 64u);
    EXPECT_EQ(lookup(secrets, kAccountKeyEntry), key->text());
    // One getDbKey call writes the same key under both the account entry and this user's local
    // entry.
    EXPECT_EQ(lookup(secrets, localKeyEntry("314")), key->text());
    EXPECT_FALSE(secrets.usingFallback());

    // Signed out and in again: the account key is gone, the local key stays.
    ASSERT_TRUE(remove(secrets, kAccountKeyEntry));
    std::optional<KeyText> again;
    runUntilDone([&](auto done) {
        layer.getDbKey([&, done](std::optional<KeyText> k) {
            again = std::move(k);
            done();
        });
    });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), key->text());
}

} // namespace
} // namespace quavel::storage
