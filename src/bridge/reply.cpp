/*
 * Maps failures to the page's {name, message} and implements the one-shot Reply.
 */
#include "bridge/reply.hpp"

#include <stdexcept>

namespace quavel::bridge {

Failure failureOf(const std::exception_ptr& error) {
    // A null pointer and a thrown non-exception both read as "Unknown error"; kinded errors are
    // caught first, so a BridgeError keeps names such as ArgumentError.
    if (!error) return {"Error", "Unknown error"};
    try {
        std::rethrow_exception(error);
    } catch (const platform::KindedError& e) {
        return {e.kind(), e.what()};
    } catch (const std::exception& e) {
        return {"Error", e.what()};
    } catch (...) {
        return {"Error", "Unknown error"};
    }
}

Reply::Reply(Sink sink) : sink_(std::move(sink)) {}

Reply::~Reply() {
    if (sink_) reject("Error", "The request was dropped before it was answered");
}

void Reply::resolve(const Json& value) {
    // Moving and clearing the sink first makes later answers and the destructor's rejection do
    // nothing.
    if (!sink_) return;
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

} // namespace quavel::bridge
