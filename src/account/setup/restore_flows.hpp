#pragma once
// The silent restores: at start from the saved storage place (falling back to
// the account's cloud copy), and of the cloud copy alone after sign-in. Only
// one restore runs at a time: a restore asked for while one runs in the same
// signed-in period waits for it and gets its answer; one asked for while a
// ledger is open answers none and does nothing.
#include "account/setup/setup_context.hpp"
#include "platform/event_loop.hpp"
#include "storage/bytes.hpp"
#include "storage/result.hpp"
#include "storage/storage_provider.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavel::account::setup {

// The ledger a restore opened: its profile and the key that opened it (none
// for a plain file).
struct RestoreResult {
    std::string name;
    std::string email;
    std::optional<storage::KeyText> passphrase;
};
using RestoreDone = storage::Completion<std::optional<RestoreResult>>;

class RestoreFlows {
public:
    explicit RestoreFlows(LedgerSetupDeps& deps) : deps_(deps) {}
    RestoreFlows(const RestoreFlows&) = delete;
    RestoreFlows& operator=(const RestoreFlows&) = delete;

    void restoreSavedDatabase(KeySource key, RestoreDone done);
    void autoRestoreCloudDatabase(KeySource key, RestoreDone done);
    bool running() const { return flight_.has_value(); }

private:
    enum class Kind { Saved, Cloud };
    struct Flight {
        SessionMark mark;
        std::vector<RestoreDone> waiters;
    };
    using Finish = std::function<void(storage::Result<std::optional<RestoreResult>>)>;

    void request(Kind kind, KeySource key, RestoreDone done);
    void land(storage::Result<std::optional<RestoreResult>> result);

    void runSaved(KeySource key, SessionMark mark, Finish finish);
    void loadSaved(storage::ProviderPtr provider, KeySource key, SessionMark mark, Finish finish);
    void openSaved(std::shared_ptr<const storage::Bytes> image, storage::ProviderPtr provider,
                   std::optional<storage::KeyText> key, KeySource source, SessionMark mark, Finish finish);
    void fallBackToCloud(const std::exception_ptr& error, KeySource key, SessionMark mark, Finish finish);

    void runCloud(KeySource key, SessionMark mark, Finish finish);
    void loadCloud(KeySource key, SessionMark mark, Finish finish);
    void openCloud(std::shared_ptr<const storage::Bytes> image, storage::ProviderPtr provider,
                   std::optional<storage::KeyText> key, SessionMark mark, Finish finish);

    // Opens, claims and installs; none when the signed-in period ended
    // meanwhile. Throws what finishing throws.
    std::optional<RestoreResult> finishRestore(const storage::Bytes& image, const storage::ProviderPtr& provider,
                                               std::optional<storage::KeyText> key, const SessionMark& mark);

    LedgerSetupDeps& deps_;
    std::optional<Flight> flight_;
    std::deque<std::function<void()>> queued_; // restores of a later signed-in period
    platform::LifeToken life_;
};

} // namespace quavel::account::setup
