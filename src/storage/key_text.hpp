#pragma once
// A key text (account key, local key or a typed passphrase) that overwrites
// its bytes when it goes away, so copies handed to worker threads do not
// linger in freed memory.
#include "platform/secret_store.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace quavel::storage {

class KeyText {
public:
    KeyText() = default;
    explicit KeyText(std::string text) : text_(std::move(text)) {}
    KeyText(const KeyText& other) : text_(other.text_) {}
    KeyText(KeyText&& other) noexcept : text_(std::move(other.text_)) { platform::wipe(other.text_); }
    KeyText& operator=(const KeyText& other) {
        if (this != &other) {
            platform::wipe(text_);
            text_ = other.text_;
        }
        return *this;
    }
    KeyText& operator=(KeyText&& other) noexcept {
        if (this != &other) {
            platform::wipe(text_);
            text_ = std::move(other.text_);
            platform::wipe(other.text_);
        }
        return *this;
    }
    ~KeyText() { platform::wipe(text_); }

    std::string_view view() const { return text_; }
    const std::string& text() const { return text_; }
    bool operator==(const KeyText& other) const { return text_ == other.text_; }

private:
    std::string text_;
};

} // namespace quavel::storage
