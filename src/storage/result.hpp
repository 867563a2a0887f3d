#pragma once
// Completions of the storage layer's asynchronous steps. A step ends with
// either a value or the exception that stopped it; completions always run on
// the interface thread.
#include "platform/event_loop.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quavel::storage {

struct Unit {};

template <typename T>
class Result {
public:
    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(std::exception_ptr error) { return Result(std::move(error)); }

    bool ok() const { return std::holds_alternative<T>(state_); }
    // The value; rethrows the failure.
    T& value() {
        if (!ok()) std::rethrow_exception(std::get<std::exception_ptr>(state_));
        return std::get<T>(state_);
    }
    std::exception_ptr error() const { return ok() ? nullptr : std::get<std::exception_ptr>(state_); }

private:
    explicit Result(T value) : state_(std::move(value)) {}
    explicit Result(std::exception_ptr error) : state_(std::move(error)) {}
    std::variant<T, std::exception_ptr> state_;
};

template <typename T>
using Completion = std::function<void(Result<T>)>;
using Done = Completion<Unit>;

inline Result<Unit> succeeded() { return Result<Unit>::success(Unit{}); }
inline Result<Unit> failedWith(std::exception_ptr error) { return Result<Unit>::failure(std::move(error)); }

// The text of a failure, for logs and the page.
std::string errorMessage(const std::exception_ptr& error);

// `error` unchanged when it carries a text, else a StorageError with
// `fallback` as its text (the action's own sentence).
std::exception_ptr withFallbackText(std::exception_ptr error, const char* fallback);

// Runs `work` (returning T) off the interface thread and hands its value or
// exception to `done` on the loop.
template <typename T, typename Work>
void runOffLoop(platform::EventLoop& loop, Work work, Completion<T> done) {
    auto slot = std::make_shared<std::optional<Result<T>>>();
    loop.runInBackground(
        [slot, work = std::move(work)]() mutable {
            try {
                slot->emplace(Result<T>::success(work()));
            } catch (...) {
                slot->emplace(Result<T>::failure(std::current_exception()));
            }
        },
        [slot, done = std::move(done)]() mutable { done(std::move(**slot)); });
}

} // namespace quavel::storage
