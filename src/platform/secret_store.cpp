/*
 * Keeps secrets in a map in memory and answers through the event loop. store and remove change the
 * map at once and only post their completion, and lookup posts the value it read when called.
 * Replaced, removed and remaining values are cleansed before their storage is released.
 */
#include "platform/secret_store.hpp"

#include "platform/event_loop.hpp"

#include <openssl/crypto.h>

namespace quavel::platform {

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

MemorySecretStore::~MemorySecretStore() {
    for (auto& [key, value] : values_) wipe(value);
}

void MemorySecretStore::lookup(const std::string& key, LookupDone done) {
    // The value is read when lookup is called. A store made afterwards, before the loop runs, does
    // not change what done receives.
    loop_.post([value = peek(key), done = std::move(done)]() mutable { done(std::move(value)); });
}

void MemorySecretStore::store(const std::string& key, const std::string& value, WriteDone done) {
    auto it = values_.find(key);
    if (it != values_.end()) wipe(it->second);
    values_[key] = value;
    loop_.post([done = std::move(done)] {
        if (done) done(true);
    });
}

void MemorySecretStore::remove(const std::string& key, WriteDone done) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        wipe(it->second);
        values_.erase(it);
    }
    loop_.post([done = std::move(done)] {
        if (done) done(true);
    });
}

std::optional<std::string> MemorySecretStore::peek(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

} // namespace quavel::platform
