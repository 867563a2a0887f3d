// The code rules in time we control: expiry, single use, guesses and the hourly cap.
#include "accounts/verification_codes.hpp"
#include "core/secrets.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>

namespace quavel::server {
namespace {

class VerificationCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secrets::initialise());
        gchar* raw = g_dir_make_tmp("quavel-codes-XXXXXX", nullptr);
        folder_ = raw;
        g_free(raw);
        db_ = std::make_unique<Database>(folder_ / "server.sqlite");
        codes_ = std::make_unique<VerificationCodes>(*db_, clock_, rules_);
    }
    void TearDown() override {
        codes_.reset();
        db_.reset();
        std::filesystem::remove_all(folder_);
    }
    static std::string wrongFor(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

    std::filesystem::path folder_;
    ManualClock clock_;
    CodeRules rules_{10 * 60 * 1000, 5, 10, 60 * 60 * 1000};
    std::unique_ptr<Database> db_;
    std::unique_ptr<VerificationCodes> codes_;
    const std::string email_ = "a@example.com";
};

TEST_F(VerificationCodesTest, ACodeIsSixDigitsAndWorksOnce) {
    const auto code = codes_->issue(CodePurpose::Registration, email_);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 6u);
    EXPECT_EQ(code->find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, *code), CodeCheck::Accepted);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, *code), CodeCheck::Missing);
}

TEST_F(VerificationCodesTest, PurposesAndAddressesDoNotShareCodes) {
    const auto code = *codes_->issue(CodePurpose::Registration, email_);
    EXPECT_EQ(codes_->check(CodePurpose::DeviceAuthorisation, email_, code), CodeCheck::Missing);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, "b@example.com", code), CodeCheck::Missing);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code), CodeCheck::Accepted);
}

TEST_F(VerificationCodesTest, ACodeExpiresAfterItsLifetime) {
    const auto code = *codes_->issue(CodePurpose::Registration, email_);
    clock_.advance(rules_.lifetimeMs - 1);
    const auto second = *codes_->issue(CodePurpose::DeviceAuthorisation, email_);
    EXPECT_EQ(codes_->check(CodePurpose::DeviceAuthorisation, email_, second), CodeCheck::Accepted);
    clock_.advance(1);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code), CodeCheck::Expired);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code), CodeCheck::Missing);
}

TEST_F(VerificationCodesTest, TheFifthWrongGuessKillsTheCode) {
    const auto code = *codes_->issue(CodePurpose::Registration, email_);
    for (int i = 0; i < rules_.maxAttempts - 1; ++i)
        EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrongFor(code)), CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrongFor(code)), CodeCheck::TooManyAttempts);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code), CodeCheck::Missing);
    // A new code starts with a clean count.
    const auto fresh = *codes_->issue(CodePurpose::Registration, email_);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrongFor(fresh)), CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, fresh), CodeCheck::Accepted);
}

TEST_F(VerificationCodesTest, ANewCodeReplacesTheOldOne) {
    const auto old = *codes_->issue(CodePurpose::Registration, email_);
    auto fresh = *codes_->issue(CodePurpose::Registration, email_);
    while (fresh == old) fresh = *codes_->issue(CodePurpose::Registration, email_);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, old), CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, fresh), CodeCheck::Accepted);
}

TEST_F(VerificationCodesTest, AtMostTenCodesAnHourPerAddress) {
    for (int i = 0; i < rules_.maxCodesPerWindow; ++i) ASSERT_TRUE(codes_->issue(CodePurpose::Registration, email_));
    EXPECT_FALSE(codes_->issue(CodePurpose::Registration, email_));
    EXPECT_TRUE(codes_->issue(CodePurpose::Registration, "other@example.com"));
    clock_.advance(rules_.windowMs);
    EXPECT_TRUE(codes_->issue(CodePurpose::Registration, email_));
}

} // namespace
} // namespace quavel::server
