/*
 * Reads and writes the coach's conversations and its acknowledgement flag in a key-value settings
 * store. Any exception the store throws becomes a logged warning and a neutral result. Loading
 * parses leniently and keeps only well-formed messages, so a damaged entry never stops the coach.
 * Saving an empty conversation removes its entry instead of writing an empty array.
 */
#include "coach/conversation_store.hpp"

#include "platform/key_value_store.hpp"
#include "platform/logger.hpp"

#include <exception>

namespace quavel::coach {

namespace {

constexpr const char* kLogTag = "[MoneyCoach] Local settings store failed:";

bool isMessage(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    const auto role = j.find("role");
    const auto content = j.find("content");
    return role != j.end() && content != j.end() && role->is_string() && content->is_string() &&
           (*role == "user" || *role == "assistant");
}

} // namespace

std::string historyKey(std::string_view userId) {
    // An empty id falls back to the guest key, so every signed-out session shares one
    // conversation.
    return std::string(kHistoryKeyPrefix) + (userId.empty() ? std::string("guest") : std::string(userId));
}

Conversation ConversationStore::load(const std::string& key) const {
    std::optional<std::string> text;
    try {
        text = settings_.get(key);
    } catch (const std::exception& e) {
        log_.warning(kLogTag, e.what());
        return {};
    }
    if (!text) return {};
    // Parses without throwing: malformed text yields a discarded value, which is treated like a
    // missing entry.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return {};
    Conversation messages;
    // Each bad entry (missing field, non-text field or unknown role) is skipped alone; the rest
    // keep their order.
    for (const auto& entry : json)
        if (isMessage(entry)) messages.push_back(entry.get<CoachMessage>());
    return messages;
}

void ConversationStore::save(const std::string& key, const Conversation& messages) {
    try {
        if (messages.empty())
            settings_.remove(key);
        else
            settings_.set(key, nlohmann::json(messages).dump());
    } catch (const std::exception& e) {
        log_.warning(kLogTag, e.what());
    }
}

bool ConversationStore::acknowledged() const {
    try {
        // Only the exact text "1" counts; a missing entry compares unequal and reads as false.
        return settings_.get(kAcknowledgedKey) == "1";
    } catch (const std::exception& e) {
        log_.warning(kLogTag, e.what());
        return false;
    }
}

void ConversationStore::acknowledge() {
    try {
        settings_.set(kAcknowledgedKey, "1");
    } catch (const std::exception& e) {
        log_.warning(kLogTag, e.what());
    }
}

} // namespace quavel::coach
