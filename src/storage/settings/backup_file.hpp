#pragma once
// The backup download: the open ledger in its stored form (sealed as the
// storage place holds it, else plain), written where the user chose in the
// native save dialog. The file is written atomically off the interface
// thread, so a failed backup never leaves half a file under the chosen name.
#include "platform/event_loop.hpp"
#include "storage/bytes.hpp"
#include "storage/result.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace quavel::platform {
class Clock;
class FileDialogs;
class Logger;
} // namespace quavel::platform

namespace quavel::storage {
class FileSystem;
class StorageLayer;
} // namespace quavel::storage

namespace quavel::storage::settings {

// Every backup failure shows this one line; the log keeps the real cause.
inline constexpr const char* kBackupFailedText = "Backup failed — the database is not open.";

// "quavel-backup-" with the UTC date of `nowMs` as yyyyMMdd, then ".sqlite":
// the date is the same wherever the machine is.
std::string backupFileName(std::int64_t nowMs);

struct BackupOutcome {
    bool saved = false;    // false: the dialog was cancelled
    std::string fileName;  // the chosen file's name, else the suggested one
};

struct BackupDeps {
    platform::EventLoop& loop;
    const platform::Clock& clock;
    platform::Logger& logger;
    StorageLayer& layer;
    FileSystem& files;              // used from a worker thread
    platform::FileDialogs* dialogs; // none: no dialogs, so no backup
    std::string documentsDir;       // where the save dialog opens
};

class BackupMaker {
public:
    explicit BackupMaker(BackupDeps deps) : deps_(std::move(deps)) {}

    // Saves pending changes, takes the stored form, asks where to put it and
    // writes it there. Any failure is kBackupFailedText.
    void backup(Completion<BackupOutcome> done);
    // The same without the dialog: the stored form written to `path`.
    void writeBackup(const std::string& path, Done done);

private:
    // flushSave, then the ledger in stored form.
    void storedImage(Completion<std::shared_ptr<const Bytes>> done);
    void writeImage(std::string path, std::shared_ptr<const Bytes> image, Done done);
    std::exception_ptr failure(const std::exception_ptr& cause) const;

    BackupDeps deps_;
    platform::LifeToken life_;
};

} // namespace quavel::storage::settings
