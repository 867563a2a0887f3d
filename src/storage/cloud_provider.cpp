/*
 * Keeps one ledger file per account on the account server through two endpoints, a status query
 * and a file read with GET and replaced with PUT. Each operation first fetches the session token
 * through withToken, which records whether one exists for isAvailable, then builds a bearer
 * request and wipes the token string. Answers refresh the shared etag_ and lastModified_ from the
 * status, the file's headers or the save answer's body. Callbacks hold a shared pointer to the
 * provider, so it must come from create and stays alive until each answer arrives.
 */
#include "storage/cloud_provider.hpp"

#include "platform/secret_store.hpp"
#include "storage/http_date.hpp"
#include "storage/storage_error.hpp"

#include <nlohmann/json.hpp>

namespace quavel::storage {

namespace {

constexpr const char* kStatusPath = "/api/storage/cloud/status";
constexpr const char* kFilePath = "/api/storage/cloud/file";

template <typename T>
Result<T> failure(const std::string& message) {
    // The message travels as a StorageError inside an exception pointer, the form Result failures
    // carry.
    return Result<T>::failure(std::make_exception_ptr(StorageError(message)));
}

// A JSON body, or an empty object when it does not parse as one.
nlohmann::json jsonObject(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    // Arrays, plain values and unparsable bodies all become an empty object, so the find calls
    // below are always on an object.
    return json.is_object() ? json : nlohmann::json::object();
}

// The answer's own `error` text, when it has one.
std::optional<std::string> answerError(const platform::HttpResponse& response) {
    const auto json = jsonObject(response.body);
    const auto it = json.find("error");
    // An empty error string counts as none, so callers fall back to their own text.
    if (it == json.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
}

std::string unquote(std::string tag) {
    // Strips one surrounding pair of quotes: "\"abc\"" gives abc, while a lone quote character is
    // kept as it is.
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') return tag.substr(1, tag.size() - 2);
    return tag;
}

bool flag(const nlohmann::json& json, const char* name) {
    const auto it = json.find(name);
    // A missing key, a non-boolean such as the string "true", or false all give false.
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::int64_t> number(const nlohmann::json& json, const char* name) {
    const auto it = json.find(name);
    // A numeric string such as "123" is not a number here and gives none.
    if (it == json.end() || !it->is_number()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<std::string> text(const nlohmann::json& json, const char* name) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int64_t> date(const nlohmann::json& json, const char* name) {
    const auto it = json.find(name);
    return it == json.end() ? std::nullopt : jsonDateMs(*it);
}

// The request with the token, which is wiped from the caller's copy.
platform::HttpRequest signedRequest(const ServerAccess& server, std::string method, std::string_view path,
                                    std::string& token) {
    // The token is read while the request is built, and only then wiped.
    auto request = bearerRequest(server, std::move(method), path, token);
    platform::wipe(token);
    return request;
}

void requestStatus(const ServerAccess& server, std::string token, Completion<CloudStatus> done) {
    server.http.send(signedRequest(server, "GET", kStatusPath, token), [done = std::move(done)](
                                                                           platform::HttpResult result) {
        // Not sent at all is reported as a network error, apart from a server that answered badly.
        if (!result.sent()) {
            done(failure<CloudStatus>(cloud_texts::kNetworkError));
            return;
        }
        const auto& response = *result.response;
        // Parsed directly rather than through jsonObject, so a body that is not an object fails
        // the status instead of reading as all-false.
        auto json = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
        if (!response.ok() || !json.is_object()) {
            done(failure<CloudStatus>(cloud_texts::kStatusFailed));
            return;
        }
        CloudStatus status;
        status.configured = flag(json, "configured");
        status.dbInitialized = flag(json, "dbInitialized");
        status.hasCloudDatabase = flag(json, "hasCloudDatabase");
        status.size = number(json, "size");
        status.lastModified = date(json, "lastModified");
        status.etag = text(json, "etag");
        done(Result<CloudStatus>::success(std::move(status)));
    });
}

} // namespace

void getCloudStatus(const ServerAccess& server, Completion<CloudStatus> done) {
    server.getToken([server, done = std::move(done)](std::string token) mutable {
        // A default status has every flag false, which callers read as no cloud copy.
        if (token.empty()) {
            done(Result<CloudStatus>::success(CloudStatus{}));
            return;
        }
        requestStatus(server, std::move(token), std::move(done));
    });
}

std::shared_ptr<CloudProvider> CloudProvider::create(CloudProviderDeps deps) {
    // The constructor is private; the object must be owned by a shared pointer before withToken
    // can call shared_from_this.
    auto provider = std::shared_ptr<CloudProvider>(new CloudProvider(std::move(deps)));
    // Learn early whether a session exists, for isAvailable().
    provider->withToken([](std::string token) { platform::wipe(token); });
    return provider;
}

bool CloudProvider::isAvailable() const {
    // An empty networkOnline counts as online; a hook that returns false makes the provider
    // unavailable even with a token.
    const bool online = !deps_.networkOnline || deps_.networkOnline();
    return online && hasToken_;
}

StorageLocation CloudProvider::getLocation() const {
    return StorageLocation{kCloudProviderId, kCloudProviderLabel, kCloudLocationPath, "quavel.sqlite"};
}

void CloudProvider::withToken(std::function<void(std::string token)> next) {
    deps_.server.getToken([self = shared_from_this(), next = std::move(next)](std::string token) {
        // Refreshed on every lookup, so isAvailable reflects the most recent one.
        self->hasToken_ = !token.empty();
        next(std::move(token));
    });
}

void CloudProvider::connect(ConnectMode mode, Done done) {
    withToken([self = shared_from_this(), mode, done = std::move(done)](std::string token) mutable {
        if (token.empty()) {
            done(failure<Unit>(cloud_texts::kSignInToConnect));
            return;
        }
        requestStatus(self->deps_.server, std::move(token),
                      [self, mode, done = std::move(done)](Result<CloudStatus> answer) {
                          if (!answer.ok()) {
                              done(failedWith(answer.error()));
                              return;
                          }
                          const CloudStatus& status = answer.value();
                          // Checks run in order: token, status answer, server configuration, then,
                          // only for Open, an existing cloud copy; Create passes with an empty
                          // cloud.
                          if (!status.configured) {
                              done(failure<Unit>(cloud_texts::kNotConfigured));
                              return;
                          }
                          // Creating or restoring may start from an empty cloud.
                          if (mode == ConnectMode::Open && !status.hasCloudDatabase) {
                              done(failure<Unit>(cloud_texts::kNoCloudDatabase));
                              return;
                          }
                          // Both values are replaced, so a status without an etag clears the one
                          // held.
                          self->lastModified_ = status.lastModified;
                          self->etag_ = status.etag;
                          done(succeeded());
                      });
    });
}

void CloudProvider::load(Completion<std::optional<Bytes>> done) {
    using Loaded = Result<std::optional<Bytes>>;
    withToken([self = shared_from_this(), done = std::move(done)](std::string token) mutable {
        if (token.empty()) {
            done(failure<std::optional<Bytes>>(cloud_texts::kNotAuthenticated));
            return;
        }
        const auto& server = self->deps_.server;
        server.http.send(signedRequest(server, "GET", kFilePath, token), [self, done = std::move(done)](
                                                                             platform::HttpResult result) {
            if (!result.sent()) {
                done(failure<std::optional<Bytes>>(cloud_texts::kNetworkError));
                return;
            }
            auto& response = *result.response;
            if (response.status == 404) { // nothing uploaded yet
                done(Loaded::success(std::nullopt));
                return;
            }
            if (!response.ok()) {
                // E.g. a 500 answer gives "Failed to load cloud database (500)".
                const std::string fallback = "Failed to load cloud database (" + std::to_string(response.status) + ")";
                // Only a 403 answer may supply its own error text; other failures always use the
                // fallback.
                const auto own = response.status == 403 ? answerError(response) : std::nullopt;
                done(failure<std::optional<Bytes>>(own.value_or(fallback)));
                return;
            }
            const auto tag = response.header("ETag");
            // A missing ETag header clears the stored tag.
            self->etag_ = tag ? std::optional<std::string>(unquote(*tag)) : std::nullopt;
            if (const auto modified = response.header("Last-Modified")) {
                // A Last-Modified that does not parse leaves the previous time in place.
                if (const auto ms = parseDateMs(*modified)) self->lastModified_ = ms;
            }
            done(Loaded::success(Bytes(response.body.begin(), response.body.end())));
        });
    });
}

void CloudProvider::save(std::shared_ptr<const Bytes> bytes, Done done) {
    withToken([self = shared_from_this(), bytes = std::move(bytes), done = std::move(done)](std::string token) mutable {
        if (token.empty()) {
            done(failure<Unit>(cloud_texts::kNotAuthenticated));
            return;
        }
        const auto& server = self->deps_.server;
        auto request = signedRequest(server, "PUT", kFilePath, token);
        // The body is sent as raw bytes; the buffer is copied into the request, so the shared
        // bytes need only live until this point.
        request.headers.emplace_back("Content-Type", "application/octet-stream");
        request.body = std::string(bytes->begin(), bytes->end());
        server.http.send(std::move(request), [self, done = std::move(done)](platform::HttpResult result) {
            if (!result.sent()) {
                done(failure<Unit>(cloud_texts::kNetworkError));
                return;
            }
            const auto& response = *result.response;
            if (!response.ok()) {
                // The server's own error text wins over the generic sync failure.
                done(failure<Unit>(answerError(response).value_or(cloud_texts::kSyncFailed)));
                return;
            }
            const auto json = jsonObject(response.body);
            // Each value is replaced only when the answer's body carries it; otherwise the
            // previous value stays.
            if (auto tag = text(json, "etag")) self->etag_ = unquote(std::move(*tag));
            if (auto modified = date(json, "lastModified")) self->lastModified_ = modified;
            done(succeeded());
        });
    });
}

void CloudProvider::disconnect(Done done) {
    // Only this device forgets; the cloud copy stays on the server.
    etag_.reset();
    // hasToken_ is untouched, and done runs before this call returns, with no request sent.
    lastModified_.reset();
    done(succeeded());
}

} // namespace quavel::storage
