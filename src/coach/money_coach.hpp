#pragma once
// The money coach's conversation: the one of the user signed in now (read
// again whenever that user changes), the red error line under it, and the one
// question that may be in flight.
//
// Asking: the text is trimmed; an empty text, or any question while one is in
// flight, changes nothing. Otherwise the error is cleared and, with fewer than
// 3 transactions, replaced by the minimum-data error (nothing is sent). Else
// the question joins the conversation (stored at once), the coach waits, and
// POST "/api/ai/chat" carries {messages, summary, operationId} through the
// shared request function. A 2xx answer with a text `reply` appends it; any
// other answer takes the question out again and shows the answer's `error`
// or "The advisor could not answer just now."; no answer in time, or one that
// is no JSON object, does the same with "Network error. Please try again.".
// Every change is stored and told to the page as "coach.changed".
//
// States: idle, or waiting for the question asked under one history key. An
// answer that arrives after the conversation was cleared is dropped; one that
// arrives after another user signed in goes to the asker's stored entry.
#include "coach/conversation_store.hpp"
#include "coach/financial_summary.hpp"
#include "platform/event_loop.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::account {
class ApiClient;
}
namespace quavel::bridge {
class EventSink;
}
namespace quavel::platform {
class KeyValueStore;
class Logger;
class SecureRandom;
} // namespace quavel::platform

namespace quavel::coach {

inline constexpr const char* kChatPath = "/api/ai/chat";
inline constexpr const char* kCoachChangedEvent = "coach.changed";
inline constexpr const char* kAdvisorFallback = "The advisor could not answer just now.";
inline constexpr const char* kNetworkError = "Network error. Please try again.";
// A reply is worth waiting for, but not forever.
inline constexpr std::chrono::milliseconds kAnswerTimeLimit{120000};

struct CoachConversation {
    Conversation messages;
    bool waiting = false;
    std::optional<std::string> error;
};
void to_json(nlohmann::json& j, const CoachConversation& c);

struct CoachDeps {
    platform::EventLoop& loop;
    account::ApiClient& api;
    // The id of the user signed in now; empty when nobody is.
    std::function<std::string()> signedInUser;
    platform::KeyValueStore& settings;
    platform::SecureRandom& random;
    platform::Logger& log;
    bridge::EventSink* events; // none: changes are not told
};

class MoneyCoach {
public:
    explicit MoneyCoach(const CoachDeps& deps);
    MoneyCoach(const MoneyCoach&) = delete;
    MoneyCoach& operator=(const MoneyCoach&) = delete;

    // The conversation of the user signed in now.
    CoachConversation conversation();
    bool acknowledged() const { return store_.acknowledged(); }
    void acknowledge() { store_.acknowledge(); }
    // Empties the conversation and removes its stored entry.
    void clear();

    // `summary` is the ledger as it stands; `done` runs once the question was
    // turned down or answered (at once when turned down).
    void ask(std::string_view text, const FinancialSummary& summary, std::function<void()> done);

private:
    struct Question {
        std::string key;
        std::uint64_t epoch;
        CoachMessage message;
    };
    // Reads the conversation again when the signed-in user changed.
    void followUser();
    void settle(const Question& question, std::optional<std::string> reply, std::optional<std::string> error);
    void tellPage();

    CoachDeps deps_;
    ConversationStore store_;
    std::string key_;
    bool loaded_ = false;
    Conversation messages_;
    std::optional<std::string> error_;
    std::optional<Question> inFlight_;
    // Moves on at every clear: an answer to a cleared question is dropped.
    std::uint64_t epoch_ = 0;
    platform::LifeToken life_;
};

// The request body: {messages, summary, operationId}.
std::string chatRequestBody(const Conversation& messages, const FinancialSummary& summary,
                            const std::string& operationId);

} // namespace quavel::coach
