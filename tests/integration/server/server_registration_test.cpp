// Registration requests that meet on one address: each code confirms exactly
// the details it was mailed for, resends never hand one request's code to
// another, and the mail names the user name so the owner can tell.
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::server::testing {
namespace {

class RegistrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<ServerProcess>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
        email_ = "owner" + uniqueTag() + "@example.com";
    }

    struct Person {
        std::string username;
        std::string password;
    };
    HttpReply initiate(const Person& person) {
        return client_->post("/api/auth/register/initiate", {{"name", "Someone"},
                                                             {"email", email_},
                                                             {"username", person.username},
                                                             {"password", person.password},
                                                             {"termsVersion", "2026-08-29"}});
    }
    // Every registration mail to the address not read before, oldest first.
    std::vector<nlohmann::json> newMails() {
        std::vector<nlohmann::json> mails;
        const auto outbox = client_->get("/api/dev/outbox?to=" + email_).json();
        for (const auto& message : outbox["messages"])
            if (message["kind"] == "registration-code" && message.contains("code")) mails.push_back(message);
        return mails;
    }
    std::string codeFor(const std::vector<nlohmann::json>& mails, const std::string& username) {
        for (const auto& mail : mails)
            if (mail["username"] == username) return mail["code"];
        ADD_FAILURE() << "no code mailed for " << username;
        return {};
    }
    HttpReply confirm(const std::string& code, const nlohmann::json& extra = nlohmann::json::object()) {
        nlohmann::json body = {{"email", email_}, {"code", code}};
        body.update(extra);
        return client_->post("/api/auth/register/confirm", body);
    }
    int signIn(const std::string& name, const std::string& password) {
        return client_->post("/api/auth/login", {{"email", name}, {"password", password}}).status;
    }

    static std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpClient> client_;
    std::string email_;
};
std::unique_ptr<ServerProcess> RegistrationTest::server_;

TEST_F(RegistrationTest, ALaterRequestForTheSameAddressDoesNotTakeOverTheEarlierOnesCode) {
    const std::string tag = uniqueTag();
    const Person victim{"victim" + tag, "victim password 1"};
    const Person attacker{"attacker" + tag, "attacker password 1"};
    ASSERT_EQ(initiate(victim).status, 200);
    ASSERT_EQ(initiate(attacker).status, 200);
    const auto mails = newMails();
    ASSERT_EQ(mails.size(), 2u);

    // Each mail names its own user name, in the subject and the text.
    for (const auto& [mail, person] : {std::pair{mails[0], victim}, std::pair{mails[1], attacker}}) {
        EXPECT_EQ(mail["username"], person.username);
        EXPECT_NE(mail["subject"].get<std::string>().find(person.username), std::string::npos);
        EXPECT_NE(mail["text"].get<std::string>().find("user name \"" + person.username + "\""), std::string::npos);
    }
    // The second mail tells the owner that more than one request waits.
    EXPECT_NE(mails[1]["text"].get<std::string>().find("2 registration requests"), std::string::npos);

    // The victim's own code makes the victim's account, with the victim's password.
    const auto confirmed = confirm(codeFor(mails, victim.username));
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(confirmed.json()["user"]["username"], victim.username);
    EXPECT_EQ(signIn(victim.username, victim.password), 200);
    EXPECT_EQ(signIn(email_, victim.password), 200);
    EXPECT_EQ(signIn(attacker.username, attacker.password), 401);
    EXPECT_EQ(signIn(email_, attacker.password), 401);
    // The attacker's code is worth nothing now: the address has its account.
    EXPECT_EQ(confirm(codeFor(mails, attacker.username)).status, 400);
}

TEST_F(RegistrationTest, TheNewestCodeConfirmsOnlyTheDetailsItWasMailedFor) {
    // The attack as reported: the owner types the newest code. It creates
    // exactly the account that code's mail named, never a mix of the two.
    const std::string tag = uniqueTag();
    const Person first{"first" + tag, "first password 1"};
    const Person second{"second" + tag, "second password 1"};
    ASSERT_EQ(initiate(first).status, 200);
    ASSERT_EQ(initiate(second).status, 200);
    const auto mails = newMails();
    ASSERT_EQ(mails.size(), 2u);
    const auto confirmed = confirm(mails.back()["code"]);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(confirmed.json()["user"]["username"], mails.back()["username"]);
    EXPECT_EQ(signIn(second.username, second.password), 200);
    EXPECT_EQ(signIn(second.username, first.password), 401);
    EXPECT_EQ(signIn(first.username, first.password), 401);
}

TEST_F(RegistrationTest, TheSameUserNameWithAnotherPasswordIsItsOwnRequest) {
    const std::string username = "same" + uniqueTag();
    const Person owner{username, "owner password 1"};
    const Person stranger{username, "stranger password 1"};
    ASSERT_EQ(initiate(owner).status, 200);
    const std::string ownerCode = newMails().at(0)["code"];
    ASSERT_EQ(initiate(stranger).status, 200);
    const std::string strangerCode = newMails().at(0)["code"];

    const auto confirmed = confirm(ownerCode);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(signIn(username, owner.password), 200);
    EXPECT_EQ(signIn(username, stranger.password), 401);
    EXPECT_EQ(confirm(strangerCode).status, 400);
}

TEST_F(RegistrationTest, ResendGivesEachWaitingRequestItsOwnFreshCode) {
    const std::string tag = uniqueTag();
    const Person one{"one" + tag, "password one 1"};
    const Person two{"two" + tag, "password two 1"};
    ASSERT_EQ(initiate(one).status, 200);
    ASSERT_EQ(initiate(two).status, 200);
    const auto first = newMails();
    ASSERT_EQ(first.size(), 2u);

    ASSERT_EQ(client_->post("/api/auth/register/resend", {{"email", email_}}).status, 200);
    const auto resent = newMails();
    ASSERT_EQ(resent.size(), 2u);
    EXPECT_EQ(resent[0]["username"], one.username);
    EXPECT_EQ(resent[1]["username"], two.username);
    // The codes mailed first are replaced, each by its own request's new one.
    EXPECT_EQ(confirm(codeFor(first, two.username)).status, 400);

    // A resend naming one user name re-sends only that request's code.
    ASSERT_EQ(client_->post("/api/auth/register/resend", {{"email", email_}, {"username", two.username}}).status, 200);
    const auto narrowed = newMails();
    ASSERT_EQ(narrowed.size(), 1u);
    EXPECT_EQ(narrowed[0]["username"], two.username);
    EXPECT_EQ(client_->post("/api/auth/register/resend", {{"email", email_}, {"username", "nobody" + tag}}).status,
              404);

    // A code given with a user name confirms only that user name's request.
    EXPECT_EQ(confirm(codeFor(resent, one.username), {{"username", two.username}}).status, 400);
    const auto confirmed = confirm(codeFor(resent, one.username), {{"username", one.username}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    EXPECT_EQ(confirmed.json()["user"]["username"], one.username);
    EXPECT_EQ(signIn(one.username, one.password), 200);
    EXPECT_EQ(client_->post("/api/auth/register/resend", {{"email", email_}}).status, 404);
}

} // namespace
} // namespace quavel::server::testing
