/*
 * Drives how a signed-in user ends up with an open ledger: silent restores handed to RestoreFlows,
 * plus the open panel's saved-place, file-picker and reconnect steps. Each open-panel step takes a
 * fresh number from beginStep. Loaded bytes go through handleBytes: plain files open directly,
 * sealed files are tried with each stored key, and otherwise the file is kept as pending so
 * unlockWithPassphrase can try a typed passphrase. Every success ends in finishAndEnter, which
 * refuses while a sign-out is running and unlocks the session with the ledger's profile.
 * Life-token watches and session marks make late results get dropped.
 */
#include "account/setup/ledger_setup.hpp"

#include "account/auth_session.hpp"
#include "account/setup/ledger_finisher.hpp"
#include "account/setup/open_error.hpp"
#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "platform/logger.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_module.hpp"

namespace quavel::account::setup {

// The sealed file the open panel could not open with the account key, kept
// for the passphrase form.
struct LedgerSetup::PendingFile {
    // Shared, so the pending file and a running decrypt can hold the same buffer.
    std::shared_ptr<const storage::Bytes> bytes;
    storage::ProviderPtr provider;
    // True only for files reached through openSaved. An owner mismatch then forgets the saved
    // place.
    bool fromSavedPlace = false;
    // Taken when the file is kept, and compared against the session before the file is used or
    // whenever the session changes.
    SessionMark mark;
};

nlohmann::json SetupOutcome::toJson() const {
    switch (kind) {
    case Kind::Opened: return {{"kind", "opened"}};
    case Kind::Reconnect: return {{"kind", "reconnect"}, {"name", text}};
    case Kind::Passphrase: return {{"kind", "passphrase"}};
    case Kind::Cancelled: return {{"kind", "cancelled"}};
    case Kind::Error: break;
    }
    // Error, and any value outside the enum, ends here, so the page always receives a kind.
    return {{"kind", "error"}, {"message", text}};
}

LedgerSetup::LedgerSetup(LedgerSetupDeps deps) : deps_(std::move(deps)), restores_(deps_) {
    // A passphrase typed after signing out must not open the last user's file.
    sessionWatch_ = deps_.session.changed().connect([this] {
        // The pending file is dropped as soon as a session change makes its mark stop matching.
        if (pending_ && !isSameSession(deps_.session, pending_->mark)) pending_.reset();
    });
}

// Disconnected here because the slot captures this and would otherwise outlive the object.
LedgerSetup::~LedgerSetup() { deps_.session.changed().disconnect(sessionWatch_); }

KeySource LedgerSetup::accountKey() {
    // Captures the layer by reference, and every call asks the layer afresh for its current keys.
    return [&layer = deps_.storage.layer()](std::function<void(std::vector<storage::KeyText>)> done) {
        layer.keysToTry(std::move(done));
    };
}

ProfileDefaults LedgerSetup::userDefaults() const {
    std::string name = signedInUserText(deps_.session, "name");
    // An empty user name gives the default profile name. The e-mail may stay empty.
    return ProfileDefaults{name.empty() ? texts::kDefaultProfileName : std::move(name),
                           signedInUserText(deps_.session, "email")};
}

void LedgerSetup::finishAndEnter(const storage::Bytes& image, const storage::ProviderPtr& provider,
                                 std::optional<storage::KeyText> key, const ProfileDefaults& defaults) {
    // The ledger being saved for a sign-out must not be replaced meanwhile.
    if (deps_.session.state().signingOut) throw storage::StorageError(kStillSigningOutText);
    // finishLedger closes the database before it rethrows, so unlockWithProfile only runs for a
    // fully installed ledger.
    auto finished = finishLedger(deps_.db, deps_.storage.layer(), image, provider, std::move(key),
                                 signedInUserId(deps_.session), defaults);
    // The key's text is handed on as the passphrase. A plain file passes nullopt.
    deps_.session.unlockWithProfile(finished.name, finished.email,
                                    finished.key ? std::optional<std::string>(finished.key->text()) : std::nullopt);
}

// ---- Silent restores -------------------------------------------------------------------

void LedgerSetup::bootRestore(std::function<void(bool)> done) { restoreAndUnlock(true, std::move(done)); }

void LedgerSetup::autoRestoreCloud(std::function<void(bool)> done) { restoreAndUnlock(false, std::move(done)); }

void LedgerSetup::restoreAndUnlock(bool saved, std::function<void(bool)> done) {
    // The mark and the open state are taken before the asynchronous restore, so the callback can
    // tell whether the session changed meanwhile.
    const SessionMark mark = markSession(deps_.session);
    const bool wasOpen = deps_.db.isDatabaseOpen();
    RestoreDone landed = [this, alive = life_.watch(), mark, wasOpen, saved,
                          done = std::move(done)](storage::Result<std::optional<RestoreResult>> result) {
        if (alive.expired()) return;
        if (!result.ok()) {
            deps_.logger.error(saved ? texts::kLogBootFailed : texts::kLogSilentRestore,
                               storage::errorMessage(result.error()));
            done(false);
            return;
        }
        auto& restored = result.value();
        // An empty result means there was nothing to restore. It reports false without logging.
        if (!restored) {
            done(false);
            return;
        }
        if (!isSameSession(deps_.session, mark)) {
            // The ledger belongs to the signed-in period that asked for it.
            if (!wasOpen) deps_.db.closeDatabase();
            done(false);
            return;
        }
        try {
            // An unlock failure is logged and reported as false. The database is not closed at
            // this point.
            deps_.session.unlockWithProfile(
                restored->name, restored->email,
                restored->passphrase ? std::optional<std::string>(restored->passphrase->text()) : std::nullopt);
        } catch (const std::exception& e) {
            deps_.logger.error(saved ? texts::kLogBootFailed : texts::kLogSilentRestore, e.what());
            done(false);
            return;
        }
        done(true);
    };
    // saved picks the saved-place restore, and anything else picks the silent cloud restore.
    if (saved)
        restores_.restoreSavedDatabase(accountKey(), std::move(landed));
    else
        restores_.autoRestoreCloudDatabase(accountKey(), std::move(landed));
}

// ---- Open panel ------------------------------------------------------------------------

std::string LedgerSetup::savedFileName() const {
    std::optional<storage::StorageLocation> saved;
    try {
        saved = deps_.storage.layer().locations().getSavedLocation();
    } catch (const std::exception& e) {
        deps_.logger.warning("[storage] saved location unreadable", e.what());
    }
    // Prefers the file name, then the path, then the placeholder text. An unreadable location was
    // logged above and counts as none.
    if (saved && !saved->fileName.empty()) return saved->fileName;
    if (saved && !saved->path.empty()) return saved->path;
    return texts::kUnnamedDatabaseFile;
}

std::uint64_t LedgerSetup::beginStep() {
    // Dropping the pending file means a passphrase can never apply to a file from an earlier step.
    pending_.reset();
    return ++step_;
}

void LedgerSetup::keepPending(std::uint64_t step, std::shared_ptr<const storage::Bytes> bytes,
                              storage::ProviderPtr provider, bool fromSavedPlace) {
    // For example, if step 3 finishes after step 4 has begun, step_ is 4 and the file is not kept.
    if (step != step_) return; // a later step has started
    pending_ = std::make_unique<PendingFile>(
        PendingFile{std::move(bytes), std::move(provider), fromSavedPlace, markSession(deps_.session)});
}

void LedgerSetup::openSaved(OutcomeDone done) {
    const std::uint64_t step = beginStep();
    auto& layer = deps_.storage.layer();
    const std::string name = savedFileName();
    // Captured so the callback can tell whether reconnecting actually changed the active provider.
    auto before = layer.getActiveProvider();
    layer.reconnectSavedProvider([this, alive = life_.watch(), step, before, name,
                                  done = std::move(done)](storage::Result<storage::Unit>) mutable {
        if (alive.expired()) return;
        auto provider = deps_.storage.layer().getActiveProvider();
        // No provider, or the same one as before, means nothing new was reached, and the page is
        // asked to reconnect by name. The reconnect call's own result is ignored.
        if (!provider || provider == before) {
            done(SetupOutcome::reconnect(name));
            return;
        }
        provider->load([this, alive, step, provider, name,
                        done = std::move(done)](storage::Result<std::optional<storage::Bytes>> loaded) mutable {
            if (alive.expired()) return;
            // A failed read counts as nothing read: the reconnect view asks
            // for the file again.
            if (!loaded.ok() || !loaded.value() || loaded.value()->empty()) {
                done(SetupOutcome::reconnect(name));
                return;
            }
            // fromSavedPlace is true, so an owner mismatch forgets this saved place.
            handleBytes(step, std::move(loaded.value()), std::move(provider), true, std::move(done));
        });
    });
}

void LedgerSetup::openFile(OutcomeDone done) {
    const std::uint64_t step = beginStep();
    auto provider = deps_.storage.newLocalFileProvider();
    provider->connect(storage::ConnectMode::Open, [this, alive = life_.watch(), step, provider, done = std::move(done)](
                                                      storage::Result<storage::Unit> connected) mutable {
        if (alive.expired()) return;
        if (!connected.ok()) {
            // A cancelled picker gives the "no file selected" text instead of a mapped storage
            // error.
            done(SetupOutcome::error(isPickerCancelled(connected.error()) ? texts::kNoFileSelected
                                                                          : openErrorText(connected.error())));
            return;
        }
        // Without usable dialogs the provider works from its private copy:
        // that copy is what can be opened here, and none is no file chosen.
        const bool fallback = !provider->isAvailable();
        provider->load([this, alive, step, provider, fallback,
                        done = std::move(done)](storage::Result<std::optional<storage::Bytes>> loaded) mutable {
            if (alive.expired()) return;
            if (!loaded.ok()) {
                done(SetupOutcome::error(openErrorText(loaded.error())));
                return;
            }
            // Only in fallback mode does a missing result mean no file was chosen. Otherwise an
            // empty load goes to handleBytes and reports that the file holds no ledger.
            if (fallback && !loaded.value()) {
                done(SetupOutcome::error(texts::kNoFileSelected));
                return;
            }
            handleBytes(step, std::move(loaded.value()), provider, false, std::move(done));
        });
    });
}

void LedgerSetup::reconnectSaved(OutcomeDone done) {
    const std::uint64_t step = beginStep();
    const std::string name = savedFileName();
    auto provider = deps_.storage.newLocalFileProvider();
    provider->connect(
        storage::ConnectMode::Restore, [this, alive = life_.watch(), step, provider, name,
                                        done = std::move(done)](storage::Result<storage::Unit> connected) mutable {
            if (alive.expired()) return;
            if (!connected.ok()) {
                done(SetupOutcome::error(openErrorText(connected.error())));
                return;
            }
            provider->load([this, alive, step, provider, name,
                            done = std::move(done)](storage::Result<std::optional<storage::Bytes>> loaded) mutable {
                if (alive.expired()) return;
                if (!loaded.ok()) {
                    done(SetupOutcome::error(openErrorText(loaded.error())));
                    return;
                }
                // A missing or empty read gives the access message, with the saved name placed
                // between its prefix and suffix.
                if (!loaded.value() || loaded.value()->empty()) {
                    done(SetupOutcome::error(texts::kAccessNotGrantedPrefix + name + texts::kAccessNotGrantedSuffix));
                    return;
                }
                // Passed as false, so an owner mismatch on this path does not forget the saved
                // place.
                handleBytes(step, std::move(loaded.value()), provider, false, std::move(done));
            });
        });
}

void LedgerSetup::handleBytes(std::uint64_t step, std::optional<storage::Bytes> loaded, storage::ProviderPtr provider,
                              bool fromSavedPlace, OutcomeDone done) {
    if (!loaded || loaded->empty()) {
        done(SetupOutcome::error(texts::kNoDatabaseInFile));
        return;
    }
    // Made shared so the same bytes can be captured by the key callbacks and kept as pending.
    auto bytes = std::make_shared<const storage::Bytes>(std::move(*loaded));
    // Forgets the saved place only for files that came from it. If forgetting fails, that is only
    // logged.
    auto ownerMismatch = [this, fromSavedPlace] {
        if (!fromSavedPlace) return;
        try {
            deps_.storage.layer().locations().forgetSavedLocation();
        } catch (const std::exception& e) {
            deps_.logger.warning("[storage] could not forget the saved location", e.what());
        }
    };
    // A plain file is finished with no key. Any failure, owner mismatch included, ends as an
    // error, and no passphrase is asked for.
    if (!storage::isEncryptedLedgerFile(*bytes)) {
        try {
            finishAndEnter(*bytes, provider, std::nullopt, plainDefaults());
        } catch (const ledger::DatabaseOwnerError&) {
            ownerMismatch();
            done(SetupOutcome::error(openErrorText(std::current_exception())));
            return;
        } catch (...) {
            done(SetupOutcome::error(openErrorText(std::current_exception())));
            return;
        }
        done(SetupOutcome::opened());
        return;
    }
    // Every key this user holds is tried before the passphrase is asked for:
    // a file sealed under the local key before the account key was stored
    // still opens.
    accountKey()([this, alive = life_.watch(), step, bytes, provider, fromSavedPlace, ownerMismatch,
                  done = std::move(done)](std::vector<storage::KeyText> keys) mutable {
        if (alive.expired()) return;
        // Keeps the file pending only while its step is still current. It reports Passphrase
        // either way.
        auto askPassphrase = [this, step, bytes, provider, fromSavedPlace, done] {
            keepPending(step, bytes, provider, fromSavedPlace);
            done(SetupOutcome::passphrase());
        };
        // With no stored keys there is nothing to try, so the passphrase form comes straight away.
        if (keys.empty()) return askPassphrase();
        storage::decryptWithFirstKey(deps_.loop, bytes, std::move(keys),
                                     [this, alive, provider, ownerMismatch, askPassphrase,
                                      done](storage::Result<storage::OpenedLedgerFile> opened) {
                                         if (alive.expired()) return;
                                         // A failure here means no stored key opened the file.
                                         if (!opened.ok()) return askPassphrase();
                                         try {
                                             finishAndEnter(opened.value().image, provider, opened.value().key,
                                                            plainDefaults());
                                         } catch (const ledger::DatabaseOwnerError&) {
                                             // After a decrypt has succeeded, any finishing
                                             // failure falls back to the passphrase form. An owner
                                             // mismatch first forgets the saved place if the file
                                             // came from it.
                                             ownerMismatch();
                                             return askPassphrase();
                                         } catch (...) {
                                             return askPassphrase();
                                         }
                                         done(SetupOutcome::opened());
                                     });
    });
}

void LedgerSetup::unlockWithPassphrase(const std::string& passphrase, OutcomeDone done) {
    // A pending file from another session is dropped, and the caller gets the generic error.
    if (!pending_ || !isSameSession(deps_.session, pending_->mark)) {
        pending_.reset();
        done(SetupOutcome::error(texts::kCouldNotOpen));
        return;
    }
    // Captured so that a success clears pending_ only if no newer step has started meanwhile.
    const std::uint64_t step = step_;
    auto bytes = pending_->bytes;
    auto provider = pending_->provider;
    const bool fromSavedPlace = pending_->fromSavedPlace;
    // The typed passphrase becomes the key, and finishAndEnter installs it as the key in force.
    storage::KeyText key(passphrase);
    storage::decryptLedgerImage(deps_.loop, bytes, key,
                                [this, alive = life_.watch(), step, key, provider, fromSavedPlace,
                                 done = std::move(done)](storage::Result<storage::Bytes> image) {
                                    if (alive.expired()) return;
                                    if (!image.ok()) {
                                        // pending_ is kept, so the user can try another
                                        // passphrase.
                                        done(SetupOutcome::error(texts::kWrongLegacyPassphrase));
                                        return;
                                    }
                                    try {
                                        finishAndEnter(image.value(), provider, key, plainDefaults());
                                    } catch (const ledger::DatabaseOwnerError&) {
                                        // Unlike handleBytes, a failure to forget the saved place
                                        // is ignored here without logging.
                                        if (fromSavedPlace) {
                                            try {
                                                deps_.storage.layer().locations().forgetSavedLocation();
                                            } catch (...) {
                                            }
                                        }
                                        done(SetupOutcome::error(openErrorText(std::current_exception())));
                                        return;
                                    } catch (...) {
                                        // Any other finishing failure is also reported with the
                                        // wrong-passphrase text.
                                        done(SetupOutcome::error(texts::kWrongLegacyPassphrase));
                                        return;
                                    }
                                    // For example, if step_ moved from 5 to 6 during decryption,
                                    // step 6's pending file stays in place.
                                    if (step == step_) pending_.reset();
                                    done(SetupOutcome::opened());
                                });
}

} // namespace quavel::account::setup
