/*
 * Tests the admin console's users and statistics views on the admin fixture, where each request
 * waits until the test answers it with respond or failNext. A signed-in admin session is started
 * before each test. loadUsers fills the users directory from one answered list, and record hands
 * out a callback that keeps the last action result. The cases cover how stats answers become
 * figures or a single failure text, how ban, reset-password and delete change the directory, and
 * how user ids are encoded into request paths.
 */
#include "admin/admin_console.hpp"
#include "admin_fixture.hpp"

namespace quavel::admin::testing {
namespace {

struct AdminConsoleTest : AdminFixture {
    UsersConsole users{session};
    // Last action result. record() clears it, so ASSERT_TRUE(action) proves that the current call
    // answered.
    std::optional<UserActionResult> action;

    void SetUp() override { startSignedIn(); }
    void loadUsers(const Json& list) {
        // The load callback is ignored here, and respond answers the pending list request and
        // drains the loop.
        users.load([] {});
        respond(200, list.dump());
    }
    UsersConsole::ActionDone record() {
        action.reset();
        return [this](UserActionResult result) { action = std::move(result); };
    }
};

TEST_F(AdminConsoleTest, StatsAreTheFiguresOrOneFailureText) {
    struct Case {
        const char* what;
        std::optional<int> status;
        std::string body;
        std::optional<std::pair<double, double>> figures;
    };
    // A missing totalTransactions counts as 0. A missing totalUsers, a body that is not an object,
    // or a failure status even with figures gives only the failure text.
    const Case cases[] = {
        {"figures", 200, R"({"totalUsers":12,"totalTransactions":3456})", std::pair{12.0, 3456.0}},
        {"no transactions figure", 200, R"({"totalUsers":0})", std::pair{0.0, 0.0}},
        {"no totalUsers", 200, R"({"totalTransactions":5})", std::nullopt},
        {"not JSON", 200, "<html></html>", std::nullopt},
        {"a list", 200, "[1,2]", std::nullopt},
        {"failure status", 500, R"({"totalUsers":3,"error":"boom"})", std::nullopt},
        {"no answer", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<StatsResult> got;
        loadStats(session, [&](StatsResult r) { got = std::move(r); });
        EXPECT_EQ(pathOf(http.last().url), "/api/admin/stats");
        if (c.status)
            respond(*c.status, c.body);
        else {
            // Fails the pending request, and draining the loop delivers that failure.
            http.failNext("Connection refused");
            loop.runUntilIdle();
        }
        ASSERT_TRUE(got) << c.what;
        if (c.figures) {
            ASSERT_TRUE(got->stats) << c.what;
            EXPECT_EQ(got->stats->totalUsers, c.figures->first) << c.what;
            EXPECT_EQ(got->stats->totalTransactions, c.figures->second) << c.what;
            EXPECT_FALSE(got->error) << c.what;
        } else {
            EXPECT_FALSE(got->stats) << c.what;
            EXPECT_EQ(got->error, "Failed to load stats") << c.what;
        }
    }
}

TEST_F(AdminConsoleTest, AFailedListLeavesNoUsers) {
    loadUsers(Json::array({{{"id", 1}, {"name", "Ana"}}}));
    ASSERT_EQ(users.directory().view("").rows.size(), 1u);
    bool loaded = false;
    // A 500 clears the list even though its body holds a row, and the load callback still runs.
    users.load([&] { loaded = true; });
    respond(500, R"([{"id":2}])");
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(users.directory().view("").rows.empty());
}

TEST_F(AdminConsoleTest, BanAndUnbanTakeTheNewStatusWhateverTheServerAnswers) {
    struct Case {
        bool banned;
        int status;
        std::string notice;
    };
    // The notice and the row's banned flag follow the requested change for any answered status,
    // including 500 and 404.
    const Case cases[] = {
        {true, 200, "User banned successfully"},
        {false, 200, "User unbanned"},
        {true, 500, "User banned successfully"},
        {false, 404, "User unbanned"},
    };
    for (const auto& c : cases) {
        // Each case starts the row in the opposite state, so the change is visible.
        loadUsers(Json::array({{{"id", 7}, {"name", "Ana"}, {"status", c.banned ? "active" : "banned"}}}));
        users.setBanned("7", c.banned, record());
        const auto& request = http.last();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(pathOf(request.url), "/api/admin/users/7");
        EXPECT_EQ(bodyOf(request), (Json{{"status", c.banned ? "banned" : "active"}}));
        respond(c.status, "{}");
        ASSERT_TRUE(action);
        EXPECT_EQ(action->notice, c.notice);
        EXPECT_EQ(users.directory().find("7")->banned, c.banned) << c.status;
    }
}

TEST_F(AdminConsoleTest, ABanThatGotNoAnswerChangesNothing) {
    loadUsers(Json::array({{{"id", 7}, {"name", "Ana"}}}));
    users.setBanned("7", true, record());
    // Only a request with no answer leaves the row unchanged and gives a network error instead of
    // a notice.
    http.failNext("Connection refused");
    loop.runUntilIdle();
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->notice);
    EXPECT_EQ(action->error, "Network error. Please try again.");
    EXPECT_FALSE(users.directory().find("7")->banned);
}

TEST_F(AdminConsoleTest, ResetPasswordNeedsEightCharactersAndReportsFailures) {
    const auto before = http.count();
    // Seven characters, and seven padded with the spaces the server trims away.
    for (const char* tooShort : {"1234567", "   1234567  "}) {
        action.reset();
        users.resetPassword("7", tooShort, record());
        loop.runUntilIdle();
        ASSERT_TRUE(action) << tooShort;
        EXPECT_EQ(action->error, "Min 8 characters") << tooShort;
        EXPECT_EQ(http.count(), before) << "nothing is sent for " << tooShort;
    }

    struct Case {
        std::optional<int> status;
        std::optional<std::string> notice;
        std::optional<std::string> error;
    };
    // A 400 and a missing answer share one failure text.
    const Case cases[] = {
        {200, "Password reset", std::nullopt},
        {400, std::nullopt, "Failed to reset password"},
        {std::nullopt, std::nullopt, "Failed to reset password"},
    };
    for (const auto& c : cases) {
        users.resetPassword("7", "12345678", record());
        EXPECT_EQ(pathOf(http.last().url), "/api/admin/users/7/reset-password");
        EXPECT_EQ(bodyOf(http.last()), (Json{{"newPassword", "12345678"}}));
        if (c.status)
            respond(*c.status, "{}");
        else {
            http.failNext("Connection refused");
            loop.runUntilIdle();
        }
        ASSERT_TRUE(action);
        EXPECT_EQ(action->notice, c.notice);
        EXPECT_EQ(action->error, c.error);
    }
}

TEST_F(AdminConsoleTest, DeleteRemovesTheRow) {
    loadUsers(Json::array({{{"id", 7}, {"name", "Ana"}}, {{"id", 8}, {"name", "Bea"}}}));
    users.remove("7", record());
    EXPECT_EQ(http.last().method, "DELETE");
    EXPECT_EQ(pathOf(http.last().url), "/api/admin/users/7");
    respond(200, "{}");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->notice, "User deleted");
    EXPECT_FALSE(users.directory().find("7"));
    // The count text follows the directory after the removal: one account left.
    EXPECT_EQ(users.directory().view("").countText, "1 total accounts");
}

TEST_F(AdminConsoleTest, IdsAreEncodedInThePath) {
    // The slash and the space are percent-encoded, so the id stays one path segment.
    users.remove("a/b c", record());
    EXPECT_EQ(pathOf(http.last().url), "/api/admin/users/a%2Fb%20c");
}

} // namespace
} // namespace quavel::admin::testing
