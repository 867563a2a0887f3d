#pragma once
// The page's files, compiled into the program as Brotli-compressed entries,
// and the rules by which a request of the web view finds its file.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quavel::platform {
class Logger;
}

namespace quavel::host {

struct AssetEntry {
    const char* path;            // begins with "/", e.g. "/index.html"
    const unsigned char* data;   // Brotli stream
    std::size_t size;            // compressed bytes
    std::size_t rawSize;         // bytes once decompressed
};

// The table generated at build time from the page's build output.
std::span<const AssetEntry> compiledAssets();

// Decodes %XX escapes; a malformed escape is kept as it stands.
std::string decodePercentEscapes(std::string_view text);

// Maps a request path to the asset-table key to serve ("index.html",
// "assets/app.js"), given which keys exist. Unknown paths give "index.html"
// and log at debug level.
std::string resolveAssetKey(std::string_view requestPath, const std::function<bool(std::string_view)>& exists,
                            platform::Logger* log);

// Content type of a file from its name's extension.
std::string contentTypeFor(std::string_view path);

struct Asset {
    std::string key;          // resolved key, without the leading "/"
    std::string contentType;
    std::string bytes;        // decompressed
};

class AssetTable {
public:
    explicit AssetTable(std::span<const AssetEntry> entries, platform::Logger* log = nullptr);
    bool contains(std::string_view key) const; // key without the leading "/"
    // Resolves and decompresses the file for a request path. Throws
    // std::runtime_error when a stored entry cannot be decompressed.
    Asset serve(std::string_view requestPath) const;

private:
    const AssetEntry* find(std::string_view key) const;
    std::span<const AssetEntry> entries_;
    platform::Logger* log_;
};

// Decompresses one Brotli stream of known size.
std::string brotliDecompress(const unsigned char* data, std::size_t size, std::size_t rawSize);

} // namespace quavel::host
