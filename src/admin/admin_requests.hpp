#pragma once
// The console's requests to the account server's "/api/admin" calls, with
// the administrator token. Screens of the console ask through this seam; the
// administrator session implements it (a 401 signs the console out there),
// and tests give a fake.
#include "platform/http_client.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace quavel::admin {

using Json = nlohmann::json;

class AdminRequests {
public:
    using Done = platform::HttpClient::Done;
    virtual ~AdminRequests() = default;

    // `path` follows "/api/admin" ("/users", "/users/42"). The answer reaches
    // `done` unchanged whatever its status; a network failure arrives as a
    // result without a response.
    virtual void get(const std::string& path, Done done) = 0;
    virtual void post(const std::string& path, const Json& body, Done done) = 0;
    virtual void put(const std::string& path, const Json& body, Done done) = 0;
    virtual void del(const std::string& path, Done done) = 0;
};

} // namespace quavel::admin
