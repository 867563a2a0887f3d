/*
 * Checks that CommandRegistry answers each dispatched call exactly once. Synchronous handlers
 * answer with their return value or, when they throw, a name and message. Async handlers answer
 * through the Reply they are given, or with a failure when they drop or throw. A page reload
 * advances the generation handed to handlers and passes the old one to listeners.
 */
#include "bridge/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quavel::bridge {
namespace {

struct Answer {
    int count = 0;
    bool ok = false;
    Json value;
};

// Counting calls lets tests prove each call is answered once; a must outlive the returned Reply.
Reply replyInto(Answer& a) {
    return Reply([&a](bool ok, const Json& v) {
        ++a.count;
        a.ok = ok;
        a.value = v;
    });
}

// BridgeError keeps its own name and message; other exceptions become "Error", unknown commands
// "UnknownCommandError", and a wrong argument type "ArgumentError".
TEST(CommandRegistry, AnswersOnceWithTheHandlersResultOrError) {
    CommandRegistry registry;
    registry.add("math.double", [](const Json& args, const CallContext&) { return Json(arg<int>(args, "n") * 2); });
    registry.add("store.fail", [](const Json&, const CallContext&) -> Json {
        throw BridgeError("DatabaseOwnerError", "This ledger belongs to another account");
    });
    registry.add("store.crash", [](const Json&, const CallContext&) -> Json { throw std::runtime_error("boom"); });

    Answer a, b, c, d, e;
    registry.dispatch("math.double", {{"n", 21}}, replyInto(a));
    registry.dispatch("store.fail", {}, replyInto(b));
    registry.dispatch("store.crash", {}, replyInto(c));
    registry.dispatch("no.such", {}, replyInto(d));
    registry.dispatch("math.double", {{"n", "x"}}, replyInto(e));

    EXPECT_EQ(a.count, 1);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.value, 42);
    EXPECT_EQ(b.value, (Json{{"name", "DatabaseOwnerError"}, {"message", "This ledger belongs to another account"}}));
    EXPECT_EQ(c.value["name"], "Error");
    EXPECT_EQ(c.value["message"], "boom");
    EXPECT_EQ(d.value["name"], "UnknownCommandError");
    EXPECT_EQ(e.value["name"], "ArgumentError");
    for (auto* x : {&b, &c, &d, &e}) {
        EXPECT_EQ(x->count, 1);
        EXPECT_FALSE(x->ok);
    }
}

// Only the first resolve counts; a Reply dropped unanswered fails the call; and a handler that
// parks its Reply and then throws answers with the error, so later destroying the parked Reply
// adds no second answer.
TEST(CommandRegistry, AsyncHandlersAnswerLaterAndDroppedRepliesReject) {
    CommandRegistry registry;
    std::optional<Reply> parked;
    registry.addAsync("net.slow", [&](const Json&, Reply r, const CallContext&) { parked.emplace(std::move(r)); });
    registry.addAsync("net.forgetful", [](const Json&, Reply, const CallContext&) {});
    registry.addAsync("net.throwsAfterParking", [&](const Json&, Reply r, const CallContext&) {
        parked.emplace(std::move(r));
        throw BridgeError("NetworkError", "Network error. Please try again.");
    });

    Answer slow, forgetful;
    registry.dispatch("net.slow", {}, replyInto(slow));
    EXPECT_EQ(slow.count, 0);
    parked->resolve({{"ok", true}});
    parked->resolve({{"ok", false}}); // ignored
    EXPECT_EQ(slow.count, 1);
    EXPECT_EQ(slow.value["ok"], true);

    registry.dispatch("net.forgetful", {}, replyInto(forgetful));
    EXPECT_EQ(forgetful.count, 1);
    EXPECT_FALSE(forgetful.ok);

    Answer thrown;
    registry.dispatch("net.throwsAfterParking", {}, replyInto(thrown));
    EXPECT_EQ(thrown.count, 1);
    EXPECT_EQ(thrown.value["name"], "NetworkError");
    parked.reset();
    EXPECT_EQ(thrown.count, 1);
}

// The listener receives the generation that was current before the reload, and the next handler
// sees it plus one.
TEST(CommandRegistry, PageReloadMovesTheGenerationAndTellsListeners) {
    CommandRegistry registry;
    std::uint64_t seenGeneration = 0, dropped = 0;
    registry.add("store.open", [&](const Json&, const CallContext& ctx) {
        seenGeneration = ctx.pageGeneration;
        return Json(1);
    });
    registry.onPageReloaded([&](std::uint64_t old) { dropped = old; });
    Answer a;
    registry.dispatch("store.open", {}, replyInto(a));
    const auto first = seenGeneration;
    registry.pageReloaded();
    EXPECT_EQ(dropped, first);
    registry.dispatch("store.open", {}, replyInto(a));
    EXPECT_EQ(seenGeneration, first + 1);
}

} // namespace
} // namespace quavel::bridge
