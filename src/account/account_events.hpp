#pragma once
// Signals the account area shares with the rest of the core, and the page's
// current route (the page reports it; the core asks the page to navigate).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quavel::bridge {
class EventSink;
}

namespace quavel::account {

// A small list of listeners keyed by id, safe against a listener removing
// itself (or others) while the signal is being raised.
class Signal {
public:
    using Listener = std::function<void()>;
    using Id = std::uint64_t;

    Id connect(Listener listener);
    void disconnect(Id id);
    void raise();

private:
    std::map<Id, Listener> listeners_;
    Id nextId_ = 1;
};

// The program-wide events of the account area.
struct AccountEvents {
    // "account.banned": a request was answered with a banned 403.
    Signal accountBanned;
    // The shared request function cleared the session after a 401.
    Signal sessionExpired;
    // A ledger was opened or closed (the guards read isDatabaseOpen).
    Signal ledgerChanged;
};

// Name of the banned event inside the core and towards the page.
inline constexpr std::string_view kAccountBannedEvent = "account.banned";
// The signed-in state changed (also when a ledger was opened or closed).
inline constexpr std::string_view kAuthChangedEvent = "auth.changed";
// The core asks the page to show a route.
inline constexpr std::string_view kNavigateEvent = "app.navigate";

class PageNavigator {
public:
    explicit PageNavigator(bridge::EventSink* sink = nullptr) : sink_(sink) {}
    void setSink(bridge::EventSink* sink) { sink_ = sink; }

    // The route the page shows, as it reported it (path and query).
    const std::string& currentRoute() const { return route_; }
    void setCurrentRoute(std::string route) { route_ = std::move(route); }
    bool isOnPath(std::string_view prefix) const { return std::string_view(route_).substr(0, prefix.size()) == prefix; }

    // Asks the page to show `path`; `replace` replaces the history entry.
    void navigate(const std::string& path, bool replace);

private:
    bridge::EventSink* sink_;
    std::string route_ = "/";
};

} // namespace quavel::account
