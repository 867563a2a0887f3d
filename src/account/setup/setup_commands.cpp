/*
 * Exposes the ledger setup flows as bridge commands. Each handler reads its arguments from JSON,
 * calls the matching `LedgerSetup` method, and turns the answer into JSON, or into a rejection
 * that always carries some message. The adapters in the anonymous namespace give results that
 * share a shape the same treatment. Handlers capture `setup` by reference, so the `LedgerSetup`
 * must outlive every command call the registry can still make.
 */
#include "account/setup/setup_commands.hpp"

#include "account/setup/ledger_setup.hpp"
#include "account/setup/setup_texts.hpp"
#include "storage/result.hpp"

#include <optional>
#include <string>

namespace quavel::account::setup {

namespace {

using bridge::Completion;
using bridge::Json;
using bridge::NoArgs;
using bridge::Unit;

// The last three fields may be absent; they come out as JSON null rather than being left out, so
// the page always sees all six keys.
Json cloudStatusJson(const storage::CloudStatus& status) {
    // This generic lambda works for any of the optional fields, whatever their value type, as long
    // as it tests as a bool and can be dereferenced.
    auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    return Json{{"configured", status.configured},
                {"dbInitialized", status.dbInitialized},
                {"hasCloudDatabase", status.hasCloudDatabase},
                {"size", optional(status.size)},
                {"lastModified", optional(status.lastModified)},
                {"etag", optional(status.etag)}};
}

// The answer holds exactly the tables in `kLegacyTables`, in that order. A table the counts lack
// reads 0, and counts for other tables are dropped. For example, counts {a: 3} with tables [a, b]
// give {a: 3, b: 0}.
Json countsJson(const LegacyCounts& counts) {
    Json out = Json::object();
    for (const char* table : kLegacyTables) {
        const auto it = counts.find(table);
        out[table] = it == counts.end() ? 0 : it->second;
    }
    return out;
}

struct PassphraseArgs {
    std::string passphrase;
};
// With this macro the `passphrase` key is required; if it is missing, parsing throws before the
// handler runs.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PassphraseArgs, passphrase)

struct NameArgs {
    std::string name;
    std::string email;
};
// `name` is required, because `at` throws when it is missing. `email` may be left out and then
// reads as empty.
void from_json(const Json& j, NameArgs& a) {
    j.at("name").get_to(a.name);
    a.email = j.value("email", std::string());
}

struct CloudConnectArgs {
    std::optional<std::string> passphrase;
};
// The `_WITH_DEFAULT` form lets `passphrase` be left out; the field then stays empty.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CloudConnectArgs, passphrase)

struct Restored {
    bool restored = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Restored, restored)

std::function<void(bool)> answerRestored(Completion<Restored> done) {
    // Reduces the flow's bool to the {restored: bool} answer, so a restore that finds nothing is a
    // success with false, not a rejection.
    return [done](bool restored) { done(Restored{restored}); };
}

OutcomeDone answerOutcome(Completion<Json> done) {
    // The outcome serialises itself. Nothing here rejects, so a failed step reaches the page only
    // as whatever the outcome's JSON holds.
    return [done](SetupOutcome outcome) { done(outcome.toJson()); };
}

// Answers {} or the failure, with `fallback` as the text of a failure that has none.
storage::Done answerEmpty(Completion<Unit> done, const char* fallback) {
    return [done, fallback](storage::Result<storage::Unit> result) {
        // The early return keeps `done` from being answered twice.
        if (!result.ok()) return done.fail(storage::withFallbackText(result.error(), fallback));
        done(Unit{});
    };
}

} // namespace

void registerSetupCommands(bridge::CommandRegistry& registry, LedgerSetup& setup) {
    registry.async("setup.bootRestore",
                   [&setup](const NoArgs&, Completion<Restored> done) { setup.bootRestore(answerRestored(done)); });
    registry.async("setup.autoRestoreCloud",
                   [&setup](const NoArgs&, Completion<Restored> done) { setup.autoRestoreCloud(answerRestored(done)); });
    registry.async("setup.cloudStatus", [&setup](const NoArgs&, Completion<Json> done) {
        setup.cloudStatus([done](storage::Result<storage::CloudStatus> status) {
            // A status failure with no text of its own takes the storage module's status-failed
            // text.
            if (!status.ok()) return done.fail(storage::withFallbackText(status.error(), storage::cloud_texts::kStatusFailed));
            done(cloudStatusJson(status.value()));
        });
    });

    registry.async("setup.openSaved",
                   [&setup](const NoArgs&, Completion<Json> done) { setup.openSaved(answerOutcome(done)); });
    registry.async("setup.openFile", [&setup](const NoArgs&, Completion<Json> done) { setup.openFile(answerOutcome(done)); });
    registry.async("setup.reconnectSaved",
                   [&setup](const NoArgs&, Completion<Json> done) { setup.reconnectSaved(answerOutcome(done)); });
    registry.async("setup.unlockWithPassphrase", [&setup](const PassphraseArgs& a, Completion<Json> done) {
        setup.unlockWithPassphrase(a.passphrase, answerOutcome(done));
    });

    registry.async("setup.createLocal", [&setup](const NameArgs& a, Completion<Unit> done) {
        // Only the local create passes the email; `createCloud` below gets the parsed name alone.
        setup.createLocal(a.name, a.email, answerEmpty(done, texts::kCouldNotCreate));
    });
    registry.async("setup.createCloud", [&setup](const NameArgs& a, Completion<Unit> done) {
        setup.createCloud(a.name, answerEmpty(done, texts::kCouldNotCreateCloud));
    });
    registry.async("setup.quickCreateCloud", [&setup](const NoArgs&, Completion<Unit> done) {
        setup.quickCreateCloud(answerEmpty(done, texts::kCouldNotCreateCloud));
    });
    registry.async("setup.importLegacy", [&setup](const NameArgs& a, Completion<Json> done) {
        setup.importLegacy(a.name, [done](storage::Result<LegacyCounts> counts) {
            if (!counts.ok()) return done.fail(storage::withFallbackText(counts.error(), texts::kImportFailed));
            // The counts are nested under "counts" rather than answered bare.
            done(Json{{"counts", countsJson(counts.value())}});
        });
    });
    registry.async("setup.importFile",
                   [&setup](const NoArgs&, Completion<Json> done) { setup.importFile(answerOutcome(done)); });
    registry.async("setup.cloudConnect", [&setup](const CloudConnectArgs& a, Completion<Json> done) {
        // A missing passphrase is passed on as none, leaving the choice of key to `cloudConnect`.
        setup.cloudConnect(a.passphrase, answerOutcome(done));
    });
}

} // namespace quavel::account::setup
