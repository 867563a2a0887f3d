/*
 * Checks how a release answer from the server becomes a ReleaseInfo, and how that record turns
 * into a download address, a size and a platform line. parseReleaseInfo must reject any answer
 * without a non-empty version string. A platform field of the wrong kind only drops that field.
 * The three helpers are driven by the desktop platform name, and the address also depends on
 * whether the notice or the settings check asks.
 */
#include "account/updates/release_info.hpp"

#include <gtest/gtest.h>

namespace quavel::account::updates {
namespace {

using Json = nlohmann::json;

// Every platform has a size here, but only macOS has an address, so the cases below show which
// fields each platform reads.
const Json kFullRelease = {
    {"version", "v1.0.6"},
    {"platforms",
     {{"windows", {{"installer", {{"sizeFormatted", "84.2 MB"}}}}},
      {"mac", {{"dmg", {{"url", "/downloads/Quavel-1.0.6.dmg"}, {"sizeFormatted", "91.0 MB"}}}}},
      {"linux", {{"package", {{"sizeFormatted", "70.5 MB"}}}}}}},
};

TEST(ReleaseInfo, ReadsTheVersionAndEachPlatformsDownload) {
    const auto release = parseReleaseInfo(kFullRelease);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "v1.0.6");
    EXPECT_EQ(release->windowsInstallerSize, "84.2 MB");
    EXPECT_EQ(release->macDiskImageUrl, "/downloads/Quavel-1.0.6.dmg");
    EXPECT_EQ(release->macDiskImageSize, "91.0 MB");
    EXPECT_EQ(release->linuxPackageSize, "70.5 MB");
}

TEST(ReleaseInfo, AnAnswerWithoutAVersionTextIsNoRelease) {
    // Each answer fails in its own way: a missing, numeric, null or empty version, or a top level
    // that is an array or a plain string rather than an object.
    for (const Json& answer : {Json::object(), Json{{"version", 106}}, Json{{"version", nullptr}},
                               Json{{"version", ""}}, Json::array({"1.0.6"}), Json("1.0.6")})
        EXPECT_FALSE(parseReleaseInfo(answer)) << answer.dump();
}

TEST(ReleaseInfo, PlatformFieldsOfTheWrongKindAreLeftOut) {
    // Windows is a string instead of an object and the disk image URL is a number, yet parsing
    // still succeeds on the version alone.
    const auto release = parseReleaseInfo(
        {{"version", "1.0.6"}, {"platforms", {{"windows", "soon"}, {"mac", {{"dmg", {{"url", 7}}}}}}}});
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->windowsInstallerSize);
    EXPECT_FALSE(release->macDiskImageUrl);
    EXPECT_FALSE(release->linuxPackageSize);
}

TEST(ReleaseInfo, DownloadAddressSizeAndLineFollowThePlatform) {
    const ReleaseInfo full = *parseReleaseInfo(kFullRelease);
    const ReleaseInfo bare = *parseReleaseInfo({{"version", "1.0.6"}});
    const std::string origin = "https://quavel.example";
    struct Case {
        const ReleaseInfo* release;
        std::string platform;
        DownloadUse use;
        std::string url;
        std::optional<std::string> size;
        std::string line;
    };
    // Only macOS depends on the use: the notice links the disk image itself, while the settings
    // check links the download section. Any name other than win32 or darwin is treated as Linux. A
    // release with no disk image falls back to the download section.
    const Case cases[] = {
        {&full, "other", DownloadUse::Notice, origin + "/#download", "70.5 MB", "Linux"},
        {&full, "other", DownloadUse::SettingsCheck, origin + "/#download", "70.5 MB", "Linux"},
        {&full, "win32", DownloadUse::Notice, origin + "/api/download/windows", "84.2 MB", "Windows"},
        {&full, "win32", DownloadUse::SettingsCheck, origin + "/api/download/windows", "84.2 MB", "Windows"},
        {&full, "darwin", DownloadUse::Notice, origin + "/downloads/Quavel-1.0.6.dmg", "91.0 MB", "macOS (iMac/Mac)"},
        {&full, "darwin", DownloadUse::SettingsCheck, origin + "/#download", "91.0 MB", "macOS (iMac/Mac)"},
        {&bare, "darwin", DownloadUse::Notice, origin + "/#download", std::nullopt, "macOS (iMac/Mac)"},
        {&bare, "other", DownloadUse::Notice, origin + "/#download", std::nullopt, "Linux"},
        {&bare, "win32", DownloadUse::Notice, origin + "/api/download/windows", std::nullopt, "Windows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform + (c.use == DownloadUse::Notice ? " notice" : " settings"));
        EXPECT_EQ(downloadUrl(*c.release, c.platform, origin, c.use), c.url);
        EXPECT_EQ(downloadSize(*c.release, c.platform), c.size);
        EXPECT_EQ(platformLine(c.platform), c.line);
    }
}

TEST(ReleaseInfo, DiskImagePathsWithoutSlashOrOnAnotherHost) {
    // A path without a leading slash gets one inserted after the origin, and a full address on
    // another host is used unchanged.
    ReleaseInfo release{"1.0.6"};
    release.macDiskImageUrl = "files/Quavel.dmg";
    EXPECT_EQ(downloadUrl(release, "darwin", "https://o.test", DownloadUse::Notice), "https://o.test/files/Quavel.dmg");
    release.macDiskImageUrl = "https://cdn.test/Quavel.dmg";
    EXPECT_EQ(downloadUrl(release, "darwin", "https://o.test", DownloadUse::Notice), "https://cdn.test/Quavel.dmg");
}

} // namespace
} // namespace quavel::account::updates
