#pragma once
// The page's hold on the files it handed over: it lets go of one it no
// longer needs, and a reload lets go of all.
#include "bridge/bridge.hpp"
#include "platform/page_uploads.hpp"

namespace quavel::app {

// "uploads.discard" {fileId} → {}. The uploads are cleared when the page reloads.
void registerUploadCommands(bridge::CommandRegistry& registry, platform::PageUploads& uploads);

} // namespace quavel::app
