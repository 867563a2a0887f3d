#pragma once
// The remembered local file of older runs, which kept one Handle store entry
// for the whole device: whoever chose a file last overwrote it, and the next
// user to sign in reconnected to that file. Those shared entries are handed to
// the one user they provably belong to and to nobody else.
#include "storage/storage_location.hpp"

#include <optional>
#include <vector>

namespace quavel::storage {

class HandleStore;

// Moves the shared entries (remembered file, its record and the private copy)
// into `user`'s own when the user's saved location is the local place the
// shared record names and no other user's saved location names that place.
// Otherwise they stay where they are for their owner to take, and nothing is
// removed: a user who already has entries of their own keeps them. True when
// the entries were moved.
bool adoptSharedHandles(HandleStore& shared, HandleStore& user, const std::optional<StorageLocation>& usersLocation,
                        const std::vector<StorageLocation>& otherUsersLocations);

} // namespace quavel::storage
