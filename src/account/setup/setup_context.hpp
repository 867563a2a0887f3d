#pragma once
// What the setup flows work with: the one ledger, the storage module, the
// account's session and request function, the file dialogs; and who is
// signed in, noted when a flow starts so its end can tell whether that
// signed-in period is still the current one.
#include "storage/key_text.hpp"
#include "storage/server_access.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quavel::platform {
class EventLoop;
class FileDialogs;
class Logger;
} // namespace quavel::platform

namespace quavel::ledger {
class LedgerDatabase;
}

namespace quavel::storage {
class StorageModule;
}

namespace quavel::account {
class ApiClient;
class AuthSession;
} // namespace quavel::account

namespace quavel::account::setup {

struct LedgerSetupDeps {
    platform::EventLoop& loop;
    platform::Logger& logger;
    ledger::LedgerDatabase& db;
    storage::StorageModule& storage;
    storage::ServerAccess server;
    platform::FileDialogs* dialogs; // none: no file dialogs
    AuthSession& session;
    ApiClient& api;
    std::string documentsDir; // where the import dialog opens
};

// Hands the keys to try on a sealed file to `done`, in order (none when
// there is none).
using KeySource = std::function<void(std::function<void(std::vector<storage::KeyText>)> done)>;

// The signed-in period a flow started in.
struct SessionMark {
    std::uint64_t generation = 0;
    std::optional<std::string> userId;
};

SessionMark markSession(const AuthSession& session);
// The same user is still signed in, in the same signed-in period.
bool isSameSession(const AuthSession& session, const SessionMark& mark);
// The signed-in user's `id` as text (ids may come as numbers), none when
// nobody is signed in or the user has no id.
std::optional<std::string> signedInUserId(const AuthSession& session);
// A text field of the signed-in user, trimmed; empty when absent.
std::string signedInUserText(const AuthSession& session, const char* field);

} // namespace quavel::account::setup
