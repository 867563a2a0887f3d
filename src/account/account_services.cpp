#include "account/account_services.hpp"

#include "bridge/bridge.hpp"

namespace quavel::account {

AccountServices::AccountServices(const AccountDeps& deps)
    : ledger(deps.ledger), api(deps.config, deps.http, deps.secrets, deps.settings, deps.logger, events, navigator),
      realtime(api, deps.sockets, deps.loop, deps.logger, deps.realtimeOptions),
      session(api, realtime, deps.secrets, deps.settings, deps.loop, deps.logger, events, deps.ledger, deps.biometrics),
      flows(session, api, deps.secrets, deps.ledger, navigator, deps.logger) {}

namespace {

using bridge::arg;
using bridge::argOr;
using bridge::Json;
using bridge::Reply;

// Every sign-in command answers through its result, never by rejecting.
AuthSession::ResultDone answer(Reply& reply) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    return [shared](AuthResult result) { shared->resolve(result.toJson()); };
}

// A sign-out answers {signedOut, error?}: a save that failed is an answer
// the page asks about, not a rejection.
std::function<void(SignOutResult)> answerSignOut(Reply& reply) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    return [shared](SignOutResult result) { shared->resolve(result.toJson()); };
}

IfUnsaved ifUnsavedOf(const Json& args) {
    return argOr<bool>(args, "discardUnsavedChanges", false) ? IfUnsaved::SignOutAnyway : IfUnsaved::StaySignedIn;
}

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
    account.navigator.setSink(&events);
    AuthSession& session = account.session;
    SignInFlows& flows = account.flows;

    auto stateJson = [&session, &ledger = account.ledger] {
        Json state = session.state().toJson();
        state["supportEmail"] = kSupportEmail;
        state["biometricAvailable"] = session.biometricAvailable();
        state["isDatabaseOpen"] = ledger.isDatabaseOpen();
        state["keyringAvailable"] = session.keyringAvailable();
        return state;
    };
    session.changed().connect([&events, stateJson] { events.emit("auth:changed", stateJson()); });
    account.events.ledgerChanged.connect([&events, stateJson] { events.emit("auth:changed", stateJson()); });
    account.events.accountBanned.connect([&events] { events.emit(kAccountBannedEvent, Json::object()); });

    registry.add("auth.state", [stateJson](const Json&, const bridge::CallContext&) { return stateJson(); });
    registry.add("account.platform",
                 [platform](const Json&, const bridge::CallContext&) { return platformJson(platform); });
    registry.add("host.routeChanged", [&account](const Json& args, const bridge::CallContext&) {
        account.navigator.setCurrentRoute(arg<std::string>(args, "path"));
        return Json::object();
    });
    registry.add("host.windowVisible", [&session](const Json&, const bridge::CallContext&) {
        session.windowBecameVisible();
        return Json::object();
    });

    registry.addAsync("auth.login", [&flows](const Json& args, Reply reply, const bridge::CallContext&) {
        flows.signIn(arg<std::string>(args, "email"), arg<std::string>(args, "password"), answer(reply));
    });
    registry.addAsync("auth.initiateRegister", [&session](const Json& args, Reply reply, const bridge::CallContext&) {
        session.initiateRegister(arg<std::string>(args, "name"), arg<std::string>(args, "email"),
                                 arg<std::string>(args, "username"), arg<std::string>(args, "password"),
                                 argOr<std::string>(args, "termsVersion", kTermsVersion), answer(reply));
    });
    registry.addAsync("auth.submitRegistration", [&flows](const Json& args, Reply reply, const bridge::CallContext&) {
        RegistrationForm form{argOr<std::string>(args, "name", ""),     argOr<std::string>(args, "email", ""),
                              argOr<std::string>(args, "username", ""), argOr<std::string>(args, "password", ""),
                              argOr<std::string>(args, "confirmPassword", ""), argOr<bool>(args, "termsAccepted", false)};
        std::optional<UsernameAvailability> known;
        if (args.contains("availability") && args["availability"].is_object()) {
            UsernameAvailability a;
            a.available = args["availability"].value("available", Json(true)) != Json(false);
            if (args["availability"].contains("reason") && args["availability"]["reason"].is_string())
                a.reason = args["availability"]["reason"].get<std::string>();
            known = a;
        }
        flows.submitRegistration(form, known, answer(reply));
    });
    registry.addAsync("auth.confirmRegister", [&session](const Json& args, Reply reply, const bridge::CallContext&) {
        session.confirmRegister(arg<std::string>(args, "email"), arg<std::string>(args, "code"), answer(reply));
    });
    registry.addAsync("auth.resendVerificationCode",
                      [&session](const Json& args, Reply reply, const bridge::CallContext&) {
                          session.resendVerificationCode(arg<std::string>(args, "email"), answer(reply));
                      });
    registry.addAsync("auth.checkUsername", [&session](const Json& args, Reply reply, const bridge::CallContext&) {
        auto shared = std::make_shared<Reply>(std::move(reply));
        session.checkUsername(usernameStatus(arg<std::string>(args, "name")).name,
                              [shared](UsernameAvailability a) { shared->resolve(a.toJson()); });
    });
    registry.add("auth.usernameStatus", [](const Json& args, const bridge::CallContext&) {
        const UsernameStatus status = usernameStatus(arg<std::string>(args, "name"));
        static const char* kinds[] = {"idle", "tooShort", "invalid", "check"};
        return Json{{"kind", kinds[static_cast<int>(status.kind)]}, {"name", status.name}, {"message", status.message}};
    });
    registry.add("auth.passwordStrength", [](const Json& args, const bridge::CallContext&) {
        const std::string password = arg<std::string>(args, "password");
        const RegistrationStrength strength = registrationPasswordStrength(password);
        return Json{{"registration", {{"level", strength.level}, {"label", strength.label}}},
                    {"newPasswordLevel", newPasswordStrength(password)}};
    });
    registry.addAsync("auth.sendDeviceAuthCode", [&session](const Json& args, Reply reply, const bridge::CallContext&) {
        session.sendDeviceAuthCode(arg<std::string>(args, "email"), answer(reply));
    });
    registry.addAsync("auth.verifyDeviceAuthCode",
                      [&session](const Json& args, Reply reply, const bridge::CallContext&) {
                          session.verifyDeviceAuthCode(arg<std::string>(args, "email"), arg<std::string>(args, "code"),
                                                       answer(reply));
                      });
    registry.addAsync("auth.setNewPassword", [&flows](const Json& args, Reply reply, const bridge::CallContext&) {
        flows.setNewPassword(argOr<std::string>(args, "username", ""), arg<std::string>(args, "password"),
                             arg<std::string>(args, "confirmPassword"), answer(reply));
    });
    registry.addAsync("auth.requestAccountRecovery",
                      [&flows](const Json& args, Reply reply, const bridge::CallContext&) {
                          flows.requestAccountRecovery(arg<std::string>(args, "email"), answer(reply));
                      });
    registry.add("auth.unlockWithProfile", [&session](const Json& args, const bridge::CallContext&) {
        session.unlockWithProfile(arg<std::string>(args, "name"), argOr<std::string>(args, "email", ""),
                                  args.contains("key") && args["key"].is_string()
                                      ? std::optional<std::string>(args["key"].get<std::string>())
                                      : std::nullopt);
        return Json::object();
    });
    registry.addAsync("auth.logout", [&session](const Json& args, Reply reply, const bridge::CallContext&) {
        session.logout(ifUnsavedOf(args), answerSignOut(reply));
    });
    registry.addAsync("auth.signOutBanned", [&flows](const Json& args, Reply reply, const bridge::CallContext&) {
        flows.signOutBanned(ifUnsavedOf(args), answerSignOut(reply));
    });
    registry.add("auth.setAvatar", [&session](const Json& args, const bridge::CallContext&) {
        session.setAvatar(arg<std::string>(args, "avatar"));
        return Json::object();
    });
    registry.add("auth.clearMustChangePassword", [&session](const Json&, const bridge::CallContext&) {
        session.clearMustChangePassword();
        return Json::object();
    });
    registry.add("auth.unlockBiometric", [&session](const Json&, const bridge::CallContext&) {
        session.unlockBiometric();
        return Json::object();
    });
}

} // namespace quavel::account
