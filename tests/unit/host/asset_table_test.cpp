/*
 * Covers how a request path becomes an asset key, which content type a key gets, and how a table
 * of Brotli-packed entries serves bytes. resolveAssetKey gets a predicate that says whether a key
 * exists, plus a logger. It decodes percent escapes, tries the path with ".html" or "/index.html",
 * and otherwise falls back to index.html with a debug log line. AssetTable::serve resolves the
 * path against its own entries, decompresses the match and pairs it with contentTypeFor of the
 * key. An entry that does not decompress throws instead of returning bytes.
 */
#include "host/asset_table.hpp"
#include "platform/logger.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quavel::host {
namespace {

struct ResolveCase {
    const char* request;
    const char* expected;
};

class AssetResolution : public ::testing::TestWithParam<ResolveCase> {};

// std::less<> lets count take a string_view without building a std::string.
const std::set<std::string, std::less<>> kFiles = {
    "index.html", "assets/app-1a2b.js", "assets/app-1a2b.css", "about.html", "help/index.html",
    "logo.png",   "dir with space/x.js",
};

TEST_P(AssetResolution, FindsTheFileTheRulesName) {
    platform::MemoryLogger log;
    const auto exists = [](std::string_view k) { return kFiles.count(k) > 0; };
    EXPECT_EQ(resolveAssetKey(GetParam().request, exists, &log), GetParam().expected);
}

// "/about" resolves through ".html" and "/help" through "/index.html"; escapes are decoded before
// lookup, so "%6c" finds logo.png. A trailing "//" and the ".." path match nothing and fall back
// to index.html.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetResolution,
    ::testing::Values(ResolveCase{"/", "index.html"}, ResolveCase{"", "index.html"},
                      ResolveCase{"/index.html", "index.html"}, ResolveCase{"/transactions", "index.html"},
                      ResolveCase{"/assets/app-1a2b.js", "assets/app-1a2b.js"},
                      ResolveCase{"/about", "about.html"}, ResolveCase{"/about/", "about.html"},
                      ResolveCase{"/help", "help/index.html"}, ResolveCase{"/help/", "help/index.html"},
                      ResolveCase{"/dir%20with%20space/x.js", "dir with space/x.js"},
                      ResolveCase{"/%6cogo.png", "logo.png"}, ResolveCase{"/logo.png//", "index.html"},
                      ResolveCase{"/../etc/passwd", "index.html"}));

TEST(AssetResolutionLog, UnknownPathLogsTheFallbackAtDebug) {
    platform::MemoryLogger log;
    resolveAssetKey("/transactions", [](std::string_view) { return false; }, &log);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, platform::LogLevel::Debug);
    // The logged key has no leading slash.
    EXPECT_EQ(log.entries()[0].text, "Asset `transactions` not found; fallback to index.html");
}

TEST(PercentEscapes, MalformedEscapesStayAsTheyAre) {
    EXPECT_EQ(decodePercentEscapes("a%2Fb"), "a/b");
    EXPECT_EQ(decodePercentEscapes("100%"), "100%");
    // A '%' not followed by two hex digits is copied through unchanged.
    EXPECT_EQ(decodePercentEscapes("%zz%4"), "%zz%4");
    // Lowercase hex digits are accepted too.
    EXPECT_EQ(decodePercentEscapes("%e2%80%a6"), "\xe2\x80\xa6");
}

TEST(ContentTypes, ChosenFromTheExtension) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"index.html", "text/html"},
        {"assets/index-abc.js", "text/javascript"},
        {"assets/x.mjs", "text/javascript"},
        {"assets/index-abc.css", "text/css"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"logo.png", "image/png"},
        {"favicon.ico", "image/x-icon"},
        {"mark.svg", "image/svg+xml"},
        {"assets/sqlite.wasm", "application/wasm"},
        {"LOGO.PNG", "image/png"},
        {"no-extension", "application/octet-stream"},
        {"assets.d/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}

std::string brotli(const std::string& raw) {
    // The encoder's worst-case bound plus some slack; size is passed in as the buffer length and
    // comes back as the bytes written.
    std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                      reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    // Trimmed to the length Brotli actually wrote.
    out.resize(size);
    return out;
}

TEST(AssetTableServe, DecompressesTheResolvedFileWithItsType) {
    const std::string shell = "<!doctype html><title>Quavel</title>";
    const std::string script = "console.log('hi')";
    const std::string packedShell = brotli(shell), packedScript = brotli(script);
    // Each entry gives the path with a leading slash, the packed bytes and their length, and the
    // unpacked size.
    const AssetEntry entries[] = {
        {"/index.html", reinterpret_cast<const unsigned char*>(packedShell.data()), packedShell.size(), shell.size()},
        {"/assets/a.js", reinterpret_cast<const unsigned char*>(packedScript.data()), packedScript.size(),
         script.size()},
    };
    const AssetTable table(entries);
    const Asset page = table.serve("/transactions");
    EXPECT_EQ(page.key, "index.html");
    EXPECT_EQ(page.contentType, "text/html");
    EXPECT_EQ(page.bytes, shell);
    const Asset js = table.serve("/assets/a.js");
    EXPECT_EQ(js.contentType, "text/javascript");
    EXPECT_EQ(js.bytes, script);
}

TEST(AssetTableServe, DamagedEntryIsAnErrorNotGarbage) {
    const std::string junk = "not brotli at all";
    // The claimed unpacked size of 40 does not matter: the bytes do not decode, so serve throws
    // std::runtime_error.
    const AssetEntry entries[] = {{"/index.html", reinterpret_cast<const unsigned char*>(junk.data()), junk.size(), 40}};
    const AssetTable table(entries);
    EXPECT_THROW(table.serve("/"), std::runtime_error);
}

} // namespace
} // namespace quavel::host
