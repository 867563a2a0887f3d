#pragma once
// Storage operations fail with the text shown to the user; `kind()` is the
// error name the page receives so it can tell, say, a cancelled picker from a
// real failure.
#include "platform/error_kind.hpp"

#include <string>

namespace quavel::storage {

namespace kinds {
inline constexpr const char* kStorage = "StorageError";
inline constexpr const char* kFilePickerCancelled = "FilePickerCancelledError";
inline constexpr const char* kWrongPassphrase = "WrongPassphraseError";
inline constexpr const char* kNotEncrypted = "NotEncryptedFileError";
inline constexpr const char* kFilePermission = "FilePermissionError";
} // namespace kinds

namespace texts {
inline constexpr const char* kNotEncrypted = "Not an encrypted Quavel file";
inline constexpr const char* kWrongPassphrase = "Wrong passphrase";
inline constexpr const char* kPickerCancelled = "File selection cancelled";
inline constexpr const char* kPickerFailedPrefix = "Could not open the file picker: ";
inline constexpr const char* kPermissionNotGranted = "File permission not granted — call connect() to re-pick the file";
inline constexpr const char* kNoPlaceForChanges = "This database has no storage place, so its changes cannot be saved.";
} // namespace texts

class StorageError : public platform::KindedError {
public:
    explicit StorageError(const std::string& message, std::string kind = kinds::kStorage)
        : KindedError(std::move(kind), message) {}
};

class FilePickerCancelledError : public StorageError {
public:
    FilePickerCancelledError() : StorageError(texts::kPickerCancelled, kinds::kFilePickerCancelled) {}
};

} // namespace quavel::storage
