// Asking the coach, and the conversation kept per user on this device.
#include "coach/money_coach.hpp"
#include "coach_fixture.hpp"

#include <gtest/gtest.h>

namespace quavel::coach::testing {
namespace {

using account::setup::testing::kUserId;

// The refusal text when the ledger has fewer than three transactions; the tests compare it word
// for word against the "error" field.
constexpr const char* kNeedsMore =
    "The coach needs at least 3 transactions to analyse your finances. Add a few transactions first.";

// The fixture holds every request to "/api/ai/chat", so a question stays waiting until the test
// calls http.respond.
struct ConversationTest : CoachFixture {};

TEST_F(ConversationTest, AReplyJoinsTheConversationAfterTheQuestionWhichTheServerSeesWhole) {
    startSignedIn();
    openLedger(3);
    // The leading spaces and the trailing newline are trimmed: both the stored and the sent
    // message read "Where does my money go?".
    auto first = startAsking("  Where does my money go?\n");
    // The shared optional stays empty because the chat request is held; only http.respond followed
    // by a loop run fills it.
    ASSERT_FALSE(first->has_value()) << "answers once the reply is in";
    // The question is in the conversation, and stored, before the reply.
    const auto told = events.named("coach.changed");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().second["messages"], messages({{"user", "Where does my money go?"}}));
    EXPECT_TRUE(told.back().second["waiting"].get<bool>());
    EXPECT_EQ(stored(kUserId), messages({{"user", "Where does my money go?"}}));
    EXPECT_TRUE(state()["waiting"].get<bool>());

    const auto requests = chatRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    bool bearer = false;
    // All headers are scanned, so header order does not matter; "token-7" is the token the
    // signed-in setup gives.
    for (const auto& [name, value] : request.headers) bearer |= name == "Authorization" && value == "Bearer token-7";
    EXPECT_TRUE(bearer) << "sent through the shared request function";
    const Json body = Json::parse(request.body.value_or(""));
    EXPECT_EQ(body["messages"], messages({{"user", "Where does my money go?"}}));
    // The count of 3 is the three expenses from openLedger(3).
    EXPECT_EQ(body["summary"]["transactionCount"], 3);
    const std::string operation = body["operationId"];
    // rfind at position 0 checks for the "chat-" prefix; the id is then 5 + 36 = 41 characters
    // long.
    EXPECT_EQ(operation.rfind("chat-", 0), 0u);
    EXPECT_EQ(operation.size(), 5u + 36u);

    // The newline inside the reply is kept as it is in the stored assistant message.
    http.respond(200, R"({"reply":"Mostly food.\nSome rent."})");
    loop.runUntilIdle();
    ASSERT_TRUE(first->has_value());
    const Json answered = (*first)->value;
    EXPECT_TRUE((*first)->ok);
    const Json expected = messages({{"user", "Where does my money go?"}, {"assistant", "Mostly food.\nSome rent."}});
    EXPECT_EQ(answered["messages"], expected);
    EXPECT_FALSE(answered["waiting"].get<bool>());
    EXPECT_TRUE(answered["error"].is_null());
    EXPECT_EQ(stored(kUserId), expected);
    EXPECT_EQ(events.named("coach.changed").back().second["messages"], expected);

