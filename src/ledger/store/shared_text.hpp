#pragma once
// Texts of the transaction records, held once however many records and views
// use them: ten years of transactions repeat the same few thousand titles,
// dates, times and keys, and every view shares the loaded records.
//
// A SharedText is one pointer to an immutable, reference-counted text; the
// empty text allocates nothing. Copies are cheap and safe across threads (the
// count is atomic; the characters never change).
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quavel::ledger {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string_view text); // NOLINT(google-explicit-constructor): a text is a text
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(const char* text) : SharedText(std::string_view(text)) {}

    SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText copy(other);
        swap(copy);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~SharedText() { release(); }

    std::string_view view() const { return block_ ? std::string_view(block_->chars, block_->size) : std::string_view(); }
    operator std::string_view() const { return view(); } // NOLINT(google-explicit-constructor)
    std::string str() const { return std::string(view()); }
    bool empty() const { return block_ == nullptr; }
    std::size_t size() const { return block_ ? block_->size : 0; }
    // True when both hold the very same stored text (not just equal texts).
    bool sharesWith(const SharedText& other) const { return block_ == other.block_; }

    void swap(SharedText& other) noexcept { std::swap(block_, other.block_); }

    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) {
        return a.view().compare(b) <=> 0;
    }

private:
    struct Block {
        std::atomic<std::uint32_t> refs;
        std::uint32_t size;
        char chars[1];
    };
    void retain() const noexcept {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    Block* block_ = nullptr;
};

// std::string + SharedText without a detour through a temporary string.
inline std::string operator+(std::string a, const SharedText& b) { return a.append(b.view()); }
inline std::string operator+(const SharedText& a, std::string_view b) { return a.str().append(b); }

void to_json(nlohmann::json& j, const SharedText& text);
void from_json(const nlohmann::json& j, SharedText& text);

// Hands out one SharedText per distinct text while records are read, so equal
// texts share their characters. Lives as long as one read.
class TextPool {
public:
    SharedText intern(std::string_view text);
    std::size_t size() const { return texts_.size(); }

private:
    // Keys view the characters of their own values, which never move.
    std::unordered_map<std::string_view, SharedText> texts_;
};

} // namespace quavel::ledger
