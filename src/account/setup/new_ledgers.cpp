// The setup paths that bring a ledger to this device other than the open
// panel: creating a local or cloud ledger, the device guide's one-step cloud
// ledger and file import, the cloud panel's connect and unlock, and the
// import of the legacy cloud data.
#include "account/setup/ledger_setup.hpp"

#include "account/api_client.hpp"
#include "account/auth_session.hpp"
#include "account/setup/ledger_finisher.hpp"
#include "account/setup/open_error.hpp"
#include "account/setup/setup_texts.hpp"
#include "account/text_util.hpp"
#include "ledger/db/database.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/logger.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_module.hpp"

namespace quavel::account::setup {

namespace {

// The message of a failure, or `fallback` when it has none.
std::string messageOr(const std::exception_ptr& error, const char* fallback) {
    // errorMessage gives an empty string for a failure that has no message; in that case the fixed
    // fallback text is shown.
    const std::string message = storage::errorMessage(error);
    return message.empty() ? fallback : message;
}

} // namespace

// A ledger being created: its place, its profile, and what fills it before
// the place is installed.
struct LedgerSetup::NewLedger {
    storage::ProviderPtr provider;
    std::string name;
    std::string email; // empty: not stored
    // Runs after the database has been created and given its profile, but before the provider is
    // installed; it is empty for plain creation. Setup continues only when it calls its Done with
    // success.
    std::function<void(storage::Done)> fill;
    // Filled in by installNewLedger with the key the layer reports, then passed on to the session
    // unlock.
    std::optional<storage::KeyText> key;
};

// ---- Creating ----------------------------------------------------------------------------

void LedgerSetup::createLocal(const std::string& name, const std::string& email, storage::Done done) {
    // Uses a local file provider. Name and email are trimmed, and an email that is empty after
    // trimming is not stored in the meta.
    auto draft = std::make_shared<NewLedger>();
    draft->provider = deps_.storage.newLocalFileProvider();
    draft->name = trimmed(name);
    draft->email = trimmed(email);
    createLedger(std::move(draft), std::move(done));
}

void LedgerSetup::createCloud(const std::string& name, storage::Done done) {
    auto draft = std::make_shared<NewLedger>();
    draft->provider = deps_.storage.newCloudProvider();
    draft->name = trimmed(name);
    // The cloud ledger takes its email from the signed-in user, not from the form.
    draft->email = signedInUserText(deps_.session, "email");
    createLedger(std::move(draft), std::move(done));
}

void LedgerSetup::quickCreateCloud(storage::Done done) {
    std::string name = signedInUserText(deps_.session, "name");
    const std::string email = signedInUserText(deps_.session, "email");
    // Falls back to the part of the email before the @. An email without an @ gives the whole
    // email, because find returns npos and substr then takes everything. An empty email leaves the
    // name empty, so the default profile name is used.
    if (name.empty()) name = email.substr(0, email.find('@'));
    if (name.empty()) name = texts::kDefaultProfileName;
    auto draft = std::make_shared<NewLedger>();
    draft->provider = deps_.storage.newCloudProvider();
    draft->name = std::move(name);
    draft->email = email;
    createLedger(std::move(draft),
                 [this, alive = life_.watch(), done = std::move(done)](storage::Result<storage::Unit> r) {
                     if (alive.expired()) return;
                     if (!r.ok()) deps_.logger.error(texts::kLogQuickCreate, storage::errorMessage(r.error()));
                     done(std::move(r));
                 });
}

void LedgerSetup::importLegacy(const std::string& name, storage::Completion<LegacyCounts> done) {
    // Shared between the fill, which writes the counts, and the final callback, which reads them
    // once creation has succeeded.
    auto counts = std::make_shared<LegacyCounts>();
    auto draft = std::make_shared<NewLedger>();
    draft->provider = deps_.storage.newLocalFileProvider();
    draft->name = trimmed(name);
    draft->email = signedInUserText(deps_.session, "email");
    // The fill runs once the new empty ledger exists, so the legacy rows go into it before the
    // local file place is installed. A failed import makes the whole creation fail.
    draft->fill = [this, alive = life_.watch(), counts](storage::Done filled) {
        deps_.api.getToken([this, alive, counts, filled = std::move(filled)](std::string token) mutable {
            if (alive.expired()) return;
            importLegacyCloudData(deps_.api, deps_.db, token,
                                  [counts, filled = std::move(filled)](storage::Result<LegacyCounts> imported) {
                                      if (!imported.ok()) {
                                          filled(storage::failedWith(imported.error()));
                                          return;
                                      }
                                      *counts = std::move(imported.value());
                                      filled(storage::succeeded());
                                  });
            // The token is wiped once the import has been started; importLegacyCloudData only
            // checks that it is not empty.
            platform::wipe(token);
        });
    };
    createLedger(std::move(draft), [counts, done = std::move(done)](storage::Result<storage::Unit> created) {
        if (!created.ok()) {
            done(storage::Result<LegacyCounts>::failure(created.error()));
            return;
        }
        // Reached only after installNewLedger has succeeded, so the counts filled in by the import
        // are complete.
        done(storage::Result<LegacyCounts>::success(*counts));
    });
}

// Steps, in order: connect the provider in Create mode, refuse while a sign-out is saving, clear
// the active provider, create the database, claim it for the signed-in user, write the profile,
// run the optional fill, then install. A throw in any of the database steps ends with that failure
// and no place installed.
void LedgerSetup::createLedger(std::shared_ptr<NewLedger> draft, storage::Done done) {
    beginStep();
    auto provider = draft->provider;
    provider->connect(storage::ConnectMode::Create,
                      [this, alive = life_.watch(), draft = std::move(draft),
                       done = std::move(done)](storage::Result<storage::Unit> connected) mutable {
                          if (alive.expired()) return;
                          if (!connected.ok()) {
                              done(std::move(connected));
                              return;
                          }
                          // Checked after the asynchronous connect, because a sign-out may have
                          // begun while the connect was running.
                          if (deps_.session.state().signingOut) {
                              done(storage::failedWith(
                                  std::make_exception_ptr(storage::StorageError(kStillSigningOutText))));
                              return;
                          }
                          try {
                              // A place left installed by an earlier session must not receive
                              // the new ledger's autosaves before its own place is installed.
                              deps_.storage.layer().setActiveProvider(nullptr);
                              deps_.db.createDatabase();
                              // The new ledger is marked as the signed-in user's before anything
                              // else writes to it.
                              claimLedger(deps_.db, signedInUserId(deps_.session));
                              deps_.db.setMeta(ledger::kMetaProfileName, draft->name);
                              if (!draft->email.empty()) deps_.db.setMeta(ledger::kMetaProfileEmail, draft->email);
                          } catch (...) {
                              done(storage::failedWith(std::current_exception()));
                              return;
                          }
                          if (!draft->fill) {
                              installNewLedger(std::move(draft), std::move(done));
                              return;
                          }
                          // Copied out before the call because the callback's capture moves
                          // `draft` away; the copy keeps the function being called separate from
                          // that move.
                          auto fill = draft->fill;
                          fill([this, alive, draft = std::move(draft),
                                done = std::move(done)](storage::Result<storage::Unit> filled) mutable {
                              if (alive.expired()) return;
                              // A failed fill leaves the new ledger open with what it holds and
                              // no place installed.
                              if (!filled.ok()) {
                                  done(std::move(filled));
                                  return;
                              }
                              installNewLedger(std::move(draft), std::move(done));
                          });
                      });
}

// Installs the provider, asks the layer for its key and records it, saves the location, and
// flushes pending writes. Only after the flush does it unlock the session with the profile and the
// key text, if there is one. If saving the location fails, the call ends with that failure while
// the provider is already active.
void LedgerSetup::installNewLedger(std::shared_ptr<NewLedger> draft, storage::Done done) {
    auto& layer = deps_.storage.layer();
    layer.setActiveProvider(draft->provider);
    layer.getDbKey([this, alive = life_.watch(), draft = std::move(draft),
                    done = std::move(done)](std::optional<storage::KeyText> key) mutable {
        if (alive.expired()) return;
        auto& layer = deps_.storage.layer();
        // The key is set whether or not one was found, nullopt included.
        layer.setLedgerKey(key);
        try {
            layer.locations().saveLocation(draft->provider->getLocation());
        } catch (...) {
            done(storage::failedWith(std::current_exception()));
            return;
        }
        draft->key = std::move(key);
        layer.flushSave([this, alive, draft = std::move(draft), done = std::move(done)] {
            if (alive.expired()) return;
            deps_.session.unlockWithProfile(draft->name, draft->email,
                                            draft->key ? std::optional<std::string>(draft->key->text()) : std::nullopt);
            done(storage::succeeded());
        });
    });
}

// ---- Cloud panel ---------------------------------------------------------------------------

void LedgerSetup::cloudStatus(storage::Completion<storage::CloudStatus> done) {
    storage::getCloudStatus(deps_.server, std::move(done));
}

// A passphrase that is present means the passphrase field is already shown. Steps: connect to the
// cloud in Open mode and load the copy. A missing or empty copy gives kCloudEmpty, and an
// unencrypted copy opens directly. Otherwise the typed passphrase is tried, or the account's keys
// when there is no passphrase.
void LedgerSetup::cloudConnect(std::optional<std::string> passphrase, OutcomeDone done) {
    beginStep();
    auto fail = [done](const std::exception_ptr& error) {
        done(SetupOutcome::error(messageOr(error, texts::kCouldNotUnlockCloud)));
    };
    storage::ProviderPtr provider = deps_.storage.newCloudProvider();
    provider->connect(storage::ConnectMode::Open, [this, alive = life_.watch(), provider, passphrase, done,
                                                   fail](storage::Result<storage::Unit> connected) {
        if (alive.expired()) return;
        if (!connected.ok()) return fail(connected.error());
        provider->load([this, alive, provider, passphrase, done,
                        fail](storage::Result<std::optional<storage::Bytes>> loaded) mutable {
            if (alive.expired()) return;
            if (!loaded.ok()) return fail(loaded.error());
            if (!loaded.value() || loaded.value()->empty()) return done(SetupOutcome::error(texts::kCloudEmpty));
            // Held by a shared_ptr so the decrypt step and the later callbacks share one buffer of
            // bytes.
            auto bytes = std::make_shared<const storage::Bytes>(std::move(*loaded.value()));
            auto finish = [this, provider, done](const storage::Bytes& image, std::optional<storage::KeyText> key) {
                try {
                    finishAndEnter(image, provider, std::move(key), userDefaults());
                } catch (const ledger::DatabaseOwnerError&) {
                    return done(SetupOutcome::error(openErrorText(std::current_exception())));
                } catch (...) {
                    return done(SetupOutcome::error(messageOr(std::current_exception(), texts::kCouldNotUnlockCloud)));
                }
                done(SetupOutcome::opened());
            };
            if (!storage::isEncryptedLedgerFile(*bytes)) return finish(*bytes, std::nullopt);
            const bool fieldShown = passphrase.has_value();
            // Tries all the given keys in one decryptWithFirstKey call. Having no keys, or no key
            // that opens the file, counts as a refusal.
            auto tryKeys = [this, alive, bytes, fieldShown, done, finish](std::vector<storage::KeyText> keys) {
                // The first failure only brings up the passphrase field.
                auto refused = [fieldShown, done] {
                    // Example: with no passphrase, the account keys fail and the outcome asks for
                    // a passphrase. The user's next call passes one, and if that fails too the
                    // text is kWrongPassphrase.
                    done(fieldShown ? SetupOutcome::error(storage::texts::kWrongPassphrase)
                                    : SetupOutcome::passphrase());
                };
                if (keys.empty()) return refused();
                storage::decryptWithFirstKey(deps_.loop, bytes, std::move(keys),
                                             [alive, refused, finish](storage::Result<storage::OpenedLedgerFile> opened) {
                                                 if (alive.expired()) return;
                                                 if (!opened.ok()) return refused();
                                                 finish(opened.value().image, opened.value().key);
                                             });
            };
            if (fieldShown) return tryKeys({storage::KeyText(*passphrase)});
            // With no typed passphrase, the account's keys are fetched. accountKey() returns a
            // source, which is then called with this callback.
            accountKey()([alive, tryKeys](std::vector<storage::KeyText> keys) {
                if (!alive.expired()) tryKeys(std::move(keys));
            });
        });
    });
}

// ---- Device guide's file import --------------------------------------------------------------

void LedgerSetup::importFile(OutcomeDone done) {
    beginStep();
    // Having no dialog service, or one that reports itself unavailable, ends with the same error
    // that the Refused status gives.
    if (!deps_.dialogs || !deps_.dialogs->available()) {
        done(SetupOutcome::error(std::string(storage::texts::kPickerFailedPrefix) + texts::kNoFileDialogs));
        return;
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::Open;
    request.title = "Import Quavel database";
    request.filterName = "SQLite database";
    request.patterns = {"*.sqlite", "*.db"};
    request.mimeTypes = {"application/octet-stream"};
    request.startFolder = deps_.documentsDir;
    deps_.dialogs->show(
        request, [this, alive = life_.watch(), done = std::move(done)](platform::FileDialogResult chosen) {
            if (alive.expired()) return;
            using Status = platform::FileDialogResult::Status;
            // Each status ends with exactly one outcome; only a chosen path goes on to reading the
            // file.
            switch (chosen.status) {
            case Status::Chosen: importChosenFile(chosen.path, std::move(done)); return;
            case Status::Cancelled: done(SetupOutcome::cancelled()); return;
            case Status::Refused:
                done(SetupOutcome::error(std::string(storage::texts::kPickerFailedPrefix) + texts::kNoFileDialogs));
                return;
            case Status::Failed: done(SetupOutcome::error(storage::texts::kPickerFailedPrefix + chosen.error)); return;
            }
        });
}

void LedgerSetup::importChosenFile(const std::string& path, OutcomeDone done) {
    // readPickedFile blocks, so it runs through runOffLoop rather than on the loop itself.
    storage::runOffLoop<storage::Bytes>(
        deps_.loop, [path] { return readPickedFile(path); },
        [this, alive = life_.watch(), done = std::move(done)](storage::Result<storage::Bytes> read) mutable {
            if (alive.expired()) return;
            if (!read.ok()) return done(SetupOutcome::error(openErrorText(read.error())));
            auto bytes = std::make_shared<const storage::Bytes>(std::move(read.value()));
            // The place the imported ledger is kept from now on. It is written
            // at once, so it is chosen with a save dialog, which asks before
            // replacing a file that is already there.
            storage::ProviderPtr provider = deps_.storage.newLocalFileProvider();
            provider->connect(storage::ConnectMode::Create, [this, alive, bytes, provider, done = std::move(done)](
                                                                storage::Result<storage::Unit> connected) mutable {
                if (alive.expired()) return;
                if (!connected.ok()) {
                    // Closing the save dialog counts as a cancel, not an error.
                    done(isPickerCancelled(connected.error()) ? SetupOutcome::cancelled()
                                                              : SetupOutcome::error(openErrorText(connected.error())));
                    return;
                }
                openImported(std::move(bytes), std::move(provider), std::move(done));
            });
        });
}

void LedgerSetup::openImported(std::shared_ptr<const storage::Bytes> bytes, storage::ProviderPtr provider,
                               OutcomeDone done) {
    // An encrypted file is passed on still sealed when there is no account key or no key opens it,
    // so finishAndEnter fails and openErrorText explains why.
    if (!storage::isEncryptedLedgerFile(*bytes)) return openImportedWith(*bytes, provider, std::nullopt, done);
    accountKey()([this, alive = life_.watch(), bytes, provider,
                  done = std::move(done)](std::vector<storage::KeyText> keys) mutable {
        if (alive.expired()) return;
        if (keys.empty()) return openImportedWith(*bytes, provider, std::nullopt, done);
        storage::decryptWithFirstKey(
            deps_.loop, bytes, std::move(keys),
            [this, alive, bytes, provider, done](storage::Result<storage::OpenedLedgerFile> opened) {
                if (alive.expired()) return;
                // Still sealed, opening fails and says why.
                if (!opened.ok()) return openImportedWith(*bytes, provider, std::nullopt, done);
                openImportedWith(opened.value().image, provider, opened.value().key, done);
            });
    });
}

void LedgerSetup::openImportedWith(const storage::Bytes& image, const storage::ProviderPtr& provider,
                                   std::optional<storage::KeyText> key, OutcomeDone done) {
    try {
        // Any failure here, an owner mismatch included, is turned into text by openErrorText.
        finishAndEnter(image, provider, std::move(key), userDefaults());
    } catch (...) {
        done(SetupOutcome::error(openErrorText(std::current_exception())));
        return;
    }
    // The chosen place receives the imported ledger now, not at the first
    // edit: a new file would not exist yet at the next start.
    deps_.db.markDirty();
    // The opened outcome is reported only after the flush ends; if the setup object is gone by
    // then, nothing is reported.
    deps_.storage.layer().flushSave([alive = life_.watch(), done = std::move(done)] {
        if (!alive.expired()) done(SetupOutcome::opened());
    });
}

} // namespace quavel::account::setup
