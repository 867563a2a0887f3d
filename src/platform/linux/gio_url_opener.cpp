/*
 * Opens an address with GIO's default handler for its scheme, or, in the recording variant,
 * appends it as one line to a file. Both report failure as std::runtime_error. The recording
 * variant checks the stream after writing, so a file it cannot open also throws.
 */
#include "platform/linux/gio_url_opener.hpp"

#include <gio/gio.h>

#include <fstream>
#include <stdexcept>

namespace quavel::platform::linux_impl {

void GioUrlOpener::open(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "no handler";
        if (error) g_error_free(error);
        throw std::runtime_error("Could not open the address: " + message);
    }
}

void FileRecordingUrlOpener::open(const std::string& url) {
    std::ofstream out(path_, std::ios::app);
    out << url << '\n';
    if (!out) throw std::runtime_error("Could not record the address");
}

} // namespace quavel::platform::linux_impl
