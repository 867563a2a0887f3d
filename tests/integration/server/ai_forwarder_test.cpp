// The forwarder in this process, against the stand-in AI service, with the
// tiers given by hand and an offline reader stand-in: failover on every kind
// of failure, the attempt log, the alert, and the offline reader's place.
#include "ai/ai_forwarder.hpp"
#include "ai/offline/offline_parser.hpp"
#include "fake_ai_provider_process.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

namespace quavel::server::ai {
namespace {
using nlohmann::json;
using testing::FakeAiProvider;
using testing::iterateUntil;

// The key that every fake service is built with and every target sends. The alert test searches
// the log and the alert mails for this exact string and expects it in neither.
constexpr const char* kKey = "sk-forwarder-test-0123456789";
// Far above what a good answer takes on a loaded machine, far below the
// stand-in's slow answers.
constexpr std::int64_t kAttemptTimeoutMs = 2000;
// FakeAiProvider takes this as its delay for the "slow" model. It must stay far above
// kAttemptTimeoutMs so that the attempt ends as "timed out after 2 s" instead of getting an
// answer.
constexpr int kSlowAnswerMs = 30000;

// routeFor ignores the task, so every AiTask gets the same tier list. Tests change tiers and
// support between parses on the same forwarder.
class HandSetAiSettings final : public AiSettings {
public:
    std::vector<AiTarget> routeFor(AiTask) const override { return tiers; }
    std::vector<std::string> supportEmails() const override { return support; }
    // Tiers are tried in order. With an empty list the offline reader still answers, as the
    // offline-only test shows.
    std::vector<AiTarget> tiers;
    // These are the alert recipients. When the list is empty, no mail is queued and the log reads
    // "nobody was alerted".
    std::vector<std::string> support;
};

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "a photo of a receipt";
const std::string kPdf = "%PDF-1.4\n% a statement\n";

// Builds an upload that holds both the raw bytes and their base64 text. g_base64_encode allocates
// the string, and g_free releases it once file has been built.
UploadedFile fileOf(const std::string& mimeType, const std::string& bytes) {
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    UploadedFile file{mimeType, bytes, base64};
    g_free(base64);
    return file;
}

class AiForwarderTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder for the SQLite file. db_ and outbox_ are built from
    // folder_ and db_, which works only because members are initialised in declaration order and
    // folder_ is declared before them.
    AiForwarderTest()
        : folder_(g_dir_make_tmp("quavel-ai-forwarder-XXXXXX", nullptr)), db_(std::filesystem::path(folder_) / "s.sqlite"),
          outbox_(db_, clock_, logger_) {}
    // The error_code overload keeps a failed removal from throwing in the destructor. folder_ came
    // from g_dir_make_tmp, so it is released with g_free.
    ~AiForwarderTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        g_free(folder_);
    }

    // Points a target at the fake's endpoint for one format. target.model chooses how the fake
    // behaves, while the provider's own model stays "good". The name and target.model form the
    // "Attempt N (name · model)" label, and id and configKey come from the format, e.g. "p-chat"
    // and "chat".
    AiTarget service(const std::string& wireApi, const std::string& format, const std::string& model,
                     const std::string& name = "Fake") {
        AiTarget target;
        target.provider = AiProvider{.id = "p-" + format, .configKey = format, .providerType = "custom", .name = name,
                                     .baseUrl = fake_.baseUrl(format), .model = "good", .wireApi = wireApi};
        target.model = model;
        target.apiKey = kKey;
        return target;
    }

    // A tier that uses no URL or key. In the attempt log it is labelled "Reader · tesseract".
    static AiTarget offline() {
        AiTarget target;
        target.provider = AiProvider{.configKey = "offline-1", .providerType = kOfflineProviderType, .name = "Reader"};
        target.model = "tesseract";
        return target;
    }

    // Each forwarder shares this fixture's settings, outbox, clock and logger. It gets an empty
    // reader unless one is passed, and caps each attempt at 2 s.
    std::unique_ptr<AiForwarder> forwarder(OfflineReader reader = {}) {
        return std::make_unique<AiForwarder>(settings_, outbox_, clock_, logger_, std::move(reader),
                                             ForwarderLimits{.attemptTimeoutMs = kAttemptTimeoutMs});
    }

