/*
 * Registers uploads.discard and lets go of every held upload when the page reloads.
 */
#include "app/upload_commands.hpp"

#include <string>

namespace quavel::app {

namespace {

struct DiscardArgs {
    std::string fileId;
};
// at() throws when fileId is missing, and the registry turns that into an ArgumentError.
void from_json(const bridge::Json& j, DiscardArgs& a) { a.fileId = j.at("fileId").get<std::string>(); }

} // namespace

void registerUploadCommands(bridge::CommandRegistry& registry, platform::PageUploads& uploads) {
    registry.sync("uploads.discard", [&uploads](const DiscardArgs& a) { uploads.discard(a.fileId); });
    registry.onPageReloaded([&uploads](std::uint64_t) { uploads.clear(); });
}

} // namespace quavel::app
