#pragma once
// The commands the page can call, each registered as a typed function:
//
//   registry.sync("store.addWallet", [&](const AddWalletArgs& a) { return IdResult{...}; });
//   registry.async("storage.disconnect", [&](const NoArgs&, Completion<Unit> done) { ... });
//
// Arguments are decoded (nlohmann's from_json) before the handler runs; a
// decode failure rejects as ArgumentError. A returned value resolves; a thrown
// error rejects through failureOf. Async handlers answer through the
// Completion the registry hands them: the first answer wins. A handler may
// also take the CallContext as its last parameter. Registering a name twice
// is a programming error and fails at start-up.
#include "bridge/reply.hpp"
#include "bridge/json_types.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quavel::bridge {

template <typename R>
concept ResultLike = requires(R r) {
    { r.ok() } -> std::convertible_to<bool>;
    { r.error() } -> std::convertible_to<std::exception_ptr>;
    r.value();
};

// The answer of an async command. Copyable (every copy answers the same
// call); the first answer wins, later ones are ignored; dropped unanswered,
// the call rejects.
template <typename T>
class Completion {
public:
    explicit Completion(std::shared_ptr<Reply> reply) : reply_(std::move(reply)) {}

    void operator()(const T& value) const { reply_->resolve(Json(value)); }
    // A step's result (value or failure), e.g. storage::Result<T>. A
    // Completion<Unit> takes any result and answers {} on success.
    template <ResultLike R>
        requires(!std::is_convertible_v<R, T>)
    void operator()(R&& result) const {
        if (!result.ok()) return fail(result.error());
        if constexpr (std::is_same_v<T, Unit>)
            (*this)(Unit{});
        else
            (*this)(std::forward<R>(result).value());
    }
    void fail(const std::exception_ptr& error) const { reply_->reject(failureOf(error)); }
    void fail(const Failure& failure) const { reply_->reject(failure); }
    bool answered() const { return reply_->answered(); }

private:
    std::shared_ptr<Reply> reply_;
};

namespace detail {

template <typename F>
struct Signature : Signature<decltype(&std::decay_t<F>::operator())> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const> {
    using Result = R;
    using Params = std::tuple<std::decay_t<A>...>;
    static constexpr std::size_t arity = sizeof...(A);
};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R (C::*)(A...) const> {};

template <typename C>
struct CompletionValue;
template <typename T>
struct CompletionValue<Completion<T>> {
    using type = T;
};

template <typename F, std::size_t I>
using Param = std::tuple_element_t<I, typename Signature<F>::Params>;

// "Invalid arguments: <what the decoder said>", without its error code.
std::string argumentMessage(std::string_view decoderMessage);

// A call's arguments with null fields left out: the page's "no value" reads
// as the field's default, as an absent field does.
Json withoutNulls(const Json& args);

// Reads a call's arguments as `Args`; null counts as {}.
template <typename Args>
Args decodeArgs(const Json& args) {
    try {
        return withoutNulls(args).get<Args>();
    } catch (const Json::exception& e) {
        throw BridgeError(kArgumentError, argumentMessage(e.what()));
    } catch (const std::invalid_argument& e) {
        throw BridgeError(kArgumentError, e.what());
    }
}

} // namespace detail

class CommandRegistry {
public:
    using PageListener = std::function<void(std::uint64_t oldGeneration)>;

    // A command answered at once: F is R(const Args&) or R(const Args&, const CallContext&).
    template <typename F>
    void sync(std::string name, F handler) {
        using Sig = detail::Signature<F>;
        using Args = detail::Param<F, 0>;
        static_assert(Sig::arity == 1 || Sig::arity == 2, "a sync command takes (Args) or (Args, CallContext)");
        addRaw(std::move(name), [handler = std::move(handler)](const Json& raw, Reply reply,
                                                               const CallContext& ctx) mutable {
            const Args args = detail::decodeArgs<Args>(raw);
            if constexpr (std::is_void_v<typename Sig::Result>) {
                invoke(handler, args, ctx);
                reply.resolve(Json(Unit{}));
            } else {
                reply.resolve(Json(invoke(handler, args, ctx)));
            }
        });
    }

    // A command answered later: F is void(const Args&, Completion<T>) or
    // void(const Args&, Completion<T>, const CallContext&).
    template <typename F>
    void async(std::string name, F handler) {
        using Sig = detail::Signature<F>;
        using Args = detail::Param<F, 0>;
        using Done = detail::Param<F, 1>;
        using T = typename detail::CompletionValue<Done>::type;
        static_assert(Sig::arity == 2 || Sig::arity == 3,
                      "an async command takes (Args, Completion<T>) or (Args, Completion<T>, CallContext)");
        addRaw(std::move(name), [handler = std::move(handler)](const Json& raw, Reply reply,
                                                               const CallContext& ctx) mutable {
            const Args args = detail::decodeArgs<Args>(raw);
            Completion<T> done(std::make_shared<Reply>(std::move(reply)));
            if constexpr (Sig::arity == 3)
                handler(args, std::move(done), ctx);
            else
                handler(args, std::move(done));
        });
    }

    bool has(std::string_view name) const;
    std::vector<std::string> names() const;

    // Runs one call. Unknown commands reject with "UnknownCommandError".
    void dispatch(std::string_view name, const Json& args, Reply reply);

    // The page was (re)loaded: objects of the previous generation go away.
    void pageReloaded();
    std::uint64_t pageGeneration() const { return generation_; }
    void onPageReloaded(PageListener listener) { pageListeners_.push_back(std::move(listener)); }

private:
    using RawHandler = std::function<void(const Json& args, Reply reply, const CallContext& ctx)>;
    void addRaw(std::string name, RawHandler handler);

    template <typename F, typename Args>
    static decltype(auto) invoke(F& handler, const Args& args, const CallContext& ctx) {
        if constexpr (detail::Signature<F>::arity == 2)
            return handler(args, ctx);
        else
            return handler(args);
    }

    std::map<std::string, RawHandler, std::less<>> handlers_;
    std::vector<PageListener> pageListeners_;
    std::uint64_t generation_ = 1;
};

} // namespace quavel::bridge
