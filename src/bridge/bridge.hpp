#pragma once
// The page ↔ core bridge. The page calls `quavel.call("area.verb", args)` and
// gets a Promise; the core answers through a Reply exactly once, or rejects
// with {name, message} where `message` is the text shown to the user. The core
// sends named events with a JSON payload through an EventSink.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::bridge {

using Json = nlohmann::json;

// Thrown by a handler to reject the call with an error kind and a message.
class BridgeError : public std::runtime_error {
public:
    BridgeError(std::string name, const std::string& message) : std::runtime_error(message), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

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

class CommandRegistry {
public:
    using Handler = std::function<Json(const Json& args, const CallContext& ctx)>;
    using AsyncHandler = std::function<void(const Json& args, Reply reply, const CallContext& ctx)>;
    using PageListener = std::function<void(std::uint64_t oldGeneration)>;

    // Registers a command answered at once. Throwing BridgeError rejects with
    // its name; any other exception rejects as "Error" with its text.
    void add(std::string name, Handler handler);
    // Registers a command answered later (network, files, ciphers).
    void addAsync(std::string name, AsyncHandler handler);
    bool has(std::string_view name) const;
    std::vector<std::string> names() const;

    // Runs one call. Unknown commands reject with "UnknownCommandError".
    void dispatch(std::string_view name, const Json& args, Reply reply);

    // The page was (re)loaded: objects of the previous generation go away.
    void pageReloaded();
    std::uint64_t pageGeneration() const { return generation_; }
    void onPageReloaded(PageListener listener) { pageListeners_.push_back(std::move(listener)); }

private:
    std::map<std::string, AsyncHandler, std::less<>> handlers_;
    std::vector<PageListener> pageListeners_;
    std::uint64_t generation_ = 1;
};

// Reads an argument of a call, rejecting with "ArgumentError" when it is missing
// or of the wrong type.
template <typename T>
T arg(const Json& args, const char* key) {
    if (!args.is_object() || !args.contains(key)) throw BridgeError("ArgumentError", std::string("Missing argument: ") + key);
    try {
        return args.at(key).get<T>();
    } catch (const Json::exception&) {
        throw BridgeError("ArgumentError", std::string("Invalid argument: ") + key);
    }
}

// Like arg(), but gives `fallback` when the key is absent or null.
template <typename T>
T argOr(const Json& args, const char* key, T fallback) {
    if (!args.is_object() || !args.contains(key) || args.at(key).is_null()) return fallback;
    return arg<T>(args, key);
}

} // namespace quavel::bridge
