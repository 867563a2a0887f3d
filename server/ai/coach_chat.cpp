/*
 * Checks a chat request's messages into ChatTurns, cuts a client-sent financial summary down to
 * the fields named in the kTopFields and kLists tables, and joins the fixed coach instructions
 * with that cut summary into one system text. coachSummary is meant to run before
 * coachInstructions, so that only kept fields reach the model. coachReply trims and bounds a
 * model's answer. Length limits on turns, summary texts and replies are all measured in UTF-8
 * characters, counted by skipping continuation bytes, so a reply cut by coachReply passes the turn
 * check of chatTurnsOf when sent back.
 */
#include "ai/coach_chat.hpp"

#include <cmath>
#include <span>

namespace quavel::server::ai {

namespace {
using nlohmann::json;

// The byte bound passed with this limit is four times it, since a UTF-8 character takes at most
// four bytes, so for valid UTF-8 the character count is what cuts.
constexpr std::size_t kMaxSummaryText = 200;
// Only object entries count toward this cap; other entries are skipped without using a slot.
constexpr std::size_t kMaxSummaryEntries = 500;

constexpr const char* kInstructions =
    R"(You are the money coach in Quavel, a personal finance app. You talk with one user about their own finances, using only the financial summary below, which their app built from their ledger on their device.
- Explain their own figures in plain words: where the money goes, how the months compare, how their budgets and goals stand, and practical ways to spend less or save more.
- Keep to the summary. When a question needs figures it does not hold (single transactions, merchants, dates, balances), say so instead of guessing, and never make up numbers.
- You are software, not a licensed professional: decline to give advice on investments, tax or debt, and suggest speaking to someone qualified about those.
- Never ask for a password, passphrase, card number or account number. If the user types one, tell them not to share it here.
- Answer in plain text without Markdown, tables or code, in a few short paragraphs at most, in the language the user writes in.
- Amounts are in the summary's currency; a category's share is its percentage of all spending.

Financial summary (JSON):
)";

// A byte of the form 10xxxxxx continues a character; every other byte starts one.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts bytes that start a character: "café" is 5 bytes but 4 characters.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if (!isContinuationByte(c)) ++count;
    return count;
}

// At most `maxCharacters` characters and `maxBytes` bytes of `text`, never
// ending inside a character.
std::string_view prefixOf(std::string_view text, std::size_t maxCharacters, std::size_t maxBytes) {
    std::size_t characters = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        // next walks past continuation bytes so that each step takes one whole character. For "aé"
        // with maxBytes 2: 'a' gives end 1, then é spans bytes 1 to 3, next is 3 > 2, so the loop
        // stops and "a" is returned.
        std::size_t next = end + 1;
        while (next < text.size() && isContinuationByte(text[next])) ++next;
        if (characters + 1 > maxCharacters || next > maxBytes) break;
        ++characters;
        end = next;
    }
    return text.substr(0, end);
}

// Only ASCII blanks are stripped; text made only of them gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

enum class Kind { Text, Number };
struct Field {
    const char* name;
    Kind kind;
};

// The summary's figures as the program builds them.
const Field kTopFields[] = {{"currency", Kind::Text},       {"periodLabel", Kind::Text},
                            {"income", Kind::Number},       {"expense", Kind::Number},
                            {"net", Kind::Number},          {"transactionCount", Kind::Number},
                            {"walletCount", Kind::Number}};
const Field kCategoryFields[] = {{"name", Kind::Text}, {"spent", Kind::Number}, {"share", Kind::Number}};
const Field kMonthFields[] = {{"month", Kind::Text}, {"income", Kind::Number}, {"expense", Kind::Number}};
const Field kBudgetFields[] = {{"name", Kind::Text}, {"limit", Kind::Number}, {"spent", Kind::Number}};
const Field kGoalFields[] = {{"name", Kind::Text}, {"target", Kind::Number}, {"saved", Kind::Number}};

