#pragma once
// What a screen shows in place of an empty list: "No budgets yet" and a line
// on how to start.
#include <nlohmann/json.hpp>

#include <string>

namespace quavel::screens {

struct EmptyNote {
    std::string title;
    std::string line;
    bool operator==(const EmptyNote&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EmptyNote, title, line)

} // namespace quavel::screens
