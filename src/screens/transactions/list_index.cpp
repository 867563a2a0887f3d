/*
 * Builds the ListIndex and gives texts small integer keys. TextKeys maps each text to a key
 * through an open-addressing table keyed by the address of the text's block. On a miss it falls
 * back to a map keyed by characters, so equal texts share one key. The constructor keys each
 * transaction's fields, ranks the distinct dates from greatest text down, reads each date once and
 * then counting-sorts the positions by rank. wordsContaining lower-cases every title and notes
 * text once and marks each one that holds the needle.
 */
#include "screens/transactions/list_index.hpp"

#include "ledger/store/text.hpp"
#include "screens/common/record_walk.hpp"
#include "screens/common/date_reading.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quavel::screens::transactions {

namespace {

// Mixes the address bits with a shift, a multiply and an xor-shift, so that nearby blocks spread
// across slots. The mask keeps the result inside the power-of-two table.
std::size_t slotOf(const char* block, std::size_t mask) {
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 32)) & mask;
}

} // namespace

std::uint32_t TextKeys::keyOf(const ledger::SharedText& text) {
    const char* block = text.view().data();
    // Every empty text shares one key, which is kept in byText_ under the empty view.
    if (block == nullptr) { // the empty text has no block
        const auto [it, added] = byText_.try_emplace(std::string_view(), static_cast<std::uint32_t>(texts_.size()));
        if (added) texts_.emplace_back();
        return it->second;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = slotOf(block, mask);
    // Linear probing that wraps through the mask. It always ends, because grow keeps the table at
    // most half full.
    for (; slots_[s].block != nullptr; s = (s + 1) & mask)
        if (slots_[s].block == block) return slots_[s].key;
    std::uint32_t key = static_cast<std::uint32_t>(texts_.size());
    // In byBlock mode every new block gets a new key, even when its characters equal those of
    // another block.
    if (byBlock_) {
        texts_.push_back(text);
    } else {
        // A block whose characters match an earlier text reuses that key. The slot still records
        // the new block, so the next lookup needs no character hashing.
        const auto [it, added] = byText_.try_emplace(text.view(), key);
        if (added) texts_.push_back(text);
        key = it->second;
    }
    slots_[s] = {block, key};
    // The table grows once it is more than half full: 1024 slots double to 2048 at the 513th
    // block.
    if (++blocks_ * 2 > slots_.size()) grow();
    return key;
}

void TextKeys::grow() {
    // After the swap, old holds the previous slots and slots_ is an empty table twice the size,
    // and every occupied slot is then rehashed into it.
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.block == nullptr) continue;
        std::size_t s = slotOf(slot.block, mask);
        while (slots_[s].block != nullptr) s = (s + 1) & mask;
        slots_[s] = slot;
    }
}

std::optional<std::uint32_t> TextKeys::find(std::string_view text) const {
    // Only keys made outside byBlock mode, plus the empty text, are ever entered in byText_.
    const auto it = byText_.find(text);
    if (it == byText_.end()) return std::nullopt;
    return it->second;
}

ListIndex::ListIndex(const ledger::StoreView& view) : revision_(view.transactionsRevision()) {
    const auto& list = view.transactions();
    transactions_.reserve(list.size());
    walkAhead(
        list,
        [](const ledger::Transaction& t) {
            prefetch(t.date);
            prefetch(t.notes);
        },
        [&](const ledger::Transaction& t) {
            IndexedTransaction x;
            x.date = dateTexts_.keyOf(t.date); // a key for now, a rank below
            x.category = categoryIds_.keyOf(t.categoryId);
            x.wallet = walletIds_.keyOf(t.walletId);
            x.title = words_.keyOf(t.title);
            x.notes = words_.keyOf(t.notes);
            x.amount = std::isfinite(t.amount) ? t.amount : 0.0;
            x.income = t.type == ledger::EntryType::Income;
            x.paid = t.paid;
            transactions_.push_back(x);
        });

    // Rank the distinct dates, greatest text first, and read each once.
    const auto dateCount = static_cast<std::uint32_t>(dateTexts_.size());
    std::vector<std::uint32_t> byRank(dateCount);
    std::iota(byRank.begin(), byRank.end(), 0u);
    // Dates sort by descending text, so "2025-03-01" takes rank 0 ahead of "2025-02-28".
    std::sort(byRank.begin(), byRank.end(),
              [&](std::uint32_t a, std::uint32_t b) { return dateTexts_.text(a) > dateTexts_.text(b); });
    std::vector<std::uint32_t> rankOfKey(dateCount);
    dates_.reserve(dateCount);
    for (std::uint32_t rank = 0; rank < dateCount; ++rank) {
        rankOfKey[byRank[rank]] = rank;
        const std::string_view text = dateTexts_.text(byRank[rank]);
        // An unreadable date text is stored with an empty read.
        dates_.push_back({text, readTransactionDate(text)});
    }

    // Bucket the transactions by rank, keeping store order within a date.
    dateStarts_.assign(dateCount + 1, 0);
    for (auto& x : transactions_) {
        x.date = rankOfKey[x.date];
        // Counts each rank in dateStarts_[rank + 1]. The prefix sums below turn the counts into
        // start offsets: counts of 2, 0 and 3 give starts of 0, 2, 2 and 5.
        ++dateStarts_[x.date + 1];
    }
    for (std::uint32_t r = 0; r < dateCount; ++r) dateStarts_[r + 1] += dateStarts_[r];
    byDate_.resize(transactions_.size());
    // next begins at each rank's start. Because i rises through store order, each date's bucket
    // stays in store order.
    std::vector<std::uint32_t> next(dateStarts_.begin(), dateStarts_.end() - 1);
    for (std::uint32_t i = 0; i < transactions_.size(); ++i) byDate_[next[transactions_[i].date]++] = i;
}

std::vector<char> ListIndex::wordsContaining(std::string_view needle) const {
    // words_ does not change after construction, so the lower-cased copies are made on the first
    // search and reused after that.
    if (loweredWords_.size() != words_.size()) {
        loweredWords_.resize(words_.size());
        for (std::uint32_t k = 0; k < words_.size(); ++k) loweredWords_[k] = ledger::toLowerCase(words_.text(k));
    }
    const std::string lowered = ledger::toLowerCase(needle);
    std::vector<char> hits(loweredWords_.size());
    for (std::size_t k = 0; k < loweredWords_.size(); ++k)
        hits[k] = loweredWords_[k].find(lowered) != std::string::npos ? 1 : 0;
    return hits;
}

} // namespace quavel::screens::transactions
