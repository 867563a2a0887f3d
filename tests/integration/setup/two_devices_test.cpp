// One account on several devices against a real quavel-server: each device is
// the program's whole core over its own data folder and the Linux seams, and
// is driven only through the page's commands. A ledger created in the cloud
// on one device opens silently on the others; what one uploads, another reads
// after a restart; and enabling cloud sync over an existing cloud copy asks
// before replacing it.
#include "app/core_services.hpp"
#include "integration/support/quavel_server.hpp"
#include "platform/clock.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/soup_http_client.hpp"
#include "platform/linux/soup_websocket_client.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "unit/account/account_fakes.hpp"
#include "unit/storage/storage_test_support.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quavel::app {
namespace {

using bridge::Json;
using integration::runUntil;
using integration::ServerProcess;
using platform::linux_impl::GlibEventLoop;
using platform::linux_impl::GObjectPtr;
using platform::linux_impl::makeSoupSession;
using platform::linux_impl::SoupHttpClient;
using platform::linux_impl::SoupWebSocketClient;

ServerProcess* server = nullptr; // one for the whole suite

constexpr int kAnswerBoundMs = 30000;

struct Answer {
    bool ok = false;
    Json value;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    return out << (answer.ok ? "resolved " : "rejected ") << answer.value.dump();
}

// One installation of the program: a data folder with its settings file, a
// credential store that outlives restarts (as the keyring does), and scripted
// file dialogs. Each run of the program is a fresh core with fresh network
// clients over the same folder.
class Device {
public:
    Device(const std::string& name, platform::EventLoop& loop) : loop_(loop), secrets_(loop), dialogs_(loop) {
        char pattern[] = "/tmp/quavel-device-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        folder_ = std::filesystem::path(pattern) / name;
        std::filesystem::create_directories(documentsDir());
        boot();
    }
    ~Device() {
        run_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_.parent_path(), ignored);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Quits the program and starts it again over the same folder.
    void restart() {
        run_.reset();
        boot();
    }

    // Calls a command as the page does and waits for its answer.
    Answer call(const std::string& name, const Json& args = Json::object()) {
        auto answer = std::make_shared<std::optional<Answer>>();
        run_->core->registry().dispatch(name, args, bridge::Reply([answer](bool ok, const Json& value) {
                                            answer->emplace(Answer{ok, value});
                                        }));
        if (!runUntil([&] { return answer->has_value(); }, kAnswerBoundMs)) {
            ADD_FAILURE() << name << " gave no answer in time";
            return Answer{false, Json{{"message", "no answer"}}};
        }
        return **answer;
    }

    Json authState() { return call("auth.state").value; }

    // The titles of every transaction of the open ledger, through a store view.
    std::vector<std::string> transactionTitles() {
        const std::string viewId = call("store.open").value.value("viewId", "");
        const Answer page = call("store.transactions", Json{{"viewId", viewId}, {"limit", 1000}});
        call("store.close", Json{{"viewId", viewId}});
        std::vector<std::string> titles;
        for (const auto& item : page.value.value("items", Json::array())) titles.push_back(item.value("title", ""));
        std::sort(titles.begin(), titles.end());
        return titles;
    }

    Answer addTransaction(const std::string& title, double amount) {
        const std::string viewId = call("store.open").value.value("viewId", "");
        const Answer added = call("store.addTransaction",
                                  Json{{"viewId", viewId},
                                       {"transaction",
                                        {{"title", title},
                                         {"amount", amount},
                                         {"date", "2026-12-01"},
                                         {"time", "09:30"},
                                         {"type", "expense"},
                                         {"walletId", "0"}}}});
        call("store.close", Json{{"viewId", viewId}});
        return added;
    }

    std::string documentsDir() const { return (folder_ / "Documents").string(); }
    storage::testing::ScriptedDialogs& dialogs() { return dialogs_; }
    // The diagnostic log so far, for failure messages.
    std::string logText() const {
        std::string out;
        for (const auto& entry : log_.entries()) out += "\n  " + entry.text + " " + entry.detail;
        return out;
    }

private:
    // What one run of the program holds; destroyed core first.
    struct Run {
        Run(Device& device, SoupSession* session)
            : settings((device.folder_ / "data" / "settings.sqlite").string()), http(session), sockets(session),
              core(std::make_unique<CoreServices>(
                  CoreSeams{device.loop_, device.clock_, device.random_, device.log_, settings, device.secrets_, http,
                            sockets, &device.dialogs_, account::ApiConfig(server->origin(), server->host()),
                            account::PlatformKinds{}, (device.folder_ / "data").string(), device.documentsDir()},
                  events)) {}
        platform::SqliteKeyValueStore settings;
        SoupHttpClient http;
        SoupWebSocketClient sockets;
        account::testing::RecordingEventSink events;
        std::unique_ptr<CoreServices> core;
    };

