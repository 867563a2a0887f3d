// The core's money coach against a real quavel-server started on a free
// loopback port, its chat task set up through the console's endpoints to ask
// the stand-in AI service: a question and its answer join the conversation; a
// service answering with an error leaves the conversation as it was and shows
// the server's sentence; with no service the sentence says who can set one up.
#include "../../unit/account/account_fakes.hpp"
#include "account/account_services.hpp"
#include "coach/money_coach.hpp"
#include "fake_ai_provider_process.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/soup_http_client.hpp"
#include "platform/linux/soup_websocket_client.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "server_harness.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quavel::coach {
namespace {
using nlohmann::json;
using platform::linux_impl::GlibEventLoop;
using platform::linux_impl::GObjectPtr;
using platform::linux_impl::makeSoupSession;
using platform::linux_impl::SoupHttpClient;
using platform::linux_impl::SoupWebSocketClient;
using server::testing::FakeAiProvider;
using server::testing::ServerProcess;
using server::testing::ServerRun;

// The administrator the server is started with, used again in SetUp to sign into the console.
const std::pair<std::string, std::string> kAdministrator{"root@example.com", "admin password 1"};
// The same key is given to the fake AI provider and to each provider entry saved through the
// console.
const std::string kKey = "sk-coach-stand-in-5d2c";

// Expected conversation error texts, compared word for word with what the coach shows.
const std::string kCoachUnanswered = "The money coach could not get an answer just now. Please try again in a moment.";
const std::string kNoChatService =
    "The money coach needs an AI service, and none is set up on this server yet. The server's operator can add one "
    "in the administration console under Settings → AI, and choose it for chat.";

// The figures agree with each other: income 2100 + 2150.75 = 4250.75 and expense 1500 + 1600.5 =
// 3100.5 across the months; net 4250.75 − 3100.5 = 1150.25. The category shares are 900 / 3100.5 ≈
// 29.03 and 2200.5 / 3100.5 ≈ 70.97.
FinancialSummary ledgerSummary() {
    FinancialSummary summary;
    summary.currency = "EUR";
    summary.periodLabel = "Jan 2026 to Feb 2026";
    summary.income = 4250.75;
    summary.expense = 3100.5;
    summary.net = 1150.25;
    summary.transactionCount = 42;
    summary.walletCount = 2;
    summary.categories = {{"Groceries", 900, 29.03}, {"Rent", 2200.5, 70.97}};
    summary.months = {{"Jan 2026", 2100, 1500}, {"Feb 2026", 2150.75, 1600.5}};
    summary.budgets = {{"Food", 1000, 900}};
    summary.goals = {{"Holiday", 2000, 500}};
    return summary;
}

// The program's account area and its coach, on the real libsoup seams.
struct Program {
    // Members are built in declaration order: every dependency comes before `account`, and
    // `account` comes before `coach`, which takes account->api. The user-id lambda captures
    // `this`, so it reads the session's current user on each call rather than at construction.
    Program(platform::EventLoop& loop, SoupSession* session, const std::string& origin, const std::string& host)
        : soupHttp(session), sockets(session), secrets(loop),
          account(std::make_unique<account::AccountServices>(account::AccountDeps{
              account::ApiConfig(origin, host), soupHttp, sockets, secrets, settings, loop, logger, ledger,
              biometrics})),
          coach(CoachDeps{loop, account->api, [this] { return account->session.userId(); }, settings, random, logger,
                          nullptr}) {}

    SoupHttpClient soupHttp;
    SoupWebSocketClient sockets;
    platform::MemorySecretStore secrets;
    platform::MemoryKeyValueStore settings;
    platform::MemoryLogger logger;
    platform::OpenSslRandom random;
    account::testing::FakeLedgerHooks ledger;
    account::NoBiometricService biometrics;
    std::unique_ptr<account::AccountServices> account;
    MoneyCoach coach;
};

class CoachServerTest : public ::testing::Test {
protected:
    // The fake provider starts before the server and is torn down after it, the reverse order.
    static void SetUpTestSuite() {
        fake_ = std::make_unique<FakeAiProvider>(kKey);
        server_ = std::make_unique<ServerProcess>(ServerRun{true, {}, kAdministrator});
    }
    static void TearDownTestSuite() {
        server_.reset();
        fake_.reset();
    }

    // Each test signs into the console as administrator, registers a fresh account, then signs the
    // program in as that account on a new soup session.
    void SetUp() override {
        console_ = std::make_unique<server::testing::HttpClient>(server_->baseUrl());
        const auto login =
            console_->post("/api/admin/login", {{"email", kAdministrator.first}, {"password", kAdministrator.second}});
        ASSERT_EQ(login.status, 200) << login.body;
        admin_ = login.json()["token"];
        const auto user = server::testing::registerAccount(*console_, server::testing::uniqueTag());

        session_ = makeSoupSession();
        program_ = std::make_unique<Program>(loop_, session_.get(), server_->baseUrl(),
                                             server_->baseUrl().substr(std::string("http://").size()));
        auto& session = program_->account->session;
        // start() must finish loading before signIn is called, hence the wait below.
        session.start();
        ASSERT_TRUE(server::testing::iterateUntil([&] { return !session.state().isLoading; }, 10000));
        std::optional<account::AuthResult> signedIn;
        program_->account->flows.signIn(user.email, user.password, [&](account::AuthResult r) { signedIn = r; });
        ASSERT_TRUE(server::testing::iterateUntil([&] { return signedIn.has_value(); }, 10000));
        ASSERT_FALSE(signedIn->error) << *signedIn->error;
    }

