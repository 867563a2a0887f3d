/*
 * Turns the view's goal list into cards for the goals screen. goalsScreen walks the goals in list
 * order and passes each one's position to cardOf. cardOf clears non-finite amounts, derives
 * percent, amount to go and reached through goalProgress, and formats the card texts.
 */
#include "screens/goals/goal_figures.hpp"

#include "ledger/store/store_view.hpp"
#include "screens/common/emoji.hpp"
#include "screens/common/money.hpp"
#include "screens/common/percent.hpp"

#include <algorithm>
#include <cmath>

namespace quavel::screens::goals {

namespace {

// A goal read from another program may hold no number, and a deposit whose
// amount did not read turns the saved sum into NaN: both show as 0.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

std::string numberText(double amount) { return signedMoneyText(amount, MoneyForm::Number); }

GoalCard cardOf(const ledger::Goal& g, std::size_t position) {
    const double saved = finiteOrZero(g.currentAmount);
    const double target = finiteOrZero(g.targetAmount);
    const GoalProgress progress = goalProgress(saved, target);
    GoalCard card;
    card.id = g.id;
    card.name = g.name;
    // Even positions (0, 2, …) get teal and odd positions get blue.
    card.accent = position % 2 == 0 ? kTealAccent : kBlueAccent;
    card.icon = g.icon;
    card.iconIsEmoji = isEmojiIcon(g.icon);
    card.targetText = numberText(target);
    card.savedText = numberText(saved) + " saved";
    card.percent = progress.percent;
    card.percentText = std::to_string(progress.percent) + "%";
    card.toGoText = numberText(progress.toGo) + " to go";
    card.reached = progress.reached;
    return card;
}

} // namespace

GoalProgress goalProgress(double saved, double target) {
    GoalProgress progress;
    // Saved 100 of a target of 500 gives 20 percent and 400 to go. A target of 0 or less keeps
    // percent at 0, so such a goal is never marked reached.
    if (target > 0) progress.percent = wholePercent(saved, target);
    progress.toGo = std::max(0.0, target - saved);
    progress.reached = progress.percent == 100;
    return progress;
}

GoalsScreen goalsScreen(const ledger::SharedList<ledger::Goal>& goals) {
    GoalsScreen screen;
    screen.goals.reserve(goals.size());
    std::size_t position = 0;
    for (const ledger::Goal& g : goals) screen.goals.push_back(cardOf(g, position++));
    // Set only for an empty list, when there are no cards either.
    if (goals.empty()) screen.empty = EmptyNote{"No goals yet", "Add a financial goal to start tracking progress."};
    return screen;
}

GoalsScreen goalsScreen(const ledger::StoreView& view) { return goalsScreen(view.goals()); }

} // namespace quavel::screens::goals
