/*
 * Carries out the end step shared by every ledger-opening path: open the image, bind it to the
 * owner, install the storage place and key, then read the profile. finishLedger runs these steps
 * in that order. Both claimLedger and finishLedger close the database on any exception before
 * rethrowing it, so a failure after openDatabase leaves no ledger open. readProfile falls back to
 * the given defaults separately for each field.
 */
#include "account/setup/ledger_finisher.hpp"

#include "account/setup/setup_texts.hpp"
#include "ledger/db/database.hpp"
#include "storage/storage_layer.hpp"

namespace quavel::account::setup {

ProfileDefaults plainDefaults() { return ProfileDefaults{texts::kDefaultProfileName, ""}; }

void claimLedger(ledger::LedgerDatabase& db, const std::optional<std::string>& userId) {
    try {
        db.bindDatabaseOwner(userId);
    } catch (...) {
        db.closeDatabase();
        throw;
    }
}

void installLedgerPlace(storage::StorageLayer& layer, const storage::ProviderPtr& provider,
                        const std::optional<storage::KeyText>& key) {
    layer.setActiveProvider(provider);
    // A plain file keeps the key already in force, so it is sealed from its
    // next save on.
    if (key) layer.setLedgerKey(key);
    // The place is recorded only after the provider is made active. provider must be non-null,
    // because getLocation is called on it.
    layer.locations().saveLocation(provider->getLocation());
}

ProfileDefaults readProfile(const ledger::LedgerDatabase& db, const ProfileDefaults& defaults) {
    auto value = [&db](const char* key, const std::string& fallback) {
        auto stored = db.getMeta(key);
        // A missing meta value and an empty one both give the fallback. For example, a stored
        // empty name becomes defaults.name.
        return stored && !stored->empty() ? *stored : fallback;
    };
    return ProfileDefaults{value(ledger::kMetaProfileName, defaults.name),
                           value(ledger::kMetaProfileEmail, defaults.email)};
}

FinishedLedger finishLedger(ledger::LedgerDatabase& db, storage::StorageLayer& layer,
                            std::span<const std::uint8_t> image, const storage::ProviderPtr& provider,
                            std::optional<storage::KeyText> key, const std::optional<std::string>& userId,
                            const ProfileDefaults& defaults) {
    // If openDatabase itself throws, nothing is closed here and the exception goes straight to the
    // caller.
    db.openDatabase(image);
    // Kept outside the try because claimLedger already closes the database on failure, which
    // avoids closing it twice.
    claimLedger(db, userId);
    try {
        installLedgerPlace(layer, provider, key);
        auto profile = readProfile(db, defaults);
        // key was only borrowed by installLedgerPlace, so it can now be moved into the result.
        return FinishedLedger{std::move(profile.name), std::move(profile.email), std::move(key)};
    } catch (...) {
        db.closeDatabase();
        throw;
    }
}

} // namespace quavel::account::setup
