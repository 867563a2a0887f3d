/*
 * Produces a backup of the open ledger. Pending changes are flushed, the layer's stored image is
 * taken, and it is written atomically to a path. backup asks for that path through the native save
 * dialog and reports a cancelled dialog as a success with saved false; writeBackup takes the path
 * directly. Each step continues in a callback guarded by a watch on life_, so a BackupMaker
 * destroyed partway drops the chain without calling done. Every failure is logged with its cause
 * and reported as kBackupFailedText.
 */
#include "storage/settings/backup_file.hpp"

#include "platform/clock.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/logger.hpp"
#include "storage/file_system.hpp"
#include "storage/settings/picked_file.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_layer.hpp"

#include <chrono>
#include <cstdio>

namespace quavel::storage::settings {

namespace {

platform::FileDialogRequest backupSaveRequest(const std::string& suggestedName, const std::string& startFolder) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::Save;
    request.title = "Save a backup of your database";
    request.filterName = "SQLite database";
    request.patterns = {"*.sqlite"};
    request.mimeTypes = {"application/octet-stream"};
    request.suggestedName = suggestedName;
    request.startFolder = startFolder;
    return request;
}

} // namespace

// Days are floored in UTC from the epoch, so nowMs 0 gives quavel-backup-19700101.sqlite; a
// four-digit year fits the buffer.
std::string backupFileName(std::int64_t nowMs) {
    using namespace std::chrono;
    const sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(nowMs)));
    const year_month_day date(day);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return std::string("quavel-backup-") + digits + ".sqlite";
}

// The cause goes only to the log; the caller always gets the same StorageError text.
std::exception_ptr BackupMaker::failure(const std::exception_ptr& cause) const {
    deps_.logger.error("[backup] failed", errorMessage(cause));
    return std::make_exception_ptr(StorageError(kBackupFailedText));
}

void BackupMaker::storedImage(Completion<std::shared_ptr<const Bytes>> done) {
    // A failed save is logged by the layer; the backup takes the open ledger
    // either way, so it holds every change.
    deps_.layer.flushSave([this, alive = life_.watch(), done = std::move(done)]() mutable {
        if (alive.expired()) return;
        deps_.layer.imageForStorage(std::move(done));
    });
}

void BackupMaker::writeImage(std::string path, std::shared_ptr<const Bytes> image, Done done) {
    // The worker lambda captures the FileSystem and the image but not this, so the write does not
    // depend on the BackupMaker outliving it; the shared_ptr keeps the bytes alive.
    runOffLoop<Unit>(
        deps_.loop,
        [&files = deps_.files, path = std::move(path), image = std::move(image)] {
            replaceFileAtomically(files, path, *image);
            return Unit{};
        },
        std::move(done));
}

void BackupMaker::backup(Completion<BackupOutcome> done) {
    // Computed once up front: it prefills the dialog and also names the outcome when the dialog is
    // cancelled.
    const std::string suggested = backupFileName(deps_.clock.nowMs());
    storedImage([this, alive = life_.watch(), suggested,
                 done = std::move(done)](Result<std::shared_ptr<const Bytes>> image) mutable {
        if (alive.expired()) return;
        if (!image.ok()) return done(Result<BackupOutcome>::failure(failure(image.error())));
        pickPath(deps_.dialogs, backupSaveRequest(suggested, deps_.documentsDir),
                 [this, alive, suggested, image = image.value(),
                  done = std::move(done)](Result<std::optional<std::string>> picked) mutable {
                     if (alive.expired()) return;
                     if (!picked.ok()) return done(Result<BackupOutcome>::failure(failure(picked.error())));
                     // An empty optional means the dialog was cancelled. That is a success with
                     // saved false and the suggested name, and nothing is written.
                     if (!picked.value()) return done(Result<BackupOutcome>::success({false, suggested}));
                     std::string path = std::move(*picked.value());
                     // Taken before path is moved into writeImage; the outcome reports the file
                     // name, so choosing /home/a/b.sqlite answers b.sqlite.
                     const std::string name = fileNameOf(path);
                     writeImage(std::move(path), std::move(image),
                                [this, alive, name, done = std::move(done)](Result<Unit> written) {
                                    if (alive.expired()) return;
                                    if (!written.ok())
                                        return done(Result<BackupOutcome>::failure(failure(written.error())));
                                    done(Result<BackupOutcome>::success({true, name}));
                                });
                 });
    });
}

// The same flush, image and write as backup, but with a caller-given path and a plain Done, so no
// dialog is needed.
void BackupMaker::writeBackup(const std::string& path, Done done) {
    storedImage([this, alive = life_.watch(), path, done = std::move(done)](
                    Result<std::shared_ptr<const Bytes>> image) mutable {
        if (alive.expired()) return;
        if (!image.ok()) return done(failedWith(failure(image.error())));
        writeImage(path, image.value(), [this, alive, done = std::move(done)](Result<Unit> written) {
            if (alive.expired()) return;
            done(written.ok() ? succeeded() : failedWith(failure(written.error())));
        });
    });
}

} // namespace quavel::storage::settings
