/*
 * Builds the account services from their dependencies and exposes them to the page as bridge
 * commands. The constructor hands each member the ones built before it, so the API client,
 * realtime notices, session and sign-in flows share one event set and navigator.
 * registerAccountCommands turns each command's JSON arguments into a typed struct, forwards it to
 * the session or the flows, and turns results back into JSON. It also relays session, ledger and
 * ban signals to the page as events.
 */
#include "account/account_services.hpp"

#include "bridge/bridge.hpp"

namespace quavel::account {

// Members are initialised in declaration order, not list order: api needs events and navigator,
// realtime needs api, session needs api and realtime, and flows needs session. Reordering the
// class fields would hand out references to members not yet built.
AccountServices::AccountServices(const AccountDeps& deps)
    : ledger(deps.ledger), api(deps.config, deps.http, deps.secrets, deps.settings, deps.logger, events, navigator),
      realtime(api, deps.sockets, deps.loop, deps.logger, deps.realtimeOptions),
      session(api, realtime, deps.secrets, deps.settings, deps.loop, deps.logger, events, deps.ledger, deps.biometrics),
      flows(session, api, deps.secrets, deps.ledger, navigator, deps.logger) {}

namespace {

using bridge::Completion;
using bridge::Json;
using bridge::NoArgs;
using bridge::Unit;

// Every sign-in command answers through its result, never by rejecting.
AuthSession::ResultDone answer(Completion<Json> done) {
    // Each AuthResult, success or failure, is turned into JSON and passed to the completion.
    return [done](AuthResult result) { done(result.toJson()); };
}

struct EmailArgs {
    std::string email;
};
// This macro requires every listed field in the incoming JSON, and a missing one makes the
// conversion throw, unlike the WITH_DEFAULT form used below.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(EmailArgs, email)

struct CodeArgs {
    std::string email;
    std::string code;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CodeArgs, email, code)

struct LoginArgs {
    std::string email;
    std::string password;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(LoginArgs, email, password)

struct InitiateArgs {
    std::string name;
    std::string email;
    std::string username;
    std::string password;
    std::string termsVersion = kTermsVersion;
};
// The four account fields are required (at throws when one is missing); only termsVersion may be
// left out, and it then takes kTermsVersion.
void from_json(const Json& j, InitiateArgs& a) {
    j.at("name").get_to(a.name);
    j.at("email").get_to(a.email);
    j.at("username").get_to(a.username);
    j.at("password").get_to(a.password);
    a.termsVersion = j.value("termsVersion", std::string(kTermsVersion));
}

// The registration form as typed, with the finished name check when the page
// has one.
struct SubmitArgs {
    RegistrationForm form;
    std::optional<UsernameAvailability> availability;
};
// Every form field is optional and defaults to empty text or false, so a partial form still parses
// and validation is left to submitRegistration.
void from_json(const Json& j, SubmitArgs& a) {
    a.form = RegistrationForm{j.value("name", std::string()),     j.value("email", std::string()),
                              j.value("username", std::string()), j.value("password", std::string()),
                              j.value("confirmPassword", std::string()), j.value("termsAccepted", false)};
    // Availability is used only when it is an object; any other value leaves it unset.
    if (const auto it = j.find("availability"); it != j.end() && it->is_object()) {
        UsernameAvailability known;
        // Only a literal false marks the name as taken; a missing, null or true `available` all
        // count as available.
        known.available = it->value("available", Json(true)) != Json(false);
        // A reason that is not text is dropped rather than failing the parse.
        if (const auto reason = it->find("reason"); reason != it->end() && reason->is_string())
            known.reason = reason->get<std::string>();
        a.availability = known;
    }
}

struct NameArgs {
    std::string name;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(NameArgs, name)

struct PasswordArgs {
    std::string password;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PasswordArgs, password)

struct NewPasswordArgs {
    std::string username;
    std::string password;
    std::string confirmPassword;
};
// WITH_DEFAULT keeps each field's default when its key is missing, so all three may be omitted and
// arrive empty.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NewPasswordArgs, username, password, confirmPassword)

struct ProfileArgs {
    std::string name;
    std::string email;
    std::optional<std::string> key;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ProfileArgs, name, email, key)

struct AvatarArgs {
    std::string avatar;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AvatarArgs, avatar)

struct RouteArgs {
    std::string path;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RouteArgs, path)

// A sign-out answers {signedOut, error?}: a save that failed is an answer
// the page asks about, not a rejection.
struct SignOutArgs {
    bool discardUnsavedChanges = false;
    // An unset flag means StaySignedIn, so unsaved changes are kept unless the page asks to
    // discard them.
    IfUnsaved ifUnsaved() const { return discardUnsavedChanges ? IfUnsaved::SignOutAnyway : IfUnsaved::StaySignedIn; }
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SignOutArgs, discardUnsavedChanges)

std::function<void(SignOutResult)> answerSignOut(Completion<Json> done) {
    return [done](SignOutResult result) { done(result.toJson()); };
}

// Copies each platform field under a key of the same name.
Json platformJson(const PlatformKinds& kinds) {
    return {{"isDesktopHost", kinds.isDesktopHost},
            {"isPackagedApp", kinds.isPackagedApp},
            {"isDesktopApp", kinds.isDesktopApp},
            {"desktopPlatformName", kinds.desktopPlatformName},
            {"appVersion", kinds.appVersion},
            {"operatingSystem", kinds.operatingSystem}};
}

} // namespace

void registerAccountCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, AccountServices& account,
                             const PlatformKinds& platform) {
    // Gives the navigator this sink, so later navigate calls, such as the one after a 401, reach
    // the page.
    account.navigator.setSink(&events);
    AuthSession& session = account.session;
    SignInFlows& flows = account.flows;

    // Captures the session and ledger by reference, so the snapshot is built fresh on each call;
    // the account services and the sink must outlive every registered command and listener.
    auto stateJson = [&session, &ledger = account.ledger] {
        Json state = session.state().toJson();
        state["supportEmail"] = kSupportEmail;
        state["biometricAvailable"] = session.biometricAvailable();
        state["isDatabaseOpen"] = ledger.isDatabaseOpen();
        state["keyringAvailable"] = session.keyringAvailable();
        return state;
    };
    // The connection ids are not kept, so these three relays stay connected for the life of the
    // signals. A ledger change sends the same auth.changed snapshot as a session change, which is
    // how the page learns isDatabaseOpen.
    session.changed().connect([&events, stateJson] { events.emit(kAuthChangedEvent, stateJson()); });
    account.events.ledgerChanged.connect([&events, stateJson] { events.emit(kAuthChangedEvent, stateJson()); });
    account.events.accountBanned.connect([&events] { events.emit(kAccountBannedEvent, Json::object()); });

    // Sync handlers return their value directly; handlers that return nothing, such as
    // host.routeChanged, only update state.
    registry.sync("auth.state", [stateJson](const NoArgs&) { return stateJson(); });
    registry.sync("account.platform", [platform](const NoArgs&) { return platformJson(platform); });
    registry.sync("host.routeChanged",
                  [&account](const RouteArgs& a) { account.navigator.setCurrentRoute(a.path); });
    registry.sync("host.windowVisible", [&session](const NoArgs&) { session.windowBecameVisible(); });

    // Async handlers finish through the completion, and the sign-in ones use answer, so every
    // outcome arrives as a result object.
    registry.async("auth.login", [&flows](const LoginArgs& a, Completion<Json> done) {
        flows.signIn(a.email, a.password, answer(done));
    });
    registry.async("auth.initiateRegister", [&session](const InitiateArgs& a, Completion<Json> done) {
        session.initiateRegister(a.name, a.email, a.username, a.password, a.termsVersion, answer(done));
    });
    registry.async("auth.submitRegistration", [&flows](const SubmitArgs& a, Completion<Json> done) {
        flows.submitRegistration(a.form, a.availability, answer(done));
    });
    registry.async("auth.confirmRegister", [&session](const CodeArgs& a, Completion<Json> done) {
        session.confirmRegister(a.email, a.code, answer(done));
    });
    registry.async("auth.resendVerificationCode", [&session](const EmailArgs& a, Completion<Json> done) {
        session.resendVerificationCode(a.email, answer(done));
    });
    registry.async("auth.checkUsername", [&session](const NameArgs& a, Completion<Json> done) {
        // The typed name is first normalised through usernameStatus, and only that normalised name
        // is checked with the server.
        session.checkUsername(usernameStatus(a.name).name, [done](UsernameAvailability found) { done(found.toJson()); });
    });
    registry.sync("auth.usernameStatus", [](const NameArgs& a) {
        const UsernameStatus status = usernameStatus(a.name);
        // The status kind is cast to an index into these four names, so their order must follow
        // the order of the UsernameStatus kind enumeration.
        static const char* kinds[] = {"idle", "tooShort", "invalid", "check"};
        return Json{{"kind", kinds[static_cast<int>(status.kind)]}, {"name", status.name}, {"message", status.message}};
    });
    registry.sync("auth.passwordStrength", [](const PasswordArgs& a) {
        const RegistrationStrength strength = registrationPasswordStrength(a.password);
        // Returns both measures at once: the registration level with its label, and the separate
        // new-password level.
        return Json{{"registration", {{"level", strength.level}, {"label", strength.label}}},
                    {"newPasswordLevel", newPasswordStrength(a.password)}};
    });
    registry.async("auth.sendDeviceAuthCode", [&session](const EmailArgs& a, Completion<Json> done) {
        session.sendDeviceAuthCode(a.email, answer(done));
    });
    registry.async("auth.verifyDeviceAuthCode", [&session](const CodeArgs& a, Completion<Json> done) {
        session.verifyDeviceAuthCode(a.email, a.code, answer(done));
    });
    registry.async("auth.setNewPassword", [&flows](const NewPasswordArgs& a, Completion<Json> done) {
        flows.setNewPassword(a.username, a.password, a.confirmPassword, answer(done));
    });
    registry.async("auth.requestAccountRecovery", [&flows](const EmailArgs& a, Completion<Json> done) {
        flows.requestAccountRecovery(a.email, answer(done));
    });
    registry.sync("auth.unlockWithProfile",
                  [&session](const ProfileArgs& a) { session.unlockWithProfile(a.name, a.email, a.key); });
    registry.async("auth.logout", [&session](const SignOutArgs& a, Completion<Json> done) {
        // The flag decides what happens to unsaved changes, and the outcome, including a failed
        // save, comes back as {signedOut, error?} through answerSignOut.
        session.logout(a.ifUnsaved(), answerSignOut(done));
    });
    registry.async("auth.signOutBanned", [&flows](const SignOutArgs& a, Completion<Json> done) {
        flows.signOutBanned(a.ifUnsaved(), answerSignOut(done));
    });
    registry.sync("auth.setAvatar", [&session](const AvatarArgs& a) { session.setAvatar(a.avatar); });
    registry.sync("auth.clearMustChangePassword", [&session](const NoArgs&) { session.clearMustChangePassword(); });
    registry.sync("auth.unlockBiometric", [&session](const NoArgs&) { session.unlockBiometric(); });
}

} // namespace quavel::account
