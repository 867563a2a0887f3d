#pragma once
// The `updates.*` commands and the "updates.changed" event.
#include "account/api_config.hpp"

namespace quavel::bridge {
class CommandRegistry;
class EventSink;
} // namespace quavel::bridge

namespace quavel::account {
class ApiClient;
}

namespace quavel::account::updates {

class UpdateDetector;

inline constexpr const char* kUpdatesChangedEvent = "updates.changed";

// Also tells the detector when the page is loaded afresh.
void registerUpdateCommands(bridge::CommandRegistry& registry, bridge::EventSink& events, UpdateDetector& detector,
                            ApiClient& api, const PlatformKinds& platform);

} // namespace quavel::account::updates
