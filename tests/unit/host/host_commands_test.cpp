/*
 * Tests for the external-link filter and for the host commands placed on a command registry. The
 * call helper dispatches one command and captures whether the reply succeeded, along with its JSON
 * value. The tests pair it with a recording URL opener, an opener that throws and an in-memory
 * logger. Together they check what reaches the opener, how rejections are named, and what gets
 * logged.
 */
#include "host/external_links.hpp"
#include "host/host_commands.hpp"

#include <gtest/gtest.h>

namespace quavel::host {
namespace {

TEST(ExternalLinks, OnlyTheFourSchemesAreAllowed) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://example.com/x", true},  {"http://example.com", true},   {"mailto:a@b.c", true},
        {"tel:+15551234", true},          {"HTTPS://EXAMPLE.COM", true},  {"ftp://example.com", false},
        {"file:///etc/passwd", false},    {"javascript:alert(1)", false}, {"quavel://localhost/", false},
        {"https://", false},              {"", false},                    {"data:text/html,hi", false},
        {" https://example.com", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(isAllowedExternalUrl(url), allowed) << url;
}

struct Answer {
    bool ok = false;
    bridge::Json value;
};

// The returned Answer is meaningful only if dispatch replies before it returns. Otherwise the
// Answer comes back with ok false and an empty value.
Answer call(bridge::CommandRegistry& registry, const std::string& name, const bridge::Json& args) {
    Answer a;
    registry.dispatch(name, args, bridge::Reply([&a](bool ok, const bridge::Json& v) {
                          a.ok = ok;
                          a.value = v;
                      }));
    return a;
}

// This opener always throws, so the test can check that an opener failure becomes a rejection
// carrying the thrown text.
class ThrowingOpener : public platform::UrlOpener {
public:
    void open(const std::string&) override { throw std::runtime_error("no handler for this address"); }
};

TEST(HostCommands, OpenUrlHandsAllowedAddressesToTheOpener) {
    bridge::CommandRegistry registry;
    platform::RecordingUrlOpener opener;
    platform::MemoryLogger log;
    registerHostCommands(registry, opener, log);

    EXPECT_TRUE(call(registry, "host.openUrl", {{"url", "https://example.com/help"}}).ok);
    const Answer refused = call(registry, "host.openUrl", {{"url", "ftp://example.com"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value["name"], "UrlNotAllowedError");
    // An argument object without url is rejected as ArgumentError.
    const Answer missing = call(registry, "host.openUrl", bridge::Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value["name"], "ArgumentError");
    // Only the one allowed address reached the opener. The refused address and the missing one
    // never did.
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.com/help"});
}

TEST(HostCommands, OpenerFailureRejectsWithItsMessage) {
    bridge::CommandRegistry registry;
    ThrowingOpener opener;
    platform::MemoryLogger log;
    registerHostCommands(registry, opener, log);
    const Answer a = call(registry, "host.openUrl", {{"url", "mailto:help@quavel.app"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value["message"], "no handler for this address");
    // The failure is logged as well as returned to the caller.
    EXPECT_TRUE(log.contains("[host] open_url failed"));
}

TEST(HostCommands, InfoNamesThisBuild) {
    bridge::CommandRegistry registry;
    platform::RecordingUrlOpener opener;
    platform::MemoryLogger log;
    registerHostCommands(registry, opener, log);
    // host.info takes no arguments and answers the build's version, identifier and name.
    const Answer a = call(registry, "host.info", {});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value["version"], "1.0.4");
    EXPECT_EQ(a.value["identifier"], "com.quavel.desktop");
    EXPECT_EQ(a.value["name"], "Quavel");
}

} // namespace
} // namespace quavel::host
