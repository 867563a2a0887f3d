/*
 * Holds a chosen backup file in memory and restores it in place of the current ledger. chooseFile
 * reads the picked file off the loop and hands it to hold, which gives it a fresh id. restore then
 * runs decrypt, checkOpens and openAndStore in turn, each step continuing in a callback guarded by
 * life_. The choosing_ counter discards reads that finish after a newer choice or a drop, and
 * restoring_ refuses a second restore until finish clears it. Only openAndStore touches the live
 * database, and it lets the held file go only when its id is still the one restored.
 */
#include "storage/settings/backup_restore.hpp"

#include "ledger/db/database.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/logger.hpp"
#include "storage/sealed_file.hpp"
#include "storage/settings/picked_file.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::storage::settings {

namespace {

using ImageResult = Result<std::shared_ptr<const Bytes>>;

platform::FileDialogRequest restoreOpenRequest(const std::string& startFolder) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::Open;
    request.title = "Choose a backup to restore";
    request.filterName = "SQLite database";
    request.patterns = {"*.sqlite", "*.SQLITE"};
    request.mimeTypes = {"application/octet-stream"};
    request.startFolder = startFolder;
    return request;
}

std::exception_ptr restoreError(const char* text) { return std::make_exception_ptr(StorageError(text)); }

} // namespace

// Replaces any file held before; the new id lets openAndStore tell whether the file it restored is
// still the one held.
RestoreFile BackupRestore::hold(std::string name, Bytes bytes) {
    const bool encrypted = isEncryptedLedgerFile(bytes);
    held_ = Held{nextId_++, std::make_shared<const Bytes>(std::move(bytes))};
    heldInfo_ = RestoreFile{std::move(name), encrypted, encrypted ? restore_texts::kEncrypted : restore_texts::kPlain};
    return *heldInfo_;
}

// Bumping choosing_ makes any read still in flight from chooseFile answer none instead of holding
// its file.
void BackupRestore::drop() {
    held_.reset();
    heldInfo_.reset();
    ++choosing_;
}

void BackupRestore::chooseFile(Completion<std::optional<RestoreFile>> done) {
    using Chosen = Result<std::optional<RestoreFile>>;
    // This call's number; a later chooseFile or drop raises choosing_ and so outdates it.
    const std::uint64_t choice = ++choosing_;
    pickPath(deps_.dialogs, restoreOpenRequest(deps_.documentsDir),
             [this, alive = life_.watch(), choice, done = std::move(done)](
                 Result<std::optional<std::string>> picked) mutable {
                 if (alive.expired()) return;
                 if (!picked.ok()) return done(Chosen::failure(picked.error()));
                 if (!picked.value()) return done(Chosen::success(std::nullopt));
                 const std::string path = *picked.value();
                 // The read blocks, so it runs off the loop; a file over kMaxBackupBytes, even one
                 // that grows while it is read, fails with kTooLarge.
                 runOffLoop<Bytes>(
                     deps_.loop,
                     [&files = deps_.files, path] {
                         return readPickedFile(files, path, kMaxBackupBytes, restore_texts::kTooLarge);
                     },
                     [this, alive, choice, name = fileNameOf(path), done = std::move(done)](Result<Bytes> read) mutable {
                         if (alive.expired()) return;
                         if (!read.ok()) {
                             deps_.logger.warning("[restore] could not read the chosen backup",
                                                  errorMessage(read.error()));
                             return done(Chosen::failure(read.error()));
                         }
                         // The page was reloaded, or another choice began, while
                         // this file was read: it is not the one to hold.
                         if (choice != choosing_) return done(Chosen::success(std::nullopt));
                         done(Chosen::success(hold(std::move(name), std::move(read.value()))));
                     });
             });
}

void BackupRestore::restore(std::optional<std::string> passphrase, Done done) {
    // Both refusals answer at once without going through finish: restoring_ is left as it was and
    // nothing is logged.
    if (!held_) return done(failedWith(restoreError(restore_texts::kNoFileChosen)));
    if (restoring_) return done(failedWith(restoreError(restore_texts::kAlreadyRestoring)));
    restoring_ = true;
    // Captured so that a file chosen during the restore is not dropped when the old one finishes.
    const std::uint64_t heldId = held_->id;
    decrypt(held_->bytes, std::move(passphrase),
            [this, alive = life_.watch(), heldId, done = std::move(done)](ImageResult image) mutable {
                if (alive.expired()) return;
                if (!image.ok()) return finish(failedWith(image.error()), done);
                checkOpens(image.value(), [this, alive, heldId, done = std::move(done)](ImageResult checked) mutable {
                    if (alive.expired()) return;
                    if (!checked.ok()) return finish(failedWith(checked.error()), done);
                    openAndStore(*checked.value(), heldId, std::move(done));
                });
            });
}

