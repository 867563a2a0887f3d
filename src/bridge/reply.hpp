#pragma once
// The page ↔ core bridge. The page calls `quavel.call("area.verb", args)` and
// gets a Promise; the core answers through a Reply exactly once, or rejects
// with {name, message} where `message` is the text shown to the user. The core
// sends named events ("area.event") with a JSON payload through an EventSink.
//
// Commands are registered as typed functions: command_registry.hpp; this
// header has the call's answer, its failures and the event sink.
#include "platform/error_kind.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace quavel::bridge {

using Json = nlohmann::json;

// Thrown by a handler to reject the call with an error kind and a message.
class BridgeError : public platform::KindedError {
public:
    BridgeError(std::string name, const std::string& message) : KindedError(std::move(name), message) {}
    const std::string& name() const { return kind(); }
};

// Arguments the handler cannot read: rejected before it runs.
inline constexpr const char* kArgumentError = "ArgumentError";

// What the page receives for a failed call.
struct Failure {
    std::string name;
    std::string message;
    bool operator==(const Failure&) const = default;
};

// The one mapping from every error to what the page receives: a kinded
// error keeps its kind, anything else is "Error" with its text.
Failure failureOf(const std::exception_ptr& error);

// The answer to one call. Move-only; the first resolve/reject wins, later ones
// are ignored. A Reply dropped unanswered rejects with "Error".
class Reply {
public:
    using Sink = std::function<void(bool ok, const Json& value)>;
    explicit Reply(Sink sink);
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&&) noexcept = default;
    ~Reply();

    void resolve(const Json& value);
    // The page receives an Error whose `name` is `name` and `message` is `message`.
    void reject(std::string_view name, std::string_view message);
    void reject(const Failure& failure) { reject(failure.name, failure.message); }
    bool answered() const { return !sink_; }

private:
    Sink sink_;
};

// What a handler knows about the page that called it. Store views and other
// page-owned objects are keyed by `pageGeneration` and dropped when it moves on.
struct CallContext {
    std::uint64_t pageGeneration = 0;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

} // namespace quavel::bridge
