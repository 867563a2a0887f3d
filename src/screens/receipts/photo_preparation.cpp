#include "screens/receipts/photo_preparation.hpp"

#include "screens/receipts/parser_call.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quavel::screens::receipts {

namespace {

constexpr const char* kNotConverted = "The receipt image could not be converted. Please try another photo.";
constexpr const char* kNotOpened = "This receipt image could not be opened. Convert it to JPEG or PNG and try again.";
constexpr const char* kNotJpeg = "The receipt image could not be converted to JPEG. Please choose another image.";
constexpr const char* kNotPrepared =
    "This receipt image could not be prepared. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC, or HEIF image.";

constexpr int kJpegQuality = 88;
// Far above any camera; a picture claiming more is a decompression bomb.
constexpr std::int64_t kMaxPixels = 200'000'000;

constexpr std::array kPhotoTypes{"image/jpeg", "image/png",  "image/webp", "image/gif",
                                 "image/avif", "image/heic", "image/heif"};
constexpr std::array kPhotoEndings{"jpg", "jpeg", "png", "webp", "gif", "avif", "heic", "heif"};
constexpr std::array kHeifTypes{"image/heic", "image/heif"};
constexpr std::array kHeifEndings{"heic", "heif"};
// libvips' loaders for the pictures we take. Its other loaders (PDF,
// ImageMagick, TIFF, …) stay unused: those files are no receipt photos.
// The HEIF loader reads AVIF as well as HEIC.
constexpr std::array kPhotoLoaders{"VipsForeignLoadJpegBuffer", "VipsForeignLoadPngBuffer",
                                   "VipsForeignLoadWebpBuffer", "VipsForeignLoadNsgifBuffer",
                                   "VipsForeignLoadHeifBuffer"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && equalsIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

template <std::size_t N>
bool typeIn(std::string_view mimeType, const std::array<const char*, N>& types) {
    return std::any_of(types.begin(), types.end(), [&](const char* t) { return equalsIgnoringCase(mimeType, t); });
}

template <std::size_t N>
bool nameEndsIn(std::string_view fileName, const std::array<const char*, N>& endings) {
    return std::any_of(endings.begin(), endings.end(),
                       [&](const char* e) { return endsWithIgnoringCase(fileName, e); });
}

// libvips starts once per process; its operation cache is off so a user's
// photo is not kept in memory after its preparation.
bool vipsReady() {
    static const bool ready = [] {
        if (VIPS_INIT("quavel") != 0) return false;
        vips_cache_set_max(0);
        return true;
    }();
    return ready;
}

struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

// Ends one preparation on this thread: libvips' error text (kept per
// process) is dropped and the thread's buffers are given back, since
// background workers may come and go.
struct VipsCallScope {
    ~VipsCallScope() {
        vips_error_clear();
        vips_thread_shutdown();
    }
};

bool isPhotoLoader(const char* loader) {
    return loader && std::any_of(kPhotoLoaders.begin(), kPhotoLoaders.end(),
                                 [&](const char* l) { return std::string_view(loader) == l; });
}

// A whole-file read that fails on a truncated or damaged picture instead of
// drawing the missing part grey.
constexpr const char* kStrictLoad = "[fail_on=truncated]";

// The picture decoded at its prepared size, upright and in sRGB without
// transparency; none when it cannot be decoded.
Image decodePrepared(std::string_view bytes, PixelSize limit, PixelSize& size) {
    Image header(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
    if (!header) return nullptr;
    PixelSize original{vips_image_get_width(header.get()), vips_image_get_height(header.get())};
    if (original.width <= 0 || original.height <= 0 ||
        std::int64_t{original.width} * original.height > kMaxPixels)
        return nullptr;
    // A phone photo stored sideways is shown (and prepared) upright.
    if (vips_image_get_orientation_swap(header.get())) std::swap(original.width, original.height);
    size = preparedSize(original, limit);

    // Shrink-on-load where the format has it (JPEG, HEIF's thumbnails), then
    // a high-quality resample to exactly the prepared size; rotates upright.
    VipsImage* out = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &out, size.width, "height",
                              size.height, "size", VIPS_SIZE_FORCE, "option_string", kStrictLoad, nullptr) != 0)
        return nullptr;
    Image image(out);

    if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME)) {
        // Phones shoot in wider gamuts; the profile goes with the metadata,
        // so the colours are moved into sRGB first.
        if (vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, nullptr) != 0) return nullptr;
        image.reset(out);
    }
    const VipsInterpretation kind = vips_image_get_interpretation(image.get());
    if (kind != VIPS_INTERPRETATION_sRGB && kind != VIPS_INTERPRETATION_B_W) {
        // CMYK, 16-bit and the like: JPEG readers expect 8-bit sRGB.
        if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return nullptr;
        image.reset(out);
    }
    if (vips_image_hasalpha(image.get())) {
        // JPEG has no transparency; a transparent background would turn
        // black and hide the receipt's black print, so it is made white.
        VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
        const int failed = vips_flatten(image.get(), &out, "background", white, nullptr);
        vips_area_unref(VIPS_AREA(white));
        if (failed != 0) return nullptr;
        image.reset(out);
    }
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
        if (vips_cast(image.get(), &out, VIPS_FORMAT_UCHAR, nullptr) != 0) return nullptr;
        image.reset(out);
    }
    // Decode now, so a damaged file shows as one that could not be opened
    // and not as a failed JPEG encoding.
    out = vips_image_copy_memory(image.get());
    if (!out) return nullptr;
    image.reset(out);
    return image;
}