    // Starts a parse and spins the loop until the callback fires, for at most 30 s. On a timeout,
    // EXPECT_TRUE has already failed, and {0, {}} is returned so that later checks fail instead of
    // throwing. Statement jobs send the PDF and receipts send the photo. The operation and user
    // ids are fixed so that alert texts can be matched.
    ParseOutcome run(AiForwarder& forwarder, AiTask task = AiTask::Receipt) {
        std::optional<ParseOutcome> outcome;
        const bool statement = task == AiTask::Statement;
        forwarder.parse(ParseJob{.task = task,
                                 .operationId = "receipt-0000-op",
                                 .userId = "user-42",
                                 .file = statement ? fileOf("application/pdf", kPdf) : fileOf("image/jpeg", kJpeg)},
                        [&](ParseOutcome done) { outcome = std::move(done); });
        EXPECT_TRUE(iterateUntil([&] { return outcome.has_value(); }, 30000));
        return outcome.value_or(ParseOutcome{0, {}});
    }

    // The alert tests read the result as an array of mails with "to", "kind" and "text".
    json alerts() { return outbox_.takeMessages(std::nullopt, "test"); }

    // A request that carries a key other than kKey is refused, as the wrong-key tests show.
    FakeAiProvider fake_{kKey, kSlowAnswerMs};
    ManualClock clock_;
    std::ostringstream log_;
    Logger logger_{log_};
    gchar* folder_;
    Database db_;
    Outbox outbox_;
    HandSetAiSettings settings_;
};

// One forwarder serves all four formats in turn, and each round sends a receipt and then a
// statement. So the fake records 8 requests, and the first two are the photo and the PDF in the
// first format. The "cashier" check shows that fields outside the receipt shape are dropped.
TEST_F(AiForwarderTest, EveryFormatReadsAReceiptPhotoAndAStatementPdf) {
    const std::vector<std::pair<std::string, std::string>> formats = {
        {"gemini", "gemini"}, {"responses", "responses"}, {"chat_completions", "chat"}, {"anthropic", "anthropic"}};
    auto forwarder = this->forwarder();
    for (const auto& [wireApi, format] : formats) {
        SCOPED_TRACE(wireApi);
        settings_.tiers = {service(wireApi, format, "good")};
        const ParseOutcome receipt = run(*forwarder, AiTask::Receipt);
        ASSERT_EQ(receipt.status, 200) << receipt.answer;
        EXPECT_EQ(receipt.answer["transaction"]["title"], "Corner Market");
        EXPECT_EQ(receipt.answer["transaction"]["amount"], 23.45);
        EXPECT_FALSE(receipt.answer["transaction"].contains("cashier"));
        EXPECT_EQ(receipt.answer["items"].size(), 2u);
        const ParseOutcome statement = run(*forwarder, AiTask::Statement);
        ASSERT_EQ(statement.status, 200) << statement.answer;
        EXPECT_EQ(statement.answer["transactions"].size(), 2u);
        EXPECT_EQ(statement.answer["transactions"][1]["amount"], 54.2);
    }
    // Each request reached the service in the right shape, with the key.
    const json requests = fake_.requests();
    // 4 formats × 2 tasks gives 8 requests. An empty "problem" means the fake found nothing wrong
    // with a request.
    ASSERT_EQ(requests.size(), 8u);
    for (const auto& request : requests) {
        EXPECT_EQ(request["problem"], "") << request;
        EXPECT_EQ(request["key"], kKey);
    }
    EXPECT_EQ(requests[0]["mimeType"], "image/jpeg");
    EXPECT_EQ(requests[1]["mimeType"], "application/pdf");
}

// Each case names a fake model that fails in one way, together with the reason attempt 1 must log.
// The second tier always answers, so every case ends in 200 and no alert is sent.
TEST_F(AiForwarderTest, AFailedTierOfAnyKindFallsToTheNext) {
    struct Case {
        std::string model;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"error-500", "HTTP 500"},
        {"slow", "timed out after 2 s"},
        {"bad-json", "unfitting JSON"},
        {"unfit", "unfitting JSON: the answer holds no receipt"},
        {"no-such-model", "HTTP 404"},
    };
    auto forwarder = this->forwarder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        settings_.tiers = {service("chat_completions", "chat", c.model, "First"),
                           service("anthropic", "anthropic", "good", "Second")};
        const ParseOutcome outcome = run(*forwarder);
        EXPECT_EQ(outcome.status, 200) << outcome.answer;
        EXPECT_EQ(outcome.answer["transaction"]["title"], "Corner Market");
        // Log lines have the form "Attempt N (name · model): reason".
        EXPECT_NE(log_.str().find("Attempt 1 (First · " + c.model + "): " + c.logged), std::string::npos) << log_.str();
    }
    EXPECT_TRUE(alerts().empty());
}

