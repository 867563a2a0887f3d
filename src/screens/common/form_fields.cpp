/*
 * Reads fields from the page's JSON, falling back to empty or false instead of throwing for
 * missing or mistyped values. The entry type is the exception: it refuses anything but its two
 * values. Doubles are written as their shortest round-trip text.
 */
#include "screens/common/form_fields.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace quavel::screens {

std::string textField(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagField(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::string entryTypeField(const nlohmann::json& j) {
    if (!j.contains("type")) return "expense";
    std::string type = textField(j, "type");
    // A type that is present but not a text reads as empty here and is refused too.
    if (type != "expense" && type != "income") throw std::invalid_argument("Invalid argument: type");
    return type;
}

std::string numberText(double v) {
    if (!std::isfinite(v)) return {};
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace quavel::screens
