/*
 * Wraps the native file dialog into a path-or-none result and reads a chosen file whole within a
 * size limit, naming the file by the last part of its path.
 */
#include "storage/settings/picked_file.hpp"

#include "storage/file_system.hpp"
#include "storage/storage_error.hpp"

#include <filesystem>
#include <system_error>

namespace quavel::storage::settings {

void pickPath(platform::FileDialogs* dialogs, const platform::FileDialogRequest& request,
              Completion<std::optional<std::string>> done) {
    using Picked = Result<std::optional<std::string>>;
    // A null or unavailable dialog service fails at once, without showing anything.
    if (dialogs == nullptr || !dialogs->available()) {
        done(Picked::failure(std::make_exception_ptr(
            StorageError(std::string(texts::kPickerFailedPrefix) + "file dialogs are not available here"))));
        return;
    }
    dialogs->show(request, [done = std::move(done)](platform::FileDialogResult result) {
        using Status = platform::FileDialogResult::Status;
        switch (result.status) {
        case Status::Chosen:
            return done(Picked::success(std::move(result.path)));
        case Status::Cancelled:
            return done(Picked::success(std::nullopt));
        case Status::Refused:
            return done(Picked::failure(std::make_exception_ptr(
                StorageError(std::string(texts::kPickerFailedPrefix) + "dialogs are not allowed here"))));
        case Status::Failed:
            // Failed, like any status not listed, falls through to the failure below, which uses
            // the dialog's own error text when it has one.
            break;
        }
        done(Picked::failure(std::make_exception_ptr(StorageError(std::string(texts::kPickerFailedPrefix) +
                                                                  (result.error.empty() ? "unknown error" : result.error)))));
    });
}

Bytes readPickedFile(FileSystem& files, const std::string& path, std::uintmax_t maxBytes,
                     const std::string& tooLargeText) {
    std::error_code ec;
    // The error_code form keeps a failed size query from throwing here.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // An unknown size is left to the read, which says why it failed.
    if (!ec && size > maxBytes) throw StorageError(tooLargeText);
    Bytes bytes = files.readAll(path);
    if (bytes.size() > maxBytes) throw StorageError(tooLargeText);
    return bytes;
}

std::string fileNameOf(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // A path ending in a separator, such as dir/, has an empty filename, so the whole path is
    // returned.
    return name.empty() ? path : name;
}

} // namespace quavel::storage::settings