    // The operator's console: one provider answering chat with `model`, or none.
    void setUpChat(const std::optional<std::string>& model) {
        // With a model, one active provider keyed "coach" points at the fake's chat address.
        // Without one, the provider list is saved empty.
        json providers = json::array();
        if (model)
            providers.push_back({{"configKey", "coach"}, {"providerType", "custom"}, {"name", "Stand-in coach"},
                                 {"baseUrl", fake_->baseUrl("chat")}, {"model", *model},
                                 {"wireApi", "chat_completions"}, {"active", true}, {"apiKey", kKey}});
        const auto saved =
            console_->send("PUT", "/api/admin/ai-providers", json{{"providers", providers}}.dump(), admin_);
        ASSERT_EQ(saved.status, 200) << saved.body;
        // Both fallbacks are set to "none", so when the chosen provider fails, no other provider
        // can answer in its place.
        const json settings = {{"ai_chat_provider", model ? "coach" : ""}, {"ai_chat_model", model.value_or("")},
                               {"ai_chat_fallback1_provider", "none"}, {"ai_chat_fallback2_provider", "none"}};
        const auto set = console_->send("PUT", "/api/admin/settings", settings.dump(), admin_);
        ASSERT_EQ(set.status, 200) << set.body;
    }

    // Waits up to 30 s for the done callback, then returns the conversation in whatever state it
    // is in, error included.
    CoachConversation ask(const std::string& question) {
        bool answered = false;
        program_->coach.ask(question, ledgerSummary(), [&] { answered = true; });
        EXPECT_TRUE(server::testing::iterateUntil([&] { return answered; }, 30000)) << "no answer in time";
        return program_->coach.conversation();
    }

    static inline std::unique_ptr<FakeAiProvider> fake_;
    static inline std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<server::testing::HttpClient> console_;
    std::string admin_;
    GlibEventLoop loop_{1};
    GObjectPtr<SoupSession> session_;
    std::unique_ptr<Program> program_;
};

TEST_F(CoachServerTest, AQuestionAndItsAnswerJoinTheConversation) {
    setUpChat("good");
    const std::string first = "Where does my money go?";
    // The question is sent with surrounding spaces and a newline, while the expected user message
    // below has none: the coach stores it trimmed.
    const auto answered = ask("  " + first + "\n");
    EXPECT_FALSE(answered.error) << *answered.error;
    EXPECT_FALSE(answered.waiting);
    const Conversation expected = {{"user", first},
                                   {"assistant", "You asked: " + first + "\nYour income is 4250.75 EUR."}};
    EXPECT_EQ(answered.messages, expected);
    // The stand-in service got the program's summary whole, under the coach's instructions.
    json request = fake_->requests().back();
    EXPECT_EQ(request["problem"], "") << request;
    EXPECT_EQ(request["summary"], json(ledgerSummary()));
    EXPECT_EQ(request["roles"], json::array({"user"}));

    // The next question carries the conversation so far.
    const auto next = ask("And last month?");
    ASSERT_EQ(next.messages.size(), 4u);
    EXPECT_EQ(next.messages[3].content, "You asked: And last month?\nYour income is 4250.75 EUR.");
    request = fake_->requests().back();
    // The second request carries the first exchange followed by the new question: user, assistant,
    // user.
    EXPECT_EQ(request["roles"], json::array({"user", "assistant", "user"}));
}

TEST_F(CoachServerTest, AFailingServiceLeavesTheConversationAsItWasAndShowsTheServersSentence) {
    setUpChat("good");
    // One successful exchange first, so there is a non-empty conversation that each failure must
    // leave unchanged.
    const Conversation before = ask("How am I doing?").messages;
    ASSERT_EQ(before.size(), 2u);

    struct Case {
        std::optional<std::string> model;
        std::string shown;
    };
    // Each case configures a different model name, or no provider at all, and gives the exact
    // sentence the coach must then show.
    const std::vector<Case> cases = {
        {"error-500", kCoachUnanswered},
        {"empty", kCoachUnanswered},
        {std::nullopt, kNoChatService},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.value_or("no provider"));
        // The console settings are rewritten for each case against the same server and signed-in
        // program, so the cases run one after another on one conversation.
        setUpChat(c.model);
        const auto after = ask("Can I afford a holiday?");
        // A failed question must add neither the question nor an answer, must set the error, and
        // must stop waiting.
        EXPECT_EQ(after.messages, before);
        EXPECT_EQ(after.error, c.shown);
        EXPECT_FALSE(after.waiting);
    }
}

} // namespace
} // namespace quavel::coach
