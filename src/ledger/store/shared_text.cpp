/*
 * Builds each SharedText as a single malloc'd block holding the reference count, the size and the
 * characters, with no terminator. Releasing the last reference destroys the count and frees the
 * block. TextPool keys its map by views into the stored blocks, so each distinct text is allocated
 * once.
 */
#include "ledger/store/shared_text.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace quavel::ledger {

SharedText::SharedText(std::string_view text) {
    // The empty text stays a null block, which is why empty() can just test the pointer.
    if (text.empty()) return;
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
    // One allocation: the count, the size and the characters behind them.
    void* memory = std::malloc(offsetof(Block, chars) + text.size());
    if (!memory) throw std::bad_alloc();
    block_ = static_cast<Block*>(memory);
    // malloc gives raw memory, so the atomic count must be constructed in place. The matching
    // destructor call is made in release().
    new (&block_->refs) std::atomic<std::uint32_t>(1);
    block_->size = static_cast<std::uint32_t>(text.size());
    std::memcpy(block_->chars, text.data(), text.size());
}

void SharedText::release() noexcept {
    if (!block_) return;
    // fetch_sub returns the previous count, so 1 means this was the last holder.
    if (block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->refs.~atomic();
        std::free(block_);
    }
    // Clearing the pointer makes a second release a no-op.
    block_ = nullptr;
}

void to_json(nlohmann::json& j, const SharedText& text) { j = text.view(); }

// get_ref throws unless the JSON value is a string.
void from_json(const nlohmann::json& j, SharedText& text) { text = SharedText(j.get_ref<const std::string&>()); }

SharedText TextPool::intern(std::string_view text) {
    // Empty texts are never pooled, since they allocate nothing anyway.
    if (text.empty()) return {};
    if (auto it = texts_.find(text); it != texts_.end()) return it->second;
    SharedText stored(text);
    // Moving `stored` into the map moves only the pointer, so this key keeps viewing valid
    // characters for as long as the entry lives.
    const std::string_view key = stored.view();
    return texts_.emplace(key, std::move(stored)).first->second;
}

} // namespace quavel::ledger
