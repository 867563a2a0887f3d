/*
 * Runs an AI task down an ordered list of targets (tiers) from the settings until one of them
 * answers. parse and chat each build a shared Run that holds the tiers, how to build a request and
 * read the answer, and a done callback, then call attempt. Each attempt ends in succeeded, which
 * calls done with 200, or in failed, which logs the attempt and calls attempt again for the next
 * tier. Service targets go through transport_, and the offline reader runs on the offline_ pool.
 * When the tiers run out, allFailed either shows the reader's own words or alerts the support
 * addresses and answers 502. listModels is a separate single request.
 */
#include "ai/ai_forwarder.hpp"

#include "ai/ai_answers.hpp"
#include "ai/coach_chat.hpp"
#include "ai/offline/offline_parser.hpp"
#include "mail/ai_failure_mail.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace quavel::server::ai {

namespace {
using nlohmann::json;

// This name and model form the offline target, and listModels reports the same pair as the offline
// provider's only model.
constexpr const char* kOfflineName = "Built-in offline reader";
constexpr const char* kOfflineModel = "tesseract";
// Prefix of the user's error when a run without unansweredError, which means a parse, fails on
// every tier. The attempt log follows it.
constexpr const char* kAllFailed = "AI_ALL_FALLBACKS_FAILED: ";
constexpr const char* kCoachUnanswered =
    "The money coach could not get an answer just now. Please try again in a moment.";
// Sent with 503 by chat before any attempt, when no tier other than the offline reader exists.
constexpr const char* kNoChatService =
    "The money coach needs an AI service, and none is set up on this server yet. The server's operator can add one "
    "in the administration console under Settings → AI, and choose it for chat.";

// The reader stands in when no provider is configured at all.
AiTarget offlineTarget() {
    // configKey is filled too, so the target looks like a configured provider to label and to
    // isOffline.
    AiTarget target;
    target.provider.providerType = kOfflineProviderType;
    target.provider.name = kOfflineName;
    target.provider.configKey = kOfflineProviderType;
    target.model = kOfflineModel;
    return target;
}

bool isOffline(const AiTarget& target) { return target.provider.providerType == kOfflineProviderType; }

// "Provider · model", as the attempt log and the server log name an attempt.
std::string label(const AiTarget& target) {
    const AiProvider& provider = target.provider;
    // The name falls back to configKey, then to providerType. A provider with only configKey
    // "local" and no model reads "local · (no model)".
    const std::string& name = !provider.name.empty() ? provider.name
                              : !provider.configKey.empty() ? provider.configKey
                                                            : provider.providerType;
    return name + " · " + (target.model.empty() ? std::string("(no model)") : target.model);
}

// Monotonic microseconds converted to milliseconds, so a change of the wall clock cannot skew the
// timings.
std::int64_t msSince(gint64 startUs) { return (g_get_monotonic_time() - startUs) / 1000; }

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// The fitted answer of a service's reply, or why it does not fit.
struct Reading {
    // answer is set on success. Otherwise failure holds the reason that goes into the attempt log.
    std::optional<json> answer;
    std::string failure;
};

using AnswerOf = std::function<json(const std::string& text)>;

Reading readServiceAnswer(const std::string& wireApi, const TransportResult& result, const AnswerOf& answerOf) {
    // The checks run in order: transport failure, then a non-2xx status, then a body that is not
    // JSON, then the model's text. Only WireError and UnfitAnswer are turned into failure text;
    // other exceptions are not caught here.
    if (!result.failure.empty()) return {std::nullopt, result.failure};
    if (result.status < 200 || result.status > 299) return {std::nullopt, "HTTP " + std::to_string(result.status)};
    const json reply = json::parse(result.body, nullptr, false);
    if (reply.is_discarded()) return {std::nullopt, "the reply is not JSON"};
    try {
        // answerText takes the model's text out of the reply according to wireApi, and answerOf
        // fits that text into the user's answer.
        return {answerOf(answerText(wireApi, reply)), {}};
    } catch (const WireError& error) {
        return {std::nullopt, error.what()};
    } catch (const UnfitAnswer& error) {
        return {std::nullopt, std::string("unfitting JSON: ") + error.what()};
    }
}
} // namespace

