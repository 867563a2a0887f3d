#pragma once
// Walking 100,000 transactions for a figure is bound by memory, not by the
// work per record: each record is a few hundred bytes in its own deque node,
// and a loop that hashes a key per record keeps too few loads in flight to
// hide the misses. walkAhead asks for the fields a visit will read a dozen
// records early, so they are in cache when the visit gets there.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace quavel::screens {

// Asks for the cache lines of one field (both ends: a string may straddle two).
template <typename Field>
void prefetch(const Field& field) {
#if defined(__GNUC__) || defined(__clang__)
    const auto* bytes = reinterpret_cast<const char*>(&field);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + sizeof(Field) - 1);
#else
    (void)field;
#endif
}

// Calls fetch(record) a few records ahead of visit(record), in list order.
template <typename List, typename Fetch, typename Visit>
void walkAhead(const List& list, Fetch&& fetch, Visit&& visit) {
    constexpr int kDistance = 12;
    auto ahead = list.begin();
    for (int i = 0; i < kDistance && ahead != list.end(); ++i) ++ahead;
    for (const auto& record : list) {
        if (ahead != list.end()) fetch(*ahead++);
        visit(record);
    }
}

// The position of the first record whose `id` is `id`. A key longer than the
// string's inline buffer lives on the heap: one more miss per record compared.
// So the record is asked for two dozen records early and, once it is in, the
// key's bytes a dozen early.
template <typename List>
std::optional<std::size_t> indexOfId(const List& list, std::string_view id) {
    constexpr int kDistance = 12;
    auto record = list.begin();
    auto key = list.begin();
    auto ahead = list.begin();
    for (int i = 0; i < kDistance && key != list.end(); ++i) prefetch((*key++).id);
    for (int i = 0; i < 2 * kDistance && ahead != list.end(); ++i) ++ahead;
    for (std::size_t index = 0; record != list.end(); ++index, ++record) {
        if (ahead != list.end()) prefetch((*ahead++).id);
        if (key != list.end()) prefetch(*(*key++).id.data());
        if ((*record).id == id) return index;
    }
    return std::nullopt;
}

} // namespace quavel::screens
