#pragma once
// The ledger setup service: how a signed-in user gets an open ledger. The
// silent restores (start-up and after sign-in), the setup screen's open
// panel (with the file kept between the step that asked for a passphrase
// and the passphrase form), creating a local or cloud ledger, the cloud
// panel's connect and unlock, the device guide's file import and the import
// of the legacy cloud data. Every operation completes on the loop; every
// path that opens a ledger ends in the same finishing step and signs into
// its profile.
#include "account/account_events.hpp"
#include "account/setup/ledger_finisher.hpp"
#include "account/setup/legacy_import.hpp"
#include "account/setup/restore_flows.hpp"
#include "account/setup/setup_context.hpp"
#include "storage/cloud_provider.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quavel::account::setup {

// How a setup step that opens a ledger ended, as the page draws it.
struct SetupOutcome {
    enum class Kind { Opened, Reconnect, Passphrase, Cancelled, Error };
    Kind kind = Kind::Error;
    std::string text; // the file's name (Reconnect) or the message (Error)

    static SetupOutcome opened() { return {Kind::Opened, {}}; }
    static SetupOutcome reconnect(std::string name) { return {Kind::Reconnect, std::move(name)}; }
    static SetupOutcome passphrase() { return {Kind::Passphrase, {}}; }
    static SetupOutcome cancelled() { return {Kind::Cancelled, {}}; }
    static SetupOutcome error(std::string message) { return {Kind::Error, std::move(message)}; }
    nlohmann::json toJson() const;
};
using OutcomeDone = std::function<void(SetupOutcome)>;

class LedgerSetup {
public:
    explicit LedgerSetup(LedgerSetupDeps deps);
    ~LedgerSetup();
    LedgerSetup(const LedgerSetup&) = delete;
    LedgerSetup& operator=(const LedgerSetup&) = delete;

    // --- Silent restores ------------------------------------------------------------
    void restoreSavedDatabase(KeySource key, RestoreDone done) {
        restores_.restoreSavedDatabase(std::move(key), std::move(done));
    }
    void autoRestoreCloudDatabase(KeySource key, RestoreDone done) {
        restores_.autoRestoreCloudDatabase(std::move(key), std::move(done));
    }
    // The start-up restore with the account key; a result signs into its
    // profile. True when a ledger was opened. Never fails: a failure is
    // logged. A result that arrives after the user signed out or changed is
    // dropped and its ledger closed.
    void bootRestore(std::function<void(bool restored)> done);
    // The silent cloud restore with the account key, used the same way.
    void autoRestoreCloud(std::function<void(bool restored)> done);
    // The keys the storage layer holds for this user (account key, then the
    // local key), for the restores.
    KeySource accountKey();

    // --- Open panel -----------------------------------------------------------------
    void openSaved(OutcomeDone done);
    void openFile(OutcomeDone done);
    void reconnectSaved(OutcomeDone done);
    void unlockWithPassphrase(const std::string& passphrase, OutcomeDone done);
    bool hasPendingFile() const { return pending_ != nullptr; }

    // --- New ledgers ----------------------------------------------------------------
    void createLocal(const std::string& name, const std::string& email, storage::Done done);
    void createCloud(const std::string& name, storage::Done done);
    void quickCreateCloud(storage::Done done);
    void importLegacy(const std::string& name, storage::Completion<LegacyCounts> done);

    // --- Cloud panel and device guide ------------------------------------------------
    void cloudStatus(storage::Completion<storage::CloudStatus> done);
    // `passphrase`: none while the passphrase field is not shown.
    void cloudConnect(std::optional<std::string> passphrase, OutcomeDone done);
    void importFile(OutcomeDone done);

private:
    struct PendingFile;
    struct NewLedger;

    void restoreAndUnlock(bool saved, std::function<void(bool)> done);
    // The saved place's file name for the reconnect texts.
    std::string savedFileName() const;
    // Starts an open-panel step: drops the pending file; the step's number.
    std::uint64_t beginStep();
    void handleBytes(std::uint64_t step, std::optional<storage::Bytes> bytes, storage::ProviderPtr provider,
                     bool fromSavedPlace, OutcomeDone done);
    void keepPending(std::uint64_t step, std::shared_ptr<const storage::Bytes> bytes, storage::ProviderPtr provider,
                     bool fromSavedPlace);
    // Finishes the ledger and signs into its profile.
    void finishAndEnter(const storage::Bytes& image, const storage::ProviderPtr& provider,
                        std::optional<storage::KeyText> key, const ProfileDefaults& defaults);
    // Profile defaults from the signed-in user: name else "User", e-mail.
    ProfileDefaults userDefaults() const;
    void createLedger(std::shared_ptr<NewLedger> draft, storage::Done done);
    void installNewLedger(std::shared_ptr<NewLedger> draft, storage::Done done);
    void importChosenFile(const std::string& path, OutcomeDone done);
    void openImported(std::shared_ptr<const storage::Bytes> bytes, storage::ProviderPtr provider, OutcomeDone done);
    void openImportedWith(const storage::Bytes& image, const storage::ProviderPtr& provider,
                          std::optional<storage::KeyText> key, OutcomeDone done);

    LedgerSetupDeps deps_;
    RestoreFlows restores_;
    std::unique_ptr<PendingFile> pending_;
    std::uint64_t step_ = 0;
    Signal::Id sessionWatch_ = 0;
    platform::LifeToken life_;
};

} // namespace quavel::account::setup
