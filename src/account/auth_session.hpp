#pragma once
// The Auth session: the signed-in user, the operations that sign in, register
// and sign out, the stored session, and the watch for a ban of the account.
#include "account/account_events.hpp"
#include "account/ledger_hooks.hpp"
#include "platform/event_loop.hpp"
#include "platform/http_client.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quavel::platform {
class KeyValueStore;
class Logger;
class SecretStore;
} // namespace quavel::platform

namespace quavel::account {

using Json = nlohmann::json;
class ApiClient;
class RealtimeNotices;

inline constexpr const char* kDbKeyKey = "quavel_db_key";
inline constexpr const char* kBiometricEnabledKey = "biometric_enabled";
inline constexpr const char* kNetworkErrorText = "Network error. Please try again.";
inline constexpr const char* kStillSigningOutText = "Quavel is still signing out. Try again in a moment.";

// The answer of a sign-in operation: an optional error text plus fields of
// the operation's own (`mustChangePassword`, `user`).
struct AuthResult {
    std::optional<std::string> error;
    Json fields = Json::object();

    static AuthResult failure(std::string text) { return AuthResult{std::move(text), Json::object()}; }
    Json toJson() const;
};

struct UsernameAvailability {
    bool available = true;
    std::optional<std::string> reason;
    Json toJson() const;
};

// An answer of the account server read the sign-in way: an empty body counts
// as {}, a body that is not JSON or a request that could not be sent becomes
// `error`.
struct AuthAnswer {
    int status = 0;
    Json body = Json::object();
    std::optional<std::string> error; // set when the call failed, with the text to show
};
// `fallback` is the operation's own text for a non-2xx answer without `error`.
AuthAnswer readAuthAnswer(const platform::HttpResult& result, const std::string& fallback, platform::Logger& logger);

// "local-" followed by the name in lower case, white-space runs as one "-".
std::string offlineProfileId(const std::string& name);

// How a sign-out ended: signed out, or stopped (the user is still signed in)
// because the last changes could not be saved, with the reason.
struct SignOutResult {
    bool signedOut = false;
    std::optional<std::string> error;
    Json toJson() const;
};

// What a sign-out does when the last changes cannot be saved.
enum class IfUnsaved { StaySignedIn, SignOutAnyway };

class AuthSession {
public:
    struct State {
        std::optional<Json> user;
        bool isLoading = true;
        bool mustChangePassword = false;
        bool isBiometricLocked = false;
        bool banned = false;
        // The last save before a sign-out is running; nothing can sign in or
        // open a ledger meanwhile.
        bool signingOut = false;
        // Nobody is signed in because the saved session ended (no token at
        // start, or the server refused it): who to ask to sign in again,
        // {username, name}.
        std::optional<Json> signInAgain;

        bool isAuthenticated() const { return user.has_value(); }
        Json toJson() const;
    };
    using ResultDone = std::function<void(AuthResult)>;

    static constexpr std::chrono::milliseconds kSessionCheckInterval{10000};
    static constexpr std::chrono::milliseconds kSessionCheckTimeout{10000};

    AuthSession(ApiClient& api, RealtimeNotices& realtime, platform::SecretStore& secrets,
                platform::KeyValueStore& settings, platform::EventLoop& loop, platform::Logger& logger,
                AccountEvents& events, LedgerHooks& ledger, const BiometricService& biometrics);
    ~AuthSession();
    AuthSession(const AuthSession&) = delete;
    AuthSession& operator=(const AuthSession&) = delete;

    // Restores the saved user without asking the server; isLoading stays true
    // until the stored secrets have been read.
    void start();

    const State& state() const { return state_; }
    // The signed-in user's id as text (ids may come as numbers); empty when
    // nobody is signed in.
    std::string userId() const;
    // Moves on at every sign-in and sign-out, so a flow that started under one
    // signed-in period can tell that another has begun.
    std::uint64_t signInGeneration() const { return signInGeneration_; }
    // Raised after every change of the state.
    Signal& changed() { return changed_; }
    bool biometricAvailable() const { return biometrics_.isAvailable(); }
    // Whether the credential store keeps the session across runs (a keyring
    // answers) or only for this run.
    bool keyringAvailable() const;

