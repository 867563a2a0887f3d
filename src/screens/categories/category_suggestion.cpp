#include "screens/categories/category_suggestion.hpp"

#include "ledger/store/store_view.hpp"

namespace quavel::screens::categories {

namespace {

// Characters, not bytes: "é" or one emoji is a single character.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

std::optional<std::string> suggestCategory(const ledger::StoreView& view, std::string_view title,
                                           std::string_view selectedCategoryId) {
    if (!selectedCategoryId.empty() || characterCount(title) < 2) return std::nullopt;
    return view.getCategoryForTitle(title);
}

} // namespace quavel::screens::categories