// Three tiers fail in three different ways. The 502 error joins each attempt's line with "; "
// after the AI_ALL_FALLBACKS_FAILED prefix, and the unfit answer's reason is spelled out in full.
TEST_F(AiForwarderTest, WhenEveryTierFailsTheAnswerCarriesTheAttemptLogAndSupportIsAlerted) {
    settings_.tiers = {service("gemini", "gemini", "error-500", "Gemini"), service("responses", "responses", "slow", "OpenAI"),
                       service("chat_completions", "chat", "unfit", "Router")};
    settings_.support = {"ops@example.com", "oncall@example.com"};
    auto forwarder = this->forwarder();
    const ParseOutcome outcome = run(*forwarder);
    EXPECT_EQ(outcome.status, 502);
    EXPECT_EQ(outcome.answer["error"],
              "AI_ALL_FALLBACKS_FAILED: Attempt 1 (Gemini · error-500): HTTP 500; "
              "Attempt 2 (OpenAI · slow): timed out after 2 s; "
              "Attempt 3 (Router · unfit): unfitting JSON: the answer holds no receipt (no title, amount or items)");
    const json mails = alerts();
    // Two addresses give two mails. The set comparison below shows that each address gets exactly
    // one, in any order.
    ASSERT_EQ(mails.size(), 2u);
    std::set<std::string> recipients;
    for (const auto& mail : mails) {
        recipients.insert(mail["to"].get<std::string>());
        EXPECT_EQ(mail["kind"], "ai-failure-alert");
        const std::string text = mail["text"];
        for (const char* part : {"Task: receipt", "Operation: receipt-0000-op", "User: user-42",
                                 "Attempt 1 (Gemini · error-500): HTTP 500", "Attempt 3 (Router · unfit)"})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        // An alert may contain neither the API key nor the file's base64 text, and the key must
        // also stay out of the log.
        EXPECT_EQ(text.find(kKey), std::string::npos);
        gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(kJpeg.data()), kJpeg.size());
        EXPECT_EQ(text.find(base64), std::string::npos);
        g_free(base64);
    }
    EXPECT_EQ(recipients, (std::set<std::string>{"ops@example.com", "oncall@example.com"}));
    EXPECT_EQ(log_.str().find(kKey), std::string::npos);
}

// With an empty support list the result is still 502, but only the log records that nobody was
// alerted.
TEST_F(AiForwarderTest, WithoutSupportAddressesOnlyTheLogTellsOfTheFailure) {
    settings_.tiers = {service("anthropic", "anthropic", "error-500")};
    auto forwarder = this->forwarder();
    EXPECT_EQ(run(*forwarder).status, 502);
    EXPECT_TRUE(alerts().empty());
    EXPECT_NE(log_.str().find("nobody was alerted"), std::string::npos);
}

// In the gemini format the fake refuses the wrong key with HTTP 400. The forwarder treats this
// like any other failure and moves on to the correctly keyed tier.
TEST_F(AiForwarderTest, AWrongKeyIsAFailedAttemptLikeAnyOther) {
    AiTarget wrong = service("gemini", "gemini", "good", "Wrong key");
    wrong.apiKey = "sk-wrong";
    settings_.tiers = {wrong, service("gemini", "gemini", "good", "Right key")};
    auto forwarder = this->forwarder();
    EXPECT_EQ(run(*forwarder).status, 200);
    EXPECT_NE(log_.str().find("Attempt 1 (Wrong key · good): HTTP 400"), std::string::npos) << log_.str();
}

// With no tiers, the reader is the only path. It is called once with the job's raw bytes and MIME
// type, and the fake sees no request at all.
TEST_F(AiForwarderTest, TheOfflineReaderAnswersWhenNoProviderIsConfigured) {
    std::atomic<int> reads{0};
    auto forwarder = this->forwarder([&](AiTask task, std::string_view bytes, std::string_view mimeType) {
        ++reads;
        EXPECT_EQ(task, AiTask::Statement);
        EXPECT_EQ(bytes, kPdf);
        EXPECT_EQ(mimeType, "application/pdf");
        // This reply comes back changed: the answer drops "page" and turns -900 into 900. So the
        // reader's output is reshaped before it is returned.
        return json::parse(R"({"transactions": [{"date": "2026-01-02", "description": "Rent", "amount": -900,
                                                 "type": "expense", "category": "", "page": 1}]})");
    });
    const ParseOutcome outcome = run(*forwarder, AiTask::Statement);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.answer, json::parse(R"({"transactions": [{"date": "2026-01-02", "description": "Rent",
                                              "amount": 900, "type": "expense", "category": ""}]})"));
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(fake_.requests().empty());
}

