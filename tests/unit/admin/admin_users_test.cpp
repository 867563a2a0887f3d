/*
 * Checks how admin user records become display rows and how UserDirectory loads, searches, updates
 * and removes them. userRow turns one JSON record into a UserRow, and UserDirectory::replace loads
 * a whole list that view(search) then filters. The count text in the view stays the number of
 * loaded accounts, whatever the search. setStatus, remove and find address accounts by the id
 * string that userRow produces.
 */
#include "admin/admin_users.hpp"

#include <gtest/gtest.h>

namespace quavel::admin {
namespace {

// Collects the row names in view order, so a whole search result can be compared in one assertion.
std::vector<std::string> namesOf(const UsersView& view) {
    std::vector<std::string> names;
    for (const auto& row : view.rows) names.push_back(row.name);
    return names;
}

TEST(AdminUsers, RowsShowNameTagStatusAndDate) {
    // Each case pairs a raw record with the name, @-tag, status, banned flag and creation time its
    // row must show.
    struct Case {
        Json record;
        std::string name;
        std::optional<std::string> tag;
        std::string status;
        bool banned;
        std::optional<std::int64_t> createdAt;
    };
    // The second case shows the name fallback: with no name, the tag "@sam" serves as the name. A
    // missing or null status reads as "active", and an empty or null name and username give
    // "Unnamed User" and no tag. Only the status "banned" sets banned, so "suspended" leaves it
    // false.
    const Case cases[] = {
        {{{"id", 1}, {"name", "Ana"}, {"username", "ana"}, {"status", "banned"}, {"date_created", 1700000000000}},
         "Ana", "@ana", "banned", true, 1700000000000},
        {{{"id", 2}, {"username", "sam"}}, "@sam", "@sam", "active", false, std::nullopt},
        {{{"id", 3}, {"name", ""}, {"username", ""}}, "Unnamed User", std::nullopt, "active", false, std::nullopt},
        {{{"id", 4}, {"name", nullptr}, {"status", nullptr}, {"date_created", nullptr}}, "Unnamed User", std::nullopt,
         "active", false, std::nullopt},
        {{{"id", "u-5"}, {"name", "Bo"}, {"status", "suspended"}}, "Bo", std::nullopt, "suspended", false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const UserRow row = userRow(c.record);
        EXPECT_EQ(row.name, c.name) << c.record;
        EXPECT_EQ(row.tag, c.tag) << c.record;
        EXPECT_EQ(row.status, c.status) << c.record;
        EXPECT_EQ(row.banned, c.banned) << c.record;
        EXPECT_EQ(row.createdAt, c.createdAt) << c.record;
    }
    // Numeric ids come back as their decimal text and string ids unchanged, so every later lookup
    // uses one string form.
    EXPECT_EQ(userRow({{"id", 42}}).id, "42");
    EXPECT_EQ(userRow({{"id", "u-5"}}).id, "u-5");
}

TEST(AdminUsers, SearchIgnoresLetterCaseInNameEmailAndUserName) {
    UserDirectory users;
    // One term can match different fields: "ana" hits Ana by name, Bea through "banana" in her
    // e-mail, and Cid through the username "hanako".
    users.replace(Json::array({
        {{"id", 1}, {"name", "Ana"}, {"email", "a1@example.com"}, {"username", "first"}},
        {{"id", 2}, {"name", "Bea"}, {"email", "banana@example.com"}, {"username", "second"}},
        {{"id", 3}, {"name", "Cid"}, {"email", "c@example.com"}, {"username", "hanako"}},
        {{"id", 4}, {"name", "Dot"}, {"email", "d@example.com"}, {"username", "dot"}},
    }));
    struct Case {
        std::string search;
        std::vector<std::string> names;
    };
    // An empty search returns every row in load order, and a term found in no field gives an empty
    // list.
    const Case cases[] = {
        {"ANA", {"Ana", "Bea", "Cid"}},
        {"", {"Ana", "Bea", "Cid", "Dot"}},
        {"DOT", {"Dot"}},
        {"@example.COM", {"Ana", "Bea", "Cid", "Dot"}},
        {"nobody", {}},
    };
    for (const auto& c : cases) {
        const UsersView view = users.view(c.search);
        EXPECT_EQ(namesOf(view), c.names) << c.search;
        // The count names every loaded account, whatever the search.
        EXPECT_EQ(view.countText, "4 total accounts") << c.search;
    }
}

TEST(AdminUsers, AnythingButAListIsNoUsers) {
    // Only a bare JSON array counts as a user list. An object wrapping one under "users", a null
    // and a string each empty the directory, dropping the account loaded just before.
    for (const Json& answer : {Json::object({{"users", Json::array({{{"id", 1}}})}}), Json(nullptr), Json("x")}) {
        UserDirectory users;
        users.replace(Json::array({{{"id", 9}}}));
        users.replace(answer);
        EXPECT_TRUE(users.view("").rows.empty()) << answer;
        EXPECT_EQ(users.view("").countText, "0 total accounts");
    }
}

TEST(AdminUsers, StatusChangesAndRemovalsFollowTheId) {
    UserDirectory users;
    users.replace(Json::array({{{"id", 1}, {"name", "Ana"}}, {{"id", 2}, {"name", "Bea"}}}));
    // setStatus with "banned" sets the banned flag on that one account only.
    users.setStatus("2", "banned");
    EXPECT_TRUE(users.find("2")->banned);
    EXPECT_FALSE(users.find("1")->banned);
    // After removal the count drops to 1, and find gives an empty result for the removed id.
    users.remove("1");
    EXPECT_EQ(namesOf(users.view("")), std::vector<std::string>{"Bea"});
    EXPECT_EQ(users.view("").countText, "1 total accounts");
    EXPECT_FALSE(users.find("1"));
}

} // namespace
} // namespace quavel::admin