void BackupRestore::decrypt(std::shared_ptr<const Bytes> file, std::optional<std::string> passphrase,
                            Completion<std::shared_ptr<const Bytes>> done) {
    // A file not in the encrypted format is taken unchanged as the plain image.
    if (!isEncryptedLedgerFile(*file)) return done(ImageResult::success(std::move(file)));
    if (!passphrase || passphrase->empty()) return decryptWithAccountKeys(std::move(file), std::move(done));
    decryptLedgerImage(deps_.loop, file, KeyText(std::move(*passphrase)),
                       [this, alive = life_.watch(), file, done = std::move(done)](Result<Bytes> opened) mutable {
                           if (alive.expired()) return;
                           if (opened.ok())
                               return done(ImageResult::success(std::make_shared<const Bytes>(std::move(opened.value()))));
                           // A mistyped passphrase does not stop a file the
                           // account's own key opens.
                           decryptWithAccountKeys(std::move(file), std::move(done));
                       });
}

// Every failure here, whatever its cause, becomes kDecryptFailed, which asks for a custom
// passphrase. The inner callback checks no alive token because it touches only done.
void BackupRestore::decryptWithAccountKeys(std::shared_ptr<const Bytes> file,
                                           Completion<std::shared_ptr<const Bytes>> done) {
    deps_.layer.keysToTry([this, alive = life_.watch(), file = std::move(file),
                           done = std::move(done)](std::vector<KeyText> keys) mutable {
        if (alive.expired()) return;
        decryptWithFirstKey(deps_.loop, std::move(file), std::move(keys),
                            [done = std::move(done)](Result<OpenedLedgerFile> opened) {
                                if (!opened.ok())
                                    return done(ImageResult::failure(restoreError(restore_texts::kDecryptFailed)));
                                done(ImageResult::success(std::make_shared<const Bytes>(std::move(opened.value().image))));
                            });
    });
}

void BackupRestore::checkOpens(std::shared_ptr<const Bytes> image, Completion<std::shared_ptr<const Bytes>> done) {
    // The ledger's own opening (header, loading, schema migration) tried on a
    // scratch copy first: an image that passes the header but cannot be
    // opened would otherwise close the current ledger on the way.
    runOffLoop<std::shared_ptr<const Bytes>>(
        deps_.loop,
        [image] {
            platform::MemoryLogger scratchLog; // the real opening logs what matters
            ledger::LedgerDatabase scratch(scratchLog);
            // The check passes when openDatabase returns and a throw fails the step; scratch is
            // local to the worker, so the real database is left untouched.
            scratch.openDatabase(*image);
            return image;
        },
        std::move(done));
}

void BackupRestore::openAndStore(const Bytes& image, std::uint64_t heldId, Done done) {
    try {
        // From here on the current ledger is replaced; a throw is caught so that finish still
        // clears restoring_.
        deps_.db.openDatabase(image);
    } catch (...) {
        return finish(failedWith(std::current_exception()), done);
    }
    // Only the file this restore started with is let go; a file held since then stays held.
    if (held_ && held_->id == heldId) drop();
    deps_.logger.debug("[restore] backup opened in place of the current ledger");
    // Marked dirty so the flush below writes the restored image under the key in force rather than
    // finding nothing to save.
    deps_.db.markDirty();
    deps_.layer.flushSaveReporting([this, alive = life_.watch(), done = std::move(done)](std::exception_ptr failure) mutable {
        if (alive.expired()) return;
        // The restored ledger stays open and dirty; autosave tries again.
        if (failure) deps_.logger.error("[restore] the restored ledger could not be stored yet", errorMessage(failure));
        finish(succeeded(), done);
    });
}

void BackupRestore::finish(Result<Unit> result, Done& done) {
    // Cleared before done is called, so done may start another restore at once; each failure that
    // reaches here is logged as a warning before it is answered.
    restoring_ = false;
    if (!result.ok()) {
        deps_.logger.warning("[restore] failed", errorMessage(result.error()));
        return done(failedWith(withFallbackText(result.error(), restore_texts::kRestoreFailed)));
    }
    done(std::move(result));
}

} // namespace quavel::storage::settings
