// What opens a ledger at a later start: a file sealed under this user's local
// key still opens once the account key is stored; without a keyring no local
// key seals a new ledger; a restored user whose session was not kept is asked
// to sign in again before any ledger is looked for.
#include "setup_fixture.hpp"

#include "storage/storage_layer.hpp"

namespace quavel::account::setup::testing {
namespace {

using storage::testing::readFile;
using storage::testing::writeFile;

constexpr const char* kLocalKey = "local-key-of-ann";

struct KeysAcrossRunsTest : SetupFixture {
    platform::MemorySecretStore memoryOnly{loop, platform::MemorySecretStore::Lifetime::ThisRunOnly};
    std::string file(const char* name) const { return dir.file(name); }
};

TEST_F(KeysAcrossRunsTest, AFileSealedUnderTheLocalKeyOpensOnceTheAccountKeyIsStored) {
    // Made while Ann had no token, so under her local key; the account key
    // was stored at a later sign-in.
    const Bytes sealed = LedgerImage{kUserId, "Ann", "", "Local-key wallet"}.sealed(logger, kLocalKey);
    struct Path {
        const char* name;
        std::function<void()> prepare;
        const char* command;
        Json expected;
    };
    const auto savedFile = [&] {
        writeFile(file("saved.sqlite"), sealed);
        rememberLocalFile(file("saved.sqlite"));
    };
    const auto cloudCopy = [&] { server.cloudFile = asText(sealed); };
    const std::vector<Path> paths{
        {"start-up restore of the saved file", savedFile, "setup.bootRestore", {{"restored", true}}},
        {"open panel, saved place", savedFile, "setup.openSaved", {{"kind", "opened"}}},
        {"open panel, chosen file",
         [&] {
             writeFile(file("chosen.sqlite"), sealed);
             dialogs.choose(file("chosen.sqlite"));
         },
         "setup.openFile",
         {{"kind", "opened"}}},
        {"silent cloud restore", cloudCopy, "setup.autoRestoreCloud", {{"restored", true}}},
        {"cloud panel", cloudCopy, "setup.cloudConnect", {{"kind", "opened"}}},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        core.reset();
        server = FakeAccountServer{};
        path.prepare();
        secrets.store(storage::localKeyEntry(kUserId), kLocalKey, {});
        startSignedIn(); // with the account key stored

        const Answer answer = call(path.command);
        EXPECT_EQ(answer.value, path.expected) << answer;
        EXPECT_EQ(openWalletName(), "Local-key wallet");
    }
}

TEST_F(KeysAcrossRunsTest, WithoutAKeyringANewLedgerIsNotSealedUnderALocalKey) {
    struct Case {
        const char* name;
        platform::SecretStore* store;
        bool sealed;
    };
    const Case cases[] = {
        {"a keyring keeps the local key", &secrets, true},
        // The key would live in memory only: sealed under it, the file would
        // never open again.
        {"no keyring answered", &memoryOnly, false},
    };
    const std::string offlineUser = "local-ann";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        secretStore = c.store;
        // A profile without a token or an account key: only a local key
        // could seal its ledger.
        settings.set("quavel_user", Json{{"id", offlineUser}, {"name", "Ann"}, {"email", ""}}.dump());
        start();
        ASSERT_TRUE(authState()["isAuthenticated"].get<bool>());
        EXPECT_EQ(authState()["keyringAvailable"], c.store->isDurable());
        dialogs.choose(file("new.sqlite"));
        const Answer created = call("setup.createLocal", Json{{"name", "Ann"}});
        ASSERT_TRUE(created.ok) << created;

        const Bytes stored = readFile(file("new.sqlite"));
        EXPECT_EQ(storage::isEncryptedLedgerFile(stored), c.sealed);
        const std::string entry = storage::localKeyEntry(offlineUser);
        if (c.sealed) {
            ASSERT_TRUE(secrets.peek(entry));
            EXPECT_NO_THROW(storage::openLedgerFile(stored, *secrets.peek(entry)));
        } else {
            EXPECT_FALSE(memoryOnly.peek(entry));
            ledger::LedgerDatabase reopened(logger);
            EXPECT_NO_THROW(reopened.openDatabase(stored)) << "opens at the next start without any key";
        }
    }
}

TEST_F(KeysAcrossRunsTest, ARestoredUserWithoutAKeptSessionSignsInAgainBeforeAnyLedgerIsOpened) {
    // The last run had no keyring: the user record was kept, the token and
    // the account key were not.
    writeFile(file("saved.sqlite"), LedgerImage{kUserId, "Ann", "", "Ann's wallet"}.sealed(logger, kAccountKey));
    rememberLocalFile(file("saved.sqlite"));
    settings.set("quavel_user", Json{{"id", kUserId}, {"name", "Ann"}, {"username", "ann"}}.dump());
    start();

    Json state = authState();
    EXPECT_FALSE(state["isAuthenticated"].get<bool>());
    EXPECT_EQ(state["signInAgain"], (Json{{"username", "ann"}, {"name", "Ann"}}));
    // Nothing is opened, and no key is made, for nobody.
    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));
    EXPECT_FALSE(db().isDatabaseOpen());
    EXPECT_FALSE(secrets.peek(storage::localKeyEntry(kUserId)));
    EXPECT_EQ(requestsTo("/api/storage/key"), 0u);

    const Answer login = call("auth.login", Json{{"email", "ann"}, {"password", "pw"}});
    EXPECT_FALSE(login.value.contains("error")) << login;
    state = authState();
    EXPECT_TRUE(state["isAuthenticated"].get<bool>());
    EXPECT_TRUE(state["signInAgain"].is_null());
    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", true}}));
    EXPECT_EQ(openWalletName(), "Ann's wallet");
}

} // namespace
} // namespace quavel::account::setup::testing
