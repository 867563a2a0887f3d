#pragma once
// Runs a parse task (receipt, statement) or a money coach question through
// the tiers the settings name: each attempt is a request to one provider's
// model, bounded in time, and a failure of any kind (no answer, an error
// status, the time bound, JSON that does not fit, an empty reply) moves on to
// the next tier. The built-in offline reader takes the parse attempts of an
// "offline" provider, and the whole parse task when no provider is
// configured; it runs on its own single worker, so reading a photo never
// holds up password hashing or the loop. It cannot chat: an "offline" chat
// tier is a failed attempt. When every tier fails the operator's support
// addresses get the attempt log by e-mail.
//
// Also lists a provider's models for the console, through the same requests.
#include "ai/ai_settings.hpp"
#include "ai/ai_transport.hpp"
#include "ai/ai_wire.hpp"
#include "ai/uploaded_file.hpp"
#include "core/clock.hpp"
#include "core/logger.hpp"
#include "core/worker_pool.hpp"
#include "mail/outbox.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quavel::server::ai {

// The offline reader for a task; throws offline::ReadFailure (a sentence for
// the user) or any other exception. Runs on a worker thread.
using OfflineReader = std::function<nlohmann::json(AiTask, std::string_view bytes, std::string_view mimeType)>;

struct ForwarderLimits {
    // Three tiers of 75 s fit the program's four-minute wait for a receipt.
    std::int64_t attemptTimeoutMs = 75'000;
    // A catalogue is a small answer, and the operator waits for it in the
    // console: never longer than this (nor than an attempt).
    std::int64_t modelsTimeoutMs = 20'000;
    // Photos waiting for the offline reader beyond the one it reads.
    std::size_t offlineWaiting = 8;
};

struct ParseJob {
    AiTask task = AiTask::Receipt;
    std::string operationId;
    std::string userId;
    UploadedFile file;
};

struct ParseOutcome {
    int status = 200;
    nlohmann::json answer; // the fitted answer, or {error}
};

struct ChatJob {
    std::string operationId;
    std::string userId;
    std::vector<ChatTurn> turns; // checked: ends with the user's question
    nlohmann::json summary;      // cut to the figures the coach reads
};

struct ChatOutcome {
    int status = 200;
    nlohmann::json answer; // {reply}, or {error} in words for the user
};

struct ModelsOutcome {
    int status = 200;
    nlohmann::json answer; // {models: [{id, name}]}, or {error}
};

class AiForwarder {
public:
    using ParseDone = std::function<void(ParseOutcome)>;
    using ChatDone = std::function<void(ChatOutcome)>;
    using ModelsDone = std::function<void(ModelsOutcome)>;

    // Made on the main loop, which every `done` is called on. `reader` may be
    // empty when the offline reader is not built in.
    AiForwarder(const AiSettings& settings, Outbox& outbox, const Clock& clock, Logger& logger, OfflineReader reader,
                ForwarderLimits limits = {});
    AiForwarder(const AiForwarder&) = delete;
    AiForwarder& operator=(const AiForwarder&) = delete;
    ~AiForwarder() = default;

    void parse(ParseJob job, ParseDone done);
    // The coach's reply to the last question: 200 {reply}; 503 when no AI
    // service is set up for chat; 502 when every tier failed.
    void chat(ChatJob job, ChatDone done);
    // The models of a provider as typed in the console (`apiKey` the typed
    // key, else the stored one).
    void listModels(const AiProvider& provider, const std::string& apiKey, ModelsDone done);

private:
    struct Run;
    void attempt(const std::shared_ptr<Run>& run);
    void attemptService(const std::shared_ptr<Run>& run, const AiTarget& target);
    void attemptOffline(const std::shared_ptr<Run>& run, const AiTarget& target);
    void succeeded(const std::shared_ptr<Run>& run, const AiTarget& target, nlohmann::json answer, std::int64_t ms);
    void failed(const std::shared_ptr<Run>& run, const AiTarget& target, const std::string& reason, std::int64_t ms);
    void allFailed(const std::shared_ptr<Run>& run);

    const AiSettings& settings_;
    Outbox& outbox_;
    const Clock& clock_;
    Logger& logger_;
    OfflineReader reader_;
    ForwarderLimits limits_;
    AiTransport transport_;
    // Let go before the transport. Neither calls back once gone: a request
    // still out is cancelled, a reading finished after shutdown is dropped.
    WorkerPool offline_;
};

} // namespace quavel::server::ai
