// The object store's plain pieces: error bodies, addresses, tags, dates and
// how a failure reads.
#include "cloud/bucket_cloud_store.hpp"
#include "cloud/s3_wire.hpp"

#include <gtest/gtest.h>

namespace quavel::server {
namespace {

// readS3ErrorBody takes the code and message only from inside an Error element, decoding XML
// entities, and leaves any missing or unclosed field empty.
TEST(S3ErrorBody, CodeAndMessageAreReadFromTheErrorDocumentWithEntitiesDecoded) {
    struct Case {
        const char* xml;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>NoSuchBucket</Code><Message>The specified bucket "
         "does not exist</Message><BucketName>b</BucketName></Error>",
         "NoSuchBucket", "The specified bucket does not exist"},
        {"<Error><Code>XAmzContentSHA256Mismatch</Code><Message>The provided &apos;x-amz-content-sha256&apos; "
         "header &amp; body &lt;differ&gt;</Message></Error>",
         "XAmzContentSHA256Mismatch", "The provided 'x-amz-content-sha256' header & body <differ>"},
        {"<Error><Code>AccessDenied</Code></Error>", "AccessDenied", ""},
        // Only inside <Error>: a listing's own <Code>-like text is no error.
        {"<ListBucketResult><Message>hello</Message></ListBucketResult>", "", ""},
        {"", "", ""},
        {"<Error><Code>Unclosed", "", ""},
    };
    for (const auto& c : cases) {
        const S3ErrorBody body = readS3ErrorBody(c.xml);
        EXPECT_EQ(body.code, c.code) << c.xml;
        EXPECT_EQ(body.message, c.message) << c.xml;
    }
}

// An S3Failure's text is "HTTP status code: message" when both are known; with no code, a phrase
// chosen by the status is used, and status 0 means no HTTP answer arrived.
TEST(S3Failure, ReadsWithTheStatusTheCodeAndTheMessageOrWhatIsKnown) {
    struct Case {
        int status;
        const char* code;
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {403, "SignatureDoesNotMatch", "Check your key.", "HTTP 403 SignatureDoesNotMatch: Check your key."},
        {404, "", "", "HTTP 404 (not found)"},
        {403, "", "", "HTTP 403 (access denied)"},
        {418, "", "", "HTTP 418 (unexpected answer)"},
        {500, "InternalError", "", "HTTP 500 InternalError"},
        {0, "", "Couldn't connect to server", "no answer: Couldn't connect to server"},
    };
    for (const auto& c : cases) {
        const S3Failure failure(c.status, c.code, c.message);
        EXPECT_EQ(std::string(failure.what()), c.text);
        EXPECT_EQ(failure.status(), c.status);
        // code() gives back the code as passed, including an empty one.
        EXPECT_EQ(failure.code(), c.code);
    }
}

// s3ObjectUrl joins endpoint, bucket and key path style, trimming trailing slashes from the
// endpoint and keeping any path prefix it has.
TEST(S3ObjectUrl, IsPathStyleWithTheKeyEncodedAndItsSlashesKept) {
    struct Case {
        const char* endpoint;
        const char* bucket;
        const char* key;
        const char* url;
    };
    // In the key, slashes and the characters ~ _ . stay as they are, while spaces, plus, query and
    // fragment marks and non-ASCII bytes are percent-encoded in uppercase hex; an empty key gives
    // the bucket's URL.
    const Case cases[] = {
        {"https://acc.r2.cloudflarestorage.com", "quavel-databases", "databases/0a1b-2c.db",
         "https://acc.r2.cloudflarestorage.com/quavel-databases/databases/0a1b-2c.db"},
        {"http://127.0.0.1:9000/", "b", "a b/c+d~e_f.g", "http://127.0.0.1:9000/b/a%20b/c%2Bd~e_f.g"},
        {"http://store//", "b", "caf\xc3\xa9?x=1#y", "http://store/b/caf%C3%A9%3Fx%3D1%23y"},
        {"https://s3.example.com/prefix", "b", "", "https://s3.example.com/prefix/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(s3ObjectUrl(c.endpoint, c.bucket, c.key), c.url);
}

TEST(S3Headers, TagsLoseTheirQuotesAndDatesBecomeMilliseconds) {
    // unquotedEtag strips the surrounding quotes and a weak W/ prefix.
    EXPECT_EQ(unquotedEtag("\"9e107d9d372bb6826bd81d3542a419d6\""), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(unquotedEtag("W/\"abc\""), "abc");
    EXPECT_EQ(unquotedEtag("abc"), "abc");
    // A lone quote has no matching pair and comes back unchanged.
    EXPECT_EQ(unquotedEtag("\""), "\"");
    EXPECT_EQ(unquotedEtag(""), "");

    // httpDateMs reads an HTTP date as milliseconds since the Unix epoch, so one second past the
    // epoch is 1000, and text that is not a date gives nullopt.
    EXPECT_EQ(httpDateMs("Tue, 15 Dec 2026 06:23:48 GMT"), 1797315828000);
    EXPECT_EQ(httpDateMs("Thu, 01 Jan 1970 00:00:01 GMT"), 1000);
    EXPECT_EQ(httpDateMs("not a date"), std::nullopt);
}

TEST(CloudObjectKey, IsOneObjectPerAccountUnderDatabases) {
    // Each account's database is one object under "databases/", named by the account id with a .db
    // suffix.
    EXPECT_EQ(cloudObjectKey("4f1c2a9e-0b7d-4c3e-9a1f-2d3e4f5a6b7c"), "databases/4f1c2a9e-0b7d-4c3e-9a1f-2d3e4f5a6b7c.db");
}

} // namespace
} // namespace quavel::server
