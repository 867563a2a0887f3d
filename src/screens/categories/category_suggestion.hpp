#pragma once
// The category the entry form takes from the learned title rules while the
// user types a title: asked once the title is at least two characters long
// (as typed, not trimmed), and only while no category is selected; a category
// already chosen, by hand, by a scan or by an earlier suggestion, stays. The
// matching rule itself is the store's getCategoryForTitle.
#include <optional>
#include <string>
#include <string_view>

namespace quavel::ledger {
class StoreView;
}

namespace quavel::screens::categories {

std::optional<std::string> suggestCategory(const ledger::StoreView& view, std::string_view title,
                                           std::string_view selectedCategoryId);

} // namespace quavel::screens::categories