// "strip": no location or camera details leave the machine.
bool encodeJpeg(VipsImage* image, std::string& out) {
    void* jpeg = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(image, &jpeg, &length, "Q", kJpegQuality, "strip", TRUE, nullptr) != 0 || !jpeg)
        return false;
    out.assign(static_cast<const char*>(jpeg), length);
    g_free(jpeg);
    return true;
}

} // namespace

bool isAcceptedPhoto(std::string_view mimeType, std::string_view fileName) {
    return typeIn(mimeType, kPhotoTypes) || nameEndsIn(fileName, kPhotoEndings);
}

bool isHeifPhoto(std::string_view mimeType, std::string_view fileName) {
    return typeIn(mimeType, kHeifTypes) || nameEndsIn(fileName, kHeifEndings);
}

PixelSize preparedSize(PixelSize original, PixelSize limit) {
    if (original.width <= limit.width && original.height <= limit.height) return original;
    const double scale = std::min(static_cast<double>(limit.width) / original.width,
                                  static_cast<double>(limit.height) / original.height);
    // A sliver of a picture still keeps one pixel each way.
    return {std::max(1, static_cast<int>(std::lround(original.width * scale))),
            std::max(1, static_cast<int>(std::lround(original.height * scale)))};
}

std::string PreparedPhoto::dataUrl() const { return dataUrlOf("image/jpeg", jpeg); }

std::variant<PreparedPhoto, PhotoFailure> preparePhoto(std::string_view bytes, std::string_view mimeType,
                                                       std::string_view fileName) {
    const bool heif = isHeifPhoto(mimeType, fileName);
    if (!vipsReady()) return PhotoFailure{heif ? kNotConverted : kNotOpened};
    VipsCallScope scope;

    // What the file is comes from its first bytes, whatever its name says.
    const char* loader = bytes.empty() ? nullptr : vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (!isPhotoLoader(loader)) return PhotoFailure{heif ? kNotConverted : kNotPrepared};
    PreparedPhoto photo;
    Image image = decodePrepared(bytes, PixelSize{1800, 3840}, photo.size);
    // A HEIC/HEIF photo's first picture is decoded straight to the prepared
    // size: a JPEG in between would only lose detail.
    if (!image) return PhotoFailure{heif ? kNotConverted : kNotOpened};

    if (!encodeJpeg(image.get(), photo.jpeg)) return PhotoFailure{kNotJpeg};
    return photo;
}

std::optional<PreparedPhoto> shrinkPicture(std::string_view bytes, PixelSize limit) {
    if (!vipsReady()) return std::nullopt;
    VipsCallScope scope;
    const char* loader = bytes.empty() ? nullptr : vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (!isPhotoLoader(loader)) return std::nullopt;
    PreparedPhoto photo;
    Image image = decodePrepared(bytes, limit, photo.size);
    if (!image || !encodeJpeg(image.get(), photo.jpeg)) return std::nullopt;
    return photo;
}

} // namespace quavel::screens::receipts
