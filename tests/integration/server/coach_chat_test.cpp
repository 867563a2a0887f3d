// The money coach's side of a chat request on plain JSON: the summary cut to
// the program's figures, the reply read from a model's text, and the
// conversation as each of the four request formats carries it.
#include "ai/coach_chat.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quavel::server::ai {
namespace {
using nlohmann::json;

// Joins times copies of piece to build the over-long inputs that the limit tests need.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Only known keys with the expected type survive. So the string "expense", the null "net", the
// unknown "notes" and "walletNames", the object "months", the non-object category entries and
// "payees" all go. The budget loses its numeric name, and the goal loses only its infinite
// "saved".
TEST(CoachChat, TheSummaryKeepsOnlyTheProgramsFiguresOfTheirTypes) {
    json sent = json::parse(R"({
        "currency": "USD", "periodLabel": "Mar 2025", "income": 10, "expense": "20", "net": null,
        "transactionCount": 3, "walletCount": 1, "walletNames": ["Main"], "notes": "rent paid to J. Smith",
        "categories": [{"name": "Food", "spent": 20, "share": 100, "payees": ["Corner Market"]}, "Food", 7],
        "months": {"month": "Mar 2025"},
        "budgets": [{"name": 12, "limit": 100, "spent": 20}],
        "goals": [{"name": "Car", "target": 5000}]})");
    sent["goals"][0]["saved"] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(coachSummary(sent), json::parse(R"({
        "currency": "USD", "periodLabel": "Mar 2025", "income": 10, "transactionCount": 3, "walletCount": 1,
        "categories": [{"name": "Food", "spent": 20, "share": 100}],
        "budgets": [{"limit": 100, "spent": 20}],
        "goals": [{"name": "Car", "target": 5000}]})"));
}

// Text is cut by characters rather than bytes, so 300 "é" become 200. Lists keep their first 500
// entries, and any value that is not an object throws UnusableChat.
TEST(CoachChat, SummaryTextsAndListsAreBounded) {
    json categories = json::array();
    for (int i = 0; i < 600; ++i) categories.push_back({{"name", "C" + std::to_string(i)}, {"spent", i}});
    const json summary = coachSummary({{"periodLabel", repeated("é", 300)}, {"categories", categories}});
    EXPECT_EQ(summary["periodLabel"], repeated("é", 200));
    EXPECT_EQ(summary["categories"].size(), 500u);
    for (const json& notAnObject : {json(), json("income 4200"), json::array({1})})
        EXPECT_THROW(coachSummary(notAnObject), UnusableChat) << notAnObject;
}

// The summary follows the marker as JSON, so parsing the rest of the text gives back the summary
// unchanged.
TEST(CoachChat, TheInstructionsCarryTheRulesAndEndWithTheSummary) {
    const json summary = {{"currency", "EUR"}, {"income", 4200}};
    const std::string text = coachInstructions(summary);
    for (const char* rule : {"investments, tax or debt", "Never ask for a password", "card number", "plain text",
                             "Keep to the summary"})
        EXPECT_NE(text.find(rule), std::string::npos) << rule;
    const auto marker = std::string("Financial summary (JSON):\n");
    ASSERT_NE(text.find(marker), std::string::npos);
    EXPECT_EQ(json::parse(text.substr(text.find(marker) + marker.size())), summary);
}

