#pragma once
// Form fields as the page sends them and as the screens fill them: texts that
// may be missing, the "expense"/"income" switch, and numbers written the way
// the page writes a number (2, 1.5, 0.25).
#include <nlohmann/json.hpp>

#include <string>

namespace quavel::screens {

// The text under `key`; empty when it is missing or not a text.
std::string textField(const nlohmann::json& j, const char* key);
// True only for a boolean true under `key`.
bool flagField(const nlohmann::json& j, const char* key);
// "expense" (also when missing) or "income"; any other value is refused with
// std::invalid_argument.
std::string entryTypeField(const nlohmann::json& j);
// The shortest text that reads back as `v`; empty for NaN and infinities.
std::string numberText(double v);

} // namespace quavel::screens
