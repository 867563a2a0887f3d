/*
 * Carries out the sign-in screens' actions through `AuthSession` and `ApiClient`, answering each
 * through a `Done` callback with an `AuthResult`. Form rules are checked locally before any
 * request is sent. Credentials reach the secret store only after a full sign-in, and the password
 * copy is wiped on every path. Callbacks hold a watch of `life_` and mostly stop when this object
 * is gone.
 */
#include "account/sign_in_flows.hpp"

#include "account/api_client.hpp"
#include "account/text_util.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

namespace quavel::account {

SignInFlows::SignInFlows(AuthSession& session, ApiClient& api, platform::SecretStore& secrets, LedgerHooks& ledger,
                         PageNavigator& navigator, platform::Logger& logger)
    : session_(session), api_(api), secrets_(secrets), ledger_(ledger), navigator_(navigator), logger_(logger) {}

std::string SignInFlows::homeRoute() const { return ledger_.isDatabaseOpen() ? "/" : "/setup"; }

void SignInFlows::signIn(const std::string& username, const std::string& password, Done done) {
    // The password is copied into the callback so that the copy can be wiped once the callback has
    // used it.
    session_.login(username, password, [this, username, password = std::string(password), done = std::move(done),
                                        alive = life_.watch()](AuthResult result) mutable {
        // The credentials are not saved on an error, when a new password is demanded, or when this
        // object is gone. The copy is still wiped, and `done` is still answered.
        if (alive.expired() || result.error || result.fields.value("mustChangePassword", false)) {
            platform::wipe(password);
            return done(std::move(result));
        }
        // Saving is fire-and-forget: a failed store does not change the sign-in's answer.
        secrets_.store(kSavedUserKey, username, [](bool) {});
        secrets_.store(kSavedPasswordKey, password, [](bool) {});
        platform::wipe(password);
        done(std::move(result));
    });
}

void SignInFlows::submitRegistration(const RegistrationForm& form,
                                     std::optional<UsernameAvailability> knownAvailability, Done done) {
    // A local rule failure answers at once. `highlightTerms` tells the page which terms to mark.
    const FormCheck check = checkRegistrationForm(form);
    if (check.error) {
        AuthResult result = AuthResult::failure(*check.error);
        result.fields["highlightTerms"] = check.highlightTerms;
        return done(result);
    }
    // Availability is checked and registration is made with the name as `usernameStatus`
    // normalises it, not with the raw field.
    const std::string username = usernameStatus(form.username).name;
    auto submit = [this, form, username, done](UsernameAvailability availability, bool fromCheckNow) {
        if (!availability.available) {
            // The fallback text depends on whether the check ran just now or came from the page.
            const char* fallback = fromCheckNow ? "Username is already taken" : "Please choose an available username";
            return done(AuthResult::failure(availability.reason.value_or(fallback)));
        }
        session_.initiateRegister(trimmed(form.name), trimmed(form.email), username, form.password, kTermsVersion,
                                  done);
    };
    // A result the page already has skips the network check entirely.
    if (knownAvailability) return submit(*knownAvailability, false);
    // If this object is gone when the check answers, `done` is never called.
    session_.checkUsername(username, [submit, alive = life_.watch()](UsernameAvailability availability) {
        if (!alive.expired()) submit(availability, true);
    });
}

void SignInFlows::setNewPassword(const std::string& username, const std::string& password,
                                 const std::string& confirm, Done done) {
    const FormCheck check = checkNewPassword(password, confirm);
    if (check.error) return done(AuthResult::failure(*check.error));
    const auto& user = session_.state().user;
    // With no signed-in user or no id, the request sends a JSON null `userId`.
    Json userId = user && user->contains("id") ? (*user)["id"] : Json();
    api_.post("/api/auth/change-password", Json{{"userId", userId}, {"newPassword", password}},
              [this, username, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                  if (alive.expired()) return;
                  // A missing response and an error status both get the same fixed text; the
                  // server's answer body is not read.
                  if (!result.response || !result.response->ok())
                      return done(AuthResult::failure("Failed to update password. Please try again."));
                  session_.clearMustChangePassword();
                  // An empty field (the page reloaded on this screen) must not
                  // wipe the saved user name.
                  if (!username.empty()) secrets_.store(kSavedUserKey, username, [](bool) {});
                  AuthResult ok;
                  // The route is worked out after the change, from whether a ledger is open at
                  // that moment.
                  ok.fields["next"] = homeRoute();
                  done(ok);
              });
}

void SignInFlows::requestAccountRecovery(const std::string& email, Done done) {
    ApiRequest request;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Json{{"email", email}}.dump();
    // Recovery is sent without a token, since the user is not signed in on this screen.
    api_.sendWithoutToken("/api/auth/forgot-password", std::move(request),
                          [this, done = std::move(done), alive = life_.watch()](platform::HttpResult result) {
                              if (alive.expired()) return;
                              // Only a failure with no response at all is logged here;
                              // `readAuthAnswer` handles server answers.
                              if (!result.response) logger_.error("[ForgotPassword] error:", result.networkError);
                              AuthAnswer answer = readAuthAnswer(result, "Something went wrong.", logger_);
                              // A success carries no fields, only the absence of an error.
                              done(answer.error ? AuthResult::failure(*answer.error) : AuthResult{});
                          });
}

void SignInFlows::signOutBanned(IfUnsaved ifUnsaved, std::function<void(SignOutResult)> done) {
    // The notice is hidden before the sign-out is attempted, so it stays hidden even if the user
    // stays signed in.
    session_.hideBannedNotice();
    session_.logout(ifUnsaved, [this, done = std::move(done), alive = life_.watch()](SignOutResult result) {
        if (alive.expired()) return;
        if (result.signedOut) navigator_.navigate("/login?banned=true", true);
        // `done` defaults to empty, so it is called only when one was given.
        if (done) done(std::move(result));
    });
}

} // namespace quavel::account
