/*
 * Tests for turning an uploaded request body into a held page upload. UploadBody gathers chunks up
 * to a byte limit and stays too large once a chunk crosses it. holdUpload then either answers 413
 * or stores the bytes, with a decoded name and a type, in PageUploads and answers 200 with the id
 * to look them up. Helper functions supply the JSON refusals and read the file name and type from
 * header values.
 */
#include "host/upload_request.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace quavel::host {
namespace {

TEST(UploadBody, KeepsChunksUpToTheLimitAndNothingPastIt) {
    // With a limit of 10, chunks of 4 and 6 bytes land exactly on 10 and are kept. One more byte
    // crosses the limit.
    UploadBody body(10);
    EXPECT_TRUE(body.append("abcd"));
    EXPECT_TRUE(body.append("efghij")); // exactly at the limit
    EXPECT_FALSE(body.tooLarge());
    EXPECT_FALSE(body.append("k"));
    EXPECT_TRUE(body.tooLarge());
    // Once too large, even an empty append is refused.
    EXPECT_FALSE(body.append("")); // stays refused
    // After a refusal, take returns nothing, so earlier chunks are dropped as well.
    EXPECT_EQ(body.take(), "");    // what was read is not kept
}

TEST(UploadBody, ARefusedBodyAnswers413AndIsNotHeld) {
    platform::PageUploads uploads;
    UploadBody body(4);
    body.append("12345");
    const UploadAnswer answer = holdUpload(body, "big.jpg", "image/jpeg", uploads);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(nlohmann::json::parse(answer.json), (nlohmann::json{{"error", "This file is too large."}}));
    EXPECT_EQ(uploads.size(), 0u);
}

TEST(UploadBody, AWholeBodyIsHeldUnderTheIdItAnswers) {
    platform::PageUploads uploads;
    UploadBody body;
    body.append("\xFF\xD8\xFF");
    // The explicit length keeps the embedded zero byte, which a plain C string would cut off.
    body.append(std::string("\0\x01", 2));
    // The name header is percent-decoded before it is stored: %20 becomes a space and %C3%BC
    // becomes ü.
    const UploadAnswer answer = holdUpload(body, "Kassenbon%20M%C3%BCller.HEIC", "image/heic", uploads);
    ASSERT_EQ(answer.status, 200);
    const auto id = nlohmann::json::parse(answer.json).at("id").get<std::string>();
    const platform::PageUpload* held = uploads.find(id);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->name, "Kassenbon Müller.HEIC");
    EXPECT_EQ(held->mimeType, "image/heic");
    EXPECT_EQ(held->bytes, std::string("\xFF\xD8\xFF\0\x01", 5));
}

TEST(UploadRequest, RefusalsAnswerJsonErrors) {
    for (const UploadAnswer& answer : {uploadMethodRefused(), uploadUnreadable()}) {
        EXPECT_GE(answer.status, 400);
        EXPECT_TRUE(nlohmann::json::parse(answer.json).at("error").is_string());
    }
    EXPECT_EQ(uploadMethodRefused().status, 405);
    EXPECT_EQ(uploadUnreadable().status, 400);
}

TEST(UploadRequest, NameAndTypeFromTheHeaders) {
    struct NameCase {
        const char* header;
        const char* name;
    };
    // A missing header, an empty one, bytes that are not UTF-8 or a broken escape all fall back to
    // "file".
    const std::vector<NameCase> names{
        {nullptr, "file"},
        {"", "file"},
        {"receipt.jpg", "receipt.jpg"},
        {"%E2%80%94%20scan%20%F0%9F%8E%89.png", "— scan 🎉.png"},
        {"%FF%FE.jpg", "file"}, // not UTF-8 text
        {"%", "file"},          // a broken escape
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.header ? c.header : "(none)");
        EXPECT_EQ(uploadFileName(c.header), c.name);
    }
    struct TypeCase {
        const char* header;
        const char* type;
    };
    // The type is lowercased, trimmed and cut at ';'. application/octet-stream counts as no type
    // at all.
    const std::vector<TypeCase> types{
        {nullptr, ""},
        {"application/octet-stream", ""},
        {"image/jpeg", "image/jpeg"},
        {"Image/PNG; charset=binary", "image/png"},
        {" application/pdf ", "application/pdf"},
    };
    for (const TypeCase& c : types) {
        SCOPED_TRACE(c.header ? c.header : "(none)");
        EXPECT_EQ(uploadFileType(c.header), c.type);
    }
}

} // namespace
} // namespace quavel::host
