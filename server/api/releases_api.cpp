// The published release: its information for the program's update check, the
// Windows installer link, and the plain download page at "/".
#include "api/api_context.hpp"
#include "releases/published_release.hpp"

#include <initializer_list>

namespace quavel::server {

namespace {
constexpr const char* kNoRelease = "No release has been published.";
constexpr const char* kBrokenRelease = "The published release information cannot be read.";

// NotPublished becomes 404 and Broken becomes 500. Any other state returns the release JSON moved
// out of the local copy.
nlohmann::json publishedOrThrow(PublishedRelease& published) {
    auto current = published.current();
    if (current.state == PublishedRelease::State::NotPublished) throw ApiError(404, kNoRelease);
    if (current.state == PublishedRelease::State::Broken) throw ApiError(500, kBrokenRelease);
    return std::move(current.release);
}

// The text at `path`, empty when any step is missing or not the right kind.
std::string textAt(const nlohmann::json& root, std::initializer_list<const char*> path) {
    // Stops with empty text at the first step that is not an object or lacks the key. The final
    // node must also be a string, so {"a":{"b":5}} with path a, b gives "".
    const nlohmann::json* node = &root;
    for (const char* key : path) {
        if (!node->is_object() || !node->contains(key)) return {};
        node = &(*node)[key];
    }
    return node->is_string() ? node->get<std::string>() : std::string();
}

// Only paths on this server and web addresses become links: a release file
// must not be able to put a script address into the page.
bool isLinkable(const std::string& url) {
    return (url.starts_with('/') && !url.starts_with("//")) || url.starts_with("https://") ||
           url.starts_with("http://");
}

// Also escapes both quote characters, so the result can sit inside a double-quoted href as well as
// in element text.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

struct PlatformDownload {
    const char* label;
    std::initializer_list<const char*> path; // of the download's object
};

// Goes through the three platforms in a fixed order. An entry is listed whenever its object
// exists; a missing or unlinkable url still lists the label, with a note instead of a link. The
// size is shown only when it is non-empty text.
std::string downloadItems(const nlohmann::json& release) {
    const PlatformDownload downloads[] = {
        {"Windows installer", {"platforms", "windows", "installer"}},
        {"macOS disk image", {"platforms", "mac", "dmg"}},
        {"Linux package", {"platforms", "linux", "package"}},
    };
    std::string items;
    for (const auto& download : downloads) {
        const nlohmann::json* node = &release;
        for (const char* key : download.path) {
            // Walks by hand instead of using textAt because it needs the download's object, not a
            // string.
            node = node->is_object() && node->contains(key) ? &(*node)[key] : nullptr;
            if (!node) break;
        }
        if (!node || !node->is_object()) continue;
        const std::string url = textAt(*node, {"url"});
        const std::string size = textAt(*node, {"sizeFormatted"});
        std::string item = "<li>";
        item += isLinkable(url) ? "<a href=\"" + escapeHtml(url) + "\">" + download.label + "</a>"
                                : std::string(download.label) + " (not available for download here)";
        if (!size.empty()) item += " <span class=\"size\">" + escapeHtml(size) + "</span>";
        items += item + "</li>\n";
    }
    return items;
}

std::string downloadSection(PublishedRelease& published) {
    const auto current = published.current();
    // Both NotPublished and Broken show the same "not published yet" text here, while the JSON
    // routes tell them apart.
    if (current.state != PublishedRelease::State::Published)
        return "<p>No release has been published yet.</p>\n";
    const nlohmann::json& release = current.release;
    std::string section = "<h2>Quavel " + escapeHtml(release["version"].get<std::string>()) + "</h2>\n";
    const std::string items = downloadItems(release);
    // A release with no listable platform still gets its version heading, followed by a short
    // notice.
    section += items.empty() ? "<p>No downloads are listed for this release.</p>\n" : "<ul>\n" + items + "</ul>\n";
    return section;
}

constexpr const char* kPageStart = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quavel downloads</title>
<style>
body { font-family: system-ui, sans-serif; margin: 0; padding: 2rem 1rem; background: #f6f7f9; color: #1d2330; }
main { max-width: 36rem; margin: 0 auto; }
section { background: #fff; border-radius: 12px; padding: 1rem 1.5rem; box-shadow: 0 1px 3px rgba(0,0,0,.08); }
li { margin: .5rem 0; }
.size { color: #667085; }
</style>
</head>
<body>
<main>
<h1>Quavel</h1>
<section id="download">
)";
constexpr const char* kPageEnd = "</section>\n</main>\n</body>\n</html>\n";

Response downloadPage(PublishedRelease& published) {
    Response response;
    response.contentType = "text/html; charset=utf-8";
    response.body = std::string(kPageStart) + downloadSection(published) + kPageEnd;
    // no-store keeps browsers from showing an older list after a new release is published.
    response.headers = {{"Cache-Control", "no-store"}};
    return response;
}

// Errors from publishedOrThrow come first. After that, an installer url the page would not link is
// also refused here with 404, so the redirect never points anywhere the page would not.
Response windowsDownload(PublishedRelease& published) {
    const std::string url = textAt(publishedOrThrow(published), {"platforms", "windows", "installer", "url"});
    if (!isLinkable(url)) throw ApiError(404, "No Windows installer has been published.");
    Response response;
    response.status = 302;
    response.headers = {{"Location", url}, {"Cache-Control", "no-store"}};
    return response;
}
} // namespace

void addReleaseRoutes(Router& router, PublishedRelease& published) {
    router.add("GET", "/api/releases/latest",
               [&published](const Request&) -> Reply { return Response::json(publishedOrThrow(published)); });
    router.add("GET", "/api/download/windows",
               [&published](const Request&) -> Reply { return windowsDownload(published); });
    // "/" is not under "/api/", so servesUsers is false for it and the maintenance gate never
    // blocks the download page.
    router.add("GET", "/", [&published](const Request&) -> Reply { return downloadPage(published); });
}

} // namespace quavel::server
