/*
 * Checks the location store, which keeps the chosen storage place in a key-value settings store,
 * keyed per signed-in user by the id read from the saved-user record. A user with no entry of
 * their own falls back to an older shared key, but only while no per-user entry exists for that
 * user or, as shown, for any other user. Writing a per-user entry removes the shared one, and
 * forgetting writes "none", after which the shared key is no longer consulted. The parsing of the
 * user id and the SQLite store's literal prefix listing are checked too.
 */
#include "platform/key_value_store.hpp"
#include "storage/storage_location.hpp"

#include <gtest/gtest.h>

namespace quavel::storage {
namespace {

const StorageLocation kHome{"local", "Local file", "/home/ann/Documents/home.sqlite", "home.sqlite"};
const StorageLocation kCloud{"cloud_r2", "Quavel Cloud Sync", "Cloudflare R2 (Encrypted)", "quavel.sqlite"};

// signIn and signOut only rewrite the saved-user record; the store reads it on each call, so one
// store serves every user below.
class LocationStoreTest : public ::testing::Test {
protected:
    void signIn(const std::string& userJson) { settings.set(kSavedUserKey, userJson); }
    void signOut() { settings.remove(kSavedUserKey); }

    platform::MemoryKeyValueStore settings;
    LocationStore store{settings};
};

TEST_F(LocationStoreTest, UserIdIsReadAsText) {
    struct Case {
        const char* record;
        const char* id;
    };
    // A numeric id reads as its digits, 42.0 included; a record with no id, text that is not JSON,
    // or a JSON array gives an empty id.
    const Case cases[] = {
        {R"({"id":42,"name":"Ann"})", "42"}, {R"({"id":"u-7"})", "u-7"}, {R"({"id":42.0})", "42"},
        {R"({"name":"no id"})", ""},        {"not json", ""},            {R"([1,2])", ""},
    };
    for (const auto& c : cases) {
        signIn(c.record);
        EXPECT_EQ(savedUserId(settings), c.id) << c.record;
    }
    signOut();
    EXPECT_EQ(savedUserId(settings), "");
}

TEST_F(LocationStoreTest, TwoUsersOnOneDeviceKeepTheirOwnPlaces) {
    signIn(R"({"id":1})");
    store.saveLocation(kHome);
    signIn(R"({"id":2})");
    EXPECT_EQ(store.getSavedLocation(), std::nullopt); // a new user sees nothing of user 1
    store.saveLocation(kCloud);
    // User 2's entry is the storage prefix followed by the id, and it holds the location's JSON
    // text.
    EXPECT_EQ(settings.get("quavel_storage:2"), toJson(kCloud).dump());
    signIn(R"({"id":1})");
    EXPECT_EQ(store.getSavedLocation(), kHome);
    signIn(R"({"id":2})");
    EXPECT_EQ(store.getSavedLocation(), kCloud);
}

TEST_F(LocationStoreTest, OlderSharedKeyIsAFallbackUntilAPerUserValueExists) {
    settings.set(kLegacyLocationKey, toJson(kHome).dump());
    signIn(R"({"id":5})");
    EXPECT_EQ(store.getSavedLocation(), kHome);
    store.saveLocation(kCloud);
    EXPECT_EQ(settings.get(kLegacyLocationKey), std::nullopt); // removed once a per-user value is written
    EXPECT_EQ(store.getSavedLocation(), kCloud);
}

// User 9's entry alone is enough to hide the shared key from user 10, who then sees no place.
TEST_F(LocationStoreTest, AnotherUsersRecordHidesTheOlderSharedKey) {
    settings.set("quavel_storage:9", toJson(kCloud).dump());
    settings.set(kLegacyLocationKey, toJson(kHome).dump());
    signIn(R"({"id":10})");
    EXPECT_EQ(store.getSavedLocation(), std::nullopt);
}

TEST_F(LocationStoreTest, WithoutAUserTheSharedKeyIsUsed) {
    store.saveLocation(kHome);
    EXPECT_EQ(settings.get(kLegacyLocationKey), toJson(kHome).dump());
    EXPECT_EQ(store.getSavedLocation(), kHome);
    store.forgetSavedLocation();
    EXPECT_EQ(settings.get(kLegacyLocationKey), std::nullopt);
    EXPECT_EQ(store.getSavedLocation(), std::nullopt);
}

TEST_F(LocationStoreTest, ForgettingWritesNoneForTheUser) {
    signIn(R"({"id":3})");
    store.saveLocation(kHome);
    store.forgetSavedLocation();
    EXPECT_EQ(settings.get("quavel_storage:3"), "none");
    EXPECT_EQ(store.getSavedLocation(), std::nullopt);
    // "none" is the user's own choice: the shared key is not consulted.
    settings.set(kLegacyLocationKey, toJson(kCloud).dump());
    EXPECT_EQ(store.getSavedLocation(), std::nullopt);
}

TEST_F(LocationStoreTest, UnreadableValuesGiveNone) {
    signIn(R"({"id":4})");
    // Broken JSON, values that are not objects, and an object without a provider all read as no
    // location.
    for (const char* value : {"{broken", "[]", R"({"label":"no provider"})", "42", "\"text\""}) {
        settings.set("quavel_storage:4", value);
        EXPECT_EQ(store.getSavedLocation(), std::nullopt) << value;
    }
}

TEST_F(LocationStoreTest, SqliteStoreListsKeysByLiteralPrefix) {
    // '_' would be a wildcard in LIKE; the prefix must match literally.
    const auto path = ::testing::TempDir() + "/location-store-" + std::to_string(::getpid()) + ".sqlite";
    {
        platform::SqliteKeyValueStore sqlite(path);
        sqlite.set("quavelXstorage:1", "x");
        sqlite.set("quavel_storage", "y");
        sqlite.set("quavel_storage:2", "z");
        // The underscore in the prefix must match only itself: the key with 'X' and the bare key
        // without a colon are both left out.
        EXPECT_EQ(sqlite.keysWithPrefix("quavel_storage:"), std::vector<std::string>{"quavel_storage:2"});
        LocationStore sqliteStore(sqlite);
        sqlite.set(kSavedUserKey, R"({"id":2})");
        sqlite.set("quavel_storage:2", toJson(kHome).dump());
        EXPECT_EQ(sqliteStore.getSavedLocation(), kHome);
    }
    // The inner scope has already closed the store; the write-ahead-log side files are removed as
    // well, whether or not they exist.
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
}

} // namespace
} // namespace quavel::storage
