#include "account/setup/setup_commands.hpp"

#include "account/setup/ledger_setup.hpp"
#include "account/setup/setup_texts.hpp"
#include "storage/storage_commands.hpp"

#include <memory>

namespace quavel::account::setup {

namespace {

using bridge::Json;
using SharedReply = std::shared_ptr<bridge::Reply>;

SharedReply share(bridge::Reply reply) { return std::make_shared<bridge::Reply>(std::move(reply)); }

// Rejects with the failure's kind and text, or `fallback` when it has none.
void reject(const SharedReply& reply, const std::exception_ptr& error, const char* fallback) {
    const auto [name, message] = storage::bridgeFailure(storage::withFallbackText(error, fallback));
    reply->reject(name, message);
}

Json cloudStatusJson(const storage::CloudStatus& status) {
    auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    return Json{{"configured", status.configured},
                {"dbInitialized", status.dbInitialized},
                {"hasCloudDatabase", status.hasCloudDatabase},
                {"size", optional(status.size)},
                {"lastModified", optional(status.lastModified)},
                {"etag", optional(status.etag)}};
}

Json countsJson(const LegacyCounts& counts) {
    Json out = Json::object();
    for (const char* table : kLegacyTables) {
        const auto it = counts.find(table);
        out[table] = it == counts.end() ? 0 : it->second;
    }
    return out;
}

OutcomeDone answerOutcome(SharedReply reply) {
    return [reply = std::move(reply)](SetupOutcome outcome) { reply->resolve(outcome.toJson()); };
}

storage::Done answerEmpty(SharedReply reply, const char* fallback) {
    return [reply = std::move(reply), fallback](storage::Result<storage::Unit> done) {
        if (!done.ok()) return reject(reply, done.error(), fallback);
        reply->resolve(Json::object());
    };
}

std::function<void(bool)> answerRestored(SharedReply reply) {
    return [reply = std::move(reply)](bool restored) { reply->resolve(Json{{"restored", restored}}); };
}

} // namespace

void registerSetupCommands(bridge::CommandRegistry& registry, LedgerSetup& setup) {
    using bridge::CallContext;
    using bridge::Reply;

    registry.addAsync("setup.bootRestore", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.bootRestore(answerRestored(share(std::move(reply))));
    });
    registry.addAsync("setup.autoRestoreCloud", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.autoRestoreCloud(answerRestored(share(std::move(reply))));
    });
    registry.addAsync("setup.cloudStatus", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.cloudStatus([reply = share(std::move(reply))](storage::Result<storage::CloudStatus> status) {
            if (!status.ok()) return reject(reply, status.error(), storage::cloud_texts::kStatusFailed);
            reply->resolve(cloudStatusJson(status.value()));
        });
    });

    registry.addAsync("setup.openSaved", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.openSaved(answerOutcome(share(std::move(reply))));
    });
    registry.addAsync("setup.openFile", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.openFile(answerOutcome(share(std::move(reply))));
    });
    registry.addAsync("setup.reconnectSaved", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.reconnectSaved(answerOutcome(share(std::move(reply))));
    });
    registry.addAsync("setup.unlockWithPassphrase", [&setup](const Json& args, Reply reply, const CallContext&) {
        const auto passphrase = bridge::arg<std::string>(args, "passphrase");
        setup.unlockWithPassphrase(passphrase, answerOutcome(share(std::move(reply))));
    });

    registry.addAsync("setup.createLocal", [&setup](const Json& args, Reply reply, const CallContext&) {
        const auto name = bridge::arg<std::string>(args, "name");
        const auto email = bridge::argOr<std::string>(args, "email", "");
        setup.createLocal(name, email, answerEmpty(share(std::move(reply)), texts::kCouldNotCreate));
    });
    registry.addAsync("setup.createCloud", [&setup](const Json& args, Reply reply, const CallContext&) {
        const auto name = bridge::arg<std::string>(args, "name");
        setup.createCloud(name, answerEmpty(share(std::move(reply)), texts::kCouldNotCreateCloud));
    });
    registry.addAsync("setup.quickCreateCloud", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.quickCreateCloud(answerEmpty(share(std::move(reply)), texts::kCouldNotCreateCloud));
    });
    registry.addAsync("setup.importLegacy", [&setup](const Json& args, Reply reply, const CallContext&) {
        const auto name = bridge::arg<std::string>(args, "name");
        setup.importLegacy(name, [reply = share(std::move(reply))](storage::Result<LegacyCounts> counts) {
            if (!counts.ok()) return reject(reply, counts.error(), texts::kImportFailed);
            reply->resolve(Json{{"counts", countsJson(counts.value())}});
        });
    });
    registry.addAsync("setup.importFile", [&setup](const Json&, Reply reply, const CallContext&) {
        setup.importFile(answerOutcome(share(std::move(reply))));
    });
    registry.addAsync("setup.cloudConnect", [&setup](const Json& args, Reply reply, const CallContext&) {
        std::optional<std::string> passphrase;
        if (args.is_object() && args.contains("passphrase") && !args.at("passphrase").is_null())
            passphrase = bridge::arg<std::string>(args, "passphrase");
        setup.cloudConnect(std::move(passphrase), answerOutcome(share(std::move(reply))));
    });
}

} // namespace quavel::account::setup
