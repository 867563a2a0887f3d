// The credential store when no Secret Service answers: it must fall back to
// memory for this run (with a warning) rather than fail or write a file.
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/libsecret_store.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quavel::platform::linux_impl {
namespace {

// Iterates the default main context until `done` or the deadline passes.
template <typename Pred>
bool spinUntil(Pred done, int timeoutMs = 10000) {
    const gint64 end = g_get_monotonic_time() + timeoutMs * 1000;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
    return done();
}

TEST(LibsecretStoreFallback, NoServiceKeepsSecretsInMemoryAndWarns) {
    // No session bus at all: libsecret fails at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quavel-test-bus", 1);
    GlibEventLoop loop;
    MemoryLogger log;
    LibsecretStore store(loop, log, std::chrono::milliseconds(3000));
    EXPECT_TRUE(store.isDurable()); // until the service fails to answer

    std::optional<bool> stored;
    store.store("quavel_db_key", "k-123", [&](bool ok) { stored = ok; });
    ASSERT_TRUE(spinUntil([&] { return stored.has_value(); }));
    EXPECT_TRUE(*stored);
    EXPECT_TRUE(store.usingFallback());
    // Kept for this run, and it says so: nothing may be sealed under it.
    EXPECT_FALSE(store.isDurable());
    EXPECT_TRUE(log.contains("[storage] No secret service answered"));

    std::optional<std::optional<std::string>> read;
    store.lookup("quavel_db_key", [&](std::optional<std::string> v) { read = std::move(v); });
    ASSERT_TRUE(spinUntil([&] { return read.has_value(); }));
    EXPECT_EQ(*read, "k-123");

    for (const auto& e : log.entries()) EXPECT_EQ(e.detail.find("k-123"), std::string::npos);
}

} // namespace
} // namespace quavel::platform::linux_impl
