#pragma once
// Reads the printed text of a picture: leptonica cleans it up (grey, enlarged
// until letters are about 30 pixels high, straightened, background evened
// out) and Tesseract reads it in English. One OCR engine per call.
#include "ai/offline/text_lines.hpp"

#include <string_view>
#include <vector>

struct Pix;

namespace quavel::server::offline {

// JPEG, PNG, WebP, GIF, TIFF or BMP bytes. Throws ReadFailure when the
// picture cannot be opened or is too large.
std::vector<TextLine> readPictureText(std::string_view bytes);

// The same for a picture already in memory (a rendered PDF page); `page` is
// set on every line.
std::vector<TextLine> readPixText(Pix* picture, int page);

} // namespace quavel::server::offline