    void boot() {
        session_ = makeSoupSession();
        run_ = std::make_unique<Run>(*this, session_.get());
        run_->core->start();
        const bool settled = runUntil([&] { return !authState().value("isLoading", true); }, kAnswerBoundMs);
        ASSERT_TRUE(settled) << "the session never finished loading";
    }

    platform::EventLoop& loop_;
    std::filesystem::path folder_;
    platform::SystemClock clock_;
    platform::OpenSslRandom random_;
    platform::MemoryLogger log_;
    platform::MemorySecretStore secrets_;
    storage::testing::ScriptedDialogs dialogs_;
    GObjectPtr<SoupSession> session_;
    std::unique_ptr<Run> run_;
};

struct TestAccount {
    std::string name;
    std::string email;
    std::string password;
};

class TwoDevicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); } // NOLINT: suite-wide, freed in TearDownTestSuite
    static void TearDownTestSuite() {
        delete server; // NOLINT
        server = nullptr;
    }

    std::unique_ptr<Device> newDevice(const std::string& name) { return std::make_unique<Device>(name, loop_); }

    // Registers on `device` with the code from the server's outbox; the device
    // ends signed in.
    TestAccount registerOn(Device& device, const std::string& stem) {
        const std::string username = stem + std::to_string(g_get_real_time() % 100000000);
        TestAccount account{"Owner " + stem, username + "@example.test", "Two-devices-pass-1"};
        const Answer initiated = device.call("auth.initiateRegister", Json{{"name", account.name},
                                                                           {"email", account.email},
                                                                           {"username", username},
                                                                           {"password", account.password}});
        EXPECT_TRUE(initiated.ok && !initiated.value.contains("error")) << initiated;
        auto session = makeSoupSession();
        SoupHttpClient http(session.get());
        const std::string code =
            integration::lastMail(http, server->origin(), account.email, "registration-code").value("code", "");
        EXPECT_EQ(code.size(), 6u);
        const Answer confirmed = device.call("auth.confirmRegister", Json{{"email", account.email}, {"code", code}});
        EXPECT_TRUE(confirmed.ok && !confirmed.value.contains("error")) << confirmed;
        EXPECT_EQ(device.authState().value("isAuthenticated", false), true);
        return account;
    }

    void signIn(Device& device, const TestAccount& account) {
        const Answer signedIn =
            device.call("auth.login", Json{{"email", account.email}, {"password", account.password}});
        ASSERT_TRUE(signedIn.ok && !signedIn.value.contains("error")) << signedIn;
        ASSERT_EQ(device.authState().value("isAuthenticated", false), true);
    }

    static void expectCloudInUse(Device& device) {
        const Answer state = device.call("storage.getLocation");
        ASSERT_TRUE(state.ok) << state;
        EXPECT_EQ(state.value["location"].value("providerId", ""), "cloud_r2") << state;
        EXPECT_EQ(state.value["savedLocation"].value("providerId", ""), "cloud_r2") << state;
    }

    GlibEventLoop loop_{2};
};