// Replies are trimmed and capped at 8000 characters and at 16 KiB. The byte cut falls between
// characters: 6000 "€" (18000 bytes) become 16384 / 3 = 5461 characters, or 16383 bytes. A reply
// that is all whitespace throws WireError.
TEST(CoachChat, TheReplyIsTrimmedAndCutAtACharacter) {
    struct Case {
        std::string name;
        std::string text;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"trimmed", "\n  Spend less on food.\nCook at home. \r\n", "Spend less on food.\nCook at home."},
        {"8000 characters at most", repeated("a", 9000), repeated("a", 8000)},
        // 6000 three-byte characters are 18000 bytes: cut at 16 KiB, between characters.
        {"16 KiB at most", repeated("€", 6000), repeated("€", 16 * 1024 / 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(coachReply(c.text), c.reply) << c.name;
    EXPECT_THROW(coachReply(" \n\t "), WireError);
}

// A reply at its longest, 9000 "ab" cut to 8000 characters, must still pass chatTurnsOf, so all
// three turns are kept.
TEST(CoachChat, TheReplyAlwaysFitsBackIntoTheConversation) {
    const json messages = json::array({{{"role", "user"}, {"content", "Hi"}},
                                       {{"role", "assistant"}, {"content", coachReply(repeated("ab", 9000))}},
                                       {{"role", "user"}, {"content", "And now?"}}});
    EXPECT_EQ(chatTurnsOf(messages).size(), 3u);
}

AiTarget targetFor(const std::string& wireApi) {
    AiTarget target;
    target.provider.wireApi = wireApi;
    target.provider.baseUrl = "https://ai.example/v1/";
    target.model = "chat-small";
    target.apiKey = "sk-test-key";
    return target;
}

const Conversation kConversation{.system = "Coach rules",
                                 .turns = {{"user", "How much?"}, {"assistant", "3100."}, {"user", "Where?"}}};

// gemini names the assistant "model" and wraps text in parts. chat_completions sends the system
// text as the first message, while the others carry it in a separate field. anthropic also sends
// max_tokens 2048.
TEST(CoachChat, EachFormatCarriesTheTurnsAndTheSystemText) {
    struct Case {
        std::string wireApi;
        std::string url;
        json expected;
    };
    const std::vector<Case> cases = {
        {"gemini", "https://ai.example/v1/models/chat-small:generateContent", json::parse(R"({
            "contents": [{"role": "user", "parts": [{"text": "How much?"}]},
                         {"role": "model", "parts": [{"text": "3100."}]},
                         {"role": "user", "parts": [{"text": "Where?"}]}],
            "systemInstruction": {"parts": [{"text": "Coach rules"}]}})")},
        {"responses", "https://ai.example/v1/responses", json::parse(R"({
            "model": "chat-small", "instructions": "Coach rules",
            "input": [{"role": "user", "content": "How much?"}, {"role": "assistant", "content": "3100."},
                      {"role": "user", "content": "Where?"}]})")},
        {"chat_completions", "https://ai.example/v1/chat/completions", json::parse(R"({
            "model": "chat-small",
            "messages": [{"role": "system", "content": "Coach rules"}, {"role": "user", "content": "How much?"},
                         {"role": "assistant", "content": "3100."}, {"role": "user", "content": "Where?"}]})")},
        {"anthropic", "https://ai.example/v1/messages", json::parse(R"({
            "model": "chat-small", "max_tokens": 2048, "system": "Coach rules",
            "messages": [{"role": "user", "content": "How much?"}, {"role": "assistant", "content": "3100."},
                         {"role": "user", "content": "Where?"}]})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wireApi);
        const WireRequest request = conversationRequest(targetFor(c.wireApi), kConversation);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, c.url);
        EXPECT_EQ(json::parse(request.body), c.expected);
    }
}

// Before sending, a leading assistant turn is dropped and consecutive turns of the same role are
// merged with a blank line between them. The roles then alternate, starting with the user.
TEST(CoachChat, TurnsAlternateAndOpenWithTheUser) {
    const Conversation uneven{.system = "Coach rules",
                              .turns = {{"assistant", "Hello, ask me anything."},
                                        {"user", "How much?"},
                                        {"user", "And where?"},
                                        {"assistant", "3100."},
                                        {"assistant", "Mostly food."},
                                        {"user", "Thanks. Next month?"}}};
    const json body = json::parse(conversationRequest(targetFor("anthropic"), uneven).body);
    EXPECT_EQ(body["messages"], json::parse(R"([
        {"role": "user", "content": "How much?\n\nAnd where?"},
        {"role": "assistant", "content": "3100.\n\nMostly food."},
        {"role": "user", "content": "Thanks. Next month?"}])"));
}

// The last turn must be the user's. An answered or empty conversation throws WireError, and so
// does an unknown format.
TEST(CoachChat, AConversationMustEndWithAQuestionInAKnownFormat) {
    const Conversation answered{.turns = {{"user", "How much?"}, {"assistant", "3100."}}};
    EXPECT_THROW(conversationRequest(targetFor("gemini"), answered), WireError);
    EXPECT_THROW(conversationRequest(targetFor("gemini"), Conversation{}), WireError);
    EXPECT_THROW(conversationRequest(targetFor("ollama"), kConversation), WireError);
}

} // namespace
} // namespace quavel::server::ai