// An array in the summary named `name`, whose entries each keep only `fields`.
struct List {
    const char* name;
    std::span<const Field> fields;
};
const List kLists[] = {{"categories", kCategoryFields},
                       {"months", kMonthFields},
                       {"budgets", kBudgetFields},
                       {"goals", kGoalFields}};

// The fields of `from` that are known and of their kind.
json knownFields(const json& from, std::span<const Field> fields) {
    // A field of the wrong kind is dropped rather than converted: {"income": "12"} loses income.
    // Texts are cut by prefixOf; numbers must be finite and are copied unchanged, integer or
    // floating.
    json kept = json::object();
    for (const auto& field : fields) {
        const auto found = from.find(field.name);
        if (found == from.end()) continue;
        if (field.kind == Kind::Text && found->is_string())
            kept[field.name] = std::string(prefixOf(found->get_ref<const std::string&>(), kMaxSummaryText,
                                                    kMaxSummaryText * 4));
        else if (field.kind == Kind::Number && found->is_number() && std::isfinite(found->get<double>()))
            kept[field.name] = *found;
    }
    return kept;
}
} // namespace

std::vector<ChatTurn> chatTurnsOf(const json& messages) {
    if (!messages.is_array() || messages.empty()) throw UnusableChat("The conversation holds no question.");
    if (messages.size() > kMaxChatTurns)
        throw UnusableChat("This conversation has grown too long for the coach. Clear the conversation history and "
                           "ask again.");
    std::vector<ChatTurn> turns;
    turns.reserve(messages.size());
    for (const auto& message : messages) {
        // find runs only on objects; end() stands in for a missing key, so one comparison covers
        // both a non-object and an absent field.
        const auto role = message.is_object() ? message.find("role") : message.end();
        const auto content = message.is_object() ? message.find("content") : message.end();
        if (!message.is_object() || role == message.end() || !role->is_string() ||
            (*role != "user" && *role != "assistant"))
            throw UnusableChat("Each message of the conversation must come from the user or the assistant.");
        if (content == message.end() || !content->is_string())
            throw UnusableChat("Each message of the conversation must be text.");
        const std::string& text = content->get_ref<const std::string&>();
        // The limit is in characters, the same measure prefixOf uses in coachReply.
        if (characterCount(text) > kMaxTurnCharacters)
            throw UnusableChat("A message is too long (the limit is 8000 characters).");
        turns.push_back({role->get<std::string>(), text});
    }
    // back() is valid because an empty array was rejected at the start; a last turn holding only
    // blanks counts as no question.
    if (turns.back().role != "user" || trimmed(turns.back().content).empty())
        throw UnusableChat("The conversation must end with your question.");
    return turns;
}

json coachSummary(const json& summary) {
    if (!summary.is_object()) throw UnusableChat("The financial summary is missing.");
    // A list that is absent or not an array is left out entirely rather than written as an empty
    // list.
    json kept = knownFields(summary, kTopFields);
    for (const auto& list : kLists) {
        const auto found = summary.find(list.name);
        if (found == summary.end() || !found->is_array()) continue;
        json entries = json::array();
        for (const auto& entry : *found) {
            // The list is cut at its first 500 kept entries; the rest are ignored, not rejected.
            if (entries.size() == kMaxSummaryEntries) break;
            if (entry.is_object()) entries.push_back(knownFields(entry, list.fields));
        }
        kept[list.name] = std::move(entries);
    }
    return kept;
}

// dump(1) indents the JSON by one space per level.
std::string coachInstructions(const json& summary) { return kInstructions + summary.dump(1); }

std::string coachReply(std::string_view text) {
    const std::string_view reply = trimmed(text);
    // A blank answer throws WireError, like other answers lacking text, rather than UnusableChat,
    // which is kept for the user's own input.
    if (reply.empty()) throw WireError("the answer holds no text");
    // Both bounds apply: 8000 characters of a script with three-byte characters would be 24000
    // bytes, so the 16 KiB bound cuts it to 5461 characters (16383 bytes).
    return std::string(prefixOf(reply, kMaxTurnCharacters, kMaxReplyBytes));
}

} // namespace quavel::server::ai
