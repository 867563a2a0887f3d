/*
 * Keeps the administrator's token and sends the console's requests with it. `start` reads the
 * stored token once, `login` posts the credentials and keeps, announces and stores the returned
 * token, and every get, post, put and del goes through `fetch`, which adds the bearer token and
 * passes each answer to `onAnswer` before the caller sees it. `settled_` links the late read in
 * `start` to `login` and `forgetToken`: once either has run, the value read at start is ignored.
 * Callbacks hold a watch on `life_` and return early once the session is gone.
 */
#include "admin/admin_session.hpp"

#include "account/api_client.hpp"
#include "account/auth_session.hpp"
#include "account/text_util.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

namespace quavel::admin {

namespace {
constexpr const char* kAdminApi = "/api/admin";
constexpr const char* kRefusedText = "Invalid credentials";
} // namespace

AdminSession::AdminSession(account::ApiClient& api, platform::SecretStore& secrets, platform::Logger& logger,
                           account::PageNavigator& navigator)
    : api_(api), secrets_(secrets), logger_(logger), navigator_(navigator) {}

void AdminSession::start() {
    // The store may answer after a login or a 401 sign-out has already run, so `settled_` makes
    // that read lose. `isLoading` ends whether or not a token was found.
    secrets_.lookup(kAdminTokenKey, [this, alive = life_.watch()](std::optional<std::string> value) {
        if (alive.expired()) return;
        if (!settled_ && value) token_ = std::move(*value);
        if (value) platform::wipe(*value);
        // Signed in exactly when a token is held: no stored entry and no login gives isAdmin false
        // and isLoading false.
        setState({!token_.empty(), false});
    });
}

void AdminSession::login(const std::string& email, const std::string& password, LoginDone done) {
    // The e-mail is trimmed and lower-cased; the password is only trimmed.
    const Json body = {{"email", account::lowerCased(account::trimmed(email))},
                       {"password", account::trimmed(password)}};
    account::ApiRequest request;
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body.dump();
    api_.sendWithoutToken(std::string(kAdminApi) + "/login", std::move(request),
                          [this, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                              if (alive.expired()) return;
                              // With no response, the network error is logged here before the
                              // answer is read.
                              if (!result.response) logger_.error("[AdminAuth] Login error:", result.networkError);
                              account::AuthAnswer answer = account::readAuthAnswer(result, kRefusedText, logger_);
                              // Any error text ends the login with that text, leaving the state
                              // and the token unchanged.
                              if (answer.error) return done(std::move(answer.error));
                              const auto token = answer.body.find("token");
                              if (token == answer.body.end() || !token->is_string() ||
                                  token->get_ref<const std::string&>().empty())
                                  // Without a token the console could not go on: say so here
                                  // rather than open a console that sends its user back at once.
                                  return done("Server error (" + std::to_string(answer.status) +
                                              "). Please try again.");
                              // Set before the token so that a stored-token read still in flight
                              // cannot replace the fresh token.
                              settled_ = true;
                              token_ = token->get<std::string>();
                              // The state changes before the store is asked, so the console is
                              // signed in even if storing fails.
                              setState({true, false});
                              secrets_.store(kAdminTokenKey, token_, [this, done, alive](bool ok) {
                                  // `done` runs with no error whatever the store answered, even
                                  // after the session has gone; only the warning needs the session
                                  // alive.
                                  if (!ok && !alive.expired())
                                      logger_.warning("[AdminAuth] The token could not be stored; signed in for "
                                                      "this run only");
                                  done(std::nullopt);
                              });
                          });
}

void AdminSession::logout(std::function<void()> done) {
    // Sign-out makes no server call; it only forgets the token here.
    forgetToken();
    if (done) done();
}

void AdminSession::forgetToken() {
    // Marks any pending read from `start` as stale, then wipes the token's text before emptying
    // it. The store's answer to the removal is ignored.
    settled_ = true;
    platform::wipe(token_);
    token_.clear();
    secrets_.remove(kAdminTokenKey, [](bool) {});
    setState({false, false});
}

void AdminSession::setState(State next) {
    state_ = next;
    // Raised on every call, even when the new state equals the old.
    changed_.raise();
}

void AdminSession::fetch(std::string method, const std::string& path, std::optional<std::string> body, Done done) {
    account::ApiRequest request;
    request.method = std::move(method);
    // The token is read at send time, so a later sign-out does not alter requests already sent.
    request.headers.emplace_back("Authorization", "Bearer " + token_);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    // For example, "/users/42" goes to "/api/admin/users/42".
    api_.sendWithoutToken(kAdminApi + path, std::move(request),
                          [this, path, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                              if (alive.expired()) return;
                              // `onAnswer` runs first, so on a 401 the token is already forgotten
                              // when `done` sees the result.
                              onAnswer(path, result);
                              done(std::move(result));
                          });
}

void AdminSession::onAnswer(const std::string& path, const platform::HttpResult& result) {
    // Network failures and every status other than 401 pass through untouched.
    if (!result.response || result.response->status != 401) return;
    // The token is no longer accepted: sign the console out and show its sign-in.
    logger_.debug("[AdminAuth] Token rejected by the server:", path);
    forgetToken();
    // The check avoids navigating again when several requests fail together or the sign-in screen
    // is already shown.
    if (!navigator_.isOnPath(kAdminSignInRoute)) navigator_.navigate(kAdminSignInRoute, true);
}

// GET and DELETE send no body but still carry the JSON content type.
void AdminSession::get(const std::string& path, Done done) { fetch("GET", path, std::nullopt, std::move(done)); }

void AdminSession::post(const std::string& path, const Json& body, Done done) {
    fetch("POST", path, body.dump(), std::move(done));
}

void AdminSession::put(const std::string& path, const Json& body, Done done) {
    fetch("PUT", path, body.dump(), std::move(done));
}

void AdminSession::del(const std::string& path, Done done) { fetch("DELETE", path, std::nullopt, std::move(done)); }

} // namespace quavel::admin
