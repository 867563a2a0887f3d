#pragma once
// Owned libcurl handles for the server's outgoing SMTP and object-store
// calls. libcurl's global set-up runs once, before the first handle is made
// (`curl_global_init` is not safe to race, so `CurlEasy` does it under a once).
#include <curl/curl.h>

#include <memory>
#include <string>

namespace quavel::server::net {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A fresh easy handle; throws std::runtime_error when libcurl cannot make one.
class CurlEasy {
public:
    CurlEasy();
    CURL* get() const { return handle_.get(); }

private:
    std::unique_ptr<CURL, CurlEasyDeleter> handle_;
};

// A header or recipient list; `append` keeps it whole when libcurl runs out of memory.
class CurlList {
public:
    void append(const std::string& line);
    curl_slist* get() const { return list_.get(); }

private:
    std::unique_ptr<curl_slist, CurlListDeleter> list_;
};

// libcurl's own words for a failed transfer, with the detail it wrote into
// the error buffer when there is one.
std::string curlFailure(CURLcode code, const char* errorBuffer);

} // namespace quavel::server::net
