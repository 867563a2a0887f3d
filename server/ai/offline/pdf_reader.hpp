#pragma once
// Reads a PDF's text with Poppler: each page's words regrouped into lines by
// their position, left to right, so statement tables keep their columns. A
// page with (almost) no text layer is rendered and read like a photo.
#include "ai/offline/text_lines.hpp"

#include <string_view>
#include <vector>

namespace quavel::server::offline {

// Throws ReadFailure("This PDF could not be read.") for a broken or locked file.
// Reads at most the first 30 pages.
std::vector<TextLine> readPdfText(std::string_view bytes);

} // namespace quavel::server::offline
