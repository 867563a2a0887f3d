#pragma once
// Photos for the receipt and statement parsers: which files count as photos,
// the HEIC/HEIF conversion, and the shrink to at most 1800 × 3840 (never
// enlarged) as a JPEG at quality 0.88. libvips (with libheif) does the
// decoding and the drawing. Safe to call off the interface thread.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quavel::screens::receipts {

// What a scan of a file that is no photo says.
inline constexpr std::string_view kNotAPhotoMessage =
    "Receipt scanning needs an image file. Choose a JPEG, PNG, WebP, GIF, AVIF, HEIC, or HEIF photo.";

// The file-name endings and MIME types a receipt photo may have.
bool isAcceptedPhoto(std::string_view mimeType, std::string_view fileName);
bool isHeifPhoto(std::string_view mimeType, std::string_view fileName);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};
// 4000×3000 → 1800×1350; 1000×5000 → 768×3840; 1200×900 stays.
PixelSize preparedSize(PixelSize original, PixelSize limit = {1800, 3840});

struct PreparedPhoto {
    std::string jpeg; // the JPEG bytes
    PixelSize size;
    // "data:image/jpeg;base64,…" as the parsers take it.
    std::string dataUrl() const;
};

// A failure carries the text the user sees (the scan error).
struct PhotoFailure {
    std::string message;
};

// The whole preparation of a held file: a HEIC/HEIF photo is first turned
// into a JPEG (first picture), then the picture is decoded, shrunk and
// encoded. What the bytes are is read from the bytes themselves; the type and
// name only say whether the file was handed over as HEIC/HEIF. Every failure
// text is the user's. The refusal of a file that is no photo at all
// (isAcceptedPhoto) is the caller's: statement import prepares any non-PDF.
std::variant<PreparedPhoto, PhotoFailure> preparePhoto(std::string_view bytes, std::string_view mimeType,
                                                       std::string_view fileName);

// Any picture the preparation reads, shrunk to fit `limit` (never enlarged),
// upright, in sRGB and stripped, as a JPEG: for pictures that are no receipt,
// such as the avatar. None when the bytes are no picture it reads.
std::optional<PreparedPhoto> shrinkPicture(std::string_view bytes, PixelSize limit);

} // namespace quavel::screens::receipts
