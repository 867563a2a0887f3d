#include "net/curl_handles.hpp"

#include <mutex>
#include <stdexcept>

namespace quavel::server::net {

CurlEasy::CurlEasy() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    handle_.reset(curl_easy_init());
    if (!handle_) throw std::runtime_error("libcurl could not make a transfer handle");
}

void CurlList::append(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_.get(), line.c_str());
    if (!grown) throw std::runtime_error("out of memory building a libcurl list");
    // On success curl_slist_append returns the same head (or the new one for an empty list).
    list_.release();
    list_.reset(grown);
}

std::string curlFailure(CURLcode code, const char* errorBuffer) {
    std::string text = curl_easy_strerror(code);
    if (errorBuffer && *errorBuffer) text += std::string(": ") + errorBuffer;
    return text;
}

} // namespace quavel::server::net
