#pragma once
// Where the coach keeps what it must remember on this device, in the Local
// settings store: whether the introduction was accepted, and one conversation
// per user ("guest" when nobody is signed in) as a JSON array of
// {role, content}, oldest first; an empty conversation has no entry. A store
// that cannot be read or written is logged and otherwise ignored: the
// conversation then starts empty or is simply not kept.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quavel::platform {
class KeyValueStore;
class Logger;
} // namespace quavel::platform

namespace quavel::coach {

inline constexpr const char* kAcknowledgedKey = "quavel_advisor_ack";
inline constexpr const char* kHistoryKeyPrefix = "quavel_advisor_history_";

struct CoachMessage {
    std::string role; // "user" or "assistant"
    std::string content;
    bool operator==(const CoachMessage&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(CoachMessage, role, content)

using Conversation = std::vector<CoachMessage>;

// "quavel_advisor_history_" and the user's id, or "guest" without one.
std::string historyKey(std::string_view userId);

class ConversationStore {
public:
    ConversationStore(platform::KeyValueStore& settings, platform::Logger& log) : settings_(settings), log_(log) {}

    // The stored conversation; entries that are not {role, content} texts with
    // a known role are left out, an unreadable entry reads as empty.
    Conversation load(const std::string& key) const;
    void save(const std::string& key, const Conversation& messages);

    bool acknowledged() const;
    void acknowledge();

private:
    platform::KeyValueStore& settings_;
    platform::Logger& log_;
};

} // namespace quavel::coach
