#pragma once
// The account area wired together: the program (and the integration tests)
// create one of these with the platform seams and hand it to the bridge.
#include "account/account_events.hpp"
#include "account/api_client.hpp"
#include "account/api_config.hpp"
#include "account/auth_session.hpp"
#include "account/realtime_notices.hpp"
#include "account/sign_in_flows.hpp"

namespace quavel::bridge {
class CommandRegistry;
class EventSink;
} // namespace quavel::bridge

namespace quavel::account {

struct AccountDeps {
    ApiConfig config;
    platform::HttpClient& http;
    platform::WebSocketClient& sockets;
    platform::SecretStore& secrets;
    platform::KeyValueStore& settings;
    platform::EventLoop& loop;
    platform::Logger& logger;
    LedgerHooks& ledger;
    const BiometricService& biometrics;
    RealtimeClient::Options realtimeOptions = {};
};

class AccountServices {
public:
    explicit AccountServices(const AccountDeps& deps);

    AccountEvents events;
    PageNavigator navigator;
    LedgerHooks& ledger;
    ApiClient api;
    RealtimeNotices realtime;
    AuthSession session;
    SignInFlows flows;
};

// Registers the `auth.*` commands, `account.platform` and `host.routeChanged`,
// and forwards "auth.changed" (the state with `isDatabaseOpen`, also after
// events.ledgerChanged), "account.banned" and "app.navigate" to the page.
void registerAccountCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, AccountServices& account,
                             const PlatformKinds& platform);

} // namespace quavel::account