    // The next question carries the conversation so far.
    auto second = startAsking("And rent?");
    // The second request's history holds the first question, its reply and the new question, so it
    // has 3 messages.
    const Json next = Json::parse(chatRequests().at(1).body.value_or(""));
    EXPECT_EQ(next["messages"].size(), 3u);
    EXPECT_EQ(next["messages"][2], (Json{{"role", "user"}, {"content", "And rent?"}}));
    // Each question gets its own operation id.
    EXPECT_NE(next["operationId"], body["operationId"]);
    http.respond(200, R"({"reply":"Rent is 30%."})");
    loop.runUntilIdle();
    // Once "Rent is 30%." arrives the conversation holds two questions and two replies.
    EXPECT_EQ((*second)->value["messages"].size(), 4u);
}

TEST_F(ConversationTest, AFailedAnswerLeavesTheConversationAsItWasWithTheRightError) {
    struct Case {
        const char* name;
        // Each case gets both the HTTP fake and the virtual loop, so a case can move time as well
        // as answer.
        std::function<void(account::testing::FakeHttpClient&, platform::VirtualEventLoop&)> answer;
        const char* error;
    };
    const Case cases[] = {
        {"error status with its text", [](auto& http, auto&) { http.respond(500, R"({"error":"AI is resting"})"); },
         "AI is resting"},
        {"error status without one", [](auto& http, auto&) { http.respond(502, R"({"detail":"x"})"); },
         "The advisor could not answer just now."},
        {"error status with an empty one", [](auto& http, auto&) { http.respond(429, R"({"error":""})"); },
         "The advisor could not answer just now."},
        {"success without a reply text", [](auto& http, auto&) { http.respond(200, R"({"reply":42})"); },
         "The advisor could not answer just now."},
        {"no answer", [](auto& http, auto&) { http.failNext("connection refused"); },
         "Network error. Please try again."},
        {"an answer that is no JSON", [](auto& http, auto&) { http.respond(200, "<html>gateway</html>"); },
         "Network error. Please try again."},
        {"an error that is no JSON", [](auto& http, auto&) { http.respond(500, "oops"); },
         "Network error. Please try again."},
        // The reply that comes after the time limit is not taken either.
        {"no answer in time",
         [](auto& http, auto& loop) {
             // Moving virtual time past kAnswerTimeLimit ends the wait; the reply that
             // http.respond sends afterwards is too late and is dropped.
             loop.advance(kAnswerTimeLimit);
             loop.runUntilIdle();
             http.respond(200, R"({"reply":"Too late"})");
         },
         "Network error. Please try again."},
    };
    startSignedIn();
    openLedger(4);
    // A good exchange first, so "before" holds two messages that every failing case must return to
    // exactly.
    auto earlier = startAsking("Hello");
    http.respond(200, R"({"reply":"Hi"})");
    loop.runUntilIdle();
    const Json before = messages({{"user", "Hello"}, {"assistant", "Hi"}});
    ASSERT_EQ((*earlier)->value["messages"], before);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = startAsking("Why?");
        // Three entries while waiting: the earlier question and reply, plus "Why?".
        EXPECT_EQ(stored(kUserId).size(), 3u) << "the question is stored while it waits";
        c.answer(http, loop);
        loop.runUntilIdle();
        ASSERT_TRUE(answer->has_value());
        const Json after = (*answer)->value;
        // After a failure "Why?" is removed again, both in the answer and in settings.
        EXPECT_EQ(after["messages"], before);
        EXPECT_EQ(after["error"], c.error);
        EXPECT_FALSE(after["waiting"].get<bool>());
        EXPECT_EQ(stored(kUserId), before);
        // The event carries the same error as the answer.
        EXPECT_EQ(events.named("coach.changed").back().second["error"], c.error);
    }
    // The next question clears the error at once.
    auto next = startAsking("Again?");
    // The error is already null while the new question waits, before any reply.
    EXPECT_TRUE(state()["error"].is_null());
    http.respond(200, R"({"reply":"Yes"})");
    loop.runUntilIdle();
    EXPECT_TRUE((*next)->value["error"].is_null());
}

TEST_F(ConversationTest, QuestionsThatAreNotSent) {
    startSignedIn();
    openLedger(2);
    // Too few transactions: the error, nothing sent, nothing kept.
    Answer answer = ask("How am I doing?");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value["error"], kNeedsMore);
    EXPECT_TRUE(answer.value["messages"].empty());
    EXPECT_FALSE(answer.value["figures"]["enough"].get<bool>());
    EXPECT_EQ(chatRequests().size(), 0u);
    // Null means no settings entry was written at all, since stored returns null when the key is
    // absent.
    EXPECT_TRUE(stored(kUserId).is_null());

    // Blank: nothing changes, not even the error.
    answer = ask(" \n\t ");
    // After trimming, blank text leaves the state untouched, so the earlier refusal is still
    // shown.
    EXPECT_EQ(answer.value["error"], kNeedsMore);

    // A pending occurrence counts toward the three.
    ledger::Transaction pending;
    pending.amount = 7;
    pending.paid = false;
    // With paid set to false this is the third transaction, and it unlocks the question.
    view().addTransaction(pending);
    auto first = startAsking("First?");
    EXPECT_EQ(chatRequests().size(), 1u);
    EXPECT_TRUE(state()["error"].is_null());

    // While one waits, another is ignored.
    const Answer second = ask("Second?");
    EXPECT_EQ(second.value["messages"], messages({{"user", "First?"}}));
    EXPECT_TRUE(second.value["waiting"].get<bool>());
    EXPECT_EQ(chatRequests().size(), 1u);
    http.respond(200, R"({"reply":"Fine"})");
    loop.runUntilIdle();
    EXPECT_EQ((*first)->value["messages"], messages({{"user", "First?"}, {"assistant", "Fine"}}));
}

