#pragma once
// The settings screen's storage actions: enable cloud sync (asking before an
// existing cloud copy is replaced), switch back to a local file, disconnect,
// and the invitation card's "Keep Local". Each failure carries the text the
// settings screen shows on its error line.
#include "platform/event_loop.hpp"
#include "storage/cloud_provider.hpp"
#include "storage/result.hpp"
#include "storage/server_access.hpp"
#include "storage/storage_provider.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quavel::platform {
class KeyValueStore;
}

namespace quavel::storage {

class LedgerPort;
class StorageLayer;

inline constexpr const char* kDismissCloudInviteKey = "quavel_dismiss_cloud_invite";

namespace settings_texts {
inline constexpr const char* kCloudSyncEnabled =
    "Cloud Sync enabled! Your database is now syncing across all your devices.";
inline constexpr const char* kCloudSyncFailed = "Could not sync to Quavel Cloud.";
inline constexpr const char* kSwitchedToLocal = "Switched to Local Device Storage.";
inline constexpr const char* kSwitchToLocalFailed = "Could not switch to local storage.";
inline constexpr const char* kDisconnectFailed = "Could not disconnect.";
} // namespace settings_texts

// How "enable cloud sync" ended when it did not fail.
struct EnableCloudOutcome {
    enum class Kind {
        ConfirmReplace, // a cloud copy exists: nothing was uploaded, ask first
        Enabled,        // the open ledger is in the cloud now
    };
    Kind kind = Kind::Enabled;
    std::optional<std::int64_t> lastModified; // of the existing cloud copy (ConfirmReplace)
    std::string message;                      // success text (Enabled)
};

struct CloudSettingsDeps {
    StorageLayer& layer;
    LedgerPort& ledger;
    platform::KeyValueStore& settings;
    ServerAccess server; // for the cloud status
    std::function<ProviderPtr()> makeCloudProvider;
    std::function<ProviderPtr()> makeLocalProvider;
};

class CloudSettings {
public:
    explicit CloudSettings(CloudSettingsDeps deps) : deps_(std::move(deps)) {}

    // Unless `confirmedReplacement`, an existing cloud copy stops the step
    // with ConfirmReplace before anything is uploaded. Otherwise the cloud
    // becomes the storage place and the open ledger is uploaded at once; the
    // step only succeeds once that upload did.
    void enableCloudSync(bool confirmedReplacement, Completion<EnableCloudOutcome> done);
    // Save dialog, then the ledger is written to the chosen file. The cloud
    // copy stays on the server.
    void switchToLocalFile(Done done);
    // Flushes (failure ignored), forgets the storage place and closes the
    // ledger.
    void disconnectCloud(Done done);

    void dismissCloudInvite();
    bool cloudInviteDismissed() const;

private:
    void uploadToCloud(Completion<EnableCloudOutcome> done);
    // Connects `provider` in create mode and makes it the storage place.
    void switchTo(ProviderPtr provider, Done done);

    CloudSettingsDeps deps_;
    platform::LifeToken life_;
};

} // namespace quavel::storage
