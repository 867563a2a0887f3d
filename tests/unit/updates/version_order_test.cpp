#include "account/updates/version_order.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quavel::account::updates {
namespace {

struct Case {
    std::optional<std::string> candidate;
    std::string current;
    bool newer;
};

TEST(IsNewerVersion, ComparesTheFirstThreeNumericPieces) {
    const Case cases[] = {
        {"1.0.10", "1.0.4", true},      // numbers, not text
        {"1.0.4", "1.0.10", false},
        {"v1.0.4", "1.0.4", false},     // equal is not newer, leading v dropped
        {"1.0.4", "v1.0.4", false},
        {"v1.0.5", "1.0.4", true},
        {"1.1", "1.0.9", true},         // missing pieces count 0
        {"1.0", "1.0.0", false},
        {"2", "1.9.9", true},
        {"1.9.9", "2", false},
        {"1.0.4.1", "1.0.4", false},    // only three pieces count
        {"1.0.5.0", "1.0.4.9", true},
        {"5-beta", "5", false},         // leading digits: 5-beta is 5
        {"5-beta.1", "5.0.0", true},
        {"beta", "0", false},           // no digits: 0
        {"beta", "0.0.1", false},
        {"1.beta.1", "1.0.0", true},
        {"vv1.0.9", "1.0.4", false},    // only one v is dropped: "v1" counts 0
        {"", "1.0.4", false},
        {std::nullopt, "1.0.4", false}, // no candidate
        {std::nullopt, "", false},
        {"2.0.0", "1.99999999999999999999999.0", true}, // oversized piece saturates, no wrap
        {"1.99999999999999999999999.0", "1.5.0", true},
    };
    for (const auto& c : cases) {
        const std::optional<std::string_view> candidate =
            c.candidate ? std::optional<std::string_view>(*c.candidate) : std::nullopt;
        EXPECT_EQ(isNewerVersion(candidate, c.current), c.newer)
            << (c.candidate ? *c.candidate : "(none)") << " vs " << c.current;
    }
}

TEST(IsNewerVersion, CurrentDefaultsToTheBuiltInVersion) {
    EXPECT_EQ(builtInAppVersion(), "1.0.4");
    EXPECT_TRUE(isNewerVersion("1.0.5"));
    EXPECT_FALSE(isNewerVersion("v1.0.4"));
    EXPECT_FALSE(isNewerVersion(std::nullopt));
}

} // namespace
} // namespace quavel::account::updates
