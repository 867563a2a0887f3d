// When the bucket serves, what the storage test says is missing, and the
// addresses the requests go to.
#include "cloud/bucket_settings.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quavel::server {
namespace {

const BucketSettings kComplete{"0123456789abcdef0123456789abcdef", "quavel-databases", "AKID", "secret"};

TEST(BucketSettings, EveryMissingSettingIsNamedInTheConsolesOrder) {
    struct Case {
        BucketSettings settings;
        std::vector<std::string> missing;
        const char* message;
    };
    const Case cases[] = {
        {{}, {"Account ID", "Bucket Name", "Access Key ID", "Secret Access Key"},
         "R2 is not configured: missing Account ID, Bucket Name, Access Key ID, Secret Access Key."},
        {{"acc", "", "AKID", ""}, {"Bucket Name", "Secret Access Key"},
         "R2 is not configured: missing Bucket Name, Secret Access Key."},
        {{"acc", "bucket", "AKID", ""}, {"Secret Access Key"}, "R2 is not configured: missing Secret Access Key."},
        {kComplete, {}, nullptr},
    };
    for (const auto& c : cases) {
        const auto missing = missingBucketSettings(c.settings);
        EXPECT_EQ(missing, c.missing);
        if (c.message) {
            EXPECT_EQ(notConfiguredMessage(missing), c.message);
            EXPECT_EQ(bucketConfig(c.settings, ""), std::nullopt) << "an incomplete set never serves";
        }
    }
}

TEST(BucketSettings, TheAccountsOwnAddressServesUnlessAnEndpointIsGiven) {
    const auto own = bucketConfig(kComplete, "");
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->endpoint, "https://0123456789abcdef0123456789abcdef.r2.cloudflarestorage.com");
    EXPECT_EQ(own->bucket, "quavel-databases");
    EXPECT_EQ(own->accessKeyId, "AKID");
    EXPECT_EQ(own->secretAccessKey, "secret");

    const auto given = bucketConfig(kComplete, "http://127.0.0.1:9000");
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->endpoint, "http://127.0.0.1:9000");
    // With an endpoint given, the account id does not go into any address.
    BucketSettings odd = kComplete;
    odd.accountId = "not/a host";
    EXPECT_NO_THROW(bucketConfig(odd, "http://127.0.0.1:9000"));
}

TEST(BucketSettings, AnAccountIdOrBucketThatCannotBePartOfTheAddressIsRefusedWithAReason) {
    struct Case {
        const char* accountId;
        std::string bucket;
        const char* reason;
    };
    const Case cases[] = {
        {"evil.example.com/x", "quavel-databases", "account ID"},
        {"acc@host", "quavel-databases", "account ID"},
        {"acc", "Upper-Case", "bucket name"},
        {"acc", "a/b", "bucket name"},
        {"acc", "ab", "bucket name"},
        {"acc", std::string(64, 'b'), "bucket name"},
    };
    for (const auto& c : cases) {
        BucketSettings settings = kComplete;
        settings.accountId = c.accountId;
        settings.bucketName = c.bucket;
        try {
            bucketConfig(settings, "");
            ADD_FAILURE() << c.accountId << " / " << c.bucket << " was taken";
        } catch (const std::invalid_argument& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos) << refused.what();
        }
    }
}

TEST(S3Endpoint, OnlyHttpAddressesWithAHostAreTakenWithoutTheirTrailingSlash) {
    struct Case {
        const char* given;
        const char* taken; // nullptr: refused
    };
    const Case cases[] = {
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
        {" https://s3.example.com/ ", "https://s3.example.com"},
        {"https://s3.example.com/tenant//", "https://s3.example.com/tenant"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"ftp://127.0.0.1", nullptr},
        {"127.0.0.1:9000", nullptr},
        {"https://", nullptr},
        {"https:///path", nullptr},
        {"http://user:password@host", nullptr},
        {"http://host/?x=1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        if (c.taken) {
            EXPECT_EQ(checkedS3Endpoint(c.given), c.taken);
        } else {
            EXPECT_THROW(checkedS3Endpoint(c.given), std::invalid_argument) << c.given;
        }
    }
}

} // namespace
} // namespace quavel::server