// When the reader is the only path, its ReadFailure becomes a 422 whose error is the reader's own
// message. No alert is sent even though a support address is set.
TEST_F(AiForwarderTest, AFileTheOfflineReaderCannotReadIsAnsweredInItsOwnWordsWithoutAnAlert) {
    settings_.support = {"ops@example.com"};
    auto forwarder = this->forwarder([](AiTask, std::string_view, std::string_view) -> json {
        throw offline::ReadFailure("The photo holds no readable text.");
    });
    const ParseOutcome outcome = run(*forwarder);
    EXPECT_EQ(outcome.status, 422);
    EXPECT_EQ(outcome.answer["error"], "The photo holds no readable text.");
    EXPECT_TRUE(alerts().empty());
}

// As a listed tier, the reader counts as one attempt. After the HTTP 500 it answers, the result is
// 200, and it is called exactly once.
TEST_F(AiForwarderTest, AnOfflineTierTakesOverFromAFailedServiceAndCountsAsAnAttempt) {
    int reads = 0;
    auto reader = [&reads](AiTask, std::string_view, std::string_view) {
        ++reads;
        return json::parse(R"({"transaction": {"title": "Read offline", "amount": 3}, "items": []})");
    };
    settings_.tiers = {service("responses", "responses", "error-500", "OpenAI"), offline()};
    auto forwarder = this->forwarder(reader);
    const ParseOutcome outcome = run(*forwarder);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.answer["transaction"]["title"], "Read offline");
    EXPECT_EQ(reads, 1);

    // The reader's refusal in a chain of AI tiers is one line of the log.
    settings_.tiers = {offline(), service("responses", "responses", "error-500", "OpenAI")};
    auto refusing = this->forwarder([](AiTask, std::string_view, std::string_view) -> json {
        throw offline::ReadFailure("No text could be read from this file.");
    });
    const ParseOutcome failed = run(*refusing);
    EXPECT_EQ(failed.status, 502);
    EXPECT_EQ(failed.answer["error"], "AI_ALL_FALLBACKS_FAILED: Attempt 1 (Reader · tesseract): No text could be "
                                      "read from this file.; Attempt 2 (OpenAI · error-500): HTTP 500");
}

// listModels takes a provider and a key directly rather than tiers, and the "local" case sends no
// key. Every format is reshaped to {"models":[{id,name}]}, and the name repeats the id when the
// fake gives none.
TEST_F(AiForwarderTest, ModelsAreListedInEveryFormat) {
    const std::vector<std::tuple<std::string, std::string, json>> cases = {
        {"gemini", "gemini", json::parse(R"([{"id":"good","name":"Good Model"},{"id":"slow","name":"slow"}])")},
        {"responses", "responses", json::parse(R"([{"id":"good","name":"good"},{"id":"slow","name":"slow"}])")},
        {"chat_completions", "local", json::parse(R"([{"id":"good","name":"good"},{"id":"slow","name":"slow"}])")},
        {"anthropic", "anthropic", json::parse(R"([{"id":"good","name":"Good Model"},{"id":"slow","name":"slow"}])")},
    };
    auto forwarder = this->forwarder();
    for (const auto& [wireApi, format, models] : cases) {
        SCOPED_TRACE(wireApi);
        std::optional<ModelsOutcome> outcome;
        const AiTarget target = service(wireApi, format, "");
        forwarder->listModels(target.provider, format == "local" ? "" : kKey, [&](ModelsOutcome done) { outcome = done; });
        ASSERT_TRUE(iterateUntil([&] { return outcome.has_value(); }, 10000));
        EXPECT_EQ(outcome->status, 200) << outcome->answer;
        EXPECT_EQ(outcome->answer, json({{"models", models}}));
    }
    std::optional<ModelsOutcome> refused;
    // A refused key while listing becomes a 502, with the provider's status (HTTP 401) in the
    // error text.
    forwarder->listModels(service("gemini", "gemini", "").provider, "sk-wrong", [&](ModelsOutcome done) { refused = done; });
    ASSERT_TRUE(iterateUntil([&] { return refused.has_value(); }, 10000));
    EXPECT_EQ(refused->status, 502);
    EXPECT_EQ(refused->answer["error"], "Could not load the provider's models: HTTP 401");

    std::optional<ModelsOutcome> offlineModels;
    // There is no iterateUntil here: the test reads offlineModels straight away, so the offline
    // list must reach the callback before listModels returns.
    forwarder->listModels(offline().provider, "", [&](ModelsOutcome done) { offlineModels = done; });
    EXPECT_EQ(offlineModels->answer, json::parse(R"({"models":[{"id":"tesseract","name":"Built-in offline reader"}]})"));
}

} // namespace
} // namespace quavel::server::ai
