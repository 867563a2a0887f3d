// The start-up restore a returning user waits for: the saved local file
// holding the sealed reference ledger is read, opened with the stored account
// key, claimed and installed (`setup.bootRestore`, as the page asks for it).
// The program's core runs on the GLib loop with its worker threads; the
// account server is out of reach, which the restore does not need.
#include "app/core_services.hpp"
#include "platform/clock.hpp"
#include "platform/key_value_store.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/logger.hpp"
#include "platform/secret_store.hpp"
#include "platform/secure_random.hpp"
#include "reference_ledger.hpp"
#include "storage/sealed_file.hpp"
#include "unit/account/account_fakes.hpp"
#include "unit/storage/storage_test_support.hpp"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <stdexcept>

namespace quavel::app {
namespace {

using bridge::Json;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kUserId = "u-bench";
constexpr const char* kAccountKey = "reference-account-key";

// Turns the GLib loop until `done` holds or `ms` pass.
bool runUntil(const std::function<bool()>& done, int ms = 10000) {
    const gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// Everything one "device" keeps between runs of the program.
struct Device {
    platform::linux_impl::GlibEventLoop loop;
    platform::SystemClock clock;
    platform::OpenSslRandom random;
    platform::MemoryLogger log;
    platform::MemoryKeyValueStore settings;
    platform::MemorySecretStore secrets{loop};
    account::testing::FakeHttpClient http{loop};
    account::testing::FakeWebSocketClient sockets{loop};
    storage::testing::TempDir folder;
    storage::testing::ScriptedDialogs dialogs{loop};
    bridge::Json events = Json::array();

    Device() {
        // The account server is unreachable: nothing the restore needs.
        http.setRoute([](const platform::HttpRequest&) {
            platform::HttpResult offline;
            offline.networkError = "offline";
            return std::optional<platform::HttpResult>(offline);
        });
        settings.set("quavel_user", Json{{"id", kUserId}, {"name", "Bench"}, {"email", "bench@example.com"}}.dump());
        bool stored = false;
        secrets.store("quavel_token", "bench-token", [&](bool) {});
        secrets.store("quavel_db_key", kAccountKey, [&](bool) { stored = true; });
        runUntil([&] { return stored; });
    }

    std::string ledgerPath() const { return folder.file("quavel.sqlite"); }
};

class NoEvents : public bridge::EventSink {
public:
    void emit(std::string_view, const Json&) override {}
};

// One run of the program's core over the device.
struct Run {
    NoEvents events;
    CoreServices core;

    explicit Run(Device& d)
        : core(CoreSeams{d.loop, d.clock, d.random, d.log, d.settings, d.secrets, d.http, d.sockets, &d.dialogs,
                         account::ApiConfig("http://127.0.0.1:9", "127.0.0.1:9"),
                         account::linuxPlatformKinds("Linux"), d.folder.path().string(),
                         d.folder.path().string()},
               events) {
        core.start();
        if (!runUntil([&] { return !core.account().session.state().isLoading; }))
            throw std::runtime_error("the session did not load");
    }

    Json call(const std::string& name, const Json& args = Json::object()) {
        std::optional<std::pair<bool, Json>> answer;
        core.registry().dispatch(name, args, bridge::Reply([&](bool ok, const Json& value) { answer.emplace(ok, value); }));
        if (!runUntil([&] { return answer.has_value(); }, 60000))
            throw std::runtime_error(name + " did not answer");
        if (!answer->first) throw std::runtime_error(name + " failed: " + answer->second.dump());
        return answer->second;
    }
};

// The reference ledger claimed for the bench user, sealed with the account key.
storage::Bytes sealedReferenceLedger(platform::Logger& log, platform::SecureRandom& random) {
    ledger::LedgerDatabase db(log);
    db.openDatabase(ledger::bench::buildReferenceLedger());
    db.bindDatabaseOwner(std::optional<std::string>(kUserId));
    return storage::sealLedgerImage(db.exportDatabase(), kAccountKey, random);
}

void BM_StartupRestoreLocalFile(benchmark::State& state) {
    Device device;
    {
        // First run: the user creates a local ledger through the save dialog.
        device.dialogs.choose(device.ledgerPath());
        Run first(device);
        first.call("setup.createLocal", Json{{"name", "Bench"}, {"email", "bench@example.com"}});
    }
    // The saved place now holds the reference ledger.
    const storage::Bytes sealed = sealedReferenceLedger(device.log, device.random);
    storage::testing::writeFile(device.ledgerPath(), sealed);

    for (auto _ : state) {
        Run run(device);
        const auto start = SteadyClock::now();
        const Json answer = run.call("setup.bootRestore");
        const auto elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
        if (answer.value("restored", false) != true) {
            state.SkipWithError("the saved ledger was not restored");
            break;
        }
        state.SetIterationTime(elapsed);
    }
    state.counters["MB"] = static_cast<double>(sealed.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_StartupRestoreLocalFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
} // namespace quavel::app

BENCHMARK_MAIN();
