/*
 * Supplies the registry's argument-decoding helpers and its non-template core: registering raw
 * handlers under unique names, dispatching one call, and moving the page generation on. dispatch
 * holds back any answer given while the handler runs, then rejects through failureOf if the
 * handler threw, or forwards the held answer once it returns.
 */
#include "bridge/command_registry.hpp"

#include <stdexcept>

namespace quavel::bridge {

namespace detail {

// Example: "[json.exception.type_error.302] type must be string, but is number" becomes "Invalid
// arguments: type must be string, but is number"; a text without "] " is kept whole.
std::string argumentMessage(std::string_view decoderMessage) {
    // nlohmann's texts begin with "[json.exception.type_error.302] ".
    if (decoderMessage.starts_with('[')) {
        const auto end = decoderMessage.find("] ");
        if (end != std::string_view::npos) decoderMessage.remove_prefix(end + 2);
    }
    return "Invalid arguments: " + std::string(decoderMessage);
}

Json withoutNulls(const Json& args) {
    // Only top-level null fields are removed: {"passphrase": null, "x": 1} gives {"x": 1}, while
    // arrays and nested nulls pass through unchanged.
    if (args.is_null()) return Json::object();
    if (!args.is_object()) return args;
    Json out = Json::object();
    for (const auto& [key, value] : args.items())
        if (!value.is_null()) out[key] = value;
    return out;
}

} // namespace detail

void CommandRegistry::addRaw(std::string name, RawHandler handler) {
    // name is copied, not moved, because the error message below still needs it; a second
    // registration throws and leaves the first handler in place.
    const auto [it, added] = handlers_.try_emplace(name, std::move(handler));
    if (!added) throw std::logic_error("The command " + name + " is registered twice");
}

bool CommandRegistry::has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, handler] : handlers_) out.push_back(name);
    return out;
}

void CommandRegistry::dispatch(std::string_view name, const Json& args, Reply reply) {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) {
        reply.reject("UnknownCommandError", "Unknown command: " + std::string(name));
        return;
    }
    // Answers given while the handler is still running are held back, so that a
    // handler which throws after answering (or parking) its Reply is answered
    // with its error.
    struct State {
        Reply outer;
        bool returned = false;
        bool held = false;
        bool heldOk = false;
        Json heldValue;
    };
    auto state = std::make_shared<State>(State{std::move(reply)});
    auto forward = [](Reply& outer, bool ok, const Json& value) {
        if (ok)
            outer.resolve(value);
        else
            outer.reject(value.value("name", "Error"), value.value("message", ""));
    };
    try {
        it->second(args,
                   Reply([state, forward](bool ok, const Json& value) {
                       if (state->returned) {
                           forward(state->outer, ok, value);
                       } else if (!state->held) {
                           state->held = true;
                           state->heldOk = ok;
                           state->heldValue = value;
                       }
                   }),
                   CallContext{generation_});
    } catch (...) {
        // Every exception, standard or not, reaches the page through failureOf.
        state->outer.reject(failureOf(std::current_exception()));
        return;
    }
    state->returned = true;
    // Held answers are forwarded only after the handler has returned normally.
    if (state->held) forward(state->outer, state->heldOk, state->heldValue);
}

void CommandRegistry::pageReloaded() {
    // Listeners receive the generation that ended, so they can drop objects keyed by it.
    const auto old = generation_++;
    for (auto& listener : pageListeners_) listener(old);
}

} // namespace quavel::bridge
