#pragma once
// What the transactions list works from, made once per state of a view's
// transactions list: the store reads each text once and shares equal texts,
// so the work goes per distinct date, title or key (a few thousand over ten
// years), not per transaction. Each distinct date text is read once and the
// dates sorted once; the transactions are then bucketed by date in store
// order (a counting sort), which is the list's own order, newest first.
#include "ledger/store/dates.hpp"
#include "ledger/store/store_view.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quavel::screens::transactions {

// Small numbers for the distinct texts met. A text's stored block is looked
// up first (no hashing of its characters); a block not met yet is looked up
// by its characters, so equal texts share a number — unless `byBlock`, where
// each block has its own (enough for the search, which only reads them).
class TextKeys {
public:
    explicit TextKeys(bool byBlock = false) : byBlock_(byBlock) {}
    std::uint32_t keyOf(const ledger::SharedText& text);
    // Not for `byBlock` keys.
    std::optional<std::uint32_t> find(std::string_view text) const;
    std::string_view text(std::uint32_t key) const { return texts_[key].view(); }
    const ledger::SharedText& shared(std::uint32_t key) const { return texts_[key]; }
    std::size_t size() const { return texts_.size(); }

private:
    struct Slot {
        const char* block = nullptr;
        std::uint32_t key = 0;
    };
    void grow();

    bool byBlock_;
    std::vector<Slot> slots_ = std::vector<Slot>(1024);
    std::size_t blocks_ = 0;
    std::unordered_map<std::string_view, std::uint32_t> byText_;
    // Copies keep the blocks alive: no other text can take their address.
    std::vector<ledger::SharedText> texts_;
};

struct IndexedTransaction {
    std::uint32_t date = 0;     // the date's rank: 0 for the greatest text
    std::uint32_t category = 0; // keys of `categoryIds`, `walletIds`, `words`
    std::uint32_t wallet = 0;
    std::uint32_t title = 0;
    std::uint32_t notes = 0;
    double amount = 0; // 0 when it is not a finite number: such an amount is left out of every sum
    bool income = false;
    bool paid = true;
};

struct IndexedDate {
    std::string_view text; // held by the index's keys
    std::optional<ledger::CalendarDate> read;
};

class ListIndex {
public:
    explicit ListIndex(const ledger::StoreView& view);

    std::uint64_t revision() const { return revision_; }
    // In store order.
    const std::vector<IndexedTransaction>& transactions() const { return transactions_; }
    // By rank: the greatest date text first.
    const std::vector<IndexedDate>& dates() const { return dates_; }
    // Positions in the store's list of the transactions dated `rank`, in store order.
    const std::uint32_t* dateBegin(std::uint32_t rank) const { return byDate_.data() + dateStarts_[rank]; }
    const std::uint32_t* dateEnd(std::uint32_t rank) const { return byDate_.data() + dateStarts_[rank + 1]; }

    const TextKeys& categoryIds() const { return categoryIds_; }
    const TextKeys& walletIds() const { return walletIds_; }
    // For every title and notes text, whether it contains `needle` ignoring
    // case; texts are lower-cased at the first search.
    std::vector<char> wordsContaining(std::string_view needle) const;

private:
    std::uint64_t revision_ = 0;
    std::vector<IndexedTransaction> transactions_;
    std::vector<IndexedDate> dates_;
    std::vector<std::uint32_t> byDate_;
    std::vector<std::uint32_t> dateStarts_;
    TextKeys dateTexts_;
    TextKeys categoryIds_;
    TextKeys walletIds_;
    TextKeys words_{true};
    mutable std::vector<std::string> loweredWords_;
};

} // namespace quavel::screens::transactions
