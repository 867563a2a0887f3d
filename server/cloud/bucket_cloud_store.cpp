/*
 * Keeps each account's cloud file as one object in an S3-compatible bucket through S3Client, under
 * the key from cloudObjectKey. info and read return nullopt when the object does not exist. write
 * stores the bytes, then asks for the object's headers so that its answer carries the store's own
 * tag, size and time. Failures from the client come out as S3Failure.
 */
#include "cloud/bucket_cloud_store.hpp"

namespace quavel::server {

namespace {
CloudFileInfo fileInfo(const S3ObjectInfo& object) { return CloudFileInfo{object.etag, object.size, object.lastModifiedMs}; }
} // namespace

std::string cloudObjectKey(const std::string& accountId) { return "databases/" + accountId + ".db"; }

BucketCloudStore::BucketCloudStore(S3Config config) : client_(std::move(config)) {}

std::optional<CloudFileInfo> BucketCloudStore::info(const std::string& accountId) {
    const auto object = client_.head(cloudObjectKey(accountId));
    if (!object) return std::nullopt;
    return fileInfo(*object);
}

std::optional<CloudFile> BucketCloudStore::read(const std::string& accountId) {
    auto object = client_.get(cloudObjectKey(accountId));
    if (!object) return std::nullopt;
    return CloudFile{fileInfo(object->info), std::move(object->bytes)};
}

CloudFileInfo BucketCloudStore::write(const std::string& accountId, std::string_view bytes) {
    const std::string key = cloudObjectKey(accountId);
    const std::string etag = client_.put(key, bytes);
    // An upload answers no time of its own: the object's headers tell it.
    const auto stored = client_.head(key);
    // An object missing right after a successful put is raised as an S3Failure, so callers handle
    // it like any other store failure.
    if (!stored) throw S3Failure(404, "NoSuchKey", "the object was not found right after it was stored");
    CloudFileInfo info = fileInfo(*stored);
    // The tag from the headers is preferred; the one returned by put is used only when the headers
    // gave none.
    if (info.etag.empty()) info.etag = etag;
    return info;
}

void BucketCloudStore::remove(const std::string& accountId) { client_.remove(cloudObjectKey(accountId)); }

} // namespace quavel::server
