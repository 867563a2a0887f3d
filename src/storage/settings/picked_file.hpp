#pragma once
// The settings screen's files reach the core only through a native dialog:
// the dialog's answer as a path (none when the user cancelled), and the
// bounded read of a chosen file.
#include "platform/file_dialogs.hpp"
#include "storage/bytes.hpp"
#include "storage/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quavel::storage {
class FileSystem;
}

namespace quavel::storage::settings {

// Shows `request`; the chosen path, none when cancelled. A platform without
// dialogs, a refusal or a dialog that could not be shown fails with a
// StorageError saying so.
void pickPath(platform::FileDialogs* dialogs, const platform::FileDialogRequest& request,
              Completion<std::optional<std::string>> done);

// The whole file at `path`, refused with `tooLargeText` when it holds more
// than `maxBytes` (checked before reading, and again after, since the file
// may grow meanwhile). Blocking: call off the interface thread.
Bytes readPickedFile(FileSystem& files, const std::string& path, std::uintmax_t maxBytes,
                     const std::string& tooLargeText);

// The last part of a path: what the user calls the file.
std::string fileNameOf(const std::string& path);

} // namespace quavel::storage::settings
