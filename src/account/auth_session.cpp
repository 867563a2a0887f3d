/*
 * Keeps the signed-in user for the desktop core: it restores a stored user at start, signs users
 * in through the auth endpoints, signs them out after the ledger is saved, and watches for bans
 * while someone is signed in. Every change goes through notifyChanged, which first re-checks the
 * ban watch and then raises changed_. signInGeneration_ is bumped by each sign-in, offline unlock
 * and session drop, so late token, key or store answers from an older session are ignored.
 * watchGeneration_ does the same for ban-watch callbacks, and callbacks whose life_ watch has
 * expired are dropped.
 */
#include "account/auth_session.hpp"

#include "account/api_client.hpp"
#include "account/realtime_notices.hpp"
#include "account/text_util.hpp"
#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>

namespace quavel::account {

namespace {

std::string textOr(const Json& object, const char* key, std::string fallback) {
    // Falls back when the value is not an object, lacks the key or holds a non-string, so a
    // numeric "error" field gives the fallback text.
    if (object.is_object() && object.contains(key) && object[key].is_string()) return object[key].get<std::string>();
    return fallback;
}


// The user's id and e-mail as the ban watch compares them.
std::string identityOf(const Json& user) {
    // Numbers are kept as their JSON text, so {"id": 42, "email": "a@b"} gives "42\na@b"; two
    // records with neither field both give "\n" and count as the same identity.
    auto field = [&](const char* key) -> std::string {
        if (!user.contains(key)) return {};
        const Json& value = user[key];
        if (value.is_string()) return value.get<std::string>();
        if (value.is_number()) return value.dump();
        return {};
    };
    return field("id") + "\n" + field("email");
}

// The user's `id` as text (ids may come as numbers); empty when absent.
std::string userIdOf(const Json& user) {
    if (!user.is_object() || !user.contains("id")) return {};
    const Json& id = user["id"];
    if (id.is_string()) return id.get<std::string>();
    // Only integer ids are accepted here, while identityOf also takes other numbers.
    if (id.is_number_integer()) return id.dump();
    return {};
}

// Ids with this prefix come from offlineProfileId and can go on without a server token.
bool isOfflineProfile(const Json& user) { return userIdOf(user).rfind("local-", 0) == 0; }

// Whom the sign-in screen asks to sign in again: the name to fill in and the
// name to greet.
Json signInAgainFor(const Json& user) {
    std::string username = textOr(user, "username", "");
    // An absent or empty username falls back to the e-mail.
    if (username.empty()) username = textOr(user, "email", "");
    return {{"username", username}, {"name", textOr(user, "name", "")}};
}

// Counts outstanding asynchronous writes and runs `done` after the last one.
class Join {
public:
    // The constructor is private so every Join lives in a shared_ptr; each callback that holds a
    // copy keeps the join open.
    static std::shared_ptr<Join> make(std::function<void()> done) {
        return std::shared_ptr<Join>(new Join(std::move(done)));
    }
    ~Join() {
        // Runs when the last copy is released; if no callback ever took a copy, this happens as
        // soon as the maker's own copy goes out of scope.
        if (done_) done_();
    }

private:
    explicit Join(std::function<void()> done) : done_(std::move(done)) {}
    std::function<void()> done_;
};

} // namespace

Json AuthResult::toJson() const {
    // Fields that are not an object are replaced by an empty object before the error is added.
    Json out = fields.is_object() ? fields : Json::object();
    if (error) out["error"] = *error;
    return out;
}

Json SignOutResult::toJson() const {
    Json out = {{"signedOut", signedOut}};
    if (error) out["error"] = *error;
    return out;
}

Json UsernameAvailability::toJson() const {
    Json out = {{"available", available}};
    if (reason) out["reason"] = *reason;
    return out;
}

std::string AuthSession::userId() const { return state_.user ? userIdOf(*state_.user) : std::string(); }

Json AuthSession::State::toJson() const {
    return {{"user", user ? *user : Json()},
            {"isAuthenticated", isAuthenticated()},
            {"isLoading", isLoading},
            {"mustChangePassword", mustChangePassword},
            {"isBiometricLocked", isBiometricLocked},
            {"banned", banned},
            {"signingOut", signingOut},
            {"signInAgain", signInAgain ? *signInAgain : Json()}};
}

AuthAnswer readAuthAnswer(const platform::HttpResult& result, const std::string& fallback,
                          platform::Logger& logger) {
    AuthAnswer answer;
    // No response at all gives the network error, and status is left unset.
    if (!result.response) {
        answer.error = kNetworkErrorText;
        return answer;
    }
    const auto& response = *result.response;
    answer.status = response.status;
    const std::string status = std::to_string(response.status);
    if (!response.body.empty()) {
        Json body = Json::parse(response.body, nullptr, false);
        // An unparsable body is an error even on a 2xx status; the log keeps only the first 200
        // characters.
        if (body.is_discarded()) {
            logger.warning("[Auth] Failed to parse JSON response (" + status + "):", response.body.substr(0, 200));
            answer.error = "Server error (" + status + "). Please try again.";
            return answer;
        }
        answer.body = std::move(body);
    }
    // An empty body leaves answer.body non-object, so a failed status then gets the fallback text.
    if (!response.ok()) answer.error = textOr(answer.body, "error", fallback);
    return answer;
}

// Each run of whitespace becomes one dash and other characters are lower-cased: "Ana  Maria" gives
// "local-ana-maria", while a leading space gives "local--ana".
std::string offlineProfileId(const std::string& name) {
    std::string id = "local-";
    bool inSpace = false;
    for (unsigned char c : name) {
        if (std::isspace(c)) {
            if (!inSpace) id += '-';
            inSpace = true;
        } else {
            id += static_cast<char>(std::tolower(c));
            inSpace = false;
        }
    }
    return id;
}

AuthSession::AuthSession(ApiClient& api, RealtimeNotices& realtime, platform::SecretStore& secrets,
                         platform::KeyValueStore& settings, platform::EventLoop& loop, platform::Logger& logger,
                         AccountEvents& events, LedgerHooks& ledger, const BiometricService& biometrics)
    : api_(api), realtime_(realtime), secrets_(secrets), settings_(settings), loop_(loop), logger_(logger),
      events_(events), ledger_(ledger), biometrics_(biometrics), sessionTimer_(loop) {
    // A 401 through the shared request function has already cleared the
    // stored session; sign out here too so the screens follow.
    expiredConnection_ = events_.sessionExpired.connect([this] { expireSession(); });
}

AuthSession::~AuthSession() {
    events_.sessionExpired.disconnect(expiredConnection_);
    stopBanWatch();
}

// ---- start ------------------------------------------------------------------

void AuthSession::start() {
    // A second call is ignored, so the stored user is restored at most once.
    if (started_) return;
    started_ = true;
    const auto stored = settings_.get(kUserKey);
    // Without a stored user, loading simply ends signed out.
    if (!stored) return finishLoading();
    Json user = Json::parse(*stored, nullptr, false);
    if (user.is_discarded() || !user.is_object()) {
        logger_.warning("[Auth] Stored user record is unreadable; removed it");
        settings_.remove(kUserKey);
        return finishLoading();
    }
    // The token is only tested for being empty and is wiped at once; the stored user is moved into
    // the callback.
    api_.getToken([this, user = std::move(user), alive = life_.watch()](std::string token) mutable {
        if (alive.expired()) return;
        const bool hasToken = !token.empty();
        platform::wipe(token);
        if (!hasToken && !isOfflineProfile(user)) {
            // The session was not kept (no keyring answered, or it was
            // cleared): a user without it cannot reach the server or the
            // account key, so they are asked to sign in again rather than
            // shown a setup screen that cannot open their ledger.
            logger_.warning("[Auth] The saved session has no token; asking to sign in again");
            state_.signInAgain = signInAgainFor(user);
            // Nobody is signed in: nothing may act for the stored user.
            api_.clearSession();
            finishLoading();
            return;
        }
        // Offline profiles reach this point with no token at all.
        state_.user = std::move(user);
        restoreAccountKey();
    });
}

void AuthSession::restoreAccountKey() {
    secrets_.lookup(kDbKeyKey, [this, alive = life_.watch()](std::optional<std::string> key) {
        if (alive.expired()) return;
        // A missing or empty key is asked of the server in the background; loading ends without
        // waiting for it.
        if (key && !key->empty()) {
            ledger_.setLedgerKey(std::move(key));
        } else {
            requestStorageKey();
        }
        // Native mobile builds would engage the biometric lock here; this
        // desktop has no biometric service, so the lock never engages.
        if (biometrics_.isAvailable() && settings_.get(kBiometricEnabledKey) == std::optional<std::string>("true"))
            state_.isBiometricLocked = true;
        finishLoading();
    });
}

void AuthSession::finishLoading() {
    // notifyChanged also starts the ban watch, which updateBanWatch holds back while isLoading is
    // true.
    state_.isLoading = false;
    notifyChanged();
}

void AuthSession::requestStorageKey() {
    // A sign-in or sign-out while the token or key request is pending bumps signInGeneration_, so
    // a key for the old session is never applied.
    const std::uint64_t generation = signInGeneration_;
    api_.getToken([this, generation, alive = life_.watch()](std::string token) {
        if (alive.expired() || token.empty() || generation != signInGeneration_) return;
        platform::wipe(token);
        api_.sendWithBearer("/api/storage/key", ApiRequest{},
                            [this, generation, alive](platform::HttpResult result) {
                                if (alive.expired() || generation != signInGeneration_) return;
                                // Every failure is silent: no response, a failed status, or an
                                // answer without a "dbKey" string leave the ledger without a key.
                                if (!result.response || !result.response->ok()) return;
                                const Json body = Json::parse(result.response->body, nullptr, false);
                                const std::string key = textOr(body, "dbKey", "");
                                if (key.empty()) return;
                                // The store result is ignored; the key is applied to the ledger
                                // either way.
                                secrets_.store(kDbKeyKey, key, [](bool) {});
                                ledger_.setLedgerKey(key);
                            });
    });
}

// ---- sign-in calls ------------------------------------------------------------

void AuthSession::postAuth(const std::string& path, const Json& body, const std::string& fallback,
                           AnswerDone done) {
    ApiRequest request;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body.dump();
    // No bearer token is sent; the caller's fallback text is used when a failed answer carries no
    // error of its own.
    api_.sendWithoutToken(path, std::move(request),
                          [this, fallback, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                              if (alive.expired()) return;
                              done(readAuthAnswer(result, fallback, logger_));
                          });
}

void AuthSession::simpleCall(const std::string& path, const Json& body, const std::string& fallback,
                             ResultDone done) {
    postAuth(path, body, fallback, [done = std::move(done)](AuthAnswer answer) {
        // The answer's body is dropped; success is an empty AuthResult.
        done(answer.error ? AuthResult::failure(*answer.error) : AuthResult{});
    });
}

void AuthSession::login(const std::string& email, const std::string& password, ResultDone done) {
    // While the last user's ledger is being saved nobody else may sign in.
    if (state_.signingOut) return done(AuthResult::failure(kStillSigningOutText));
    const std::string fallback = "Invalid email or password";
    postAuth("/api/auth/login", {{"email", email}, {"password", password}}, fallback,
             [this, fallback, done = std::move(done)](AuthAnswer answer) {
                 if (answer.error) return done(AuthResult::failure(*answer.error));
                 // Checked again because a sign-out may have begun while the request was in
                 // flight.
                 if (state_.signingOut) return done(AuthResult::failure(kStillSigningOutText));
                 // An answer without a user record cannot sign anybody in.
                 if (!answer.body.contains("user") || !answer.body["user"].is_object())
                     return done(AuthResult::failure(fallback));
                 // Only a JSON true counts; a string "true" or any other value leaves it false.
                 const bool mustChange = answer.body.value("mustChangePassword", Json(false)) == Json(true);
                 // done receives mustChangePassword only when it is set, and only after the
                 // secrets are written.
                 storeSession(answer.body, mustChange, [done, mustChange] {
                     AuthResult result;
                     if (mustChange) result.fields["mustChangePassword"] = true;
                     done(result);
                 });
             });
}

void AuthSession::initiateRegister(const std::string& name, const std::string& email, const std::string& username,
                                   const std::string& password, const std::string& termsVersion, ResultDone done) {
    simpleCall("/api/auth/register/initiate",
               {{"name", name}, {"email", email}, {"username", username}, {"password", password},
                {"termsVersion", termsVersion}},
               "Could not send verification code", std::move(done));
}

void AuthSession::confirmRegister(const std::string& email, const std::string& code, ResultDone done) {
    if (state_.signingOut) return done(AuthResult::failure(kStillSigningOutText));
    const std::string fallback = "Registration confirmation failed";
    postAuth("/api/auth/register/confirm", {{"email", email}, {"code", code}}, fallback,
             [this, fallback, done = std::move(done)](AuthAnswer answer) {
                 if (answer.error) return done(AuthResult::failure(*answer.error));
                 if (state_.signingOut) return done(AuthResult::failure(kStillSigningOutText));
                 if (!answer.body.contains("user") || !answer.body["user"].is_object())
                     return done(AuthResult::failure(fallback));
                 // The user is copied before storeSession so it can be handed back to the caller.
                 Json user = answer.body["user"];
                 storeSession(answer.body, false, [done, user] {
                     AuthResult result;
                     result.fields["user"] = user;
                     done(result);
                 });
             });
}

void AuthSession::resendVerificationCode(const std::string& email, ResultDone done) {
    simpleCall("/api/auth/register/resend", {{"email", email}}, "Failed to resend verification code", std::move(done));
}

void AuthSession::sendDeviceAuthCode(const std::string& email, ResultDone done) {
    simpleCall("/api/auth/device-auth/send", {{"email", email}}, "Failed to send device authorization code",
               std::move(done));
}

void AuthSession::verifyDeviceAuthCode(const std::string& email, const std::string& code, ResultDone done) {
    simpleCall("/api/auth/device-auth/verify", {{"email", email}, {"code", code}}, "Invalid confirmation code",
               std::move(done));
}

void AuthSession::checkUsername(const std::string& name, std::function<void(UsernameAvailability)> done) {
    // The name is percent-encoded because it is placed in the query string.
    api_.sendWithoutToken("/api/auth/check-username?username=" + percentEncode(name), ApiRequest{},
                          [done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                              if (alive.expired()) return;
                              UsernameAvailability availability;
                              // Anything but a clear "taken" lets the user go on;
                              // the server checks again at registration.
                              if (result.response && result.response->ok()) {
                                  const Json body = Json::parse(result.response->body, nullptr, false);
                                  if (body.is_object()) {
                                      // Only an explicit false marks the name as taken; a failed
                                      // request or an unreadable body leaves the default.
                                      availability.available = body.value("available", Json(true)) != Json(false);
                                      if (body.contains("reason") && body["reason"].is_string())
                                          availability.reason = body["reason"].get<std::string>();
                                  }
                              }
                              done(availability);
                          });
}

void AuthSession::storeSession(const Json& answer, bool mustChangePassword, std::function<void()> done) {
    // Bumping first makes any pending key request or older join from a previous session stale.
    ++signInGeneration_;
    const std::uint64_t generation = signInGeneration_;
    // Callers check that "user" is an object before calling.
    Json user = answer["user"];
    const std::string token = textOr(answer, "token", "");
    const std::string dbKey = textOr(answer, "dbKey", "");

    // Another account's realtime connection must not carry over to this one.
    if (state_.user && identityOf(*state_.user) != identityOf(user)) realtime_.close();
    state_.signInAgain.reset();

    // A ledger held since its user's session expired goes on with that user
    // only; anyone else must never see it, nor have it saved into their place.
    bool resumeHeld = false;
    if (heldFor_) {
        // The held ledger is resumed only when the new user's id equals the id it was held for.
        resumeHeld = *heldFor_ == userIdOf(user);
        if (!resumeHeld) {
            logger_.warning("[Auth] Another account signed in; the previous user's unsaved changes were dropped");
            closeLedger();
        }
        heldFor_.reset();
    }

    // The user appears only once the secrets are written, so everything that
    // reacts to the sign-in finds the new token in the store.
    auto join = Join::make([this, generation, user, mustChangePassword, resumeHeld, done = std::move(done),
                            alive = life_.watch()]() mutable {
        if (alive.expired()) return;
        // A newer sign-in or a drop since this call means the user is not set, but done is still
        // called.
        if (generation == signInGeneration_) {
            state_.mustChangePassword = mustChangePassword;
            setUser(std::move(user));
            // The held changes go to their place now that a token is back.
            if (resumeHeld) ledger_.saveAllChanges([](std::optional<std::string>) {});
        }
        done();
    });
    // Each store callback holds a copy of join, so the user is set once both finish; with neither
    // token nor key in the answer, the join completes as soon as this method returns.
    if (!token.empty()) {
        secrets_.store(kTokenKey, token, [this, join, alive = life_.watch()](bool ok) {
            // A failed write is only logged; the sign-in goes on.
            if (!ok && !alive.expired()) logger_.error("[Auth] Could not store the session token");
        });
    }
    if (!dbKey.empty()) {
        // The ledger gets the key at once, before the store has finished.
        ledger_.setLedgerKey(dbKey);
        secrets_.store(kDbKeyKey, dbKey, [this, join, alive = life_.watch()](bool ok) {
            if (!ok && !alive.expired()) logger_.error("[Auth] Could not store the account key");
        });
    }
}

void AuthSession::setUser(std::optional<Json> user) {
    state_.user = std::move(user);
    if (state_.user) {
        try {
            // A write error is logged and not passed on; setting no user leaves the stored record
            // untouched.
            settings_.set(kUserKey, state_.user->dump());
        } catch (const std::exception& e) {
            logger_.error("[Auth] Could not store the user record:", e.what());
        }
    }
    notifyChanged();
}

// ---- other operations ----------------------------------------------------------

void AuthSession::unlockWithProfile(const std::string& name, const std::string& email,
                                    std::optional<std::string> key) {
    // The key is applied even when a user is already signed in, but that user is then kept as they
    // are.
    if (key) ledger_.setLedgerKey(std::move(key));
    if (state_.user) return;
    ++signInGeneration_;
    // The offline id is derived from the name, so the same name always maps to the same profile.
    setUser(Json{{"id", offlineProfileId(name)}, {"name", name}, {"email", email}});
}

void AuthSession::logout(IfUnsaved ifUnsaved, std::function<void(SignOutResult)> done) {
    // The flag lasts for the whole sign-out in progress; later calls during it only add waiters.
    if (ifUnsaved == IfUnsaved::SignOutAnyway) signOutAnyway_ = true;
    if (done) signOutWaiters_.push_back(std::move(done));
    if (!state_.signingOut) beginSignOut();
}

void AuthSession::expireSession() {
    // With nobody signed in there is nothing to expire.
    if (!state_.user) return;
    state_.signInAgain = signInAgainFor(*state_.user);
    // Kept so finishSignOut can hold the unsaved ledger for this user.
    expiredUser_ = userIdOf(*state_.user);
    // The token is gone already: nobody can stay signed in.
    dropSession();
    // A sign-out already under way finishes the job and will see expiredUser_.
    if (state_.signingOut)
        notifyChanged();
    else
        beginSignOut();
}

void AuthSession::beginSignOut() {
    state_.signingOut = true;
    notifyChanged();
    // The session stays in place until the save has ended: a cloud save
    // reads the token when it uploads.
    ledger_.saveAllChanges([this, alive = life_.watch()](std::optional<std::string> failure) {
        // finishSignOut runs only after the ledger reports the save result.
        if (!alive.expired()) finishSignOut(std::move(failure));
    });
}

void AuthSession::finishSignOut(std::optional<std::string> failure) {
    state_.signingOut = false;
    // Both flags are reset so the next sign-out starts fresh.
    const bool anyway = std::exchange(signOutAnyway_, false);
    const auto expired = std::exchange(expiredUser_, std::nullopt);
    SignOutResult result;
    // An unsaved save that was not waived stops the sign-out while a user is still present; with
    // the user already expired, the ledger is held for them; otherwise everything is dropped.
    if (failure && !anyway && state_.user) {
        logger_.warning("[Auth] Sign-out stopped: the last changes were not saved", *failure);
        result.error = std::move(failure);
    } else if (failure && !anyway && expired) {
        // Without a token the changes cannot reach the cloud; they stay in
        // the open ledger until the same user signs in again.
        logger_.warning("[Auth] Session ended with unsaved changes; kept until the same user signs in again", *failure);
        heldFor_ = expired;
        result.signedOut = true;
    } else {
        if (failure) logger_.warning("[Auth] Signed out without the last changes", *failure);
        dropSession();
        closeLedger();
        result.signedOut = true;
    }
    notifyChanged();
    // Waiters are moved out first, so one that calls logout again starts a new list.
    auto waiters = std::move(signOutWaiters_);
    signOutWaiters_.clear();
    for (auto& waiter : waiters)
        waiter(result);
}

void AuthSession::dropSession() {
    // The bump voids pending key requests and joins; the token itself is left to
    // api_.clearSession.
    ++signInGeneration_;
    secrets_.remove(kDbKeyKey, [](bool) {});
    stopBanWatch();
    realtime_.close();
    state_.user.reset();
    state_.mustChangePassword = false;
    state_.banned = false;
    state_.isBiometricLocked = false;
    api_.clearSession();
}

void AuthSession::closeLedger() {
    // The held ledger is dropped along with the key, so nobody can resume it.
    heldFor_.reset();
    ledger_.closeDatabase();
    ledger_.setLedgerKey(std::nullopt);
}

bool AuthSession::keyringAvailable() const { return secrets_.isDurable(); }

void AuthSession::setAvatar(const std::string& dataUrl) {
    if (!state_.user) return;
    // Changing a copy and passing it through setUser also persists the record and notifies.
    Json user = *state_.user;
    user["avatar"] = dataUrl;
    setUser(std::move(user));
}

void AuthSession::clearMustChangePassword() {
    if (!state_.mustChangePassword) return;
    state_.mustChangePassword = false;
    notifyChanged();
}

void AuthSession::unlockBiometric() {
    if (!state_.isBiometricLocked) return;
    state_.isBiometricLocked = false;
    notifyChanged();
}

void AuthSession::notifyChanged() {
    // Runs first so every state change starts, keeps or stops the ban watch before listeners see
    // it.
    updateBanWatch();
    changed_.raise();
}

// ---- ban watch ----------------------------------------------------------------

void AuthSession::updateBanWatch() {
    std::optional<std::string> identity;
    // No identity while loading or signed out; an unchanged identity keeps the running watch.
    if (state_.user && !state_.isLoading) identity = identityOf(*state_.user);
    if (identity == watchedIdentity_) return;
    stopBanWatch();
    if (identity) {
        watchedIdentity_ = identity;
        startBanWatch();
    }
}

void AuthSession::startBanWatch() {
    // Callbacks of an older watch compare their generation with this one and drop out.
    const std::uint64_t generation = ++watchGeneration_;
    auto alive = life_.watch();
    banSubscription_ = realtime_.channel().subscribe(
        kAccountBannedMessage,
        [this, generation, alive](const Json& data) {
            if (!alive.expired() && generation == watchGeneration_) onBanMessage(data);
        },
        [this, alive](const std::string& message) {
            if (!alive.expired()) logger_.debug("[Ably] Could not subscribe to account-banned:", message);
        });
    bannedConnection_ = events_.accountBanned.connect([this] { showBannedNotice(); });
    // The session check also runs once right away, not only after the first interval.
    sessionTimer_.start(kSessionCheckInterval, [this] { checkSession(); });
    checkSession();
}

void AuthSession::stopBanWatch() {
    // Bumping the generation voids every pending check and message of the stopped watch.
    ++watchGeneration_;
    watchedIdentity_.reset();
    sessionTimer_.stop();
    sessionCheckRunning_ = false;
    if (bannedConnection_) events_.accountBanned.disconnect(*bannedConnection_);
    bannedConnection_.reset();
    // The channel is only touched when the realtime side still has a client.
    if (banSubscription_ && realtime_.hasClient()) realtime_.channel().unsubscribe(*banSubscription_);
    banSubscription_.reset();
}

void AuthSession::onBanMessage(const Json& data) {
    if (!state_.user || !data.is_object() || !data.contains("userId")) return;
    const Json& value = data["userId"];
    // A numeric userId is compared as its JSON text, so 42 matches an id of 42 or "42"; both sides
    // are trimmed and lower-cased.
    const std::string target = lowerCased(trimmed(value.is_string() ? value.get<std::string>() : value.dump()));
    if (target.empty()) return;
    const Json& user = *state_.user;
    auto matches = [&](const char* key) {
        if (!user.contains(key)) return false;
        const Json& field = user[key];
        const std::string own = field.is_string() ? field.get<std::string>() : field.is_number() ? field.dump() : "";
        return !own.empty() && lowerCased(trimmed(own)) == target;
    };
    if (!matches("id") && !matches("email")) return;
    logger_.warning("[Realtime] Account banned broadcast received for current user");
    showBannedNotice();
}

void AuthSession::checkSession() {
    // One check at a time: a slow server must not pile them up.
    if (sessionCheckRunning_) return;
    sessionCheckRunning_ = true;
    const std::uint64_t generation = watchGeneration_;
    auto alive = life_.watch();
    api_.getToken([this, generation, alive](std::string token) {
        if (alive.expired() || generation != watchGeneration_) return;
        // No token means no request; the flag is cleared so a later check can run.
        if (token.empty()) {
            sessionCheckRunning_ = false;
            return;
        }
        platform::wipe(token);
        ApiRequest request;
        request.timeout = kSessionCheckTimeout;
        api_.sendWithBearer("/api/auth/session", std::move(request),
                            [this, generation, alive](platform::HttpResult result) {
                                // A stale answer leaves the flag alone; stopBanWatch has already
                                // cleared it.
                                if (alive.expired() || generation != watchGeneration_) return;
                                sessionCheckRunning_ = false;
                                if (result.response && isBannedAnswer(*result.response)) {
                                    logger_.warning("[Auth] Session check rejected: account is banned");
                                    showBannedNotice();
                                }
                            });
    });
}

void AuthSession::windowBecameVisible() {
    // Only while a ban watch is running.
    if (watchedIdentity_) checkSession();
}

void AuthSession::showBannedNotice() {
    // Already shown: no second notification.
    if (state_.banned) return;
    state_.banned = true;
    notifyChanged();
}

void AuthSession::hideBannedNotice() {
    // Already hidden: no second notification.
    if (!state_.banned) return;
    state_.banned = false;
    notifyChanged();
}

} // namespace quavel::account