// Held by shared_ptr in every pending callback and pool job, so the run lives until its last step
// has finished.
struct AiForwarder::Run {
    AiTask task = AiTask::Receipt;
    std::string operationId;
    std::string userId;
    std::vector<AiTarget> tiers;
    // Index of the next tier. attempt increments it before trying, so during an attempt it equals
    // that attempt's 1-based number, as the logs show.
    std::size_t next = 0;
    std::vector<std::string> log;
    // What one service attempt sends (throws WireError), and the user's
    // answer made of the model's text (throws WireError or UnfitAnswer).
    std::function<WireRequest(const Run&, const AiTarget&)> request;
    AnswerOf answerOf;
    // The user's error when every tier failed; the attempt log when empty.
    std::string unansweredError;
    // Parse tasks only: the file, sent inline and read by the offline reader;
    // the reader's own words when it refused the file, and whether it was too
    // busy to try.
    UploadedFile file;
    InlineFile inlineFile;
    std::string readerRefusal;
    bool readerBusy = false;
    // Called exactly once per run, by succeeded or by allFailed.
    std::function<void(int status, json answer)> done;
};

AiForwarder::AiForwarder(const AiSettings& settings, Outbox& outbox, const Clock& clock, Logger& logger,
                         OfflineReader reader, ForwarderLimits limits)
    : settings_(settings), outbox_(outbox), clock_(clock), logger_(logger), reader_(std::move(reader)),
      limits_(limits), offline_(1, limits.offlineWaiting) {}

void AiForwarder::parse(ParseJob job, ParseDone done) {
    auto run = std::make_shared<Run>();
    run->task = job.task;
    run->operationId = std::move(job.operationId);
    run->userId = std::move(job.userId);
    run->tiers = settings_.routeFor(job.task);
    // With no route configured, the offline reader is the single tier. allFailed treats this
    // single-tier case as a problem with the file rather than with a service.
    if (run->tiers.empty()) run->tiers.push_back(offlineTarget());
    run->request = [](const Run& run, const AiTarget& target) {
        // The Prompt points into run.inlineFile, so the request is built from the Run the lambda
        // is given.
        return promptRequest(target, Prompt{.text = parsePrompt(run.task), .file = &run.inlineFile});
    };
    run->answerOf = [task = job.task](const std::string& text) { return fittedAnswer(task, jsonInText(text)); };
    // Reads job.file before the move below, which empties it. PDFs get the file name
    // "statement.pdf"; other files get an empty name.
    run->inlineFile = InlineFile{job.file.mimeType, job.file.base64,
                                 job.file.mimeType == "application/pdf" ? "statement.pdf" : std::string()};
    run->file = std::move(job.file);
    // Both parse and chat wrap their typed callback in the same (status, answer) form, so the
    // attempt chain is shared.
    run->done = [done = std::move(done)](int status, json answer) { done(ParseOutcome{status, std::move(answer)}); };
    attempt(run);
}

void AiForwarder::chat(ChatJob job, ChatDone done) {
    auto tiers = settings_.routeFor(AiTask::Chat);
    // The offline reader reads documents only: with nothing else to ask, the
    // coach is not set up, and trying again will not help.
    if (std::all_of(tiers.begin(), tiers.end(), isOffline)) {
        logger_.warning("[ai] chat asked, but no AI service is set up for it:",
                        tiers.empty() ? "no provider" : "only the built-in offline reader");
        done({503, {{"error", kNoChatService}}});
        return;
    }
    auto run = std::make_shared<Run>();
    run->task = AiTask::Chat;
    run->operationId = std::move(job.operationId);
    run->userId = std::move(job.userId);
    run->tiers = std::move(tiers);
    // The conversation is built once and captured by value, then reused for every tier's request.
    run->request = [conversation = Conversation{.system = coachInstructions(job.summary),
                                                .turns = std::move(job.turns)}](const Run&, const AiTarget& target) {
        return conversationRequest(target, conversation);
    };
    // A chat answer is the coach's reply wrapped as {"reply": ...}.
    run->answerOf = [](const std::string& text) { return json{{"reply", coachReply(text)}}; };
    run->unansweredError = kCoachUnanswered;
    run->done = [done = std::move(done)](int status, json answer) { done(ChatOutcome{status, std::move(answer)}); };
    attempt(run);
}

