#pragma once
// Everything the goals screen draws: one card per goal in list order, from the
// saved amount the store view keeps for each goal (its paid deposits).
//
//   percent = 0 when the target is 0 or less, else
//             min(100, saved × 100 ÷ target) rounded, halves upward
//   to go   = max(0, target − saved)
//   reached = percent is 100
// The card's accent follows its position, not the goal's colour: teal for the
// first, third… card, blue for the second, fourth…
#include "bridge/json_types.hpp"
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/empty_note.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::goals {

inline constexpr const char* kTealAccent = "#2EE6A8";
inline constexpr const char* kBlueAccent = "#3B7DD8";

struct GoalProgress {
    int percent = 0; // 0..100
    double toGo = 0;
    bool reached = false;
    bool operator==(const GoalProgress&) const = default;
};
GoalProgress goalProgress(double saved, double target);

struct GoalCard {
    std::string id;
    std::string name;
    std::string accent;
    std::string icon;
    bool iconIsEmoji = false; // false: a target glyph in the accent colour
    std::string targetText;   // "$500"
    std::string savedText;    // "$100 saved"
    int percent = 0;
    std::string percentText; // "20%"
    std::string toGoText;    // "$400 to go"
    bool reached = false;    // "🎉 Goal Reached!" instead of "Add Progress"
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GoalCard, id, name, accent, icon, iconIsEmoji, targetText, savedText,
                                                percent, percentText, toGoText, reached)

struct GoalsScreen {
    std::vector<GoalCard> goals;
    std::optional<EmptyNote> empty; // only without goals
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GoalsScreen, goals, empty)

GoalsScreen goalsScreen(const ledger::SharedList<ledger::Goal>& goals);
GoalsScreen goalsScreen(const ledger::StoreView& view);

} // namespace quavel::screens::goals
