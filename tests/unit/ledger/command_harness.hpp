/*
 * CommandFixture adds to the store fixture a command registry, a recording event sink and
 * StoreViews built from the fixture's database, clock, random source, logger and saver. SetUp
 * registers the commands first and then creates a database, so every test starts with an open,
 * empty ledger. call returns the raw outcome, ok also fails the test on a rejection, and open
 * returns the view id from store.open.
 */
#pragma once
// Commands over a store fixture, called the way the page calls them: through
// the registry, with the events they send recorded.
#include "bridge/bridge.hpp"
#include "ledger/store/store_commands.hpp"
#include "store_fixture.hpp"

#include <string>
#include <utility>
#include <vector>

namespace quavel::ledger::testing {

struct RecordingSink : bridge::EventSink {
    std::vector<std::pair<std::string, Json>> events;
    // Events are kept in the order they were emitted, each with its payload copied.
    void emit(std::string_view event, const Json& payload) override { events.emplace_back(std::string(event), payload); }
};

struct Answer {
    bool ok = false;
    Json value;
};

struct CommandFixture : StoreFixture {
    bridge::CommandRegistry registry;
    RecordingSink sink;
    // StoreDeps refers to members of StoreFixture, and the base class is constructed before this
    // member.
    StoreViews views{StoreDeps{db, clock, random, log, saver}};

    void SetUp() override {
        registerStoreCommands(registry, views, &sink);
        db.createDatabase();
    }

    Answer call(const std::string& name, const Json& args = Json::object()) {
        Answer answer;
        registry.dispatch(name, args, bridge::Reply([&](bool ok, const Json& v) {
                              answer.ok = ok;
                              answer.value = v;
                          }));
        return answer;
    }

    // On a rejection the value is dumped into the failure message, but it is still returned so the
    // test can go on.
    Json ok(const std::string& name, const Json& args = Json::object()) {
        const auto a = call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.value.dump();
        return a.value;
    }

    // Expects store.open to reply with a string viewId.
    std::string open() { return ok("store.open")["viewId"].get<std::string>(); }
};

} // namespace quavel::ledger::testing
