/*
 * Turns the server's user records into screen rows and keeps the loaded list. `UserDirectory`
 * stores the records as JSON and builds rows with `userRow` only when `view` or `find` asks, so
 * `setStatus` and `remove` edit the stored records and the next view shows the change. Records are
 * matched by the text form of their id from `idOf`.
 */
#include "admin/admin_users.hpp"

#include "account/api_client.hpp"

#include <algorithm>

namespace quavel::admin {

namespace {

// A missing field or one that is not a string gives an empty text, so a numeric name counts as
// absent.
std::string textField(const Json& record, const char* name) {
    const auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Ids arrive as numbers or texts; the screen and the paths use the text.
std::string idOf(const Json& record) {
    const auto it = record.find("id");
    if (it == record.end() || it->is_null()) return {};
    // A number is dumped as its JSON text: 42 gives "42". A missing or null id gives "", which
    // every id-less record shares.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

} // namespace

void to_json(Json& j, const UserRow& row) {
    j = {{"id", row.id},
         {"name", row.name},
         {"tag", row.tag ? Json(*row.tag) : Json(nullptr)},
         {"email", row.email},
         {"status", row.status},
         {"banned", row.banned},
         {"createdAt", row.createdAt ? Json(*row.createdAt) : Json(nullptr)}};
}

void to_json(Json& j, const UsersView& view) { j = {{"rows", view.rows}, {"countText", view.countText}}; }

UserRow userRow(const Json& record) {
    UserRow row;
    row.id = idOf(record);
    const std::string username = textField(record, "username");
    // Username "ana" with no name gives tag "@ana" and name "@ana"; with neither, the name is
    // "Unnamed User".
    if (!username.empty()) row.tag = "@" + username;
    row.name = textField(record, "name");
    if (row.name.empty()) row.name = row.tag.value_or("Unnamed User");
    row.email = textField(record, "email");
    row.status = textField(record, "status");
    // Only the exact status "banned" marks the row banned; any other text, or none, does not.
    if (row.status.empty()) row.status = kActiveStatus;
    row.banned = row.status == kBannedStatus;
    const auto created = record.find("date_created");
    // Kept only when the field is a number; a non-number leaves `createdAt` empty.
    if (created != record.end() && created->is_number()) row.createdAt = created->get<std::int64_t>();
    return row;
}

screens::Confirmation deleteConfirmation(const UserRow& row) {
    return {"Delete user", "Delete " + row.name + "? This cannot be undone.", "Delete", "Cancel", true};
}

void UserDirectory::replace(const Json& answer) {
    records_.clear();
    // A non-list answer leaves the list empty, and list items that are not objects are dropped.
    if (!answer.is_array()) return;
    for (const auto& record : answer)
        if (record.is_object()) records_.push_back(record);
}

UsersView UserDirectory::view(std::string_view search) const {
    UsersView out;
    // Counts every loaded record, not the matches: 10 loaded with 2 matching gives "10 total
    // accounts" and 2 rows.
    out.countText = std::to_string(records_.size()) + " total accounts";
    for (const auto& record : records_) {
        const bool shown = search.empty() || account::containsIgnoreCase(textField(record, "name"), search) ||
                           account::containsIgnoreCase(textField(record, "email"), search) ||
                           account::containsIgnoreCase(textField(record, "username"), search);
        if (shown) out.rows.push_back(userRow(record));
    }
    return out;
}

std::optional<UserRow> UserDirectory::find(std::string_view id) const {
    for (const auto& record : records_)
        if (idOf(record) == id) return userRow(record);
    return std::nullopt;
}

void UserDirectory::setStatus(std::string_view id, const std::string& status) {
    for (auto& record : records_)
        if (idOf(record) == id) record["status"] = status;
}

void UserDirectory::remove(std::string_view id) {
    // Removes every record with that id.
    std::erase_if(records_, [id](const Json& record) { return idOf(record) == id; });
}

} // namespace quavel::admin
