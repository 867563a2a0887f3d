/*
 * Sends the administration requests and turns their replies into the results the commands return.
 * loadStats reads the platform totals. UsersConsole loads the account list into its directory and
 * sends ban, delete and password-reset requests; after a ban or a delete it updates the directory
 * itself, so the next view shows the change. Callbacks that touch the console carry a watch token
 * and do nothing once the console is gone.
 */
#include "admin/admin_console.hpp"

#include "account/auth_session.hpp"
#include "account/text_util.hpp"

namespace quavel::admin {

namespace {

Json bodyOf(const platform::HttpResult& result) {
    if (!result.response) return Json(nullptr);
    // Parsing without exceptions yields a discarded value for a body that is not JSON, and that
    // value fails the callers' is_object and is_number tests.
    return Json::parse(result.response->body, nullptr, false);
}

UserActionResult unanswered() { return {std::nullopt, account::kNetworkErrorText}; }

} // namespace

void to_json(Json& j, const StatsResult& result) {
    j = {{"stats", result.stats ? Json{{"totalUsers", result.stats->totalUsers},
                                       {"totalTransactions", result.stats->totalTransactions}}
                                : Json(nullptr)},
         {"error", result.error ? Json(*result.error) : Json(nullptr)}};
}

void to_json(Json& j, const UserActionResult& result) {
    j = {{"notice", result.notice ? Json(*result.notice) : Json(nullptr)},
         {"error", result.error ? Json(*result.error) : Json(nullptr)}};
}

void loadStats(AdminRequests& requests, std::function<void(StatsResult)> done) {
    requests.get("/stats", [done = std::move(done)](platform::HttpResult result) {
        const Json body = bodyOf(result);
        // The stats count only when the reply is 2xx and totalUsers is a number; a missing or
        // non-numeric totalTransactions becomes 0.
        const bool usable = result.response && result.response->ok() && body.is_object() &&
                            body.contains("totalUsers") && body["totalUsers"].is_number();
        if (!usable) return done({std::nullopt, kStatsFailedText});
        const auto transactions = body.find("totalTransactions");
        done({PlatformStats{body["totalUsers"].get<double>(),
                            transactions != body.end() && transactions->is_number() ? transactions->get<double>() : 0},
              std::nullopt});
    });
}

// The id is percent-encoded, so "a/b" becomes "/users/a%2Fb" and stays one path segment.
std::string UsersConsole::userPath(const std::string& id) { return "/users/" + account::percentEncode(id); }

void UsersConsole::load(Done done) {
    requests_.get("/users", [this, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
        if (alive.expired()) return;
        // A failed or non-2xx load still replaces the directory, passing null instead of a list.
        directory_.replace(result.response && result.response->ok() ? bodyOf(result) : Json(nullptr));
        done();
    });
}

void UsersConsole::setBanned(const std::string& id, bool banned, ActionDone done) {
    const std::string status = banned ? kBannedStatus : kActiveStatus;
    requests_.put(userPath(id), {{"status", status}},
                  [this, id, status, banned, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                      if (alive.expired()) return;
                      // With no reply at all, the directory is left as it was and the network
                      // error text is returned.
                      if (!result.response) return done(unanswered());
                      // The new status is written into the directory so the view returned with the
                      // result shows it without a reload.
                      directory_.setStatus(id, status);
                      done({banned ? "User banned successfully" : "User unbanned", std::nullopt});
                  });
}

void UsersConsole::resetPassword(const std::string& id, const std::string& newPassword, ActionDone done) {
    // The server trims the new password before its own count; counting the same way keeps a
    // password of spaces from passing here only to be refused there.
    if (account::characterCount(account::trimmed(newPassword)) < 8) return done({std::nullopt, kMinPasswordText});
    // The reply handler touches no console state, so it carries no watch token.
    requests_.post(userPath(id) + "/reset-password", {{"newPassword", newPassword}},
                   [done = std::move(done)](platform::HttpResult result) {
                       if (!result.response || !result.response->ok()) return done({std::nullopt, kResetFailedText});
                       done({"Password reset", std::nullopt});
                   });
}

void UsersConsole::remove(const std::string& id, ActionDone done) {
    requests_.del(userPath(id), [this, id, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
        if (alive.expired()) return;
        if (!result.response) return done(unanswered());
        // Removing the row locally lets the view returned with the result leave out the deleted
        // account.
        directory_.remove(id);
        done({"User deleted", std::nullopt});
    });
}

} // namespace quavel::admin
