// The account key, the one-time ledger notice and the cloud copy.
#include "api/api_context.hpp"

#include <ctime>

namespace quavel::server {

namespace {
constexpr const char* kCloudOff = "Cloud storage is not currently configured on the server.";

std::string httpDate(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void requireCloud(const ApiContext& context) {
    if (!context.settings.cloudEnabled) throw ApiError(503, kCloudOff);
}

Response storageKey(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    return Response::json({{"dbKey", signedIn.account.dbKey}});
}

Response dbInitialized(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    context.accounts.markDbInitialized(signedIn.account.id);
    return Response::json({{"dbInitialized", true}});
}

Response cloudStatus(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const auto info = context.settings.cloudEnabled ? context.cloud.info(signedIn.account.id) : std::nullopt;
    return Response::json({{"configured", context.settings.cloudEnabled},
                           {"dbInitialized", signedIn.account.dbInitialized},
                           {"hasCloudDatabase", info.has_value()},
                           {"size", info ? nlohmann::json(info->size) : nlohmann::json()},
                           {"lastModified", info ? nlohmann::json(info->modifiedAt) : nlohmann::json()},
                           {"etag", info ? nlohmann::json(info->etag) : nlohmann::json()}});
}

Response downloadCloudFile(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    requireCloud(context);
    const auto info = context.cloud.info(signedIn.account.id);
    auto bytes = info ? context.cloud.read(signedIn.account.id) : std::nullopt;
    if (!info || !bytes) throw ApiError(404, "No cloud database found for this account.");
    Response response;
    response.contentType = "application/octet-stream";
    response.body = std::move(*bytes);
    response.headers = {{"ETag", "\"" + info->etag + "\""},
                        {"Last-Modified", httpDate(info->modifiedAt)},
                        {"Cache-Control", "no-store"}};
    return response;
}

Response uploadCloudFile(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    requireCloud(context);
    if (request.body.empty()) throw ApiError(400, "The uploaded file is empty");
    const CloudFileInfo stored = context.cloud.write(signedIn.account.id, request.body);
    context.logger.info("[cloud] stored the cloud file", signedIn.account.id + " (" + std::to_string(stored.size) + " bytes)");
    Response response = Response::json({{"etag", stored.etag}, {"lastModified", stored.modifiedAt}, {"size", stored.size}});
    response.headers = {{"ETag", "\"" + stored.etag + "\""}, {"Last-Modified", httpDate(stored.modifiedAt)}};
    return response;
}
} // namespace

void addStorageRoutes(Router& router, ApiContext& context) {
    router.add("GET", "/api/storage/key", bound<storageKey>(context));
    router.add("POST", "/api/account/db-initialized", bound<dbInitialized>(context), {BodyKind::None});
    router.add("GET", "/api/storage/cloud/status", bound<cloudStatus>(context));
    router.add("GET", "/api/storage/cloud/file", bound<downloadCloudFile>(context));
    router.add("PUT", "/api/storage/cloud/file", bound<uploadCloudFile>(context),
               {BodyKind::Bytes, context.settings.cloudMaxBytes});
}

} // namespace quavel::server
