#pragma once
// The page's storage commands:
//   storage.getLocation      → {location, savedLocation, lastModified, dirty,
//                                cloudInviteDismissed}
//   storage.switchToLocalFile → save dialog, then the ledger is written there;
//                                the state and the success text
//   storage.enableCloudSync {confirmedReplacement}
//                              → {kind:"confirmReplace", lastModified} when a
//                                cloud copy exists, else the upload and
//                                {kind:"enabled", message}
//   storage.disconnectCloud  → flush, forget the place, close the ledger
//   storage.dismissCloudInvite → the invitation card stays hidden
//   storage.reconnect        → brings back the saved place
//   storage.flush            → saves now; {dirty} once the save ended
//   storage.forgetLocation   → forgets the saved place
//   storage.disconnect       → flush, forget the place, close the ledger
// Failures reject with the error's kind (FilePickerCancelledError, …) and the
// text shown to the user.
#include "bridge/bridge.hpp"

namespace quavel::storage {

class CloudSettings;
class StorageLayer;

void registerStorageCommands(bridge::CommandRegistry& registry, StorageLayer& layer, CloudSettings& cloudSettings);

} // namespace quavel::storage
