#pragma once
// Finishing a ledger, the end every setup path shares: open the image (or
// create an empty ledger), claim it for the signed-in user, install and
// record its storage place with the key that opened it, and read the profile
// to sign into. A ledger that fails on the way is closed again, so a failed
// path never leaves a half-installed ledger behind.
#include "storage/key_text.hpp"
#include "storage/storage_provider.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quavel::ledger {
class LedgerDatabase;
}

namespace quavel::storage {
class StorageLayer;
}

namespace quavel::account::setup {

// What a ledger without profile values is signed into.
struct ProfileDefaults {
    std::string name;
    std::string email;
};
ProfileDefaults plainDefaults(); // "User" and no e-mail

// The profile read from a finished ledger and the key that opened it.
struct FinishedLedger {
    std::string name;
    std::string email;
    std::optional<storage::KeyText> key;
};

// Claims the open ledger for `userId`. Any failure (an owner mismatch
// included) closes the ledger and is passed on.
void claimLedger(ledger::LedgerDatabase& db, const std::optional<std::string>& userId);

// Installs `provider` as the active place, makes `key` the key in force when
// one opened the file, and records the place for the next start.
void installLedgerPlace(storage::StorageLayer& layer, const storage::ProviderPtr& provider,
                        const std::optional<storage::KeyText>& key);

// The profile values of the open ledger; empty values give the defaults.
ProfileDefaults readProfile(const ledger::LedgerDatabase& db, const ProfileDefaults& defaults);

// The whole finishing step for an existing image.
FinishedLedger finishLedger(ledger::LedgerDatabase& db, storage::StorageLayer& layer,
                            std::span<const std::uint8_t> image, const storage::ProviderPtr& provider,
                            std::optional<storage::KeyText> key, const std::optional<std::string>& userId,
                            const ProfileDefaults& defaults);

} // namespace quavel::account::setup
