/*
 * Turns a failure into the text the setup screens show, and reads a file the user picked so that
 * its errors carry a kind. openErrorText rethrows the stored exception and matches it from the
 * most specific type down. readPickedFile throws StorageErrors with the kinds that openErrorText
 * checks, so a refused read or a missing file gets its own sentence.
 */
#include "account/setup/open_error.hpp"

#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "storage/storage_error.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace quavel::account::setup {

namespace {

// Both permission codes are treated as a refused read.
bool isRefusal(const std::error_code& code) {
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

} // namespace

// A null exception_ptr gives the general sentence. std::system_error is caught before
// std::exception because it derives from it; in the other order its codes would never be checked.
// A what() that is an empty string also gives the general sentence.
std::string openErrorText(const std::exception_ptr& error) {
    if (!error) return texts::kCouldNotOpen;
    try {
        std::rethrow_exception(error);
    } catch (const ledger::DatabaseOwnerError&) {
        return texts::kOwnedByAnotherAccount;
    } catch (const storage::StorageError& e) {
        if (e.kind() == storage::kinds::kFilePermission) return texts::kReadRefused;
        if (e.kind() == kFileNotFoundKind) return texts::kFileGone;
        return *e.what() ? e.what() : texts::kCouldNotOpen;
    } catch (const std::system_error& e) {
        if (isRefusal(e.code())) return texts::kReadRefused;
        if (e.code() == std::errc::no_such_file_or_directory) return texts::kFileGone;
        return *e.what() ? e.what() : texts::kCouldNotOpen;
    } catch (const std::exception& e) {
        return *e.what() ? e.what() : texts::kCouldNotOpen;
    } catch (...) {
        return texts::kCouldNotOpen;
    }
}

bool isPickerCancelled(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const storage::FilePickerCancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

storage::Bytes readPickedFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is saved at once, so later calls, such as building the message string, cannot
        // change it before it is tested.
        const int err = errno;
        const std::string why = std::string("Could not read the file: ") + std::strerror(err);
        if (err == EACCES || err == EPERM) throw storage::StorageError(why, storage::kinds::kFilePermission);
        if (err == ENOENT) throw storage::StorageError(why, kFileNotFoundKind);
        throw storage::StorageError(why);
    }
    // Reads to the end of the file. The in.bad() check afterwards catches a read error partway
    // through, which would otherwise return a short file.
    storage::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw storage::StorageError("Could not read the file");
    return bytes;
}

} // namespace quavel::account::setup
