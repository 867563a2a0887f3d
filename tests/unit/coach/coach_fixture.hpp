#pragma once
// The program's core on fakes and virtual time, with an open ledger and one
// store view, for the coach's commands. Questions to "/api/ai/chat" wait for
// the test to answer them through the HTTP fake.
#include "coach/conversation_store.hpp"
#include "ledger/store/store_view.hpp"
#include "unit/setup/setup_fixture.hpp"

#include <string>
#include <vector>

namespace quavel::coach::testing {

using account::setup::testing::Answer;
using bridge::Json;

struct CoachFixture : account::setup::testing::SetupFixture {
    std::string viewId;

    void SetUp() override {
        SetupFixture::SetUp();
        server.held.insert("/api/ai/chat");
    }

    // A new ledger with `transactions` expenses, and the page's view of it.
    void openLedger(int transactions) {
        db().createDatabase();
        openView();
        for (int i = 0; i < transactions; ++i) addExpense(10 + i);
    }
    void openView() { viewId = call("store.open").value.at("viewId").get<std::string>(); }
    ledger::StoreView& view() { return core->storeViews().get(viewId); }
    void addExpense(double amount, std::string date = "2025-03-10") {
        ledger::Transaction t;
        t.title = "Market";
        t.amount = amount;
        t.date = std::move(date);
        view().addTransaction(t);
    }

    Json state() { return call("coach.state", {{"viewId", viewId}}).value; }
    Answer ask(const std::string& text) { return call("coach.ask", {{"viewId", viewId}, {"text", text}}); }
    // Starts a question without waiting for its answer.
    std::shared_ptr<std::optional<Answer>> startAsking(const std::string& text) {
        auto answer = std::make_shared<std::optional<Answer>>();
        dispatch("coach.ask", {{"viewId", viewId}, {"text", text}}, answer);
        loop.runUntilIdle();
        return answer;
    }
    std::vector<platform::HttpRequest> chatRequests() const { return http.requestsTo("/api/ai/chat"); }

    static Json messages(std::initializer_list<std::pair<const char*, const char*>> list) {
        Json out = Json::array();
        for (const auto& [role, content] : list) out.push_back({{"role", role}, {"content", content}});
        return out;
    }
    // The stored conversation; null when there is no entry.
    Json stored(const std::string& userId) const {
        const auto text = settings.get(historyKey(userId));
        return text ? Json::parse(*text) : Json();
    }
};

} // namespace quavel::coach::testing