    void login(const std::string& email, const std::string& password, ResultDone done);
    void initiateRegister(const std::string& name, const std::string& email, const std::string& username,
                          const std::string& password, const std::string& termsVersion, ResultDone done);
    void confirmRegister(const std::string& email, const std::string& code, ResultDone done);
    void resendVerificationCode(const std::string& email, ResultDone done);
    void checkUsername(const std::string& name, std::function<void(UsernameAvailability)> done);
    void sendDeviceAuthCode(const std::string& email, ResultDone done);
    void verifyDeviceAuthCode(const std::string& email, const std::string& code, ResultDone done);

    void unlockWithProfile(const std::string& name, const std::string& email, std::optional<std::string> key);
    // Saves the last changes with the session still in place, then signs
    // out and closes the ledger. When the save fails the user stays signed in
    // and `done` gets the reason, unless `ifUnsaved` says to sign out anyway.
    // A sign-out asked for while one runs joins it.
    void logout(IfUnsaved ifUnsaved = IfUnsaved::StaySignedIn, std::function<void(SignOutResult)> done = {});
    void setAvatar(const std::string& dataUrl);
    void clearMustChangePassword();
    void unlockBiometric();

    // The window became visible: check the session now.
    void windowBecameVisible();
    // The full-screen banned notice; its button hides it and signs out.
    void showBannedNotice();
    void hideBannedNotice();

private:
    using AnswerDone = std::function<void(AuthAnswer)>;
    void postAuth(const std::string& path, const Json& body, const std::string& fallback, AnswerDone done);
    void simpleCall(const std::string& path, const Json& body, const std::string& fallback, ResultDone done);
    void storeSession(const Json& answer, bool mustChangePassword, std::function<void()> done);
    // The session refused by the server (401): nobody stays signed in, and
    // the ledger is saved where it still can be.
    void expireSession();
    void beginSignOut();
    void finishSignOut(std::optional<std::string> failure);
    // Ends the signed-in period: user, account key, session token, realtime
    // and ban watch. The ledger is left as it is.
    void dropSession();
    void closeLedger();
    void setUser(std::optional<Json> user);
    void restoreAccountKey();
    void requestStorageKey();
    void finishLoading();
    void notifyChanged();
    void updateBanWatch();
    void startBanWatch();
    void stopBanWatch();
    void checkSession();
    void onBanMessage(const Json& data);

    ApiClient& api_;
    RealtimeNotices& realtime_;
    platform::SecretStore& secrets_;
    platform::KeyValueStore& settings_;
    platform::EventLoop& loop_;
    platform::Logger& logger_;
    AccountEvents& events_;
    LedgerHooks& ledger_;
    const BiometricService& biometrics_;

    State state_;
    Signal changed_;
    bool started_ = false;
    std::uint64_t signInGeneration_ = 0; // moves on at every sign-in and sign-out

    // Sign-out. States: idle; saving (state_.signingOut), with the waiters
    // and whether any caller accepted losing the changes; after a session
    // that expired with unsaved changes, the ledger held for its user until
    // that user signs in again (another user's sign-in closes it).
    std::vector<std::function<void(SignOutResult)>> signOutWaiters_;
    bool signOutAnyway_ = false;
    std::optional<std::string> expiredUser_; // the user whose session expired during this sign-out
    std::optional<std::string> heldFor_;

    // Ban watch.
    std::optional<std::string> watchedIdentity_;
    std::uint64_t watchGeneration_ = 0;
    std::optional<std::uint64_t> banSubscription_;
    std::optional<Signal::Id> bannedConnection_;
    platform::RepeatingTimer sessionTimer_;
    bool sessionCheckRunning_ = false;
    Signal::Id expiredConnection_ = 0;
    platform::LifeToken life_;
};

} // namespace quavel::account
