/*
 * Implements S3Client on libcurl. Each public method makes one call(), which gathers the status,
 * the final answer's headers and a body capped at maxDownloadBytes into an Answer. The method then
 * maps the status: 2xx gives data, 404 gives nullopt unless the bucket is missing, and anything
 * else throws S3Failure built from the XML error body. A transport failure or an oversized body
 * throws S3Failure with status 0.
 */
#include "cloud/s3_client.hpp"

#include "core/secrets.hpp"
#include "net/curl_handles.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace quavel::server {

namespace {
// What one request brought back. collectBody sets tooLarge when the body would pass maxBody, which
// call() copies from the limits.
struct Answer {
    long status = 0;
    std::map<std::string, std::string> headers; // lower-case names, of the final answer
    std::string body;
    bool tooLarge = false;
    std::size_t maxBody = 0;
};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// libcurl passes each header line with its line ending, which trimming removes. A line without a
// colon adds nothing, and a repeated name keeps its last value. Returning anything but the full
// size would abort the transfer.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* target) {
    auto* answer = static_cast<Answer*>(target);
    const std::string_view line(data, size * count);
    // A new status line (after "100 Continue" or a proxy's answer) starts the headers afresh.
    if (line.substr(0, 5) == "HTTP/") answer->headers.clear();
    if (const std::size_t colon = line.find(':'); colon != std::string_view::npos)
        answer->headers[lowerCase(std::string(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
    return size * count;
}

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* answer = static_cast<Answer*>(target);
    const std::size_t bytes = size * count;
    // Example: with maxBody 100, 90 bytes held and a 20-byte chunk, the total of 110 passes the
    // limit, so none of the chunk is kept.
    if (answer->body.size() + bytes > answer->maxBody) {
        // curl_easy_perform then fails with a write error. call() checks tooLarge first, so the
        // message names the limit.
        answer->tooLarge = true;
        return 0; // stops the transfer
    }
    answer->body.append(data, bytes);
    return bytes;
}

bool succeeded(long status) { return status >= 200 && status < 300; }

// HEAD answers have no body, so their failures carry an empty code and message and read like "HTTP
// 403 (access denied)".
[[noreturn]] void refused(const Answer& answer) {
    const S3ErrorBody error = readS3ErrorBody(answer.body);
    throw S3Failure(static_cast<int>(answer.status), error.code, error.message);
}

// Names must be given in lower case, as collectHeader stores them. A missing header gives an empty
// string.
std::string headerOf(const Answer& answer, const std::string& name) {
    const auto found = answer.headers.find(name);
    return found == answer.headers.end() ? std::string() : found->second;
}

S3ObjectInfo objectInfo(const Answer& answer, std::int64_t size) {
    S3ObjectInfo info;
    info.etag = unquotedEtag(headerOf(answer, "etag"));
    info.size = size;
    info.lastModifiedMs = httpDateMs(headerOf(answer, "last-modified")).value_or(0);
    return info;
}

std::int64_t contentLength(const Answer& answer) {
    // An absent, non-numeric or out-of-range Content-Length gives 0. stoll reads a leading number
    // and ignores what follows it.
    try {
        return std::stoll(headerOf(answer, "content-length"));
    } catch (const std::exception&) {
        return 0;
    }
}

// One signed request; throws only when no answer came.
Answer call(const S3Config& config, const char* method, const std::string& key,
            std::optional<std::string_view> upload) {
    net::CurlEasy easy;
    CURL* curl = easy.get();
    Answer answer;
    answer.maxBody = config.limits.maxDownloadBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const std::string url = s3ObjectUrl(config.endpoint, config.bucket, key);
    // Without an upload the payload is empty, and the hash of empty bytes is what gets signed.
    const std::string_view payload = upload.value_or(std::string_view());
    // GET and uploads move a body, so they get the long, speed-watched timeout; HEAD and DELETE
    // get the short one.
    const bool transfer = upload.has_value() || std::string_view(method) == "GET";

    net::CurlList headers;
    // The store checks the body against this hash, and the signature covers it.
    headers.append("x-amz-content-sha256: " + secrets::sha256Hex(payload));
    if (upload) headers.append("Content-Type: application/octet-stream");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed. Redirects are not followed, so a 3xx answer comes back as
    // the status and the caller refuses it.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // called from worker threads
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl signs the request itself with these keys; the string fills its provider, region and
    // service fields.
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, "aws:amz:auto:s3");
    curl_easy_setopt(curl, CURLOPT_USERNAME, config.accessKeyId.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, config.secretAccessKey.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps pointers to the error buffer, header list and payload, so all three must
    // outlive curl_easy_perform, which they do within this function.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, config.limits.connectTimeoutMs);
    if (transfer) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, config.limits.transferTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, config.limits.slowBytesPerSecond);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, config.limits.slowSeconds);
    } else {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, config.limits.shortCallTimeoutMs);
    }

    const std::string_view verb(method);
    if (verb == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (verb != "GET") {
        // PUT and DELETE are sent as custom verbs; for PUT, the body set below is still sent.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    }
    if (upload) {
        // Given whole, so the signature covers the bytes that are sent.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.data());
        // The explicit size sends binary bytes, zeros included, in full, instead of measuring them
        // as a C string.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    }

    const CURLcode code = curl_easy_perform(curl);
    if (answer.tooLarge)
        throw S3Failure(0, "", "the object is larger than " + std::to_string(config.limits.maxDownloadBytes) + " bytes");
    if (code != CURLE_OK) throw S3Failure(0, "", net::curlFailure(code, errorBuffer));
    // The status is read only after a completed transfer. Every status, 4xx and 5xx included, is
    // returned for the caller to judge.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}
} // namespace

S3Client::S3Client(S3Config config) : config_(std::move(config)) {}

std::optional<S3ObjectInfo> S3Client::head(const std::string& key) const {
    const Answer answer = call(config_, "HEAD", key, std::nullopt);
    if (answer.status == 404) {
        // A HEAD's 404 says no more: a missing bucket must not read as an empty account.
        checkBucket();
        return std::nullopt;
    }
    if (!succeeded(answer.status)) refused(answer);
    // HEAD carries no body, so the size comes from Content-Length.
    return objectInfo(answer, contentLength(answer));
}

std::optional<S3Object> S3Client::get(const std::string& key) const {
    Answer answer = call(config_, "GET", key, std::nullopt);
    // A missing bucket is a failure, not an empty account.
    if (answer.status == 404 && readS3ErrorBody(answer.body).code != "NoSuchBucket") return std::nullopt;
    if (!succeeded(answer.status)) refused(answer);
    S3Object object;
    object.info = objectInfo(answer, static_cast<std::int64_t>(answer.body.size()));
    object.bytes = std::move(answer.body);
    return object;
}

std::string S3Client::put(const std::string& key, std::string_view bytes) const {
    const Answer answer = call(config_, "PUT", key, bytes);
    if (!succeeded(answer.status)) refused(answer);
    // An answer without an ETag header gives an empty tag.
    return unquotedEtag(headerOf(answer, "etag"));
}

void S3Client::remove(const std::string& key) const {
    const Answer answer = call(config_, "DELETE", key, std::nullopt);
    // A missing key counts as removed; a missing bucket still throws.
    if (answer.status == 404 && readS3ErrorBody(answer.body).code != "NoSuchBucket") return;
    if (!succeeded(answer.status)) refused(answer);
}

void S3Client::checkBucket() const {
    // An empty key addresses the bucket itself. Its 404 is turned into NoSuchBucket, because a
    // HEAD answer has no error body to say so.
    const Answer answer = call(config_, "HEAD", "", std::nullopt);
    if (answer.status == 404) throw S3Failure(404, "NoSuchBucket", "The specified bucket does not exist");
    if (!succeeded(answer.status)) refused(answer);
}

} // namespace quavel::server
