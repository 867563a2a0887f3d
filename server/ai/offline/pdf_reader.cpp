/*
 * Turns PDF bytes into text lines page by page, reading at most the first 30 pages. A page whose
 * text layer holds enough characters is regrouped from Poppler's word boxes by position. Any other
 * page is rendered to greyscale, copied into a leptonica picture and read by OCR through
 * readPixText. The lines of all pages come back in page order, each tagged with its zero-based
 * page index.
 */
#include "ai/offline/pdf_reader.hpp"

#include "ai/offline/offline_parser.hpp"
#include "ai/offline/picture_reader.hpp"
#include "ai/offline/pix_handle.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace quavel::server::offline {
namespace {

// A hostile file must not keep the server busy for long.
constexpr int kMaxPages = 30;
constexpr double kScanDpi = 300.0;
constexpr double kMaxRenderPixels = 36'000'000;
// A page with fewer letters than this in its text layer is taken for a scan.
constexpr std::size_t kMinTextCharacters = 20;

// A word with its vertical extent, kept only until the lines are formed.
struct Placed {
    Word word;
    double top = 0;
    double bottom = 0;
};

std::vector<TextLine> linesOfPage(const std::vector<poppler::text_box>& boxes, int page) {
    std::vector<Placed> placed;
    for (const auto& box : boxes) {
        auto bytes = box.text().to_utf8();
        std::string text(bytes.begin(), bytes.end());
        if (text.empty()) continue;
        auto r = box.bbox();
        placed.push_back({Word{std::move(text), r.left(), r.right()}, r.top(), r.bottom()});
    }
    // Sorting by top + bottom (twice the middle) orders the words top to bottom without dividing.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.top + a.bottom < b.top + b.bottom;
    });
    // Words whose middles lie within half a letter's height share a line.
    std::vector<TextLine> lines;
    double lineMiddle = 0;
    double lineHeight = 0;
    for (auto& p : placed) {
        double middle = (p.top + p.bottom) / 2;
        // The height is at least 1, so even a zero-height box has some tolerance.
        double height = std::max(1.0, p.bottom - p.top);
        // The line's middle and height stay those of its first word. Example: a first word with
        // middle 100 and height 10; a word with middle 104 and height 12 joins it (4 ≤ 5), while
        // one with middle 106 starts a new line.
        if (lines.empty() || std::abs(middle - lineMiddle) > std::min(height, lineHeight) / 2) {
            lines.emplace_back();
            lines.back().page = page;
            lineMiddle = middle;
            lineHeight = height;
        }
        lines.back().words.push_back(std::move(p.word));
    }
    for (auto& line : lines) {
        std::sort(line.words.begin(), line.words.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
    }
    return lines;
}

std::vector<TextLine> scanPage(const poppler::page& page, int index) {
    auto rect = page.page_rect();
    double dpi = kScanDpi;
    // Page sizes are in points (72 per inch). Example: a 612×792 page at 300 dpi is about 8.4
    // million pixels and renders as is. A page four times as wide and tall is about 134.6 million
    // pixels, so it gets 300 × √(36/134.6) ≈ 155 dpi.
    double pixels = rect.width() * rect.height() * (dpi / 72) * (dpi / 72);
    if (pixels > kMaxRenderPixels) dpi *= std::sqrt(kMaxRenderPixels / pixels);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    poppler::image image = renderer.render_page(&page, dpi, dpi);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return {};

    // Copied pixel by pixel because Poppler's byte rows and leptonica's rows of 32-bit words
    // differ in layout; SET_DATA_BYTE places each byte where leptonica expects it.
    PixPtr pix(pixCreate(image.width(), image.height(), 8));
    if (!pix) return {};
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    const char* source = image.const_data();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(source + static_cast<long>(y) * image.bytes_per_row());
        l_uint32* line = data + static_cast<long>(y) * wpl;
        for (int x = 0; x < image.width(); ++x) SET_DATA_BYTE(line, x, row[x]);
    }
    return readPixText(pix.get(), index);
}

} // namespace

std::vector<TextLine> readPdfText(std::string_view bytes) {
    // Poppler's loader takes an int length, so inputs beyond INT_MAX are refused along with empty
    // ones.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) throw ReadFailure("This PDF could not be read.");
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!doc || doc->is_locked()) throw ReadFailure("This PDF could not be read.");

    std::vector<TextLine> all;
    const int pages = std::min(doc->pages(), kMaxPages);
    for (int i = 0; i < pages; ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) continue;
        auto boxes = page->text_list();
        std::size_t characters = 0;
        for (const auto& b : boxes) characters += b.text().size();
        // A text layer under kMinTextCharacters characters, counted over all boxes of the page,
        // sends the page to rendering and OCR.
        auto lines = characters >= kMinTextCharacters ? linesOfPage(boxes, i) : scanPage(*page, i);
        all.insert(all.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    return all;
}

} // namespace quavel::server::offline
