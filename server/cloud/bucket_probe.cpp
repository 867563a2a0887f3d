#include "cloud/bucket_probe.hpp"

#include "core/secrets.hpp"

namespace quavel::server {

namespace {
std::string failedWhile(const std::string& step, const std::string& what) {
    return "R2 connection failed while " + step + ": " + what + ".";
}
} // namespace

BucketProbe probeBucket(const S3Config& config) {
    const S3Client client(config);
    const std::string key = "quavel-connection-test/" + secrets::randomToken().substr(0, 16);
    const std::string content = "Quavel storage test " + key;
    // A write first: its refusal carries the store's code and message (a
    // HEAD's has no body), and it is what the cloud copies need.
    std::string step = "writing a test object to bucket " + config.bucket;
    try {
        client.put(key, content);
        step = "reading the test object back";
        const auto read = client.get(key);
        const bool same = read && read->bytes == content;
        step = "deleting the test object";
        client.remove(key);
        if (!same) return {false, "R2 connection failed: the test object read back was not the one written."};
    } catch (const S3Failure& failure) {
        if (step == "reading the test object back") {
            try {
                client.remove(key); // not left behind when only the read failed
            } catch (const S3Failure&) {
            }
        }
        return {false, failedWhile(step, failure.what())};
    }
    return {true, "R2 connection successful: bucket " + config.bucket + " is reachable and writable."};
}

} // namespace quavel::server
