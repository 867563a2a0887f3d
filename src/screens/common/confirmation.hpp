#pragma once
// The texts of a confirmation dialog ("Delete Wallet", "Delete Category"…):
// built where the rule that words them lives, drawn by the page as given.
#include <nlohmann/json.hpp>

#include <string>

namespace quavel::screens {

struct Confirmation {
    std::string title;
    std::string message;
    std::string confirmLabel;
    std::string cancelLabel = "Cancel";
    // The confirm button is drawn as a destructive action.
    bool destructive = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Confirmation, title, message, confirmLabel, cancelLabel, destructive)

} // namespace quavel::screens
