#pragma once
// The users screen's list: the accounts as the server listed them, kept here
// for the screen, with the search and every row figure the screen shows.
#include "screens/common/confirmation.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::admin {

using Json = nlohmann::json;

inline constexpr const char* kActiveStatus = "active";
inline constexpr const char* kBannedStatus = "banned";

// One account as the screen shows it.
struct UserRow {
    std::string id;
    std::string name;               // the name, else "@" and the user name, else "Unnamed User"
    std::optional<std::string> tag; // "@" and the user name
    std::string email;
    std::string status;             // "active" when the server gave none
    bool banned = false;
    std::optional<std::int64_t> createdAt; // milliseconds since the epoch
};
void to_json(Json& j, const UserRow& row);

// The row of one user record; fields of the wrong type count as absent.
UserRow userRow(const Json& record);

// "Delete {name}? This cannot be undone." with the row's shown name.
screens::Confirmation deleteConfirmation(const UserRow& row);

// What the screen shows for a search.
struct UsersView {
    std::vector<UserRow> rows;
    std::string countText; // "{n} total accounts", n counting every loaded account
};
void to_json(Json& j, const UsersView& view);

class UserDirectory {
public:
    // The answer of GET "/users": anything but a list counts as no users.
    void replace(const Json& answer);
    void clear() { records_.clear(); }

    // The loaded accounts, in the server's order, whose name, e-mail or user
    // name holds `search` in any letter case.
    UsersView view(std::string_view search) const;
    // The row of that account, or none when it is not (or no longer) loaded.
    std::optional<UserRow> find(std::string_view id) const;

    void setStatus(std::string_view id, const std::string& status);
    void remove(std::string_view id);

private:
    std::vector<Json> records_;
};

} // namespace quavel::admin
