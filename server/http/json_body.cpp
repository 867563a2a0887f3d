/*
 * Parses the body once in the constructor. Each getter then looks up one field and throws ApiError
 * 400 with a sentence naming the field when its shape is wrong. The optional getters treat a
 * missing field and a JSON null alike, as absent.
 */
#include "http/json_body.hpp"

namespace quavel::server {

JsonBody::JsonBody(const std::string& text) {
    // A body of only spaces, tabs or line breaks counts as {}.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        value_ = nlohmann::json::object();
        return;
    }
    // Parsing with exceptions turned off gives a discarded value on a syntax error instead of
    // throwing, which becomes the 400 just below.
    value_ = nlohmann::json::parse(text, nullptr, false);
    if (value_.is_discarded()) throw ApiError(400, "The request body is not valid JSON");
    if (!value_.is_object()) throw ApiError(400, "The request body must be a JSON object");
}

std::optional<std::string> JsonBody::optionalText(const char* field, std::size_t maxLength) const {
    const auto found = value_.find(field);
    if (found == value_.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw ApiError(400, std::string(field) + " must be a text");
    const auto& text = found->get_ref<const std::string&>();
    // maxLength counts bytes of the UTF-8 text, not characters.
    if (text.size() > maxLength) throw ApiError(400, std::string(field) + " is too long");
    if (text.find('\0') != std::string::npos) throw ApiError(400, std::string(field) + " contains a NUL character");
    return text;
}

std::string JsonBody::requiredText(const char* field, std::size_t maxLength) const {
    auto text = optionalText(field, maxLength);
    // An empty string counts as missing, the same as an absent or null field.
    if (!text || text->empty()) throw ApiError(400, std::string(field) + " is required");
    return *text;
}

std::optional<bool> JsonBody::optionalFlag(const char* field) const {
    const auto found = value_.find(field);
    if (found == value_.end() || found->is_null()) return std::nullopt;
    if (!found->is_boolean()) throw ApiError(400, std::string(field) + " must be true or false");
    return found->get<bool>();
}

std::int64_t JsonBody::requiredInteger(const char* field, std::int64_t minimum, std::int64_t maximum) const {
    const auto found = value_.find(field);
    // A missing field, a wrong type (3.0 included) and an out-of-range value all get the same
    // message; with a range of 1 to 10, a value of 0 gives "count must be a whole number from 1 to
    // 10".
    if (found == value_.end() || !found->is_number_integer() || found->get<std::int64_t>() < minimum ||
        found->get<std::int64_t>() > maximum)
        throw ApiError(400, std::string(field) + " must be a whole number from " + std::to_string(minimum) + " to " +
                                std::to_string(maximum));
    return found->get<std::int64_t>();
}

// The returned reference points into value_ and is valid only while this JsonBody lives.
const nlohmann::json& JsonBody::requiredArray(const char* field) const {
    const auto found = value_.find(field);
    if (found == value_.end() || !found->is_array()) throw ApiError(400, std::string(field) + " must be a list");
    return *found;
}

} // namespace quavel::server
