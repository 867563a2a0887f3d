#pragma once
// Position of a record in its list by key. The figures walk every transaction
// once and find its wallet or category here, so a lookup must cost a few
// nanoseconds, not a string hash and a memcmp: an open-addressing table keyed
// by the key's length and its first and last eight bytes. Those three words
// are the whole key when it is at most 16 bytes long (every key this program
// makes), so equal words mean equal keys; a longer key is compared in full.
// The index holds views of the keys, so the records must outlive it. With two
// records under one key, the first in list order is the one found.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quavel::screens {

class IdIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    template <typename Records>
    explicit IdIndex(const Records& records) {
        std::size_t capacity = 8;
        while (capacity < records.size() * 2) capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        std::size_t i = 0;
        for (const auto& r : records) insert(r.id, i++);
    }

    std::size_t find(std::string_view id) const {
        const Words w = wordsOf(id);
        for (std::size_t s = w.hash() & mask_;; s = (s + 1) & mask_) {
            const Slot& slot = slots_[s];
            if (slot.index == npos) return npos;
            if (slot.words == w && (id.size() <= 16 || slot.key == id)) return slot.index;
        }
    }

private:
    struct Words {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint64_t size = 0;
        bool operator==(const Words&) const = default;
        std::uint64_t hash() const {
            std::uint64_t h = head ^ (tail * 0x9E3779B97F4A7C15ull) ^ size;
            h ^= h >> 33;
            h *= 0xFF51AFD7ED558CCDull;
            return h ^ (h >> 33);
        }
    };

    struct Slot {
        Words words;
        std::string_view key;
        std::size_t index = npos;
    };

    static Words wordsOf(std::string_view key) {
        Words w;
        const std::size_t n = key.size() < 8 ? key.size() : 8;
        if (n > 0) {
            std::memcpy(&w.head, key.data(), n);
            std::memcpy(&w.tail, key.data() + key.size() - n, n);
        }
        w.size = key.size();
        return w;
    }

    void insert(std::string_view key, std::size_t index) {
        const Words w = wordsOf(key);
        for (std::size_t s = w.hash() & mask_;; s = (s + 1) & mask_) {
            Slot& slot = slots_[s];
            if (slot.index == npos) {
                slot = {w, key, index};
                return;
            }
            if (slot.key == key) return; // the first record under a key stays
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

} // namespace quavel::screens
