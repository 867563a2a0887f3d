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
};

// Holds secrets in memory for this run only: the fallback when no system
// store answers, and the store tests use. Completions are posted to the loop.
class MemorySecretStore : public SecretStore {
public:
    explicit MemorySecretStore(EventLoop& loop) : loop_(loop) {}
    ~MemorySecretStore() override;

    void lookup(const std::string& key, LookupDone done) override;
    void store(const std::string& key, const std::string& value, WriteDone done) override;
    void remove(const std::string& key, WriteDone done) override;

    // Synchronous view for the owner (and tests).
    std::optional<std::string> peek(const std::string& key) const;
    std::size_t size() const { return values_.size(); }

private:
    EventLoop& loop_;
    std::map<std::string, std::string> values_;
};

// Overwrites a string's bytes before it is released.
void wipe(std::string& secret);

} // namespace quavel::platform
