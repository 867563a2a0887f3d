#pragma once
// The actions behind the sign-in screens: submitting the sign-in form, the
// registration form, the forced password change, account recovery and the
// banned notice's sign-out. Each answers {error?} and never fails otherwise.
#include "account/auth_session.hpp"
#include "account/sign_in_rules.hpp"

namespace quavel::account {

class ApiClient;

inline constexpr const char* kSavedUserKey = "saved_u";
inline constexpr const char* kSavedPasswordKey = "saved_p";

class SignInFlows {
public:
    using Done = std::function<void(AuthResult)>;

    SignInFlows(AuthSession& session, ApiClient& api, platform::SecretStore& secrets, LedgerHooks& ledger,
                PageNavigator& navigator, platform::Logger& logger);

    // Sign-in form: `login`, then the credentials are saved for a later
    // biometric unlock unless a new password is demanded.
    void signIn(const std::string& username, const std::string& password, Done done);
    // Registration form step. `knownAvailability` is the result of a check the
    // page already finished for this name; without one the check runs now.
    void submitRegistration(const RegistrationForm& form, std::optional<UsernameAvailability> knownAvailability,
                            Done done);
    // Set New Password; success answers {next: "/" or "/setup"}.
    void setNewPassword(const std::string& username, const std::string& password, const std::string& confirm,
                        Done done);
    void requestAccountRecovery(const std::string& email, Done done);
    // The banned notice's "Sign Out Now": hides the notice and signs out as
    // `logout` does; once signed out the page goes to the sign-in screen.
    void signOutBanned(IfUnsaved ifUnsaved = IfUnsaved::StaySignedIn, std::function<void(SignOutResult)> done = {});
    // Where a finished sign-in goes: "/" with an open ledger, else "/setup".
    std::string homeRoute() const;

private:
    AuthSession& session_;
    ApiClient& api_;
    platform::SecretStore& secrets_;
    LedgerHooks& ledger_;
    PageNavigator& navigator_;
    platform::Logger& logger_;
    platform::LifeToken life_;
};

} // namespace quavel::account
