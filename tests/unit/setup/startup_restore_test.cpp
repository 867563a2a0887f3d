// The start-up restore the desktop host begins as soon as the saved user is
// read: the saved ledger is open before the page asks, a page request made
// while it runs joins it, and nothing is restored for nobody.
#include "account/setup/startup_restore.hpp"
#include "setup_fixture.hpp"

namespace quavel::account::setup::testing {
namespace {

using storage::testing::writeFile;

struct StartupRestoreTest : SetupFixture {
    std::unique_ptr<StartupRestore> early;

    void SetUp() override {
        SetupFixture::SetUp();
        beforeStart = [this](app::CoreServices& c) {
            early = std::make_unique<StartupRestore>(c.account().session, c.setup(), logger);
        };
    }
    void TearDown() override {
        early.reset();
        SetupFixture::TearDown();
    }
    std::string savedPath() const { return dir.file("ledger.sqlite"); }
    void saveSealedLedger() {
        writeFile(savedPath(), LedgerImage{kUserId, "Saved Ann", "", "Saved wallet"}.sealed(logger, kAccountKey));
        rememberLocalFile(savedPath());
    }
};

TEST_F(StartupRestoreTest, SavedLedgerIsOpenBeforeThePageAsks) {
    saveSealedLedger();
    startSignedIn();

    ASSERT_TRUE(early->settled());
    ASSERT_TRUE(db().isDatabaseOpen());
    EXPECT_EQ(openWalletName(), "Saved wallet");
    EXPECT_EQ(core->storage().layer().getActiveProvider()->id(), "local");
    EXPECT_TRUE(authState().value("isDatabaseOpen", false));
    EXPECT_TRUE(logger.contains("[DatabaseBoot] start-up restore opened the ledger after ms"));
    // A page that asks all the same finds it open and leaves it as it is.
    EXPECT_EQ(call("setup.bootRestore").value, (Json{{"restored", false}}));
    EXPECT_EQ(openWalletName(), "Saved wallet");
}

TEST_F(StartupRestoreTest, PageRequestMadeWhileItRunsJoinsIt) {
    saveSealedLedger();
    auto pageAnswer = std::make_shared<std::optional<Answer>>();
    beforeStart = [this, pageAnswer](app::CoreServices& c) {
        early = std::make_unique<StartupRestore>(c.account().session, c.setup(), logger);
        // The page asks the moment it learns who is signed in, after the
        // core has begun.
        c.account().session.changed().connect([this, pageAnswer] {
            if (!pageAnswer->has_value() && !core->account().session.state().isLoading && early->settled())
                dispatch("setup.bootRestore", Json::object(), pageAnswer);
        });
    };
    startSignedIn();

    ASSERT_TRUE(pageAnswer->has_value());
    EXPECT_EQ((*pageAnswer)->value, (Json{{"restored", true}}));
    EXPECT_TRUE(db().isDatabaseOpen());
    EXPECT_EQ(openWalletName(), "Saved wallet");
}

TEST_F(StartupRestoreTest, NothingIsRestoredForNobody) {
    saveSealedLedger();
    start(); // no saved user

    EXPECT_TRUE(early->settled());
    EXPECT_FALSE(db().isDatabaseOpen());
    EXPECT_EQ(requestsTo("/api/storage/cloud"), 0u);
    EXPECT_FALSE(logger.contains("[DatabaseBoot] start-up restore"));
}

} // namespace
} // namespace quavel::account::setup::testing
