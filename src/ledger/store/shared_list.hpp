#pragma once
// A list of records that many store views share, and that each view can still
// change as its own: copy-on-write in chunks. Copying a list is O(1); a change
// copies the chunk index (a few hundred pointers for 100,000 records) and the
// one chunk it touches, never the whole list.
//
// All changes happen on one thread (the interface thread). A list built on a
// worker may be handed over whole; after that only the interface thread
// touches it.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quavel::ledger {

template <typename T>
class SharedList {
public:
    // Records per chunk: a change copies at most about this many.
    static constexpr std::size_t kChunkSize = 512;

    SharedList() = default;
    SharedList(std::vector<T> items) { // NOLINT(google-explicit-constructor): a list from its records
        assign(std::move(items));
    }
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

    // Fills a list chunk by chunk, without moving records twice; parts built
    // apart (say on two threads) join in order.
    class Builder {
    public:
        void push(T item) {
            if (chunks_.empty() || chunks_.back()->size() >= kChunkSize) {
                chunks_.push_back(std::make_shared<std::vector<T>>());
                chunks_.back()->reserve(kChunkSize);
            }
            chunks_.back()->push_back(std::move(item));
        }
        void append(Builder&& later) {
            for (auto& chunk : later.chunks_) chunks_.push_back(std::move(chunk));
            later.chunks_.clear();
        }
        SharedList finish() && {
            SharedList list;
            auto spine = std::make_shared<Spine>();
            for (auto& chunk : chunks_)
                if (!chunk->empty()) spine->chunks.push_back(std::move(chunk));
            chunks_.clear();
            spine->reindex();
            spine->size = spine->ends.empty() ? 0 : spine->ends.back();
            list.spine_ = std::move(spine);
            return list;
        }

    private:
        std::vector<std::shared_ptr<std::vector<T>>> chunks_;
    };

    std::size_t size() const { return spine_ ? spine_->size : 0; }
    bool empty() const { return size() == 0; }

