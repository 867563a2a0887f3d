#pragma once
// The Protected credential store on the desktop's Secret Service. Every call
// is bounded in time: a locked or missing keyring can otherwise block for
// ever (or pop up a dialog). When no service answers, secrets are kept in
// memory for this run only, with a warning — never in a clear-text file.
#include "platform/event_loop.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"

#include <chrono>
#include <memory>

namespace quavel::platform::linux_impl {

class LibsecretStore : public SecretStore {
public:
    LibsecretStore(EventLoop& loop, Logger& log, std::chrono::milliseconds bound = std::chrono::seconds(5));
    ~LibsecretStore() override;

    void lookup(const std::string& key, LookupDone done) override;
    void store(const std::string& key, const std::string& value, WriteDone done) override;
    void remove(const std::string& key, WriteDone done) override;
    // Durable until the service fails to answer once.
    bool isDurable() const override { return !fallback_; }

    // True once the service failed to answer and secrets live in memory.
    bool usingFallback() const { return fallback_; }

private:
    enum class OpKind { Lookup, Store, Remove };
    struct Pending;
    friend struct Pending;
    std::unique_ptr<Pending> makeOp(OpKind kind, const std::string& key);
    void start(std::unique_ptr<Pending> op);
    void finish(Pending& op, bool serviceFailed);
    void switchToFallback(const char* why, const char* detail);

    EventLoop& loop_;
    Logger& log_;
    std::chrono::milliseconds bound_;
    bool fallback_ = false;
    MemorySecretStore memory_;
    LifeToken life_;
};

} // namespace quavel::platform::linux_impl
