/*
 * Registers the administration console's bridge commands on top of an AdminSession and a shared
 * UsersConsole. Argument structs are read from JSON with defaults, so a missing key leaves an
 * empty string or false. Every handler that uses the UsersConsole holds it by shared pointer, and
 * so does the session's change handler, which clears the loaded accounts whenever the session is
 * no longer admin and then emits "admin.changed". Operations that change the list answer with the
 * list view for the caller's search, so the page redraws without another request.
 */
#include "admin/admin_commands.hpp"

#include "admin/admin_console.hpp"

#include <memory>

namespace quavel::admin {

namespace {

using bridge::Completion;
using bridge::NoArgs;

struct LoginArgs {
    std::string email;
    std::string password;
};
// The WITH_DEFAULT form fills absent fields from a default-constructed LoginArgs instead of
// throwing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginArgs, email, password)

struct SearchArgs {
    std::string search;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SearchArgs, search)

struct BanArgs {
    std::string id;
    bool banned = false;
    std::string search;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BanArgs, id, banned, search)

struct ResetArgs {
    std::string id;
    std::string newPassword;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ResetArgs, id, newPassword)

struct DeleteArgs {
    std::string id;
    std::string search;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DeleteArgs, id, search)

// An operation's answer with the list as it stands after it.
Json withView(const UserActionResult& result, const UsersConsole& users, const std::string& search) {
    // Converts the result through to_json, giving notice and error, then adds the filtered list
    // under "view".
    Json out = result;
    out["view"] = users.directory().view(search);
    return out;
}

} // namespace

void registerAdminCommands(bridge::CommandRegistry& r, bridge::EventSink& events, AdminSession& session) {
    auto users = std::make_shared<UsersConsole>(session);
    // Runs on every session change, so a sign-out both empties the list and reaches the page in
    // one step.
    session.changed().connect([&events, &session, users] {
        // Nothing of the accounts stays behind once the console is signed out.
        if (!session.state().isAdmin) users->directory().clear();
        events.emit(kAdminChangedEvent, session.state().toJson());
    });

    r.sync("admin.state", [&session](const NoArgs&) { return session.state().toJson(); });
    r.async("admin.login", [&session](const LoginArgs& a, Completion<Json> done) {
        session.login(a.email, a.password, [done](std::optional<std::string> error) {
            // A null error tells the page the login succeeded.
            done(Json{{"error", error ? Json(*error) : Json(nullptr)}});
        });
    });
    r.sync("admin.logout", [&session](const NoArgs&) {
        session.logout();
        return session.state().toJson();
    });
    r.async("admin.stats", [&session](const NoArgs&, Completion<StatsResult> done) {
        loadStats(session, [done](StatsResult result) { done(result); });
    });
    r.async("admin.loadUsers", [users](const SearchArgs& a, Completion<UsersView> done) {
        // Answers only after GET "/users" has finished, with the view filtered by the search given
        // here.
        users->load([users, done, search = a.search] { done(users->directory().view(search)); });
    });
    // Filters the list already loaded, without sending a request.
    r.sync("admin.users", [users](const SearchArgs& a) { return users->directory().view(a.search); });
    r.async("admin.setBanned", [users](const BanArgs& a, Completion<Json> done) {
        users->setBanned(a.id, a.banned, [users, done, search = a.search](UserActionResult result) {
            done(withView(result, *users, search));
        });
    });
    r.async("admin.resetPassword", [users](const ResetArgs& a, Completion<UserActionResult> done) {
        // No view is returned because a password reset leaves the list unchanged.
        users->resetPassword(a.id, a.newPassword, [done](UserActionResult result) { done(result); });
    });
    r.sync("admin.deleteConfirmation", [users](const DeleteArgs& a) {
        const auto row = users->directory().find(a.id);
        // An id no longer in the directory, for example after a delete or after a sign-out cleared
        // the list, is reported as NotFoundError.
        if (!row) throw bridge::BridgeError("NotFoundError", "That account is no longer listed.");
        return deleteConfirmation(*row);
    });
    r.async("admin.deleteUser", [users](const DeleteArgs& a, Completion<Json> done) {
        users->remove(a.id, [users, done, search = a.search](UserActionResult result) {
            done(withView(result, *users, search));
        });
    });
}

} // namespace quavel::admin
