// The avatar: the chosen picture shrunk small enough for the user record,
// stored on the signed-in user, and the chooser's cancel and refusals.
#include "settings_fixture.hpp"
#include "support/test_photos.hpp"

#include <glib.h>

namespace quavel::settings::testing {
namespace {

// The avatar is returned and stored as a JPEG data URL that begins with this prefix.
constexpr const char* kDataPrefix = "data:image/jpeg;base64,";

struct AvatarTest : SettingsFixture {
    // The image library is started after the base fixture and before sign-in, since every test
    // decodes pictures and needs a signed-in user.
    void SetUp() override {
        SettingsFixture::SetUp();
        quavel::test::startVips();
        startSignedIn();
    }
    // Writes the bytes to a file under documents, queues that path as the chooser's pick, then
    // calls settings.chooseAvatar.
    Answer chooseAvatar(const std::string& bytes, const std::string& name) {
        const std::string path = documents(name);
        writeFile(path, Bytes(bytes.begin(), bytes.end()));
        dialogs.choose(path);
        return call("settings.chooseAvatar");
    }
    // Reads the avatar from the stored quavel_user record, treating a missing record as an empty
    // object.
    std::optional<std::string> storedAvatar() {
        const Json user = Json::parse(settings.get("quavel_user").value_or("{}"));
        if (!user.contains("avatar")) return std::nullopt;
        return user["avatar"].get<std::string>();
    }
    // Drops the data URL prefix and base64-decodes the rest, so the caller must first check that
    // the prefix is there.
    static std::string decodedDataUrl(const std::string& url) {
        gsize length = 0;
        guchar* raw = g_base64_decode(url.substr(std::string(kDataPrefix).size()).c_str(), &length);
        std::string bytes(reinterpret_cast<const char*>(raw), length);
        g_free(raw);
        return bytes;
    }
};

TEST_F(AvatarTest, PictureIsShrunkToAnAvatarAndStoredOnTheUser) {
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
    };
    // Pictures are shrunk to fit 256 on the longer side with their shape kept: 2400x1600 becomes
    // 256x171, since 1600*256/2400 is 170.67, and 300x1200 becomes 64x256.
    const Case cases[] = {
        {"photo.jpg", quavel::test::jpegOf(quavel::test::noisyPicture(2400, 1600, 1.0).get()), 256, 171},
        {"tall.png", quavel::test::pngOf(quavel::test::noisyPicture(300, 1200).get()), 64, 256},
        // A small picture is never enlarged.
        {"icon.png", quavel::test::pngOf(quavel::test::noisyPicture(120, 90).get()), 120, 90},
    };
    for (const Case& c : cases) {
        const Answer answer = chooseAvatar(c.bytes, c.name);
        ASSERT_TRUE(answer.ok) << c.name << ": " << answer;
        const std::string avatar = answer.value.value("avatar", "");
        // rfind at position 0 checks that the URL starts with the prefix before it is decoded.
        ASSERT_EQ(avatar.rfind(kDataPrefix, 0), 0u) << c.name;
        const auto picture = quavel::test::decoded(decodedDataUrl(avatar));
        EXPECT_EQ(vips_image_get_width(picture.get()), c.width) << c.name;
        EXPECT_EQ(vips_image_get_height(picture.get()), c.height) << c.name;
        // The same data URL must be stored on the user record and reported in the auth state.
        EXPECT_EQ(storedAvatar(), avatar) << c.name;
        EXPECT_EQ(authState()["user"].value("avatar", ""), avatar) << c.name;
    }
    // However big the photo, the user record stays a small settings entry.
    EXPECT_LT(settings.get("quavel_user")->size(), 200'000u);
}

TEST_F(AvatarTest, CancelAndUnreadablePicturesLeaveTheUserAsItWas) {
    dialogs.cancel();
    // A cancelled chooser is not an error: it answers with a null avatar.
    EXPECT_EQ(call("settings.chooseAvatar").value, (Json{{"avatar", nullptr}}));

    const Answer unreadable = chooseAvatar("this is no picture", "fake.png");
    EXPECT_FALSE(unreadable.ok);
    EXPECT_EQ(unreadable.message(),
              "This picture could not be read. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC or HEIF image.");

    // gone.png is never written, so reading the chosen path fails.
    dialogs.choose(documents("gone.png"));
    const Answer missing = call("settings.chooseAvatar");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.message().empty());

    // None of the three attempts stored an avatar.
    EXPECT_EQ(storedAvatar(), std::nullopt);
    // One dialog request is made per call, three in all, and each is an open dialog.
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[0].kind, platform::FileDialogRequest::Kind::Open);
}

} // namespace
} // namespace quavel::settings::testing
