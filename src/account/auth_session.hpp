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

class AuthSession {
public:
    struct State {
        std::optional<Json> user;
        bool isLoading = true;
        bool mustChangePassword = false;
        bool isBiometricLocked = false;
        bool banned = false;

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
    // Moves on at every sign-in and sign-out, so a flow that started under one
    // signed-in period can tell that another has begun.
    std::uint64_t signInGeneration() const { return signInGeneration_; }
    // Raised after every change of the state.
    Signal& changed() { return changed_; }
    bool biometricAvailable() const { return biometrics_.isAvailable(); }

    void login(const std::string& email, const std::string& password, ResultDone done);
    void initiateRegister(const std::string& name, const std::string& email, const std::string& username,
                          const std::string& password, const std::string& termsVersion, ResultDone done);
    void confirmRegister(const std::string& email, const std::string& code, ResultDone done);
    void resendVerificationCode(const std::string& email, ResultDone done);
    void checkUsername(const std::string& name, std::function<void(UsernameAvailability)> done);
    void sendDeviceAuthCode(const std::string& email, ResultDone done);
    void verifyDeviceAuthCode(const std::string& email, const std::string& code, ResultDone done);

    void unlockWithProfile(const std::string& name, const std::string& email, std::optional<std::string> key);
    // `done` runs once the ledger has been saved and closed.
    void logout(std::function<void()> done = {});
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
    void setUser(std::optional<Json> user);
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
