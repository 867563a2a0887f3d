#pragma once
// The storage layer: the one active storage place, the ledger key in force,
// and the autosave that writes the sealed image after every burst of changes.
// Saves run one after another on a single chain; a change counter tells
// whether a save that overlapped further edits may clear the dirty flag.
#include "platform/event_loop.hpp"
#include "storage/key_text.hpp"
#include "storage/ledger_port.hpp"
#include "storage/result.hpp"
#include "storage/server_access.hpp"
#include "storage/storage_location.hpp"
#include "storage/storage_provider.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quavel::platform {
class KeyValueStore;
class Logger;
class SecretStore;
class SecureRandom;
} // namespace quavel::platform

namespace quavel::storage {

inline constexpr std::chrono::milliseconds kAutosaveDelay{2000};
inline constexpr std::chrono::milliseconds kCloseSaveBound{15000};
inline constexpr const char* kAccountKeyEntry = "quavel_db_key";
inline constexpr const char* kDbInitializedPrefix = "quavel_db_initialized_sent:";

struct StorageLayerDeps {
    platform::EventLoop& loop;
    platform::SecureRandom& random; // used from worker threads
    platform::Logger& logger;
    LedgerPort& ledger;
    platform::SecretStore& secrets;
    platform::KeyValueStore& settings;
    ServerAccess server;
    // A fresh, unconnected provider for a saved location's id; none for ids
    // this build does not know.
    std::function<ProviderPtr(const std::string& providerId)> makeProvider;
};

class StorageLayer {
public:
    explicit StorageLayer(StorageLayerDeps deps);
    ~StorageLayer();
    StorageLayer(const StorageLayer&) = delete;
    StorageLayer& operator=(const StorageLayer&) = delete;

    // --- Active place and key ---------------------------------------------------

    // Installs `provider` (or none). Installing sends the one-time ledger
    // notice and schedules a save when an open ledger is dirty.
    void setActiveProvider(ProviderPtr provider);
    const ProviderPtr& getActiveProvider() const { return provider_; }
    // Brings back the saved place at start; a failing connect is logged and
    // leaves the active provider as it was. Always completes successfully.
    void reconnectSavedProvider(Done done);

    // Sets the ledger key in force; a different key marks an open ledger dirty
    // so the stored file is sealed again under it.
    void setLedgerKey(std::optional<KeyText> key);
    bool hasLedgerKey() const { return keyInForce_.has_value(); }

    // The open ledger in stored form: sealed with the key in force, else the
    // stored account key, else the plain image.
    void imageForStorage(Completion<std::shared_ptr<const Bytes>> done);

    // The account key to try on a file: the stored one, else the server's,
    // else this user's local key, else none. Settles the key in force. Never
    // fails. A local key is only made when the credential store keeps it
    // across runs.
    void getDbKey(std::function<void(std::optional<KeyText>)> done);
    // Every key a sealed file of this user may be sealed with, in the order to
    // try them: getDbKey's key, then this user's local key when it differs
    // (files sealed before the account key was stored). Never fails.
    void keysToTry(std::function<void(std::vector<KeyText>)> done);

    // Tells the server once per user that this account has a ledger.
    void notifyDbInitialized(std::function<void()> done = {});

    // --- Saved location -----------------------------------------------------------

    LocationStore& locations() { return locations_; }

    // Switching places: install the connected `provider`, record it, mark the
    // ledger dirty and save at once, so the new place holds the whole ledger.
    void switchToProvider(ProviderPtr provider, Done done);
    // Flushes, disconnects the active place, installs none, forgets the saved
    // location and closes the ledger. Failures of the first two are ignored.
    void disconnectStorage(Done done);

    // --- Saving -------------------------------------------------------------------

    // The dirty listener: counts the change and restarts the autosave timer.
    void scheduleSave();
    // Cancels the timer and appends one save to the chain; `done` runs when
    // that save has finished (its failure is logged, not reported).
    void flushSave(std::function<void()> done = {});
    // Like flushSave, but tells the caller how its save ended: the failure
    // that stopped it, or null when it saved or had nothing to save.
    void flushSaveReporting(std::function<void(std::exception_ptr failure)> done);
    // Saves until the storage place holds every change: an edit made while a
    // save ran is saved too, and changes with no place to go are a failure.
    // Reports the failure that stopped it, or null.
    void flushAllChanges(std::function<void(std::exception_ptr failure)> done);
    // The window was hidden: save now.
    void windowHidden();
    // The window is closing: save now and call `done` when that save ended or
    // `bound` passed, whichever is first, so a quit keeps the last edits
    // without hanging on a stuck disk or network.
    void windowClosing(std::function<void()> done, std::chrono::milliseconds bound = kCloseSaveBound);

    std::uint64_t changeCounter() const { return changeCounter_; }
    // An open ledger holds changes the storage place does not have yet.
    bool hasUnsavedChanges() const { return deps_.ledger.isDatabaseOpen() && deps_.ledger.isDirty(); }
    bool saveRunning() const { return saveRunning_; }
    bool savePending() const { return timer_.active(); }

private:
    void startNextSave();
    void runSaveStep(std::function<void(std::exception_ptr)> finished);
    void sealWith(std::shared_ptr<const Bytes> image, std::optional<KeyText> key,
                  Completion<std::shared_ptr<const Bytes>> done);
    void settleKey(KeyText key, std::function<void(std::optional<KeyText>)> done);
    void fetchServerKey(std::function<void(std::optional<KeyText>)> done);
    void useLocalKey(std::function<void(std::optional<KeyText>)> done);
    // This user's local key as stored, never made; none without a user.
    void lookupLocalKey(std::function<void(std::optional<KeyText>)> done);

    StorageLayerDeps deps_;
    LocationStore locations_;
    ProviderPtr provider_;
    std::optional<KeyText> keyInForce_;
    platform::Timer timer_;
    std::deque<std::function<void(std::exception_ptr)>> chain_; // completions of queued saves
    bool saveRunning_ = false;
    std::uint64_t changeCounter_ = 0;
    LedgerPort::Unsubscribe unsubscribeDirty_;
    platform::LifeToken life_;
};

// The per-user local key's entry in the Protected credential store.
std::string localKeyEntry(const std::string& userId);
// A new local key text: 32 random bytes as 64 hexadecimal digits.
KeyText newLocalKey(platform::SecureRandom& random);

} // namespace quavel::storage
