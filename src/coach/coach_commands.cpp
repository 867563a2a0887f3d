/*
 * Wires one shared MoneyCoach into the bridge's command registry. Three synchronous commands act
 * on the coach and answer its state. coach.ask answers later through a completion. Each answer
 * pairs the coach's conversation and acknowledgement with figures freshly worked out from the
 * named view's summary, so the view is looked up on every call.
 */
#include "coach/coach_commands.hpp"

#include "coach/coach_figures.hpp"
#include "ledger/store/store_commands.hpp"

#include <memory>

namespace quavel::coach {

namespace {

using ledger::ViewArgs;

struct AskArgs {
    std::string viewId;
    std::string text;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AskArgs, viewId, text)

struct CoachState {
    CoachConversation conversation;
    bool acknowledged = false;
    CoachFigures figures;
};

// The conversation's object comes first and the two keys are added beside it, giving the page one
// flat object.
void to_json(nlohmann::json& j, const CoachState& s) {
    j = s.conversation;
    j["acknowledged"] = s.acknowledged;
    j["figures"] = s.figures;
}

CoachState stateOf(MoneyCoach& coach, const ledger::StoreView& view) {
    return {coach.conversation(), coach.acknowledged(), coachFigures(financialSummary(view))};
}

} // namespace

void registerCoachCommands(bridge::CommandRegistry& r, ledger::StoreViews& views, const CoachDeps& deps) {
    // Each handler holds a copy of this pointer, so all four share one coach and keep it alive.
    auto coach = std::make_shared<MoneyCoach>(deps);
    r.sync("coach.state", [&views, coach](const ViewArgs& a) { return stateOf(*coach, views.get(a.viewId)); });
    r.sync("coach.acknowledge", [&views, coach](const ViewArgs& a) {
        coach->acknowledge();
        return stateOf(*coach, views.get(a.viewId));
    });
    r.sync("coach.clear", [&views, coach](const ViewArgs& a) {
        coach->clear();
        return stateOf(*coach, views.get(a.viewId));
    });
    r.async("coach.ask", [&views, coach](const AskArgs& a, bridge::Completion<CoachState> done) {
        // The summary is taken before the question leaves; the answered state is built later from
        // the view as it then stands.
        const auto summary = financialSummary(views.get(a.viewId));
        coach->ask(a.text, summary, [&views, coach, viewId = a.viewId, done] {
            // The view may have closed while the answer was awaited.
            try {
                done(stateOf(*coach, views.get(viewId)));
            } catch (...) {
                done.fail(std::current_exception());
            }
        });
    });
}

} // namespace quavel::coach
