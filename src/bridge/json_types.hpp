#pragma once
// Small JSON shapes shared by every command: no arguments, no result, and
// optional fields (null or absent ↔ empty).
#include <nlohmann/json.hpp>

#include <optional>

namespace quavel::bridge {

// A command that takes nothing; any object (or nothing at all) is accepted.
struct NoArgs {};
inline void from_json(const nlohmann::json&, NoArgs&) {}
inline void to_json(nlohmann::json& j, const NoArgs&) { j = nlohmann::json::object(); }

// A command that answers nothing but "done": the page receives {}.
struct Unit {};
inline void to_json(nlohmann::json& j, const Unit&) { j = nlohmann::json::object(); }
inline void from_json(const nlohmann::json&, Unit&) {}

} // namespace quavel::bridge

// Absent and null both read as an empty optional; an empty one is written null.
template <typename T>
struct nlohmann::adl_serializer<std::optional<T>> {
    static void to_json(json& j, const std::optional<T>& value) {
        if (value)
            j = *value;
        else
            j = nullptr;
    }
    static void from_json(const json& j, std::optional<T>& value) {
        if (j.is_null())
            value.reset();
        else
            value = j.get<T>();
    }
};
