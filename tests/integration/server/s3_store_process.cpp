/*
 * Starts the node S3 store on a new temporary folder and gives tests two views of what it holds: a
 * signed S3Client using the store's own keys, and a key listing read straight from the folder. The
 * constructor makes the folder before starting the process, and the destructor stops the process
 * before deleting the folder.
 */
#include "s3_store_process.hpp"

#include <glib.h>

#include <algorithm>
#include <stdexcept>

namespace quavel::server::testing {

namespace {
// How s3rver names an object's content file in its folder.
constexpr std::string_view kObjectFileSuffix = "._S3rver_object";
} // namespace

S3StoreProcess::S3StoreProcess(std::string bucket, std::string accessKeyId, std::string secretAccessKey, bool https)
    : bucket_(std::move(bucket)), accessKeyId_(std::move(accessKeyId)), secretAccessKey_(std::move(secretAccessKey)),
      https_(https) {
    // g_dir_make_tmp returns a newly allocated path, or null on failure; the path is copied into
    // folder_ before being freed.
    gchar* folder = g_dir_make_tmp("quavel-s3-store-XXXXXX", nullptr);
    if (!folder) throw std::runtime_error("cannot make a folder for the S3 store");
    folder_ = folder;
    g_free(folder);
    std::vector<std::string> arguments = {"--directory",     folder_.string(), "--bucket",
                                          bucket_,           "--port",         "0",
                                          "--access-key-id", accessKeyId_,     "--secret-access-key",
                                          secretAccessKey_};
    if (https_) {
        // The certificate and key are looked up in certs beside the script.
        const auto certs = std::filesystem::path(QUAVEL_S3_SERVER).parent_path() / "certs";
        arguments.insert(arguments.end(), {"--cert", (certs / "smtp-sink.crt").string(), "--key",
                                           (certs / "smtp-sink.key").string()});
    }
    // Port "0" lets the store choose a port; endpoint() reads the chosen one from the process.
    process_ = std::make_unique<NodeServiceProcess>(QUAVEL_S3_SERVER, arguments);
}

S3StoreProcess::~S3StoreProcess() {
    // The process is stopped first so nothing writes into the folder while it is removed. Removal
    // errors are ignored.
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

S3Client S3StoreProcess::client() const {
    return S3Client(S3Config{endpoint(), bucket_, accessKeyId_, secretAccessKey_, {}});
}

std::vector<std::string> S3StoreProcess::objectKeys() const {
    std::vector<std::string> keys;
    const auto root = folder_ / bucket_;
    std::error_code error;
    // A missing bucket folder or an iteration error ends the loop quietly with the keys found so
    // far.
    for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        const std::string relative = std::filesystem::relative(entry->path(), root).generic_string();
        // Only files ending in the object suffix are keys; the suffix is cut off. A file named by
        // the suffix alone is skipped by the size check.
        if (relative.size() > kObjectFileSuffix.size() && relative.ends_with(kObjectFileSuffix))
            keys.push_back(relative.substr(0, relative.size() - kObjectFileSuffix.size()));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace quavel::server::testing
