#include "screens/receipts/photo_preparation.hpp"

#include "support/test_photos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavel::screens::receipts {
namespace {

constexpr const char* kNotConverted = "The receipt image could not be converted. Please try another photo.";
constexpr const char* kNotOpened = "This receipt image could not be opened. Convert it to JPEG or PNG and try again.";
constexpr const char* kNotPrepared =
    "This receipt image could not be prepared. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC, or HEIF image.";

TEST(ReceiptPhotoFiles, AcceptedByTypeOrNameEnding) {
    struct Case {
        const char* type;
        const char* name;
        bool accepted;
        bool heif;
    };
    const std::vector<Case> cases{
        {"image/jpeg", "IMG_0001", true, false},
        {"image/png", "", true, false},
        {"image/webp", "a", true, false},
        {"image/gif", "a", true, false},
        {"image/avif", "a", true, false},
        {"image/heic", "a", true, true},
        {"image/heif", "a", true, true},
        {"IMAGE/JPEG", "a", true, false},
        {"", "receipt.HEIC", true, true}, // a chooser that knows no type for HEIC
        {"", "receipt.heif", true, true},
        {"", "receipt.JPG", true, false},
        {"", "receipt.jpeg", true, false},
        {"application/octet-stream", "scan.Png", true, false},
        {"", "photo.webp", true, false},
        {"", "photo.gif", true, false},
        {"", "photo.avif", true, false},
        {"application/pdf", "statement.pdf", false, false},
        {"image/tiff", "scan.tiff", false, false},
        {"image/bmp", "scan.bmp", false, false},
        {"text/plain", "notes.txt", false, false},
        {"", "", false, false},
        {"", "jpg", true, false}, // only the ending counts, as the chooser filters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        EXPECT_EQ(isAcceptedPhoto(c.type, c.name), c.accepted);
        EXPECT_EQ(isHeifPhoto(c.type, c.name), c.heif);
    }
}

TEST(ReceiptPhotoFiles, PreparedSizeShrinksToTheLimitsAndNeverEnlarges) {
    struct Case {
        PixelSize original;
        PixelSize prepared;
    };
    const std::vector<Case> cases{
        {{4000, 3000}, {1800, 1350}},
        {{1000, 5000}, {768, 3840}},
        {{1200, 900}, {1200, 900}},
        {{1800, 3840}, {1800, 3840}}, // at the limits: kept
        {{1801, 100}, {1800, 100}},   // 99.94 rounds to 100
        {{100, 3841}, {100, 3840}},
        {{3000, 4000}, {1800, 2400}}, // a portrait phone photo
        {{20000, 10}, {1800, 1}},     // a sliver keeps one pixel
        {{1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.original.width) + "x" + std::to_string(c.original.height));
        EXPECT_EQ(preparedSize(c.original), c.prepared);
    }
    EXPECT_EQ(preparedSize({4000, 3000}, {1000, 1000}), (PixelSize{1000, 750}));
}

PreparedPhoto prepared(const std::string& bytes, const char* type, const char* name) {
    auto result = preparePhoto(bytes, type, name);
    if (auto* failure = std::get_if<PhotoFailure>(&result)) {
        ADD_FAILURE() << "failed: " << failure->message;
        return {};
    }
    return std::get<PreparedPhoto>(std::move(result));
}

std::string failureOf(const std::string& bytes, const char* type, const char* name) {
    auto result = preparePhoto(bytes, type, name);
    if (auto* failure = std::get_if<PhotoFailure>(&result)) return failure->message;
    return "(prepared)";
}

double brightnessAt(VipsImage* image, int x, int y) {
    double* values = nullptr;
    int count = 0;
    if (vips_getpoint(image, &values, &count, x, y, nullptr) != 0 || count == 0) {
        ADD_FAILURE() << "no pixel at " << x << "," << y;
        return -1;
    }
    const double first = values[0];
    g_free(values);
    return first;
}

// The prepared bytes are a JPEG of the size they claim.
void expectJpegOfSize(const PreparedPhoto& photo, PixelSize size) {
    EXPECT_EQ(photo.size, size);
    ASSERT_FALSE(photo.jpeg.empty());
    EXPECT_EQ(photo.jpeg.substr(0, 3), "\xFF\xD8\xFF");
    auto image = test::decoded(photo.jpeg);
    EXPECT_EQ(vips_image_get_width(image.get()), size.width);
    EXPECT_EQ(vips_image_get_height(image.get()), size.height);
}

TEST(ReceiptPhotoPreparation, ShrinksLargePhotosAndKeepsSmallOnes) {
    struct Case {
        const char* what;
        PixelSize original;
        bool png;
        PixelSize prepared;
    };
    const std::vector<Case> cases{
        {"12 MP camera JPEG", {4000, 3000}, false, {1800, 1350}},
        {"long receipt PNG", {1000, 5000}, true, {768, 3840}},
        {"small PNG", {1200, 900}, true, {1200, 900}},
        {"small JPEG", {640, 480}, false, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = test::noisyPicture(c.original.width, c.original.height);
        const std::string bytes = c.png ? test::pngOf(picture.get()) : test::jpegOf(picture.get());
        expectJpegOfSize(prepared(bytes, c.png ? "image/png" : "image/jpeg", "receipt"), c.prepared);
    }
}

TEST(ReceiptPhotoPreparation, ReadsWhatTheBytesAreNotWhatTheNameSays) {
    auto picture = test::noisyPicture(300, 200);
    // A PNG saved under a .jpg name with no type is still prepared.
    expectJpegOfSize(prepared(test::pngOf(picture.get()), "", "receipt.jpg"), {300, 200});

    const std::string text = "Coffee 3.50\nBagel 2.25\nTotal 5.75\n";
    const std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    EXPECT_EQ(failureOf(text, "text/plain", "receipt.txt"), kNotPrepared);
    EXPECT_EQ(failureOf(text, "image/jpeg", "receipt.jpg"), kNotPrepared);
    EXPECT_EQ(failureOf(pdf, "application/pdf", "statement.pdf"), kNotPrepared);
    EXPECT_EQ(failureOf("", "image/png", "empty.png"), kNotPrepared);
    // Claimed as HEIC, the conversion is what fails.
    EXPECT_EQ(failureOf(text, "", "receipt.HEIC"), kNotConverted);
}

TEST(ReceiptPhotoPreparation, ADamagedPictureCannotBeOpened) {
    auto picture = test::noisyPicture(800, 600);
    const std::string jpeg = test::jpegOf(picture.get());
    const std::string png = test::pngOf(picture.get());
    EXPECT_EQ(failureOf(jpeg.substr(0, jpeg.size() / 2), "image/jpeg", "cut.jpg"), kNotOpened);
    EXPECT_EQ(failureOf(png.substr(0, png.size() / 2), "image/png", "cut.png"), kNotOpened);
}

TEST(ReceiptPhotoPreparation, TurnsASidewaysPhoneShotUprightAndDropsItsMetadata) {
    // Stored 400 × 200 with EXIF orientation 6: shown turned a quarter
    // clockwise, so its left (black) half is at the top.
    auto picture = test::halvesPicture(400, 200);
    VipsImage* tagged = nullptr;
    ASSERT_EQ(vips_copy(picture.get(), &tagged, nullptr), 0);
    test::VipsImagePtr sideways(tagged);
    vips_image_set_int(sideways.get(), VIPS_META_ORIENTATION, 6);
    const std::string jpeg = test::jpegOf(sideways.get());
    ASSERT_EQ(vips_image_get_orientation(test::decoded(jpeg).get()), 6);
    // (A HEIC photo says how it is turned in its own boxes, which libheif
    // applies while decoding; its EXIF orientation is rightly not read again.)

    const PreparedPhoto photo = prepared(jpeg, "image/jpeg", "IMG_2041.jpg");
    expectJpegOfSize(photo, {200, 400});
    auto result = test::decoded(photo.jpeg);
    EXPECT_LT(brightnessAt(result.get(), 100, 50), 40.0);
    EXPECT_GT(brightnessAt(result.get(), 100, 350), 215.0);
    // Nothing tells the server where or with what the photo was taken, and
    // nothing turns it a second time.
    EXPECT_EQ(vips_image_get_typeof(result.get(), VIPS_META_EXIF_NAME), 0u);
    EXPECT_EQ(vips_image_get_orientation(result.get()), 1);
}

TEST(ReceiptPhotoPreparation, ATransparentBackgroundBecomesWhite) {
    // A screenshot-like PNG: black print on a fully transparent background.
    auto picture = test::halvesPicture(200, 100);
    VipsImage* alpha = nullptr;
    ASSERT_EQ(vips_black(&alpha, 200, 100, nullptr), 0);
    test::VipsImagePtr clear(alpha);
    VipsImage* joined = nullptr;
    ASSERT_EQ(vips_bandjoin2(picture.get(), clear.get(), &joined, nullptr), 0);
    test::VipsImagePtr transparent(joined);
    VipsImage* cast = nullptr;
    ASSERT_EQ(vips_cast_uchar(transparent.get(), &cast, nullptr), 0);
    test::VipsImagePtr rgba(cast);

    const PreparedPhoto photo = prepared(test::pngOf(rgba.get()), "image/png", "shot.png");
    auto result = test::decoded(photo.jpeg);
    EXPECT_EQ(vips_image_get_bands(result.get()), 3);
    EXPECT_GT(brightnessAt(result.get(), 20, 50), 215.0); // not black
}

// HEIC needs libheif's HEVC encoder to be made here; without it, AVIF (the
// same HEIF container and loader, AV1 inside) stands in.
struct HeifSample {
    std::string bytes;
    const char* type;
    const char* name;
};
HeifSample heifSample(VipsImage* picture) {
    try {
        return {test::heifOf(picture, VIPS_FOREIGN_HEIF_COMPRESSION_HEVC), "image/heic", "IMG_0042.HEIC"};
    } catch (const std::exception&) {
        return {test::heifOf(picture, VIPS_FOREIGN_HEIF_COMPRESSION_AV1), "image/avif", "IMG_0042.avif"};
    }
}

TEST(ReceiptPhotoPreparation, ConvertsHeifPhotosByTypeOrName) {
    // Flat halves: a noisy picture takes the HEVC encoder many seconds.
    auto picture = test::halvesPicture(2000, 1000);
    const HeifSample sample = heifSample(picture.get());
    RecordProperty("heif_sample", sample.type);
    expectJpegOfSize(prepared(sample.bytes, sample.type, sample.name), {1800, 900});
    // A chooser that reports no type: the name ending is enough.
    expectJpegOfSize(prepared(sample.bytes, "", sample.name), {1800, 900});

    // A damaged one fails in the conversion when it was handed over as HEIC.
    const std::string cut = sample.bytes.substr(0, sample.bytes.size() / 2);
    EXPECT_EQ(failureOf(cut, "", "IMG_0042.HEIC"), kNotConverted);
}

TEST(ReceiptPhotoPreparation, DataUrlCarriesTheJpeg) {
    PreparedPhoto photo;
    photo.jpeg = std::string("\xFF\xD8\xFF\xE0", 4);
    EXPECT_EQ(photo.dataUrl(), "data:image/jpeg;base64,/9j/4A==");
}

} // namespace
} // namespace quavel::screens::receipts
