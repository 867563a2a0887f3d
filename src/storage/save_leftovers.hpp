#pragma once
// The leftovers of interrupted saves. A save writes the new image to a
// temporary file beside the ledger file and renames it over the ledger, so a
// run killed between the two leaves a full-size temporary file behind for
// good. At start the program removes its own leftovers and nothing else: only
// beside ledger files it remembers, only files named exactly as its temporary
// files for that ledger file are, only regular files of this user that begin
// the way a stored image does (or are still empty), and only in a folder
// where no save is under way (see FolderLock).
#include <string>
#include <vector>

namespace quavel::storage {

// Removes the leftovers beside each of `ledgerFiles` and gives the paths
// removed. A folder that cannot be read or locked is skipped. Blocking: call
// off the interface thread.
std::vector<std::string> removeSaveLeftovers(const std::vector<std::string>& ledgerFiles);

} // namespace quavel::storage
