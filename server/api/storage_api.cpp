// The account key, the one-time ledger notice and the cloud copy. The copy
// lives in the object store while the console's four R2 settings are all
// set, else in the data folder; the choice is made again for every request.
#include "api/api_context.hpp"
#include "cloud/bucket_cloud_store.hpp"
#include "cloud/bucket_probe.hpp"
#include "cloud/bucket_settings.hpp"

#include <ctime>
#include <stdexcept>

namespace quavel::server {

namespace {
// Answered with 503 by requireCloud while cloud storage is turned off in the server's settings.
constexpr const char* kCloudOff = "Cloud storage is not currently configured on the server.";
// Used when reading the status or the file fails. Uploads use kUploadRefused, and bucket removal
// uses kRemovalRefused.
constexpr const char* kStoreUnreachable = "Cloud storage could not be reached just now. Please try again in a moment.";
constexpr const char* kUploadRefused =
    "The cloud copy was not stored: the storage service refused it. Please try again in a moment.";
constexpr const char* kRemovalRefused =
    "The account's cloud copy could not be deleted from the storage service, so the account was kept. Please try "
    "again in a moment.";

// Formats a time for ETag-style HTTP headers such as Last-Modified. Milliseconds are cut to whole
// seconds and taken as UTC: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". Such a date is 29 characters
// long, which fits the 40-byte buffer.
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

// Tests context.settings.cloudEnabled, which is a separate switch from the four bucket settings.
void requireCloud(const ApiContext& context) {
    if (!context.settings.cloudEnabled) throw ApiError(503, kCloudOff);
}

// The store's own words go to the log (never a key: they hold none); the
// user reads `text`.
[[noreturn]] void storeFailed(ApiContext& context, const std::string& detail, const char* text) {
    // Logs the detail first, then throws the 502 that the user sees.
    context.logger.error("[cloud] the object store failed:", detail);
    throw ApiError(502, text);
}

// The bucket while the console's settings of this moment are complete.
std::optional<S3Config> servingBucket(ApiContext& context, const char* failureText) {
    // Returns nullopt while any of the four settings is missing, which sends the request to the
    // data-folder store. A bucket name or account id that cannot form an address goes to
    // storeFailed, which always throws, so this function returns only from the try.
    try {
        return bucketConfig(storedBucketSettings(context.serverSettings), context.settings.s3Endpoint);
    } catch (const std::invalid_argument& unusable) {
        storeFailed(context, unusable.what(), failureText);
    }
}

// Runs `work` on the store that serves now and turns its result into the
// answer with `answer`, on the loop. The bucket's requests block, so with
// the bucket `work` runs on a worker; the data folder answers at once.
template <typename Work, typename Answer>
Reply onCloudStore(ApiContext& context, const char* failureText, Work work, Answer answer) {
    // Without a bucket, `work` and `answer` both run at once on context.cloud. With a bucket, the
    // worker builds a BucketCloudStore from the settings of this moment, runs `work`, and hands
    // back a closure that calls `answer` on the loop. An S3Failure caught on the worker turns into
    // a closure that logs and throws there, so the 502 is raised on the loop. `context` is
    // captured by reference and must outlive the job.
    const std::optional<S3Config> bucket = servingBucket(context, failureText);
    if (!bucket) return answer(work(context.cloud));
    return OffLoop{[&context, failureText, config = std::move(*bucket), work = std::move(work), answer = std::move(answer)]() -> OffLoop::Finish {
        try {
            BucketCloudStore store(config);
            // The result is moved into the closure and then moved into `answer`, so a downloaded
            // file's bytes are not copied.
            return [answer, result = work(store)]() mutable { return answer(std::move(result)); };
        } catch (const S3Failure& failure) {
            return [&context, failureText, detail = std::string(failure.what())]() -> Response {
                storeFailed(context, detail, failureText);
            };
        }
    }};
}

Response storageKey(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    return Response::json({{"dbKey", signedIn.account.dbKey}});
}

// Records on the account that its database has been initialized, and answers the flag as true.
Response dbInitialized(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    context.accounts.markDbInitialized(signedIn.account.id);
    return Response::json({{"dbInitialized", true}});
}

// With no stored file, size, lastModified and etag are JSON null and hasCloudDatabase is false.
Response statusOf(bool configured, bool dbInitialized, const std::optional<CloudFileInfo>& info) {
    return Response::json({{"configured", configured},
                           {"dbInitialized", dbInitialized},
                           {"hasCloudDatabase", info.has_value()},
                           {"size", info ? nlohmann::json(info->size) : nlohmann::json()},
                           {"lastModified", info ? nlohmann::json(info->modifiedAt) : nlohmann::json()},
                           {"etag", info ? nlohmann::json(info->etag) : nlohmann::json()}});
}

Reply cloudStatus(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    const bool dbInitialized = signedIn.account.dbInitialized;
    // While cloud storage is off, the status answers configured: false without touching either
    // store.
    if (!context.settings.cloudEnabled) return statusOf(false, dbInitialized, std::nullopt);
    return onCloudStore(
        context, kStoreUnreachable, [id = signedIn.account.id](CloudStore& store) { return store.info(id); },
        [dbInitialized](const std::optional<CloudFileInfo>& info) { return statusOf(true, dbInitialized, info); });
}

// requireCloud comes after requireAccount, so a caller who is not signed in gets that error before
// the 503.
Reply downloadCloudFile(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    requireCloud(context);
    return onCloudStore(
        context, kStoreUnreachable, [id = signedIn.account.id](CloudStore& store) { return store.read(id); },
        [](std::optional<CloudFile> file) {
            // Runs on the loop inside `answer`, so a missing file answers 404 rather than a store
            // failure. The ETag is sent quoted, and no-store keeps the database out of caches.
            if (!file) throw ApiError(404, "No cloud database found for this account.");
            Response response;
            response.contentType = "application/octet-stream";
            response.body = std::move(file->bytes);
            response.headers = {{"ETag", "\"" + file->info.etag + "\""},
                                {"Last-Modified", httpDate(file->info.modifiedAt)},
                                {"Cache-Control", "no-store"}};
            return response;
        });
}

// An empty body is refused with 400 before either store is touched. The router caps the body at
// cloudMaxBytes, and the work lambda holds its own copy of the bytes because it may run on a
// worker.
Reply uploadCloudFile(ApiContext& context, const Request& request) {
    const SignedIn signedIn = requireAccount(context, request);
    requireCloud(context);
    if (request.body.empty()) throw ApiError(400, "The uploaded file is empty");
    return onCloudStore(
        context, kUploadRefused,
        [id = signedIn.account.id, bytes = request.body](CloudStore& store) { return store.write(id, bytes); },
        [&context, id = signedIn.account.id](const CloudFileInfo& stored) {
            context.logger.info("[cloud] stored the cloud file", id + " (" + std::to_string(stored.size) + " bytes)");
            Response response =
                Response::json({{"etag", stored.etag}, {"lastModified", stored.modifiedAt}, {"size", stored.size}});
            response.headers = {{"ETag", "\"" + stored.etag + "\""}, {"Last-Modified", httpDate(stored.modifiedAt)}};
            return response;
        });
}

// The console's storage test, on the settings as stored (edits not yet
// saved are not part of it).
Reply testBucket(ApiContext& context, const Request& request) {
    // Missing settings and unusable ones are answered as a JSON failure with a message, not as an
    // HTTP error, so the console can show them.
    requireAdmin(context, request);
    const BucketSettings stored = storedBucketSettings(context.serverSettings);
    if (const auto missing = missingBucketSettings(stored); !missing.empty())
        return Response::json({{"success", false}, {"message", notConfiguredMessage(missing)}});
    S3Config config;
    try {
        // bucketConfig returns nullopt only while a setting is missing, and that case was answered
        // above, so the optional holds a value here.
        config = *bucketConfig(stored, context.settings.s3Endpoint);
    } catch (const std::invalid_argument& unusable) {
        return Response::json({{"success", false}, {"message", unusable.what()}});
    }
    // probeBucket blocks, so it runs on a worker; logging and the answer happen in the returned
    // closure on the loop.
    return OffLoop{[&context, config = std::move(config)]() -> OffLoop::Finish {
        const BucketProbe probe = probeBucket(config);
        return [&context, probe] {
            if (probe.success) context.logger.info("[cloud] storage test passed");
            else context.logger.warning("[cloud] storage test failed:", probe.message);
            return Response::json({{"success", probe.success}, {"message", probe.message}});
        };
    }};
}
} // namespace

// Removes the account's object from the bucket before `then` builds the answer. When no bucket
// serves, `then` runs at once. On an S3Failure, `then` never runs and the caller gets a 502 with
// kRemovalRefused, whose text says the account was kept.
Reply afterBucketCopyRemoved(ApiContext& context, const std::string& accountId, std::function<Response()> then) {
    const std::optional<S3Config> bucket = servingBucket(context, kRemovalRefused);
    if (!bucket) return then();
    return OffLoop{[&context, config = *bucket, accountId, then = std::move(then)]() -> OffLoop::Finish {
        try {
            BucketCloudStore(config).remove(accountId);
            return then;
        } catch (const S3Failure& failure) {
            return [&context, detail = std::string(failure.what())]() -> Response {
                storeFailed(context, detail, kRemovalRefused);
            };
        }
    }};
}

// db-initialized takes no body. The upload takes raw bytes up to cloudMaxBytes.
void addStorageRoutes(Router& router, ApiContext& context) {
    router.add("GET", "/api/storage/key", bound<storageKey>(context));
    router.add("POST", "/api/account/db-initialized", bound<dbInitialized>(context), {BodyKind::None});
    router.add("GET", "/api/storage/cloud/status", bound<cloudStatus>(context));
    router.add("GET", "/api/storage/cloud/file", bound<downloadCloudFile>(context));
    router.add("PUT", "/api/storage/cloud/file", bound<uploadCloudFile>(context),
               {BodyKind::Bytes, context.settings.cloudMaxBytes});
    router.add("POST", "/api/admin/storage/test-r2", bound<testBucket>(context));
}

} // namespace quavel::server
