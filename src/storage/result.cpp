/*
 * Turns a failure's exception into text, and gives a failure without text a fallback sentence.
 */
#include "storage/result.hpp"

#include "storage/storage_error.hpp"

#include <stdexcept>

namespace quavel::storage {

std::string errorMessage(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// An empty-text StorageError keeps its kind under the fallback text. Other empty-text exceptions,
// non-standard throws and a null error all become a plain StorageError.
std::exception_ptr withFallbackText(std::exception_ptr error, const char* fallback) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const StorageError& e) {
        if (*e.what()) return error;
        return std::make_exception_ptr(StorageError(fallback, e.kind()));
    } catch (const std::exception& e) {
        if (*e.what()) return error;
    } catch (...) {
        // Nothing to show from it: the fallback text stands in.
    }
    return std::make_exception_ptr(StorageError(fallback));
}

} // namespace quavel::storage
