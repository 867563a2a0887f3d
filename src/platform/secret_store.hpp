#pragma once
// The Protected credential store seam: session token, account key, local keys,
// saved credentials. Asynchronous because the system's store can take long or
// never answer; completions always arrive on the event loop.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quavel::platform {

class EventLoop;

class SecretStore {
public:
    using LookupDone = std::function<void(std::optional<std::string> value)>;
    using WriteDone = std::function<void(bool ok)>;

    virtual ~SecretStore() = default;
    virtual void lookup(const std::string& key, LookupDone done) = 0;
    virtual void store(const std::string& key, const std::string& value, WriteDone done) = 0;
    virtual void remove(const std::string& key, WriteDone done) = 0;
    // Whether what is stored now is still there at the next start. A key kept
    // only for this run must never seal a file: the file would be lost with it.
    virtual bool isDurable() const = 0;
};

// Holds secrets in memory. Inside a real store it is the fallback for this run
// only (`ThisRunOnly`); tests use it in place of the system's store, which
// keeps what it holds (`Durable`). Completions are posted to the loop.
class MemorySecretStore : public SecretStore {
public:
    enum class Lifetime { Durable, ThisRunOnly };

    explicit MemorySecretStore(EventLoop& loop, Lifetime lifetime = Lifetime::Durable)
        : loop_(loop), lifetime_(lifetime) {}
    ~MemorySecretStore() override;

    void lookup(const std::string& key, LookupDone done) override;
    void store(const std::string& key, const std::string& value, WriteDone done) override;
    void remove(const std::string& key, WriteDone done) override;
    bool isDurable() const override { return lifetime_ == Lifetime::Durable; }

    // Synchronous view for the owner (and tests).
    std::optional<std::string> peek(const std::string& key) const;
    std::size_t size() const { return values_.size(); }

private:
    EventLoop& loop_;
    Lifetime lifetime_;
    std::map<std::string, std::string> values_;
};

// Overwrites a string's bytes before it is released.
void wipe(std::string& secret);

} // namespace quavel::platform
