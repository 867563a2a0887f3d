#pragma once
// One line of the transactions list, ready to draw: the category's colour and
// bubble, the marks for pending, recurring and the type, the category chip
// ("Food › Coffee" for a subcategory) and the signed amount.
#include "ledger/store/records.hpp"
#include "ledger/store/shared_list.hpp"
#include "screens/common/id_index.hpp"

#include <optional>
#include <string>

namespace quavel::screens::transactions {

struct RowAvatar {
    std::string icon;
    bool isEmoji = false;
    std::string letter; // the category's initial, "U" without a category
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RowAvatar, icon, isEmoji, letter)

struct TransactionRow {
    std::string id;
    std::string title;
    std::string color;
    RowAvatar avatar;
    std::string badge; // "pending", "expense" or "income"
    bool recurring = false;
    std::optional<std::string> categoryChip;
    bool pending = false;
    std::string time;
    std::string amountText; // "−$1,000.00" or "+$12.50"
};
void to_json(nlohmann::json& j, const TransactionRow& row);

// The color rows use for a transaction without a category.
inline constexpr const char* kUncategorisedColor = "#94a3b8";

// Finds categories, and a subcategory's parent, by key.
class CategoryLookup {
public:
    explicit CategoryLookup(const ledger::SharedList<ledger::Category>& categories)
        : categories_(categories), index_(categories) {}
    const ledger::Category* find(std::string_view id) const;

private:
    const ledger::SharedList<ledger::Category>& categories_;
    IdIndex index_;
};

TransactionRow transactionRow(const ledger::Transaction& t, const CategoryLookup& categories);

} // namespace quavel::screens::transactions