void AiForwarder::attempt(const std::shared_ptr<Run>& run) {
    if (run->next >= run->tiers.size()) {
        allFailed(run);
        return;
    }
    // target refers into run->tiers, which no attempt changes, so the reference stays valid.
    const AiTarget& target = run->tiers[run->next++];
    if (!isOffline(target)) attemptService(run, target);
    else if (run->task == AiTask::Chat)
        failed(run, target, "the built-in offline reader reads receipts and statements; it cannot chat", 0);
    else attemptOffline(run, target);
}

void AiForwarder::attemptService(const std::shared_ptr<Run>& run, const AiTarget& target) {
    // A target without a model fails at once without sending anything.
    if (target.model.empty()) {
        failed(run, target, "no model is set", 0);
        return;
    }
    WireRequest request;
    try {
        // The request is built for each target, because its wire format depends on the provider.
        request = run->request(*run, target);
    } catch (const WireError& error) {
        failed(run, target, error.what(), 0);
        return;
    }
    // The callback captures run and a copy of target, so both stay alive until the transport
    // replies, whenever that is.
    transport_.send(request, limits_.attemptTimeoutMs, [this, run, target](const TransportResult& result) {
        Reading reading = readServiceAnswer(target.provider.wireApi, result, run->answerOf);
        if (reading.answer) succeeded(run, target, std::move(*reading.answer), result.elapsedMs);
        else failed(run, target, reading.failure, result.elapsedMs);
    });
}

void AiForwarder::attemptOffline(const std::shared_ptr<Run>& run, const AiTarget& target) {
    if (!reader_) {
        failed(run, target, "the offline reader is not built into this server", 0);
        return;
    }
    // task is copied so the worker job can use it directly.
    const AiTask task = run->task;
    // The worker only reads the run's file; the chain waits meanwhile. The job
    // (and the run it holds) is let go on the loop.
    const bool taken = offline_.submit([this, run, target, task, reader = reader_]() -> WorkerPool::Finish {
        const gint64 started = g_get_monotonic_time();
        std::optional<json> answer;
        std::string refusal;
        std::string failure;
        try {
            // The reader's output is fitted the same way as a service's answer.
            answer = fittedAnswer(task, reader(task, run->file.bytes, run->file.mimeType));
        } catch (const offline::ReadFailure& error) {
            refusal = error.what();
        } catch (const UnfitAnswer&) {
            // An unfit result becomes a user-facing sentence, which allFailed can show when the
            // reader was the only tier.
            refusal = task == AiTask::Statement ? "No transactions could be read from this file."
                                                : "No receipt details could be read from this photo.";
        } catch (const std::exception& error) {
            // Any other exception counts as a failure, not a refusal. The user then gets only the
            // generic "could not be read" text.
            failure = error.what();
        }
        const std::int64_t ms = msSince(started);
        return [this, run, target, answer = std::move(answer), refusal, failure, ms]() mutable {
            if (answer) return succeeded(run, target, std::move(*answer), ms);
            // Only a refusal is kept for the user; failure text goes only to the attempt log.
            if (!refusal.empty()) run->readerRefusal = refusal;
            failed(run, target, refusal.empty() ? "the offline reader failed: " + failure : refusal, ms);
        };
    });
    // When submit refuses the job, the busy flag lets allFailed answer 503 instead of 422.
    if (!taken) {
        run->readerBusy = true;
        failed(run, target, "the offline reader is busy", 0);
    }
}

void AiForwarder::succeeded(const std::shared_ptr<Run>& run, const AiTarget& target, json answer, std::int64_t ms) {
    logger_.info("[ai] " + std::string(aiTaskName(run->task)) + (run->task == AiTask::Chat ? " answered by" : " read by"),
                 label(target) + " (" + std::to_string(ms) + " ms, attempt " + std::to_string(run->next) + ")");
    run->done(200, std::move(answer));
}

void AiForwarder::failed(const std::shared_ptr<Run>& run, const AiTarget& target, const std::string& reason,
                         std::int64_t ms) {
    // Produces text such as "Attempt 2 (name · model): HTTP 500". It goes into the log and,
    // through the attempt log, into the support mail.
    const std::string attemptText = "Attempt " + std::to_string(run->next) + " (" + label(target) + "): " + reason;
    logger_.warning("[ai] " + std::string(aiTaskName(run->task)) + " attempt failed:",
                    attemptText + " (" + std::to_string(ms) + " ms)");
    run->log.push_back(attemptText);
    // Each failure starts the next attempt directly. Failures that happen without waiting recurse
    // through attempt, at most once per tier.
    attempt(run);
}

