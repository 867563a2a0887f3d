#pragma once
// The money coach's side of a chat request: the conversation the program
// sent, checked turn by turn; its financial summary cut down to the figures
// the program builds (anything else it carries is dropped, never forwarded);
// the coach's instructions with that summary, which every provider gets as
// its system text; and the reply read from a model's text. Pure, so every
// rule is checked on plain JSON.
#include "ai/ai_wire.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server::ai {

// A conversation or summary the server will not pass on; the text is a
// sentence for the user (answered as 400).
struct UnusableChat : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

inline constexpr std::size_t kMaxChatTurns = 200;
// Characters (code points) of one turn. A reply is cut to fit it, so a
// conversation the server answered can always be sent back.
inline constexpr std::size_t kMaxTurnCharacters = 8000;
inline constexpr std::size_t kMaxReplyBytes = 16 * 1024;

// The turns of `messages`: 1 to 200 objects with `role` "user" or
// "assistant" and `content` text of at most 8000 characters, the last one a
// question (not blank) from the user. Throws UnusableChat.
std::vector<ChatTurn> chatTurnsOf(const nlohmann::json& messages);

// The summary with only its known fields, each of its type (numbers finite;
// names and labels cut to 200 characters; lists of at most 500 entries).
// Throws UnusableChat when `summary` is not an object.
nlohmann::json coachSummary(const nlohmann::json& summary);

// The coach's instructions followed by the summary as JSON.
std::string coachInstructions(const nlohmann::json& summary);

// The model's text trimmed and cut (at a character) to 8000 characters and
// 16 KiB; throws WireError when nothing is left.
std::string coachReply(std::string_view text);

} // namespace quavel::server::ai
