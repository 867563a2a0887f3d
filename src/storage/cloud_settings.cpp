/*
 * Switches the ledger between cloud sync and a local file for the settings screen. Enabling needs
 * an open ledger; unless a replacement was already confirmed, it first asks the server whether a
 * cloud copy exists and, if so, returns ConfirmReplace with that copy's time so the screen can ask
 * before anything changes. Both switches go through switchTo, which builds a provider, connects it
 * in Create mode and only then hands it to the storage layer. Callbacks that use this object check
 * a watch on life_ and drop the answer, never calling done, once the object is gone.
 */
#include "storage/cloud_settings.hpp"

#include "platform/key_value_store.hpp"
#include "storage/ledger_port.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::storage {

namespace {

Result<EnableCloudOutcome> enableFailed(std::exception_ptr error) {
    // Failures get the cloud-sync text as their fallback message.
    return Result<EnableCloudOutcome>::failure(withFallbackText(std::move(error), settings_texts::kCloudSyncFailed));
}

} // namespace

void CloudSettings::enableCloudSync(bool confirmedReplacement, Completion<EnableCloudOutcome> done) {
    // The success text promises the ledger is in the cloud; without an open
    // ledger there is nothing to upload, so nothing is switched.
    if (!deps_.ledger.isDatabaseOpen()) {
        done(enableFailed(nullptr));
        return;
    }
    // A confirmed replacement skips the status check and uploads straight away.
    if (confirmedReplacement) {
        uploadToCloud(std::move(done));
        return;
    }
    getCloudStatus(deps_.server, [this, alive = life_.watch(), done = std::move(done)](Result<CloudStatus> status) {
        if (alive.expired()) return;
        // A status that cannot be read counts as no cloud copy.
        if (status.ok() && status.value().hasCloudDatabase) {
            EnableCloudOutcome outcome;
            outcome.kind = EnableCloudOutcome::Kind::ConfirmReplace;
            outcome.lastModified = status.value().lastModified;
            done(Result<EnableCloudOutcome>::success(std::move(outcome)));
            return;
        }
        uploadToCloud(std::move(done));
    });
}

void CloudSettings::uploadToCloud(Completion<EnableCloudOutcome> done) {
    switchTo(deps_.makeCloudProvider(), [done = std::move(done)](Result<Unit> switched) {
        if (!switched.ok()) {
            done(enableFailed(switched.error()));
            return;
        }
        EnableCloudOutcome outcome;
        outcome.kind = EnableCloudOutcome::Kind::Enabled;
        outcome.message = settings_texts::kCloudSyncEnabled;
        done(Result<EnableCloudOutcome>::success(std::move(outcome)));
    });
}

void CloudSettings::switchToLocalFile(Done done) {
    switchTo(deps_.makeLocalProvider(), [done = std::move(done)](Result<Unit> switched) {
        done(switched.ok() ? succeeded()
                           : failedWith(withFallbackText(switched.error(), settings_texts::kSwitchToLocalFailed)));
    });
}

void CloudSettings::switchTo(ProviderPtr provider, Done done) {
    if (!provider) {
        done(failedWith(nullptr));
        return;
    }
    // Create mode lets connecting succeed even when the cloud holds no copy yet.
    provider->connect(ConnectMode::Create,
                      [this, alive = life_.watch(), provider, done = std::move(done)](Result<Unit> connected) mutable {
                          if (alive.expired()) return;
                          if (!connected.ok()) {
                              done(std::move(connected));
                              return;
                          }
                          // Reports the upload's own failure: the ledger then
                          // stays dirty and later saves try again.
                          deps_.layer.switchToProvider(std::move(provider), std::move(done));
                      });
}

void CloudSettings::disconnectCloud(Done done) {
    deps_.layer.disconnectStorage([done = std::move(done)](Result<Unit> disconnected) {
        done(disconnected.ok()
                 ? succeeded()
                 : failedWith(withFallbackText(disconnected.error(), settings_texts::kDisconnectFailed)));
    });
}

void CloudSettings::dismissCloudInvite() { deps_.settings.set(kDismissCloudInviteKey, "true"); }

bool CloudSettings::cloudInviteDismissed() const {
    try {
        // Only the exact text "true" counts as dismissed; any other stored value, such as "1",
        // shows the card.
        return deps_.settings.get(kDismissCloudInviteKey) == "true";
    } catch (...) {
        // An unreadable store shows the card again rather than failing the screen.
        return false;
    }
}

} // namespace quavel::storage
