/*
 * Keeps the ledger image either in a local file the user picked through the platform's open or
 * save dialog, or in the private copy held by the Handle store when no file can be reached.
 * connect first reads the remembered name and path. It then either restores the remembered file
 * (Restore mode) or shows a dialog. After that, load and save use the file while handle_ is set
 * and the private copy otherwise. Blocking file and Handle store work goes through runOffLoop, and
 * each callback holds a shared_from_this pointer so the provider outlives the pending step.
 */
#include "storage/local_file_provider.hpp"

#include "platform/clock.hpp"
#include "platform/event_loop.hpp"
#include "platform/file_dialogs.hpp"
#include "storage/file_system.hpp"
#include "storage/storage_error.hpp"

#include <filesystem>

namespace quavel::storage {

namespace {

// Gives the last path component, e.g. "/data/books/quavel.sqlite" gives "quavel.sqlite", which
// becomes the shown file name.
std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Open mode shows an open dialog. Any other mode shows a save dialog prefilled with the default
// file name.
platform::FileDialogRequest ledgerFileRequest(ConnectMode mode, const std::string& startFolder) {
    platform::FileDialogRequest request;
    request.kind = mode == ConnectMode::Open ? platform::FileDialogRequest::Kind::Open
                                             : platform::FileDialogRequest::Kind::Save;
    request.title = mode == ConnectMode::Open ? "Open Quavel database" : "Save Quavel database";
    request.filterName = "SQLite database";
    request.patterns = {"*.sqlite"};
    request.mimeTypes = {"application/octet-stream"};
    if (mode != ConnectMode::Open) request.suggestedName = kDefaultLedgerFileName;
    request.startFolder = startFolder;
    return request;
}

// Load and save fail with this when the remembered file cannot be read and written, or when the
// check itself threw.
std::exception_ptr permissionError() {
    return std::make_exception_ptr(StorageError(texts::kPermissionNotGranted, kinds::kFilePermission));
}

} // namespace

// The constructor is private and the class calls shared_from_this, so instances must come from
// here; a provider not owned by a shared_ptr would throw at its first load or save.
std::shared_ptr<LocalFileProvider> LocalFileProvider::create(LocalFileDeps deps) {
    return std::shared_ptr<LocalFileProvider>(new LocalFileProvider(std::move(deps)));
}

bool LocalFileProvider::isAvailable() const {
    // Once a dialog has been refused, fsAccessBlocked_ keeps the provider unavailable; nothing in
    // this class clears it, not even disconnect.
    return deps_.dialogs != nullptr && deps_.dialogs->available() && !fsAccessBlocked_;
}

StorageLocation LocalFileProvider::getLocation() const {
    // The stored path is shown only when it differs from the bare file name; with both at their
    // defaults the location is just "quavel.sqlite".
    const std::string path = !locationPath_.empty() && locationPath_ != fileName_ ? locationPath_ : fileName_;
    return StorageLocation{kLocalProviderId, kLocalProviderLabel, path, fileName_};
}

void LocalFileProvider::connect(ConnectMode mode, Done done) {
    std::optional<LocalFileInfo> info;
    try {
        // This read happens on the calling thread before any dialog. Empty fields in the result
        // leave the current values in place.
        info = deps_.handles.readInfo();
    } catch (...) {
        // An unreadable Handle store is the same as nothing remembered.
    }
    if (info) {
        if (!info->fileName.empty()) fileName_ = info->fileName;
        if (!info->path.empty()) locationPath_ = info->path;
    }
    // handle_ stays empty here, so load and save go to the private copy.
    if (!isAvailable()) {
        done(succeeded()); // works from the private copy
        return;
    }
    if (mode == ConnectMode::Restore)
        restoreHandle(std::move(info), std::move(done));
    else
        pickFile(mode, std::move(done));
}

void LocalFileProvider::restoreHandle(std::optional<LocalFileInfo> info, Done done) {
    std::optional<std::string> remembered;
    try {
        remembered = deps_.handles.readHandle();
    } catch (...) {
    }
    // This covers both nothing remembered and a Handle store that threw: connect succeeds with no
    // file in use.
    if (!remembered) {
        done(succeeded());
        return;
    }
    auto self = shared_from_this();
    runOffLoop<bool>(
        deps_.loop, [&files = deps_.files, path = *remembered] { return files.canReadAndWrite(path); },
        [self, path = *remembered, info = std::move(info), done = std::move(done)](Result<bool> granted) {
            // A file that can no longer be used is simply not taken; the
            // caller finds nothing to load and offers to pick it again.
            if (granted.ok() && granted.value()) {
                // Only a usable file is adopted. The remembered display path is preferred over the
                // raw handle, and nothing is written back to the Handle store.
                self->handle_ = path;
                self->fileName_ = baseName(path);
                self->locationPath_ = info && !info->path.empty() ? info->path : path;
            }
            // Success is reported even when access was denied or the check threw; load then finds
            // no file in use.
            done(succeeded());
        });
}

void LocalFileProvider::pickFile(ConnectMode mode, Done done) {
    auto self = shared_from_this();
    deps_.dialogs->show(ledgerFileRequest(mode, deps_.documentsFolder),
                        [self, done = std::move(done)](platform::FileDialogResult result) {
                            using Status = platform::FileDialogResult::Status;
                            switch (result.status) {
                            case Status::Chosen:
                                // adoptFile also tries to remember the chosen path for the next
                                // Restore.
                                self->adoptFile(result.path);
                                done(succeeded());
                                return;
                            case Status::Cancelled:
                                // A dismissed dialog is a failure, so the caller can tell it apart
                                // from a usable provider.
                                done(failedWith(std::make_exception_ptr(FilePickerCancelledError())));
                                return;
                            case Status::Refused:
                                // Marks the provider unavailable from now on; later saves keep the
                                // private copy.
                                self->fsAccessBlocked_ = true;
                                done(succeeded());
                                return;
                            case Status::Failed:
                                // The dialog's own error text is appended to the fixed prefix.
                                done(failedWith(
                                    std::make_exception_ptr(StorageError(texts::kPickerFailedPrefix + result.error))));
                                return;
                            }
                        });
}

// In-memory state is set first, so the file is used for this run even if both Handle store writes
// throw.
void LocalFileProvider::adoptFile(const std::string& path) {
    handle_ = path;
    fileName_ = baseName(path);
    locationPath_ = path;
    // Remembering is best effort: the provider works for this run regardless.
    try {
        deps_.handles.writeHandle(path);
    } catch (...) {
    }
    try {
        // Written separately from the handle, so one write can succeed while the other fails.
        deps_.handles.writeInfo({fileName_, locationPath_});
    } catch (...) {
    }
}

template <typename T>
void LocalFileProvider::withPermission(const std::string& path, Completion<T> done, std::function<void()> next) {
    // Access is checked again on every load and save. An exception from the check counts as
    // refusal and surfaces as the permission error, not as the thrown error.
    runOffLoop<bool>(
        deps_.loop, [&files = deps_.files, path] { return files.canReadAndWrite(path); },
        [done = std::move(done), next = std::move(next)](Result<bool> granted) {
            if (granted.ok() && granted.value())
                next();
            else
                done(Result<T>::failure(permissionError()));
        });
}

void LocalFileProvider::load(Completion<std::optional<Bytes>> done) {
    auto self = shared_from_this();
    // Sources are tried in this order: the picked file, the cached private copy, then the bytes
    // stored in the Handle store.
    if (handle_) {
        const std::string path = *handle_;
        withPermission<std::optional<Bytes>>(path, done, [self, path, done] {
            struct Read {
                std::optional<Bytes> bytes;
                std::optional<std::int64_t> mtime;
            };
            runOffLoop<Read>(
                self->deps_.loop,
                [&files = self->deps_.files, path] {
                    Read read;
                    // No modification time means no file exists yet. The read is skipped and load
                    // succeeds with no bytes, and lastModified_ becomes empty too.
                    read.mtime = files.modifiedMs(path);
                    if (read.mtime) read.bytes = files.readAll(path); // a file not written yet holds nothing
                    return read;
                },
                [self, done](Result<Read> read) {
                    if (!read.ok()) {
                        done(Result<std::optional<Bytes>>::failure(read.error()));
                        return;
                    }
                    // lastModified_ follows the file's own modification time here, but the clock
                    // after a save.
                    self->lastModified_ = read.value().mtime;
                    done(Result<std::optional<Bytes>>::success(std::move(read.value().bytes)));
                });
        });
        return;
    }
    if (fallbackBytes_) {
        // The cache is copied into the result and stays in place for later loads.
        done(Result<std::optional<Bytes>>::success(*fallbackBytes_));
        return;
    }
    runOffLoop<std::optional<Bytes>>(
        deps_.loop, [&handles = deps_.handles] { return handles.readBytes(); },
        [self, done](Result<std::optional<Bytes>> read) {
            // Only a successful non-empty read is cached, so a failure or an empty store is asked
            // again on the next load.
            if (read.ok() && read.value()) self->fallbackBytes_ = std::make_shared<const Bytes>(*read.value());
            done(std::move(read));
        });
}

void LocalFileProvider::save(std::shared_ptr<const Bytes> bytes, Done done) {
    auto self = shared_from_this();
    if (handle_) {
        const std::string path = *handle_;
        withPermission<Unit>(path, done, [self, path, bytes, done] {
            runOffLoop<Unit>(
                self->deps_.loop,
                [&files = self->deps_.files, path, bytes] {
                    replaceFileAtomically(files, path, *bytes);
                    return Unit{};
                },
                [self, done](Result<Unit> written) {
                    // Taken from the clock rather than re-read from the file, so it can differ
                    // slightly from modifiedMs.
                    if (written.ok()) self->lastModified_ = self->deps_.clock.nowMs();
                    done(std::move(written));
                });
        });
        return;
    }
    // No file can be written directly: keep the private copy. Its write is the
    // save itself, so a failure there is a failed save.
    fallbackBytes_ = bytes;
    // Both are updated before the write finishes, so a load issued meanwhile already returns these
    // bytes.
    lastModified_ = deps_.clock.nowMs();
    runOffLoop<Unit>(
        deps_.loop,
        [&handles = deps_.handles, bytes] {
            handles.writeBytes(*bytes);
            return Unit{};
        },
        [self, done](Result<Unit> written) {
            try {
                // The info write is best effort: only the bytes write decides the save's result.
                self->deps_.handles.writeInfo({self->fileName_, self->locationPath_});
            } catch (...) {
            }
            done(std::move(written));
        });
}

void LocalFileProvider::disconnect(Done done) {
    // fileName_, locationPath_ and fsAccessBlocked_ are kept. The Handle store is cleared on the
    // calling thread.
    handle_.reset();
    fallbackBytes_.reset();
    lastModified_.reset();
    deps_.handles.clear();
    done(succeeded());
}

} // namespace quavel::storage
