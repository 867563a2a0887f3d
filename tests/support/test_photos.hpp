#pragma once
// Photos made on the spot with libvips for the photo preparation's tests and
// benchmarks: camera-like noisy pictures in the formats a receipt arrives in.
#include <vips/vips.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace quavel::test {

struct VipsImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsImagePtr = std::unique_ptr<VipsImage, VipsImageUnref>;

inline void startVips() {
    static const bool ready = VIPS_INIT("quavel-tests") == 0;
    if (!ready) throw std::runtime_error("libvips did not start");
}

// `out` is read after `status` was computed (the operation has run).
inline VipsImagePtr checked(int status, VipsImage** out, const char* what) {
    if (status != 0 || !*out) {
        std::string message = std::string(what) + ": " + vips_error_buffer();
        vips_error_clear();
        throw std::runtime_error(message);
    }
    return VipsImagePtr(*out);
}

// A three-band sRGB picture of grey noise around mid-grey, as a camera sensor
// gives: flat colour would make the encoders' work unrealistically light.
// A blur softens the grain as a phone's own processing does (and keeps a
// HEVC encoder from spending minutes on pure noise).
inline VipsImagePtr noisyPicture(int width, int height, double blurSigma = 0) {
    startVips();
    VipsImage* noise = nullptr;
    auto grey = checked(vips_gaussnoise(&noise, width, height, "mean", 128.0, "sigma", 40.0, nullptr), &noise,
                        "gaussnoise");
    if (blurSigma > 0) {
        VipsImage* blurred = nullptr;
        grey = checked(vips_gaussblur(grey.get(), &blurred, blurSigma, nullptr), &blurred, "gaussblur");
    }
    VipsImage* bands[3] = {grey.get(), grey.get(), grey.get()};
    VipsImage* joined = nullptr;
    auto rgb = checked(vips_bandjoin(bands, &joined, 3, nullptr), &joined, "bandjoin");
    VipsImage* cast = nullptr;
    auto pixels = checked(vips_cast_uchar(rgb.get(), &cast, nullptr), &cast, "cast");
    VipsImage* copy = nullptr;
    return checked(vips_copy(pixels.get(), &copy, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), &copy,
                   "copy");
}

// A picture whose left half is black and right half white.
inline VipsImagePtr halvesPicture(int width, int height) {
    startVips();
    VipsImage* black = nullptr;
    auto left = checked(vips_black(&black, width / 2, height, "bands", 3, nullptr), &black, "black");
    VipsImage* inverted = nullptr;
    auto right = checked(vips_invert(left.get(), &inverted, nullptr), &inverted, "invert");
    VipsImage* joined = nullptr;
    auto both = checked(vips_join(left.get(), right.get(), &joined, VIPS_DIRECTION_HORIZONTAL, nullptr), &joined,
                        "join");
    VipsImage* cast = nullptr;
    auto pixels = checked(vips_cast_uchar(both.get(), &cast, nullptr), &cast, "cast");
    VipsImage* copy = nullptr;
    return checked(vips_copy(pixels.get(), &copy, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr), &copy,
                   "copy");
}

inline std::string takeBuffer(int status, void* buffer, std::size_t length, const char* what) {
    if (status != 0 || !buffer) {
        std::string message = std::string(what) + ": " + vips_error_buffer();
        vips_error_clear();
        throw std::runtime_error(message);
    }
    std::string bytes(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return bytes;
}

inline std::string jpegOf(VipsImage* image, int quality = 92) {
    void* buffer = nullptr;
    std::size_t length = 0;
    const int status = vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, nullptr);
    return takeBuffer(status, buffer, length, "jpegsave");
}

inline std::string pngOf(VipsImage* image) {
    void* buffer = nullptr;
    std::size_t length = 0;
    const int status = vips_pngsave_buffer(image, &buffer, &length, "compression", 1, nullptr);
    return takeBuffer(status, buffer, length, "pngsave");
}

// HEIF with the given codec; throws when this machine's libheif cannot
// encode it (HEVC needs its x265 plug-in, AV1 its aom one).
inline std::string heifOf(VipsImage* image, VipsForeignHeifCompression compression, int quality = 80) {
    void* buffer = nullptr;
    std::size_t length = 0;
    const int status = vips_heifsave_buffer(image, &buffer, &length, "compression", compression, "Q", quality,
                                            "effort", 0, nullptr);
    return takeBuffer(status, buffer, length, "heifsave");
}

// The picture as libvips reads the bytes back, for checking results.
inline VipsImagePtr decoded(const std::string& bytes) {
    startVips();
    VipsImage* image = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
    return checked(image ? 0 : -1, &image, "load");
}

} // namespace quavel::test
