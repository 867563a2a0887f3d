// The sign-in limits in time we control: counting, locking, running out and
// what a right password gives back.
#include "accounts/sign_in_limits.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quavel::server {
namespace {

class SignInLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* raw = g_dir_make_tmp("quavel-limits-XXXXXX", nullptr);
        folder_ = raw;
        g_free(raw);
        db_ = std::make_unique<Database>(folder_ / "server.sqlite");
        limits_ = std::make_unique<SignInLimits>(*db_, clock_, rules_);
    }
    void TearDown() override {
        limits_.reset();
        db_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Attempts for the account from the address until refused; how many went ahead.
    int attemptsUntilRefused(const std::string& account, const std::string& address) {
        int allowed = 0;
        while (!limits_->begin(account, address) && allowed < 100) ++allowed;
        return allowed;
    }

    std::filesystem::path folder_;
    ManualClock clock_;
    SignInRules rules_{{3, 60'000, 30'000}, {5, 60'000, 120'000}};
    std::unique_ptr<Database> db_;
    std::unique_ptr<SignInLimits> limits_;
};

TEST_F(SignInLimitsTest, AnAccountIsLockedAfterItsFailuresAndTheLockRunsOut) {
    EXPECT_EQ(attemptsUntilRefused("account:a", "address:1"), 3);
    EXPECT_EQ(limits_->begin("account:a", "address:2"), std::optional<std::int64_t>(30'000));
    clock_.advance(29'999);
    EXPECT_EQ(limits_->begin("account:a", "address:2"), std::optional<std::int64_t>(1));
    clock_.advance(1);
    // The lock is over but the window is not: one more try, then locked again.
    EXPECT_FALSE(limits_->begin("account:a", "address:2"));
    EXPECT_TRUE(limits_->begin("account:a", "address:2"));
    clock_.advance(60'000);
    EXPECT_EQ(attemptsUntilRefused("account:a", "address:3"), 3);
}

TEST_F(SignInLimitsTest, FailuresOutsideTheWindowAreForgotten) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(limits_->begin("account:a", "address:" + std::to_string(i)));
        clock_.advance(60'000);
    }
    EXPECT_FALSE(limits_->begin("account:a", "address:9"));
    EXPECT_FALSE(limits_->begin("account:a", "address:9"));
}

TEST_F(SignInLimitsTest, AnAddressIsLockedAcrossAccountsForItsOwnTime) {
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(limits_->begin("login:n" + std::to_string(i), "address:1"));
    EXPECT_EQ(limits_->begin("login:fresh", "address:1"), std::optional<std::int64_t>(120'000));
    EXPECT_FALSE(limits_->begin("login:fresh", "address:2"));
    // The refused attempt was not counted against the name it tried.
    EXPECT_EQ(attemptsUntilRefused("login:fresh", "address:3"), 2);
}

TEST_F(SignInLimitsTest, ARightPasswordClearsTheAccountAndGivesTheAddressItsAttemptBack) {
    EXPECT_FALSE(limits_->begin("account:a", "address:1"));
    EXPECT_FALSE(limits_->begin("account:a", "address:1"));
    limits_->succeeded("account:a", "address:1");
    EXPECT_EQ(attemptsUntilRefused("account:a", "address:2"), 3);

    // Address 1 holds one failure after the give-back; four more reach its five.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(limits_->begin("login:x" + std::to_string(i), "address:1"));
    EXPECT_FALSE(limits_->begin("account:b", "address:1")); // the fifth: locks the address...
    limits_->succeeded("account:b", "address:1");           // ...until it turns out right
    EXPECT_FALSE(limits_->begin("login:y", "address:1"));
    EXPECT_TRUE(limits_->begin("login:z", "address:1"));
}

} // namespace
} // namespace quavel::server