    const T& operator[](std::size_t index) const {
        const auto [chunk, offset] = locate(index);
        return (*spine_->chunks[chunk])[offset];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*(*chunks_)[chunk_])[offset_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++offset_ == (*chunks_)[chunk_]->size()) {
                offset_ = 0;
                ++chunk_;
            }
            return *this;
        }
        const_iterator operator++(int) {
            auto before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& o) const { return chunk_ == o.chunk_ && offset_ == o.offset_; }

    private:
        friend class SharedList;
        using Chunks = std::vector<std::shared_ptr<std::vector<T>>>;
        const_iterator(const Chunks* chunks, std::size_t chunk) : chunks_(chunks), chunk_(chunk) {}
        const Chunks* chunks_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t offset_ = 0;
    };

    const_iterator begin() const { return spine_ ? const_iterator(&spine_->chunks, 0) : const_iterator(); }
    const_iterator end() const {
        return spine_ ? const_iterator(&spine_->chunks, spine_->chunks.size()) : const_iterator();
    }

    // The records from `from` up to (not including) `to`, clamped to the list.
    std::vector<T> slice(std::size_t from, std::size_t to) const {
        to = std::min(to, size());
        std::vector<T> out;
        if (from >= to) return out;
        out.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) out.push_back((*this)[i]);
        return out;
    }
    std::vector<T> toVector() const { return slice(0, size()); }

    // The index of the first record `matches`, if any.
    template <typename Predicate>
    std::optional<std::size_t> indexWhere(Predicate matches) const {
        std::size_t index = 0;
        for (const T& item : *this) {
            if (matches(item)) return index;
            ++index;
        }
        return std::nullopt;
    }

    // --- Changes: each copies what is shared before it writes ----------------

    // The record at `index`, this list's own to change.
    T& mutableAt(std::size_t index) {
        const auto [chunk, offset] = locate(index);
        return (*ownChunk(chunk))[offset];
    }

    void pushFront(T item) {
        ownSpine();
        auto& chunks = spine_->chunks;
        if (chunks.empty() || chunks.front()->size() >= kChunkSize || chunks.front().use_count() > 1)
            chunks.insert(chunks.begin(), std::make_shared<std::vector<T>>());
        chunks.front()->insert(chunks.front()->begin(), std::move(item));
        ++spine_->size;
        spine_->reindex();
    }

    void pushBack(T item) {
        ownSpine();
        auto& chunks = spine_->chunks;
        if (chunks.empty() || chunks.back()->size() >= kChunkSize || chunks.back().use_count() > 1)
            chunks.push_back(std::make_shared<std::vector<T>>());
        chunks.back()->push_back(std::move(item));
        ++spine_->size;
        spine_->reindex();
    }

    // Before the record at `index`; at the end when `index` is the size.
    void insertAt(std::size_t index, T item) {
        if (index >= size()) return pushBack(std::move(item));
        const auto [chunk, offset] = locate(index);
        auto& items = *ownChunk(chunk);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
        ++spine_->size;
        spine_->reindex();
    }

    void eraseAt(std::size_t index) {
        const auto [chunk, offset] = locate(index);
        auto& items = *ownChunk(chunk);
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(offset));
        if (items.empty()) spine_->chunks.erase(spine_->chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
        --spine_->size;
        spine_->reindex();
    }

    // Removes every record `matches`; copies only the chunks that lose one.
    template <typename Predicate>
    std::size_t eraseWhere(Predicate matches) {
        if (!spine_) return 0;
        std::vector<std::size_t> hit;
        for (std::size_t c = 0; c < spine_->chunks.size(); ++c)
            if (std::any_of(spine_->chunks[c]->begin(), spine_->chunks[c]->end(), matches)) hit.push_back(c);
        if (hit.empty()) return 0;
        std::size_t removed = 0;
        for (const std::size_t c : hit) removed += std::erase_if(*ownChunk(c), matches);
        std::erase_if(spine_->chunks, [](const auto& chunk) { return chunk->empty(); });
        spine_->size -= removed;
        spine_->reindex();
        return removed;
    }

    // Chunks this list holds alone (what its own changes copied), and all.
    std::size_t ownedChunkCount() const {
        // A shared chunk index means nothing is this list's alone yet.
        if (!spine_ || spine_.use_count() > 1) return 0;
        return static_cast<std::size_t>(std::count_if(spine_->chunks.begin(), spine_->chunks.end(),
                                                      [](const auto& c) { return c.use_count() == 1; }));
    }
    std::size_t chunkCount() const { return spine_ ? spine_->chunks.size() : 0; }

private:
    struct Spine {
        std::vector<std::shared_ptr<std::vector<T>>> chunks;
        // ends[i]: the number of records in chunks 0..i.
        std::vector<std::size_t> ends;
        std::size_t size = 0;
        void reindex() {
            ends.resize(chunks.size());
            std::size_t total = 0;
            for (std::size_t i = 0; i < chunks.size(); ++i) ends[i] = total += chunks[i]->size();
        }
    };

    void assign(std::vector<T> items) {
        auto spine = std::make_shared<Spine>();
        for (std::size_t from = 0; from < items.size(); from += kChunkSize) {
            const std::size_t to = std::min(items.size(), from + kChunkSize);
            spine->chunks.push_back(std::make_shared<std::vector<T>>(std::make_move_iterator(items.begin() + from),
                                                                     std::make_move_iterator(items.begin() + to)));
        }
        spine->size = items.size();
        spine->reindex();
        spine_ = std::move(spine);
    }

    std::pair<std::size_t, std::size_t> locate(std::size_t index) const {
        assert(index < size());
        const auto& ends = spine_->ends;
        const auto chunk = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), index) - ends.begin());
        return {chunk, index - (chunk == 0 ? 0 : ends[chunk - 1])};
    }

    void ownSpine() {
        if (!spine_)
            spine_ = std::make_shared<Spine>();
        else if (spine_.use_count() > 1)
            spine_ = std::make_shared<Spine>(*spine_);
    }

    std::vector<T>* ownChunk(std::size_t chunk) {
        ownSpine();
        auto& slot = spine_->chunks[chunk];
        if (slot.use_count() > 1) slot = std::make_shared<std::vector<T>>(*slot);
        return slot.get();
    }

    std::shared_ptr<Spine> spine_;
};

} // namespace quavel::ledger
