#pragma once
// The whole-ledger byte buffers that move between the ledger, the cipher and
// the storage places.
#include <cstdint>
#include <vector>

namespace quavel::storage {

using Bytes = std::vector<std::uint8_t>;

} // namespace quavel::storage