void AiForwarder::allFailed(const std::shared_ptr<Run>& run) {
    const std::string task = aiTaskName(run->task);
    // With no AI configured the reader's refusal is about the file, not about
    // a service: the user reads its own words, and support is not alerted.
    if (run->tiers.size() == 1 && isOffline(run->tiers.front())) {
        if (!reader_) {
            run->done(503, {{"error", "Scanning is not set up on this server: it has no AI provider and no "
                                      "built-in reader."}});
            return;
        }
        if (run->readerBusy) {
            run->done(503, {{"error", "The server is busy. Please try again in a moment."}});
            return;
        }
        // The reader's own refusal comes first, then a generic sentence that depends on the task.
        const std::string text = !run->readerRefusal.empty() ? run->readerRefusal
                                 : run->task == AiTask::Statement
                                     ? "This statement could not be read. Please try again."
                                     : "This receipt could not be read. Please try again.";
        run->done(422, {{"error", text}});
        return;
    }
    const std::string attemptLog = joined(run->log, "; ");
    logger_.error("[ai] " + task + " failed on every tier:", attemptLog);
    const auto recipients = settings_.supportEmails();
    if (recipients.empty()) logger_.warning("[ai] no support_emails are set: nobody was alerted");
    // One alert mail is sent to each support address, each carrying the full attempt log.
    for (const auto& recipient : recipients)
        outbox_.send(aiFailureAlertMail(recipient, AiFailureReport{.task = task,
                                                                   .operationId = run->operationId,
                                                                   .userId = run->userId,
                                                                   .attemptLog = attemptLog,
                                                                   .atMs = clock_.nowMs()}));
    // Chat sends its fixed sentence. A parse sends the prefix followed by the attempt log, for
    // example "AI_ALL_FALLBACKS_FAILED: Attempt 1 (...): HTTP 500".
    run->done(502, {{"error", run->unansweredError.empty() ? kAllFailed + attemptLog : run->unansweredError}});
}

void AiForwarder::listModels(const AiProvider& provider, const std::string& apiKey, ModelsDone done) {
    if (provider.providerType == kOfflineProviderType) {
        // The offline provider lists its single model without any request.
        done({200, {{"models", json::array({{{"id", kOfflineModel}, {"name", kOfflineName}}})}}});
        return;
    }
    if (!isKnownWireApi(provider.wireApi)) {
        done({400, {{"error", "Unknown API format \"" + provider.wireApi + "\""}}});
        return;
    }
    if (provider.baseUrl.empty()) {
        done({400, {{"error", "The provider needs a base URL."}}});
        return;
    }
    // The wire format and the name are copied into the callback rather than read from provider
    // when the reply arrives.
    const std::string wireApi = provider.wireApi;
    const std::string name = provider.name.empty() ? provider.configKey : provider.name;
    transport_.send(modelsRequest(wireApi, provider.baseUrl, apiKey),
                    std::min(limits_.attemptTimeoutMs, limits_.modelsTimeoutMs),
                    [this, wireApi, name, done = std::move(done)](const TransportResult& result) {
                        std::string failure = result.failure;
                        if (failure.empty() && (result.status < 200 || result.status > 299))
                            failure = "HTTP " + std::to_string(result.status);
                        if (failure.empty()) {
                            try {
                                const json reply = json::parse(result.body, nullptr, false);
                                // A body that is not JSON is thrown as a WireError, so one catch
                                // covers it and modelsFromAnswer's own errors.
                                if (reply.is_discarded()) throw WireError("the reply is not JSON");
                                json models = modelsFromAnswer(wireApi, reply);
                                logger_.info("[ai] models listed:", name + " (" + std::to_string(result.elapsedMs) +
                                                                        " ms)");
                                done({200, std::move(models)});
                                return;
                            } catch (const WireError& error) {
                                failure = error.what();
                            }
                        }
                        logger_.warning("[ai] models could not be listed:", name + ": " + failure);
                        // Every failure, of transport, status or format, reaches the caller as 502
                        // with the reason appended.
                        done({502, {{"error", "Could not load the provider's models: " + failure}}});
                    });
}

} // namespace quavel::server::ai
