#pragma once
// What the receipt and statement commands work with: the page's store views,
// the loop (slow work goes off it), the account server, the files the page
// handed over, the native chooser and the random source of operation ids.
#include "account/api_client.hpp"
#include "ledger/store/store_views.hpp"
#include "platform/event_loop.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/page_uploads.hpp"
#include "platform/secure_random.hpp"

#include <string>

namespace quavel::screens::receipts {

struct ScanningDeps {
    ledger::StoreViews& views;
    platform::EventLoop& loop;
    account::ApiClient& api;
    platform::PageUploads& uploads;
    platform::FileDialogs* dialogs; // none: no native chooser
    platform::SecureRandom& random;
    std::string startFolder; // where the chooser opens
};

} // namespace quavel::screens::receipts