TEST_F(TwoDevicesTest, ACloudLedgerFollowsTheAccountFromDeviceToDevice) {
    // Device A: register, find no cloud copy, create the ledger in the cloud.
    auto a = newDevice("a");
    const TestAccount account = registerOn(*a, "two");
    EXPECT_EQ(a->call("setup.autoRestoreCloud").value, (Json{{"restored", false}}));
    const Answer created = a->call("setup.createCloud", Json{{"name", "Alex"}});
    ASSERT_TRUE(created.ok) << created;
    EXPECT_EQ(a->authState().value("isDatabaseOpen", false), true);
    expectCloudInUse(*a);

    ASSERT_TRUE(a->addTransaction("Groceries on A", 42.5).ok);
    const Answer flushedA = a->call("storage.flush");
    ASSERT_TRUE(flushedA.ok) << flushedA;
    EXPECT_EQ(flushedA.value, (Json{{"dirty", false}})) << a->logText();
    const Answer status = a->call("setup.cloudStatus");
    ASSERT_TRUE(status.ok) << status;
    EXPECT_EQ(status.value.value("hasCloudDatabase", false), true) << status;

    // Device B: sign in, and the ledger is there without a question.
    auto b = newDevice("b");
    signIn(*b, account);
    EXPECT_EQ(b->call("setup.autoRestoreCloud").value, (Json{{"restored", true}})) << b->logText();
    EXPECT_EQ(b->authState().value("isDatabaseOpen", false), true);
    expectCloudInUse(*b);
    EXPECT_EQ(b->transactionTitles(), (std::vector<std::string>{"Groceries on A"}));

    // B adds and uploads.
    ASSERT_TRUE(b->addTransaction("Rent paid on B", 900).ok);
    const Answer flushedB = b->call("storage.flush");
    ASSERT_TRUE(flushedB.ok) << flushedB;
    EXPECT_EQ(flushedB.value, (Json{{"dirty", false}})) << b->logText();

    // Device C takes the start-up restore path: no saved place here, so the
    // cloud copy, with B's upload in it.
    auto c = newDevice("c");
    signIn(*c, account);
    EXPECT_EQ(c->call("setup.bootRestore").value, (Json{{"restored", true}})) << c->logText();
    expectCloudInUse(*c);
    EXPECT_EQ(c->transactionTitles(), (std::vector<std::string>{"Groceries on A", "Rent paid on B"}));

    // A restarts: still signed in, no ledger open until the start-up restore,
    // which reads the cloud (A's saved place) and so B's upload.
    a->restart();
    EXPECT_EQ(a->authState().value("isAuthenticated", false), true);
    EXPECT_EQ(a->authState().value("isDatabaseOpen", true), false);
    EXPECT_EQ(a->call("setup.bootRestore").value, (Json{{"restored", true}})) << a->logText();
    EXPECT_EQ(a->authState().value("isDatabaseOpen", false), true);
    expectCloudInUse(*a);
    EXPECT_EQ(a->transactionTitles(), (std::vector<std::string>{"Groceries on A", "Rent paid on B"}));
}

TEST_F(TwoDevicesTest, EnablingCloudSyncOverAnExistingCloudCopyAsksBeforeReplacingIt) {
    auto first = newDevice("first");
    const TestAccount account = registerOn(*first, "rep");
    ASSERT_TRUE(first->call("setup.createCloud", Json{{"name", "Robin"}}).ok);
    ASSERT_TRUE(first->addTransaction("Kept in the cloud", 12).ok);
    ASSERT_EQ(first->call("storage.flush").value, (Json{{"dirty", false}}));

    // A second device starts a ledger of its own in a local file.
    auto second = newDevice("second");
    signIn(*second, account);
    const std::string file = second->documentsDir() + "/quavel.sqlite";
    second->dialogs().choose(file);
    const Answer local = second->call("setup.createLocal", Json{{"name", "Robin"}, {"email", account.email}});
    ASSERT_TRUE(local.ok) << local;
    ASSERT_TRUE(second->addTransaction("Only on the second device", 3).ok);
    ASSERT_EQ(second->call("storage.flush").value, (Json{{"dirty", false}}));
    EXPECT_TRUE(std::filesystem::exists(file));

    const Json before = second->call("setup.cloudStatus").value;
    ASSERT_EQ(before.value("hasCloudDatabase", false), true) << before;

    const Answer asked = second->call("storage.enableCloudSync");
    ASSERT_TRUE(asked.ok) << asked;
    EXPECT_EQ(asked.value, (Json{{"kind", "confirmReplace"}, {"lastModified", before["lastModified"]}}));
    EXPECT_EQ(second->call("setup.cloudStatus").value, before); // nothing uploaded
    EXPECT_EQ(second->call("storage.getLocation").value["location"].value("providerId", ""), "local");

    // Confirmed, this device's ledger replaces the cloud copy.
    const Answer replaced = second->call("storage.enableCloudSync", Json{{"confirmedReplacement", true}});
    ASSERT_TRUE(replaced.ok) << replaced;
    EXPECT_EQ(replaced.value,
              (Json{{"kind", "enabled"},
                    {"message", "Cloud Sync enabled! Your database is now syncing across all your devices."}}));
    expectCloudInUse(*second);
    EXPECT_NE(second->call("setup.cloudStatus").value.value("etag", Json()), before.value("etag", Json()));

    auto third = newDevice("third");
    signIn(*third, account);
    EXPECT_EQ(third->call("setup.autoRestoreCloud").value, (Json{{"restored", true}}));
    EXPECT_EQ(third->transactionTitles(), (std::vector<std::string>{"Only on the second device"}));
}

} // namespace
} // namespace quavel::app
