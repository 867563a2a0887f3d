#pragma once
// The page's storage commands:
//   storage.getLocation      → {location, savedLocation, lastModified, dirty}
//   storage.switchToLocalFile → save dialog, then the ledger is written there
//   storage.reconnect        → brings back the saved place
//   storage.flush            → saves now; {dirty} once the save ended
//   storage.forgetLocation   → forgets the saved place
//   storage.disconnect       → flush, forget the place, close the ledger
// Failures reject with the error's kind (FilePickerCancelledError, …) and the
// text shown to the user.
#include "bridge/bridge.hpp"
#include "storage/storage_provider.hpp"

#include <functional>
#include <memory>

namespace quavel::storage {

class StorageLayer;

// A fresh, unconnected local-file provider.
using LocalProviderFactory = std::function<ProviderPtr()>;

void registerStorageCommands(bridge::CommandRegistry& registry, StorageLayer& layer,
                             LocalProviderFactory makeLocalProvider);

// {name, message} of a failure as the page receives it.
std::pair<std::string, std::string> bridgeFailure(const std::exception_ptr& error);

} // namespace quavel::storage
