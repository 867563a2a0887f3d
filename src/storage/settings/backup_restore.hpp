#pragma once
// The restore of a backup: the chosen file is read and held until it is
// restored or the choice is given up; restoring decrypts it (the typed
// passphrase first, then the account's keys), checks that it opens as a
// ledger, opens it in place of the current one and stores it at once under
// the key in force. Nothing before the opening touches the current ledger.
// The ledger's owner is not checked here; the next start does that.
#include "platform/event_loop.hpp"
#include "storage/bytes.hpp"
#include "storage/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quavel::platform {
class FileDialogs;
class Logger;
} // namespace quavel::platform

namespace quavel::ledger {
class LedgerDatabase;
}

namespace quavel::storage {
class FileSystem;
class StorageLayer;
} // namespace quavel::storage

namespace quavel::storage::settings {

namespace restore_texts {
inline constexpr const char* kDecryptFailed =
    "Could not decrypt backup file. If it was created with a custom passphrase, please enter it.";
inline constexpr const char* kRestoreFailed = "Restore failed. Please try again.";
inline constexpr const char* kEncrypted = "AES-256 Encrypted";
inline constexpr const char* kPlain = "None";
inline constexpr const char* kTooLarge = "This backup file is too large to restore (over 256 MB).";
inline constexpr const char* kAlreadyRestoring = "A restore is already under way.";
inline constexpr const char* kNoFileChosen = "Choose a backup file to restore first.";
} // namespace restore_texts

// Far above any ledger a person keeps; the file is held in memory whole.
inline constexpr std::uintmax_t kMaxBackupBytes = std::uintmax_t{256} << 20;

// What the restore dialog shows of the held file.
struct RestoreFile {
    std::string name;
    bool encrypted = false;
    std::string protection; // restore_texts::kEncrypted or kPlain
};

struct BackupRestoreDeps {
    platform::EventLoop& loop;
    platform::Logger& logger;
    ledger::LedgerDatabase& db;
    StorageLayer& layer;
    FileSystem& files;              // used from a worker thread
    platform::FileDialogs* dialogs; // none: no file can be chosen
    std::string documentsDir;       // where the open dialog opens
};

class BackupRestore {
public:
    explicit BackupRestore(BackupRestoreDeps deps) : deps_(std::move(deps)) {}

    // The open dialog, then the file is read off the interface thread and
    // held. None: cancelled (a file held before stays held).
    void chooseFile(Completion<std::optional<RestoreFile>> done);
    // Holds `bytes` as the chosen file.
    RestoreFile hold(std::string name, Bytes bytes);
    // Restores the held file. A failure carries the text to show and keeps
    // the file held for another try; success lets it go. Succeeds once the
    // restored ledger is stored, or when storing failed after the opening
    // (the ledger is then open and dirty, and autosave tries again).
    void restore(std::optional<std::string> passphrase, Done done);
    // Lets the held file go (cancel, or the page was reloaded).
    void drop();
    const std::optional<RestoreFile>& held() const { return heldInfo_; }

private:
    struct Held {
        std::uint64_t id = 0;
        std::shared_ptr<const Bytes> bytes;
    };
    void decrypt(std::shared_ptr<const Bytes> file, std::optional<std::string> passphrase,
                 Completion<std::shared_ptr<const Bytes>> done);
    void decryptWithAccountKeys(std::shared_ptr<const Bytes> file, Completion<std::shared_ptr<const Bytes>> done);
    void checkOpens(std::shared_ptr<const Bytes> image, Completion<std::shared_ptr<const Bytes>> done);
    void openAndStore(const Bytes& image, std::uint64_t heldId, Done done);
    void finish(Result<Unit> result, Done& done);

    BackupRestoreDeps deps_;
    std::optional<Held> held_;
    std::optional<RestoreFile> heldInfo_;
    std::uint64_t nextId_ = 1;
    std::uint64_t choosing_ = 0; // the latest chooser; an older read that ends later is dropped
    bool restoring_ = false;
    platform::LifeToken life_;
};

} // namespace quavel::storage::settings