TEST_F(ConversationTest, StateCarriesTheIntroductionAndTheFigures) {
    start();
    openLedger(1);
    Json s = state();
    EXPECT_FALSE(s["acknowledged"].get<bool>());
    // One transaction leaves 3 − 1 = 2 to add.
    EXPECT_EQ(s["figures"]["placeholder"], "Add 2 more transactions to unlock chat");
    EXPECT_EQ(s["figures"]["card"]["transactions"]["badge"], "1/3");
    // The label comes from addExpense's default date of 2025-03-10.
    EXPECT_EQ(s["figures"]["periodLabel"], "Mar 2025");

    s = call("coach.acknowledge", {{"viewId", viewId}}).value;
    EXPECT_TRUE(s["acknowledged"].get<bool>());
    // The flag is stored under one key that is not per user, which is why any user sees it after a
    // restart.
    EXPECT_EQ(settings.get(kAcknowledgedKey), "1");
    // Accepted on this device: a new run, any user, knows it.
    core.reset();
    startSignedIn();
    openView();
    EXPECT_TRUE(state()["acknowledged"].get<bool>());
}

TEST_F(ConversationTest, EachUserAndTheGuestHaveTheirOwnConversationAcrossRuns) {
    start(); // nobody signed in
    openLedger(3);
    auto guest = startAsking("Guest question");
    http.respond(200, R"({"reply":"Guest reply"})");
    loop.runUntilIdle();
    const Json guestTalk = messages({{"user", "Guest question"}, {"assistant", "Guest reply"}});
    // The guest's conversation is read with an empty user id.
    EXPECT_EQ(stored(""), guestTalk);

    // The next run signs a user in: another conversation.
    core.reset();
    startSignedIn();
    openLedger(3);
    EXPECT_TRUE(state()["messages"].empty());
    auto mine = startAsking("Mine");
    http.respond(200, R"({"reply":"Yours"})");
    loop.runUntilIdle();
    const Json userTalk = messages({{"user", "Mine"}, {"assistant", "Yours"}});
    EXPECT_EQ(stored(kUserId), userTalk);
    EXPECT_EQ(stored(""), guestTalk);

    // Signing out within the run shows the guest's again, signing in the user's.
    ASSERT_TRUE(call("auth.logout", {{"discardUnsavedChanges", true}}).ok);
    loop.runUntilIdle();
    openLedger(0);
    EXPECT_EQ(state()["messages"], guestTalk);

    // A new run on the same settings store reads it back.
    core.reset();
    startSignedIn();
    openLedger(0);
    EXPECT_EQ(state()["messages"], userTalk);
}

TEST_F(ConversationTest, ClearEmptiesTheConversationAndRemovesItsEntry) {
    startSignedIn();
    openLedger(3);
    // Another user's entry is seeded so the test can show that clear removes only the signed-in
    // user's.
    settings.set(historyKey("someone-else"), messages({{"user", "Theirs"}}).dump());
    auto asked = startAsking("Q");
    http.respond(200, R"({"reply":"A"})");
    loop.runUntilIdle();
    ASSERT_FALSE(stored(kUserId).is_null());

    const Answer cleared = call("coach.clear", {{"viewId", viewId}});
    EXPECT_TRUE(cleared.value["messages"].empty());
    EXPECT_TRUE(stored(kUserId).is_null());
    EXPECT_TRUE(events.named("coach.changed").back().second["messages"].empty());
    EXPECT_FALSE(stored("someone-else").is_null()) << "only the signed-in user's conversation";

    // An answer that arrives after a clear is not brought back.
    auto late = startAsking("Late?");
    // A clear while a question waits; the reply that follows must not bring anything back.
    call("coach.clear", {{"viewId", viewId}});
    http.respond(200, R"({"reply":"Too late"})");
    loop.runUntilIdle();
    EXPECT_TRUE((*late)->value["messages"].empty());
    EXPECT_TRUE(stored(kUserId).is_null());
}

TEST_F(ConversationTest, AStoredConversationThatDoesNotReadStartsEmptyOrKeepsItsGoodEntries) {
    struct Case {
        const char* stored;
        Json messages;
    };
    const Case cases[] = {
        {"not json", Json::array()},
        {R"({"role":"user"})", Json::array()},
        {R"([{"role":"user","content":"kept"},{"role":"system","content":"x"},{"role":"assistant"},7])",
         messages({{"user", "kept"}})},
    };
    for (const auto& c : cases) {
        // The entry is written before the reset so the new core reads it when it starts.
        settings.set(historyKey(kUserId), c.stored);
        core.reset();
        startSignedIn();
        openLedger(0);
        EXPECT_EQ(state()["messages"], c.messages) << c.stored;
    }
}

} // namespace
} // namespace quavel::coach::testing
