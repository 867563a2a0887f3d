/*
 * Checks the bridge commands that expose the active month. The fixture pins the time zone and
 * clock, builds an ActiveMonth, registers its commands with a registry and an event recorder, then
 * drives everything through dispatch. The tests expect three things: the state's JSON shape, that
 * each accepted change answers with the new state and emits exactly one "month.changed" event
 * carrying that same payload, and that bad arguments fail as ArgumentError, emit nothing and leave
 * the state as it was.
 */
#include "app/active_month_commands.hpp"
#include "app_test_support.hpp"

#include <gtest/gtest.h>

namespace quavel::app {
namespace {

using bridge::Json;

// Keeps each emitted event name with its payload in emission order, so a test can count events and
// compare a payload with the command's answer.
struct RecordedEvents : bridge::EventSink {
    std::vector<std::pair<std::string, Json>> sent;
    void emit(std::string_view event, const Json& payload) override { sent.emplace_back(std::string(event), payload); }
};

struct Answer {
    bool ok = false;
    Json value;
};

class ActiveMonthCommandsTest : public ::testing::Test {
protected:
    // The order is required. The zone and clock must be set before the ActiveMonth is built,
    // because it reads its starting month from the clock. It must also exist before registration,
    // since the commands are given a reference to it.
    ActiveMonthCommandsTest() {
        testing::useTimeZone("Europe/Berlin");
        clock.set(testing::localMs(2025, 3, 14, 12));
        month.emplace(clock);
        registerActiveMonthCommands(registry, events, *month);
    }

    // The reply writes into a local captured by reference, so the answer is only filled for
    // commands that reply before dispatch returns; otherwise ok stays false.
    Answer call(const std::string& name, const Json& args = Json::object()) {
        Answer answer;
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& value) { answer = Answer{ok, value}; }));
        return answer;
    }

    platform::ManualClock clock{0};
    // Held in an optional so construction can wait until the constructor body has set the zone and
    // clock.
    std::optional<ActiveMonth> month;
    RecordedEvents events;
    bridge::CommandRegistry registry;
};

TEST_F(ActiveMonthCommandsTest, StateCarriesYearEntriesIndexAndActiveEntry) {
    const auto answer = call("month.state");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value["selectedYear"], 2025);
    // 14 March 2025 gives index 3, because entry 0 is the all-months entry; that is also why the
    // list has 13 entries.
    EXPECT_EQ(answer.value["activeIdx"], 3);
    EXPECT_EQ(answer.value["activeMonth"], (Json{{"year", 2025}, {"month", 3}, {"label", "March"}, {"key", "2025-3"}}));
    ASSERT_EQ(answer.value["MONTHS"].size(), 13u);
    EXPECT_EQ(answer.value["MONTHS"][0], (Json{{"year", 2025}, {"month", "all"}, {"label", "All Months"}, {"key", "2025-all"}}));
    EXPECT_TRUE(events.sent.empty());
}

TEST_F(ActiveMonthCommandsTest, EveryChangeAnswersAndAnnouncesTheNewState) {
    struct Case {
        const char* command;
        Json args;
        Json year;
        int index;
    };
    // Steps run in order on one shared state, so each row's year and index follow from the row
    // before. For example, prevYear from 2025/8 gives 2024/8, and prevYear while "all" is selected
    // stays on "all" at index 0.
    const std::vector<Case> steps = {
        {"month.goToMonth", {{"index", 8}}, 2025, 8},
        {"month.prevYear", Json::object(), 2024, 8},
        {"month.nextYear", Json::object(), 2025, 8},
        {"month.setSelectedYear", {{"year", "all"}}, "all", 0},
        {"month.prevYear", Json::object(), "all", 0},
        {"month.setSelectedYear", {{"year", 2024}}, 2024, 0},
        {"month.goToYearMonth", {{"year", 2023}, {"month", 7}}, 2023, 7},
        {"month.goToYearMonth", {{"year", 2023}, {"month", "all"}}, 2023, 0},
    };
    for (const auto& step : steps) {
        // Cleared per step so the single-event check covers only this command.
        events.sent.clear();
        const auto answer = call(step.command, step.args);
        ASSERT_TRUE(answer.ok) << step.command << answer.value.dump();
        EXPECT_EQ(answer.value["selectedYear"], step.year) << step.command;
        EXPECT_EQ(answer.value["activeIdx"], step.index) << step.command;
        ASSERT_EQ(events.sent.size(), 1u) << step.command;
        EXPECT_EQ(events.sent[0].first, "month.changed");
        EXPECT_EQ(events.sent[0].second, answer.value);
    }
    EXPECT_EQ(call("month.state").value["activeMonth"]["key"], "2023-all");
}

TEST_F(ActiveMonthCommandsTest, BadArgumentsRejectAndChangeNothing) {
    // Each is refused on type or presence: a missing index, a string index, a fractional index, a
    // year given as a numeric string rather than a number or "all", a missing year, and a null
    // year.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"month.goToMonth", Json::object()},
        {"month.goToMonth", {{"index", "3"}}},
        {"month.goToMonth", {{"index", 2.5}}},
        {"month.setSelectedYear", {{"year", "2024"}}},
        {"month.setSelectedYear", Json::object()},
        {"month.goToYearMonth", {{"year", nullptr}, {"month", 4}}},
    };
    for (const auto& [command, args] : bad) {
        const auto answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << args.dump();
        EXPECT_EQ(answer.value["name"], "ArgumentError") << command << answer.value.dump();
    }
    // No event at all proves none of the refused calls changed anything before failing.
    EXPECT_TRUE(events.sent.empty());
    const auto state = call("month.state").value;
    EXPECT_EQ(state["selectedYear"], 2025);
    EXPECT_EQ(state["activeIdx"], 3);
}

} // namespace
} // namespace quavel::app
