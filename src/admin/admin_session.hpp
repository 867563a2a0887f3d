#pragma once
// The administrator's sign-in for the console, independent of the user's Auth
// session: the token kept in the Protected credential store, the sign-in and
// sign-out, and the console's requests with that token (a 401 signs the
// console out and shows its sign-in screen).
#include "account/account_events.hpp"
#include "admin/admin_requests.hpp"
#include "platform/event_loop.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::platform {
class Logger;
class SecretStore;
} // namespace quavel::platform

namespace quavel::account {
class ApiClient;
}

namespace quavel::admin {

inline constexpr const char* kAdminTokenKey = "quavel_admin_token";
inline constexpr std::string_view kAdminChangedEvent = "admin.changed";
inline constexpr const char* kAdminSignInRoute = "/admin/login";

class AdminSession : public AdminRequests {
public:
    struct State {
        bool isAdmin = false;
        bool isLoading = true; // until the stored token has been read
        Json toJson() const { return {{"isAdmin", isAdmin}, {"isLoading", isLoading}}; }
    };
    // No error text: signed in.
    using LoginDone = std::function<void(std::optional<std::string> error)>;

    // Requests go out through the account client's sender (its address
    // building and transport), never with the user's token.
    AdminSession(account::ApiClient& api, platform::SecretStore& secrets, platform::Logger& logger,
                 account::PageNavigator& navigator);

    // Reads the stored token; `isLoading` ends when the store answers.
    void start();
    const State& state() const { return state_; }
    // Raised after every change of the state.
    account::Signal& changed() { return changed_; }

    void login(const std::string& email, const std::string& password, LoginDone done);
    void logout(std::function<void()> done = {});

    void get(const std::string& path, Done done) override;
    void post(const std::string& path, const Json& body, Done done) override;
    void put(const std::string& path, const Json& body, Done done) override;
    void del(const std::string& path, Done done) override;

private:
    void fetch(std::string method, const std::string& path, std::optional<std::string> body, Done done);
    void onAnswer(const std::string& path, const platform::HttpResult& result);
    void forgetToken();
    void setState(State next);

    account::ApiClient& api_;
    platform::SecretStore& secrets_;
    platform::Logger& logger_;
    account::PageNavigator& navigator_;
    std::string token_;
    // Signed in or out before the stored token was read: that read is stale.
    bool settled_ = false;
    State state_;
    account::Signal changed_;
    platform::LifeToken life_;
};

} // namespace quavel::admin
