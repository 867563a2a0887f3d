// The password-change dialog's rules: the strength bar, the form's checks in
// their order (passwords taken exactly as typed), and each server answer
// turned into the dialog's line.
#include "settings_fixture.hpp"

namespace quavel::settings::testing {
namespace {

using account::testing::FakeHttpClient;
using account::testing::pathOf;

// Every request to the change-password path gets whatever changeAnswer holds at the moment of the
// call, so a test can swap the answer between calls. Every other path goes to the fake account
// server. The route is set before startSignedIn, so the sign-in traffic already passes through it.
struct PasswordChangeTest : SettingsFixture {
    void SetUp() override {
        SettingsFixture::SetUp();
        http.setRoute([this](const platform::HttpRequest& request) -> std::optional<platform::HttpResult> {
            if (pathOf(request.url) == "/api/auth/change-password") return changeAnswer;
            return server.answer(request);
        });
        startSignedIn();
    }
    // Sends the three fields exactly as given. Tests use it to check both the form checks and the
    // request that follows them.
    Answer change(const std::string& current, const std::string& next, const std::string& confirm) {
        return call("settings.changePassword",
                    Json{{"currentPassword", current}, {"newPassword", next}, {"confirmPassword", confirm}});
    }
    // Counts what actually reached the server. The form-check test uses it to show that a rejected
    // form sends nothing.
    std::size_t changeRequests() const { return http.requestsTo("/api/auth/change-password").size(); }

    // The default answer is a plain success. Tests that need a failure reassign it before calling
    // change.
    std::optional<platform::HttpResult> changeAnswer = FakeHttpClient::response(200, R"({"message":"Password updated"})");
};

// The table expects lit to be the character count divided by three, capped at four. For example,
// "abcdefgh" has 8 characters and 8 / 3 = 2, which gives "Fair", while 40 characters give 13,
// capped to 4. The label follows lit: 0 and 1 give "Too short", 2 "Fair", 3 "Good" and 4 "Strong".
TEST_F(PasswordChangeTest, StrengthLightsASegmentPerThreeCharacters) {
    struct Case {
        std::string password;
        int lit;
        const char* label;
    };
    const Case cases[] = {
        {"", 0, "Too short"},          {"ab", 0, "Too short"},      {"abc", 1, "Too short"},
        {"abcde", 1, "Too short"},     {"abcdef", 2, "Fair"},       {"abcdefgh", 2, "Fair"},
        {"abcdefghi", 3, "Good"},      {"abcdefghijk", 3, "Good"},  {"abcdefghijkl", 4, "Strong"},
        {std::string(40, 'x'), 4, "Strong"},
        // Characters, not bytes: six accented letters are six.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 2, "Fair"},
        // Spaces count: the password is not trimmed.
        {"   ", 1, "Too short"},
    };
    for (const Case& c : cases) {
        const Answer answer = call("settings.passwordStrength", Json{{"password", c.password}});
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value, (Json{{"lit", c.lit}, {"label", c.label}})) << '"' << c.password << '"';
    }
}

// The checks run in a fixed order: missing current password, then new-password length, then the
// match with the confirmation. Only the first check that fails is reported. In the first case all
// three are wrong, yet only the current password is named.
TEST_F(PasswordChangeTest, FormChecksComeInOrderBeforeAnythingIsSent) {
    struct Case {
        const char* current;
        const char* next;
        const char* confirm;
        const char* error;
    };
    // The last case shows that "  ab " counts as five characters with its spaces. It is rejected
    // for length even though the confirmation matches.
    const Case cases[] = {
        {"", "short", "other", "Enter your current password."},
        {"old-pass", "short", "other", "Password must be at least 6 characters."},
        {"old-pass", "", "", "Password must be at least 6 characters."},
        {"old-pass", "new-password", "new-passwort", "Passwords do not match."},
        // Surrounding spaces are part of what was typed.
        {"old-pass", "new-password ", "new-password", "Passwords do not match."},
        {"old-pass", "  ab ", "  ab ", "Password must be at least 6 characters."},
    };
    for (const Case& c : cases) {
        const Answer answer = change(c.current, c.next, c.confirm);
        // A rejected form is still a successful call. The problem comes back as an "error" field
        // in the value, not as a failed answer.
        ASSERT_TRUE(answer.ok) << answer;
        EXPECT_EQ(answer.value, (Json{{"error", c.error}})) << c.current << " / " << c.next << " / " << c.confirm;
    }
    EXPECT_EQ(changeRequests(), 0u);
}

TEST_F(PasswordChangeTest, SendsTheUntrimmedPasswordsForTheSignedInUser) {
    const Answer answer = change(" old pass ", " new password ", " new password ");

    ASSERT_TRUE(answer.ok) << answer;
    EXPECT_EQ(answer.value, Json::object());
    const auto sent = http.requestsTo("/api/auth/change-password");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // The body carries the signed-in user's id and both passwords with their spaces kept. The
    // confirmation field is not sent.
    EXPECT_EQ(Json::parse(sent[0].body.value_or("")),
              (Json{{"userId", kUserId}, {"newPassword", " new password "}, {"currentPassword", " old pass "}}));
    bool bearer = false;
    // The session token must travel in an Authorization header in bearer form. A single matching
    // header is enough.
    for (const auto& [name, value] : sent[0].headers) bearer = bearer || (name == "Authorization" && value == "Bearer token-7");
    EXPECT_TRUE(bearer);
}

// The cases cover the mapping. A 2xx with a JSON body gives an empty object. A JSON body with a
// non-empty error shows that error. JSON with no error, or an empty one, gives the generic
// failure. No answer, or a body that is not JSON, gives the network line, whatever the status.
TEST_F(PasswordChangeTest, EachServerAnswerBecomesTheDialogsLine) {
    // A result with only networkError set stands for a request that never got an answer.
    platform::HttpResult unsent;
    unsent.networkError = "connection refused";
    struct Case {
        const char* name;
        platform::HttpResult answer;
        Json expected;
    };
    const Case cases[] = {
        {"2xx", FakeHttpClient::response(200, R"({"message":"Password updated"})"), Json::object()},
        {"400 with its error", FakeHttpClient::response(400, R"({"error":"Current password is incorrect"})"),
         Json{{"error", "Current password is incorrect"}}},
        {"500 without an error", FakeHttpClient::response(500, "{}"), Json{{"error", "Failed to update password."}}},
        {"400 with an empty error", FakeHttpClient::response(400, R"({"error":""})"),
         Json{{"error", "Failed to update password."}}},
        {"not sent", unsent, Json{{"error", "Network error. Please try again."}}},
        {"2xx that is not JSON", FakeHttpClient::response(200, "<html>ok</html>"),
         Json{{"error", "Network error. Please try again."}}},
        {"502 that is not JSON", FakeHttpClient::response(502, "Bad Gateway"),
         Json{{"error", "Network error. Please try again."}}},
    };
    for (const Case& c : cases) {
        // The route reads this field at request time, so each case's answer applies to the next
        // call.
        changeAnswer = c.answer;
        const Answer answer = change("old-pass", "new-password", "new-password");
        ASSERT_TRUE(answer.ok) << c.name << ": " << answer;
        EXPECT_EQ(answer.value, c.expected) << c.name;
    }
}

} // namespace
} // namespace quavel::settings::testing
