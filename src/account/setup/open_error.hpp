#pragma once
// What the setup screens say when a ledger file could not be opened, and the
// reading of a file the user picked, whose failures keep why they happened
// (refused, gone) so that text can be chosen.
#include "storage/bytes.hpp"

#include <exception>
#include <string>

namespace quavel::account::setup {

// The error kind of a file that is no longer where it was.
inline constexpr const char* kFileNotFoundKind = "NotFoundError";

// The open-error text: an owner mismatch, a refused read and a vanished file
// have their own sentences; anything else shows its message, or the general
// sentence when it has none.
std::string openErrorText(const std::exception_ptr& error);

// The user closed a file dialog without choosing.
bool isPickerCancelled(const std::exception_ptr& error);

// Reads the whole file at `path` (blocking: call off the interface thread).
// A refused read fails as FilePermissionError, a missing file as
// NotFoundError, anything else as a plain storage error.
storage::Bytes readPickedFile(const std::string& path);

} // namespace quavel::account::setup
