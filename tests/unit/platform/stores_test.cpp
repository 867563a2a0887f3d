/*
 * Tests the key-value stores, the in-memory secret store and the file logger. One round-trip
 * helper runs against both the memory store and the SQLite store. The SQLite store is also checked
 * for keeping data across a reopen, for keys with quotes and SQL text, and for throwing when its
 * file cannot be opened. The secret store must answer only through the loop, and the logger must
 * filter by level and rotate into numbered files.
 */
#include "platform/file_logger.hpp"
#include "platform/key_value_store.hpp"
#include "platform/secret_store.hpp"
#include "platform/virtual_event_loop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace quavel::platform {
namespace {

namespace fs = std::filesystem;

// A scratch directory for each test, named from the process id and this object's address so that
// two at once do not clash. It is removed with all its contents when the object goes out of scope.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("quavel-test-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

template <typename Store>
void roundTrip(Store& store) {
    // A key never set reads as no value, which is distinct from the empty string stored under
    // "empty" below.
    EXPECT_FALSE(store.get("quavel_user").has_value());
    store.set("quavel_user", R"({"id":42,"name":"Ana"})");
    store.set("quavel_user", R"({"id":43})"); // overwrite
    store.set("empty", "");
    EXPECT_EQ(store.get("quavel_user"), R"({"id":43})");
    EXPECT_EQ(store.get("empty"), "");
    store.remove("quavel_user");
    // Removing a key that was never set must not throw or touch other keys.
    store.remove("never-set");
    EXPECT_FALSE(store.get("quavel_user").has_value());
}

TEST(KeyValueStores, MemoryStoreRoundTrip) {
    MemoryKeyValueStore store;
    roundTrip(store);
}

TEST(KeyValueStores, SqliteStoreRoundTripAndSurvivesReopen) {
    TempDir dir;
    // The "nested" directory does not exist yet, so the store is expected to create missing parent
    // directories before it opens the file.
    const auto file = (dir.path / "nested" / "settings.sqlite").string();
    {
        SqliteKeyValueStore store(file);
        roundTrip(store);
        store.set("quavel_storage_location", "local-file");
        // Both the key, with quotes and SQL text, and the non-ASCII value must come back byte for
        // byte after the reopen.
        store.set("text with 'quotes'; DROP TABLE kv;--", "ünïcode ✓");
    }
    SqliteKeyValueStore reopened(file);
    EXPECT_EQ(reopened.get("quavel_storage_location"), "local-file");
    EXPECT_EQ(reopened.get("text with 'quotes'; DROP TABLE kv;--"), "ünïcode ✓");
}

TEST(KeyValueStores, SqliteStoreRefusesAnUnopenableFile) {
    TempDir dir;
    const auto blocker = dir.path / "file";
    // A regular file sits where the store would need a directory, so opening file/settings.sqlite
    // cannot succeed and must throw std::runtime_error.
    std::ofstream(blocker) << "x";
    EXPECT_THROW(SqliteKeyValueStore((blocker / "settings.sqlite").string()), std::runtime_error);
}

TEST(MemorySecretStore, AnswersOnTheLoopAndWipesOnRemove) {
    VirtualEventLoop loop;
    MemorySecretStore store(loop);
    // Starts with a value so that the final nullopt check shows that the second lookup did run.
    std::optional<std::string> seen = "unset";
    bool stored = false;
    store.store("quavel_token", "secret-token", [&](bool ok) { stored = ok; });
    store.lookup("quavel_token", [&](std::optional<std::string> v) { seen = std::move(v); });
    EXPECT_FALSE(stored); // completions never run inline
    loop.runUntilIdle();
    EXPECT_TRUE(stored);
    EXPECT_EQ(seen, "secret-token");
    // remove is given a null completion.
    store.remove("quavel_token", nullptr);
    store.lookup("quavel_token", [&](std::optional<std::string> v) { seen = std::move(v); });
    loop.runUntilIdle();
    EXPECT_FALSE(seen.has_value());
}

TEST(FileLogger, WritesFormattedEntriesAndRotatesPastItsSize) {
    TempDir dir;
    const auto file = (dir.path / "state" / "quavel.log").string();
    {
        // The checks below bear out 300 as the byte limit of the live file and 2 as the number of
        // rotated files kept, with .1 and .2 present and no .3.
        FileLogger log({file, 300, 2, false, LogLevel::Debug});
        log.error("[storage] save failed", "disk full");
        for (int i = 0; i < 20; ++i) log.debug("[db] entry", std::to_string(i));
    }
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_TRUE(fs::exists(file + ".1"));
    EXPECT_TRUE(fs::exists(file + ".2"));
    EXPECT_FALSE(fs::exists(file + ".3"));
    EXPECT_LE(fs::file_size(file), 300u);
    std::ifstream oldest(file + ".2");
    std::string any;
    std::getline(oldest, any);
    EXPECT_NE(any.find(" [db] entry "), std::string::npos);
    // Its first line is a debug entry, so the error written first is no longer at the top of the
    // live file.
    EXPECT_NE(first.find("debug [db] entry"), std::string::npos);
}

TEST(FileLogger, DropsEntriesBelowTheMinimumLevel) {
    TempDir dir;
    const auto file = (dir.path / "quavel.log").string();
    {
        // The minimum level is Warning, so the debug line below must be dropped.
        FileLogger log({file, 1 << 20, 3, false, LogLevel::Warning});
        log.debug("[db] chatty");
        log.warning("[Auth] session check failed", "timeout");
    }
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find("chatty"), std::string::npos);
    // An entry reads as level, message and detail, each separated by a single space.
    EXPECT_NE(content.find("warning [Auth] session check failed timeout"), std::string::npos);
}

} // namespace
} // namespace quavel::platform
