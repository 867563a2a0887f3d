/*
 * Tests CommandRegistry. Handlers are registered by name as sync or async; dispatch decodes the
 * JSON arguments into a struct, runs the handler, and answers its Reply with either the result or
 * an error object holding a name and a message. Async handlers answer through a Completion whose
 * first use wins, and later answers are ignored. Reloading the page moves a generation that
 * handlers see in their CallContext, and listeners are told the old generation.
 */
#include "bridge/bridge.hpp"
#include "storage/result.hpp"
#include "storage/storage_error.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quavel::bridge {
namespace {

// count records how often the reply fired, so tests can prove that exactly one answer arrived.
struct Answer {
    int count = 0;
    bool ok = false;
    Json value;
};

// The Reply writes into a caller-owned Answer by reference, so that Answer must stay alive until
// the reply fires.
Reply replyInto(Answer& a) {
    return Reply([&a](bool ok, const Json& v) {
        ++a.count;
        a.ok = ok;
        a.value = v;
    });
}

struct DoubleArgs {
    int n = 0;
};
// n has no default here, so a missing, null or wrongly typed n fails decoding before the handler
// runs.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DoubleArgs, n)

struct NoteArgs {
    std::string text;
    std::optional<std::string> tag;
    int times = 1;
};
// With defaults, absent or null fields keep the struct's values (tag empty, times 1), but a
// present field of the wrong type still fails.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(NoteArgs, text, tag, times)

struct RegistryTest : ::testing::Test {
    CommandRegistry registry;
    Answer call(std::string_view name, const Json& args = Json::object()) {
        Answer a;
        registry.dispatch(name, args, replyInto(a));
        return a;
    }
};

TEST_F(RegistryTest, ArgumentsAreDecodedBeforeTheHandlerRuns) {
    int runs = 0;
    registry.sync("math.double", [&](const DoubleArgs& a) {
        ++runs;
        return a.n * 2;
    });
    registry.sync("notes.add", [&](const NoteArgs& a) {
        ++runs;
        return Json{{"text", a.text}, {"tag", a.tag}, {"times", a.times}};
    });

    // 21 decodes into n and the handler returns 21 * 2 = 42 as the answer.
    const auto doubled = call("math.double", {{"n", 21}});
    EXPECT_TRUE(doubled.ok);
    EXPECT_EQ(doubled.value, 42);
    // A null field reads as its default, as an absent one does.
    EXPECT_EQ(call("notes.add", {{"text", "hi"}, {"tag", nullptr}, {"times", nullptr}}).value,
              (Json{{"text", "hi"}, {"tag", nullptr}, {"times", 1}}));
    EXPECT_EQ(runs, 2);

    struct Case {
        const char* name;
        Json args;
    };
    const Case refused[] = {
        {"math.double", {{"n", "x"}}},      // wrong type
        {"math.double", Json::object()},    // missing required field
        {"math.double", {{"n", nullptr}}},  // null required field
        {"math.double", Json::array()},     // not an object
        {"notes.add", {{"text", 5}}},        // wrong type of a defaulted field
        {"notes.add", {{"tag", Json::array()}}},
    };
    // Each refused case must answer exactly once, as an ArgumentError whose message begins with
    // the shown prefix; runs staying at 2 proves no handler ran.
    for (const auto& c : refused) {
        const auto a = call(c.name, c.args);
        EXPECT_EQ(a.count, 1) << c.args.dump();
        EXPECT_FALSE(a.ok) << c.args.dump();
        EXPECT_EQ(a.value["name"], kArgumentError) << c.args.dump();
        // rfind with position 0 equals 0 only when the message starts with the prefix.
        EXPECT_EQ(a.value["message"].get<std::string>().rfind("Invalid arguments: ", 0), 0u) << a.value.dump();
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(RegistryTest, ResultsAndErrorsMapToOneShape) {
    registry.sync("none.args", [](const NoArgs&) {});
    registry.sync("store.fail", [](const NoArgs&) -> Json {
        throw BridgeError("DatabaseOwnerError", "This ledger belongs to another account");
    });
    registry.sync("storage.fail", [](const NoArgs&) -> Json { throw storage::StorageError("Disk full", "StorageError"); });
    registry.sync("store.crash", [](const NoArgs&) -> Json { throw std::runtime_error("boom"); });

    // A null argument value is accepted for NoArgs, and a void handler answers with an empty
    // object.
    EXPECT_EQ(call("none.args", nullptr).value, Json::object()); // no arguments at all is fine, void answers {}
    EXPECT_EQ(call("store.fail").value,
              (Json{{"name", "DatabaseOwnerError"}, {"message", "This ledger belongs to another account"}}));
    EXPECT_EQ(call("storage.fail").value, (Json{{"name", "StorageError"}, {"message", "Disk full"}}));
    // BridgeError and StorageError keep their own names, while any other exception becomes "Error"
    // carrying its what() text.
    EXPECT_EQ(call("store.crash").value, (Json{{"name", "Error"}, {"message", "boom"}}));
    EXPECT_EQ(call("no.such").value["name"], "UnknownCommandError");
}

TEST_F(RegistryTest, RegisteringANameTwiceFails) {
    registry.sync("host.info", [](const NoArgs&) { return 1; });
    // A duplicate name is refused whether the second registration is sync or async, and the first
    // handler stays in place.
    EXPECT_THROW(registry.sync("host.info", [](const NoArgs&) { return 2; }), std::logic_error);
    EXPECT_THROW(registry.async("host.info", [](const NoArgs&, Completion<int>) {}), std::logic_error);
    EXPECT_EQ(call("host.info").value, 1);
}

TEST_F(RegistryTest, AsyncCommandsAnswerOnceThroughTheirCompletion) {
    // The Completion is parked outside the handler so the test can answer after dispatch has
    // returned.
    std::optional<Completion<int>> parked;
    registry.async("net.slow", [&](const NoArgs&, Completion<int> done) { parked.emplace(std::move(done)); });
    registry.async("net.forgetful", [](const NoArgs&, Completion<Unit>) {});
    registry.async("net.throwsAfterParking", [&](const NoArgs&, Completion<int> done) {
        parked.emplace(done);
        throw BridgeError("NetworkError", "Network error. Please try again.");
    });
    registry.async("storage.step", [](const DoubleArgs& a, Completion<Unit> done) {
        if (a.n > 0)
            done(storage::succeeded());
        else
            done(storage::failedWith(std::make_exception_ptr(storage::StorageError("Wrong passphrase", "WrongPassphraseError"))));
    });

    Answer slow = call("net.slow");
    // Nothing has answered yet, because the handler only parked its Completion.
    EXPECT_EQ(slow.count, 0);
    // The answer is the first one given; a second answer, and a copy's, are ignored.
    Answer twice;
    registry.dispatch("net.slow", {}, replyInto(twice));
    // The copy shares the original's answered state, so copy(8) and the late fail are both ignored
    // after the 7.
    const auto copy = *parked;
    (*parked)(7);
    copy(8);
    parked->fail(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_EQ(twice.count, 1);
    EXPECT_TRUE(twice.ok);
    EXPECT_EQ(twice.value, 7);

    // A handler that drops its Completion without using it still produces exactly one answer, and
    // that answer is a failure.
    const auto forgetful = call("net.forgetful");
    EXPECT_EQ(forgetful.count, 1);
    EXPECT_FALSE(forgetful.ok);

    Answer thrown;
    // The throw answers first, with the thrown error. The parked Completion answering later, and
    // being released afterwards, both leave the count at 1.
    registry.dispatch("net.throwsAfterParking", {}, replyInto(thrown));
    EXPECT_EQ(thrown.count, 1);
    EXPECT_EQ(thrown.value["name"], "NetworkError");
    (*parked)(1);
    parked.reset();
    EXPECT_EQ(thrown.count, 1);

    // A succeeded Unit result answers with an empty object, while a failed one carries the
    // StorageError's own name and message.
    EXPECT_EQ(call("storage.step", {{"n", 1}}).value, Json::object());
    EXPECT_EQ(call("storage.step", {{"n", 0}}).value,
              (Json{{"name", "WrongPassphraseError"}, {"message", "Wrong passphrase"}}));
}

TEST_F(RegistryTest, PageReloadMovesTheGenerationAndTellsListeners) {
    // dropped receives the generation that was current before the reload.
    std::uint64_t seenGeneration = 0, dropped = 0;
    registry.sync("store.open", [&](const NoArgs&, const CallContext& ctx) {
        seenGeneration = ctx.pageGeneration;
        return 1;
    });
    registry.onPageReloaded([&](std::uint64_t old) { dropped = old; });
    call("store.open");
    const auto first = seenGeneration;
    registry.pageReloaded();
    EXPECT_EQ(dropped, first);
    call("store.open");
    // The next call sees the generation moved by exactly one.
    EXPECT_EQ(seenGeneration, first + 1);
}

} // namespace
} // namespace quavel::bridge
