// The code rules in time we control: expiry, single use, guesses and the hourly cap.
#include "accounts/verification_codes.hpp"
#include "core/secrets.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <filesystem>

namespace quavel::server {
namespace {

// Each test gets its own SQLite file in a fresh temporary folder and a manual clock, so expiry and
// window checks move time only through advance().
class VerificationCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Secrets are initialised before VerificationCodes is built; if that fails, the ASSERT
        // stops SetUp and the test does not run.
        ASSERT_TRUE(secrets::initialise());
        gchar* raw = g_dir_make_tmp("quavel-codes-XXXXXX", nullptr);
        folder_ = raw;
        g_free(raw);
        db_ = std::make_unique<Database>(folder_ / "server.sqlite");
        codes_ = std::make_unique<VerificationCodes>(*db_, clock_, rules_);
    }
    void TearDown() override {
        // The codes object goes before the database it was built over, and both go before their
        // folder is deleted.
        codes_.reset();
        db_.reset();
        std::filesystem::remove_all(folder_);
    }
    // Gives a six-digit string unequal to code: any code but 000000 gets 000000, and 000000 gets
    // 000001.
    static std::string wrongFor(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

    std::filesystem::path folder_;
    ManualClock clock_;
    // Ten minutes and one hour are written in milliseconds (600000 and 3600000); the tests read
    // rules_ fields rather than literals, so they follow any change here.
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
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, *code).check, CodeCheck::Accepted);
    // An accepted code is consumed: the same code checked again finds nothing.
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, *code).check, CodeCheck::Missing);
}

TEST_F(VerificationCodesTest, PurposesAndAddressesDoNotShareCodes) {
    const auto code = *codes_->issue(CodePurpose::Registration, email_);
    EXPECT_EQ(codes_->check(CodePurpose::DeviceAuthorisation, email_, code).check, CodeCheck::Missing);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, "b@example.com", code).check, CodeCheck::Missing);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code).check, CodeCheck::Accepted);
}

TEST_F(VerificationCodesTest, ACodeExpiresAfterItsLifetime) {
    const auto code = *codes_->issue(CodePurpose::Registration, email_);
    // After 599999 ms the first code is still live; a code of another purpose issued now is
    // accepted. One more millisecond makes the first code exactly a lifetime old, which counts as
    // Expired once and then Missing.
    clock_.advance(rules_.lifetimeMs - 1);
    const auto second = *codes_->issue(CodePurpose::DeviceAuthorisation, email_);
    EXPECT_EQ(codes_->check(CodePurpose::DeviceAuthorisation, email_, second).check, CodeCheck::Accepted);
    clock_.advance(1);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code).check, CodeCheck::Expired);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code).check, CodeCheck::Missing);
}

TEST_F(VerificationCodesTest, TheFifthWrongGuessKillsTheCode) {
    const auto code = *codes_->issue(CodePurpose::Registration, email_);
    // With maxAttempts 5, guesses one to four report Wrong and the fifth reports TooManyAttempts.
    // After that, even the right code is Missing.
    for (int i = 0; i < rules_.maxAttempts - 1; ++i)
        EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrongFor(code)).check, CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrongFor(code)).check, CodeCheck::TooManyAttempts);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, code).check, CodeCheck::Missing);
    // A new code starts with a clean count.
    const auto fresh = *codes_->issue(CodePurpose::Registration, email_);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrongFor(fresh)).check, CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, fresh).check, CodeCheck::Accepted);
}

TEST_F(VerificationCodesTest, ANewCodeReplacesTheOldOne) {
    const auto old = *codes_->issue(CodePurpose::Registration, email_);
    auto fresh = *codes_->issue(CodePurpose::Registration, email_);
    while (fresh == old) fresh = *codes_->issue(CodePurpose::Registration, email_);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, old).check, CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, fresh).check, CodeCheck::Accepted);
}

TEST_F(VerificationCodesTest, ACodeConfirmsOnlyItsOwnSubject) {
    const auto first = *codes_->issue(CodePurpose::Registration, email_, "request-1");
    auto second = *codes_->issue(CodePurpose::Registration, email_, "request-2");
    while (second == first) second = *codes_->issue(CodePurpose::Registration, email_, "request-2");
    // Each subject keeps its own live code; a later one replaces nothing.
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, second, {"request-1"}).check, CodeCheck::Wrong);
    // When several subjects are offered, the answer names the subject whose code matched.
    const auto accepted = codes_->check(CodePurpose::Registration, email_, first, {"request-1", "request-2"});
    EXPECT_EQ(accepted.check, CodeCheck::Accepted);
    EXPECT_EQ(accepted.subject, "request-1");
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, second, {"request-2"}).subject, "request-2");
    // A code of the address alone is no subject's code.
    const auto plain = *codes_->issue(CodePurpose::Registration, email_);
    // Checking a code issued with no subject against a subject list finds nothing, not a wrong
    // guess.
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, plain, {"request-1"}).check, CodeCheck::Missing);
}

TEST_F(VerificationCodesTest, GuessesAreCountedPerAddressAcrossSubjects) {
    const auto first = *codes_->issue(CodePurpose::Registration, email_, "request-1");
    const auto second = *codes_->issue(CodePurpose::Registration, email_, "request-2");
    std::string wrong = "000000";
    while (wrong == first || wrong == second) wrong[5]++;
    const std::vector<std::string> both = {"request-1", "request-2"};
    // Wrong guesses against both subjects share one count. The fifth ends both codes, though
    // neither code alone saw five guesses.
    for (int i = 0; i < rules_.maxAttempts - 1; ++i)
        EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrong, both).check, CodeCheck::Wrong);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, wrong, both).check, CodeCheck::TooManyAttempts);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, first, both).check, CodeCheck::Missing);
    EXPECT_EQ(codes_->check(CodePurpose::Registration, email_, second, both).check, CodeCheck::Missing);
}

TEST_F(VerificationCodesTest, AtMostTenCodesAnHourPerAddress) {
    // Ten issues succeed and the eleventh returns an empty optional. Another address keeps its own
    // count, and after one full window has passed the first address may issue again.
    for (int i = 0; i < rules_.maxCodesPerWindow; ++i) ASSERT_TRUE(codes_->issue(CodePurpose::Registration, email_));
    EXPECT_FALSE(codes_->issue(CodePurpose::Registration, email_));
    EXPECT_TRUE(codes_->issue(CodePurpose::Registration, "other@example.com"));
    clock_.advance(rules_.windowMs);
    EXPECT_TRUE(codes_->issue(CodePurpose::Registration, email_));
}

} // namespace
} // namespace quavel::server
