/*
 * Implements the Reply answer object and a CommandRegistry whose commands map by name to handlers
 * taking raw JSON, a Reply and the call's context. dispatch wraps the caller's Reply so that
 * answers given during the handler are held until it returns, and pageReloaded advances the
 * generation and tells every listener the old one.
 */
#include "bridge/bridge.hpp"

namespace quavel::bridge {

Reply::Reply(Sink sink) : sink_(std::move(sink)) {}

Reply::~Reply() {
    // An unanswered Reply rejects on destruction, so every call gets an answer even when a handler
    // loses it.
    if (sink_) reject("Error", "The request was dropped before it was answered");
}

void Reply::resolve(const Json& value) {
    if (!sink_) return;
    // The sink is moved out and explicitly cleared before it runs, so answered() is true at once
    // and any resolve, reject or destructor call made afterwards, even from inside the sink, does
    // nothing.
    auto sink = std::move(sink_);
    sink_ = nullptr;
    sink(true, value);
}

void Reply::reject(std::string_view name, std::string_view message) {
    if (!sink_) return;
    auto sink = std::move(sink_);
    sink_ = nullptr;
    sink(false, Json{{"name", name}, {"message", message}});
}

void CommandRegistry::add(std::string name, Handler handler) {
    // A plain handler becomes an async one that resolves with its return value; if it throws, the
    // Reply it was given is dropped unanswered.
    addAsync(std::move(name), [handler = std::move(handler)](const Json& args, Reply reply, const CallContext& ctx) {
        reply.resolve(handler(args, ctx));
    });
}

void CommandRegistry::addAsync(std::string name, AsyncHandler handler) {
    // Registering a name again replaces the earlier handler.
    handlers_.insert_or_assign(std::move(name), std::move(handler));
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
    // handler which throws (and so drops its Reply) is answered with its error.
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
    } catch (const BridgeError& e) {
        // A throw wins over any held answer, which is left unused.
        state->outer.reject(e.name(), e.what());
        return;
    } catch (const std::exception& e) {
        state->outer.reject("Error", e.what());
        return;
    }
    state->returned = true;
    if (state->held) forward(state->outer, state->heldOk, state->heldValue);
}

void CommandRegistry::pageReloaded() {
    // Listeners get the generation that just ended: starting from 1, the first reload passes 1 and
    // leaves the current one at 2.
    const auto old = generation_++;
    for (auto& listener : pageListeners_) listener(old);
}

} // namespace quavel::bridge
