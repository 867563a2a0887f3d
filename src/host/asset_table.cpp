/*
 * Serves page files compiled into the program. A request path is resolved to an asset key, found
 * in a table of Brotli-compressed entries, and decompressed with a content type taken from its
 * extension. Unknown paths fall back to index.html, so client-side routes still load the page. A
 * table without index.html, or data that does not decompress to its recorded size, throws.
 */
#include "host/asset_table.hpp"

#include "platform/logger.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

namespace quavel::host {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string decodePercentEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign; a trailing "%" or "%4", or a "%" before
        // non-hex characters, is copied literally.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // Two hex digits become one byte: "%20" gives 2 × 16 + 0 = 32, a space.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string resolveAssetKey(std::string_view requestPath, const std::function<bool(std::string_view)>& exists,
                            platform::Logger* log) {
    std::string_view path = requestPath;
    // One trailing slash is dropped, so "docs/" tries "docs", then "docs.html", then
    // "docs/index.html".
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = decodePercentEscapes(path);
    // An empty path or a lone "/" serves index.html.
    if (decoded.empty()) return "index.html";
    // Only one leading slash is removed, since table keys are compared without it.
    if (decoded.front() == '/') decoded.erase(0, 1);
    if (exists(decoded)) return decoded;
    if (exists(decoded + ".html")) return decoded + ".html";
    if (exists(decoded + "/index.html")) return decoded + "/index.html";
    // The logger is optional; without one the fallback is silent.
    if (log) log->debug("Asset `" + decoded + "` not found; fallback to index.html");
    return "index.html";
}

std::string contentTypeFor(std::string_view path) {
    static const std::map<std::string, std::string, std::less<>> types = {
        {"html", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"webp", "image/webp"},
        {"wasm", "application/wasm"},
        {"woff2", "font/woff2"},
        {"woff", "font/woff"},
        {"ttf", "font/ttf"},
        {"txt", "text/plain"},
        {"map", "application/json"},
    };
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A name without a dot, including one with a dot only in a directory, gets the generic binary
    // type.
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    // Extensions match without regard to case: "LOGO.PNG" gives image/png.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

std::string brotliDecompress(const unsigned char* data, std::size_t size, std::size_t rawSize) {
    // Sized to the recorded raw size up front; output needing more room, or falling short of it,
    // throws.
    std::string out(rawSize, '\0');
    std::size_t decoded = rawSize;
    if (BrotliDecoderDecompress(size, data, &decoded, reinterpret_cast<uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != rawSize)
        throw std::runtime_error("A compiled-in page file is damaged");
    return out;
}

AssetTable::AssetTable(std::span<const AssetEntry> entries, platform::Logger* log) : entries_(entries), log_(log) {}

const AssetEntry* AssetTable::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (std::string_view(e.path).substr(1) == key) return &e;
    return nullptr;
}

bool AssetTable::contains(std::string_view key) const { return find(key) != nullptr; }

Asset AssetTable::serve(std::string_view requestPath) const {
    Asset asset;
    // Existence is checked against this table, so the key is either present or the index fallback.
    asset.key = resolveAssetKey(requestPath, [this](std::string_view k) { return contains(k); }, log_);
    const AssetEntry* entry = find(asset.key);
    // Reached only when index.html itself is absent from the table.
    if (!entry) throw std::runtime_error("The page is missing from this build");
    asset.contentType = contentTypeFor(asset.key);
    asset.bytes = brotliDecompress(entry->data, entry->size, entry->rawSize);
    return asset;
}

} // namespace quavel::host
