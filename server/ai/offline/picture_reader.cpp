#include "ai/offline/picture_reader.hpp"

#include "ai/offline/offline_parser.hpp"
#include "ai/offline/pix_handle.hpp"

#if QUAVEL_OFFLINE_OPENMP
#include <omp.h>
#endif
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace quavel::server::offline {
namespace {

// Pictures beyond this many pixels are refused before they are decoded.
constexpr long long kMaxPixels = 40'000'000;
// Letters are read best at about this height in pixels.
constexpr double kTargetLetterHeight = 24.0;
// Tesseract's confidence (0-100) under which a whole line is taken for noise.
constexpr double kMinLineConfidence = 45.0;

std::string tessdataDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
        for (const fs::path& dir : {fs::path(prefix), fs::path(prefix) / "tessdata"}) {
            if (fs::exists(dir / "eng.traineddata", ec)) return dir.string();
        }
    }
    const fs::path root("/usr/share/tesseract-ocr");
    if (fs::is_directory(root, ec)) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(root, ec)) {
            if (fs::exists(entry.path() / "tessdata" / "eng.traineddata", ec)) found.push_back(entry.path() / "tessdata");
        }
        std::sort(found.begin(), found.end());
        if (!found.empty()) return found.back().string(); // the newest version
    }
    if (fs::exists("/usr/share/tessdata/eng.traineddata", ec)) return "/usr/share/tessdata";
    return "";
}

// The median height of the dark blobs: roughly the height of the letters.
double letterHeight(Pix* grey) {
    PixPtr binary(pixConvertTo1(grey, 140));
    if (!binary) return 0;
    Boxa* boxes = pixConnCompBB(binary.get(), 8);
    if (!boxes) return 0;
    std::vector<int> heights;
    const int n = boxaGetCount(boxes);
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0 && h >= 6 && h <= 200 && w <= 4 * h) heights.push_back(h);
    }
    boxaDestroy(&boxes);
    if (heights.size() < 10) return 0;
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// The page itself when it lies on a darker table: the largest bright region,
// found on a small copy. Cropping keeps the table's edges from being read as
// letters ("|", "i").
PixPtr cropToPaper(Pix* grey) {
    const int w = pixGetWidth(grey);
    const int h = pixGetHeight(grey);
    const float shrink = 8.0f;
    PixPtr small(pixScaleAreaMap(grey, 1.0f / shrink, 1.0f / shrink));
    if (!small) return nullptr;
    l_int32 threshold = 0;
    if (pixSplitDistributionFgBg(small.get(), 0.1f, 1, &threshold, nullptr, nullptr, nullptr) != 0) return nullptr;
    PixPtr dark(pixThresholdToBinary(small.get(), threshold));
    if (!dark) return nullptr;
    PixPtr bright(pixInvert(nullptr, dark.get()));
    Boxa* boxes = bright ? pixConnCompBB(bright.get(), 4) : nullptr;
    if (!boxes) return nullptr;
    l_int32 bx = 0, by = 0, bw = 0, bh = 0;
    long long bestArea = 0;
    for (int i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 x, y, cw, ch;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &cw, &ch) == 0 && static_cast<long long>(cw) * ch > bestArea) {
            bestArea = static_cast<long long>(cw) * ch;
            bx = x, by = y, bw = cw, bh = ch;
        }
    }
    boxaDestroy(&boxes);
    const double share = static_cast<double>(bestArea) * shrink * shrink / (static_cast<double>(w) * h);
    if (share < 0.15 || share > 0.92) return nullptr; // no table around it, or no page found
    // A little inside the edge, where the paper's border shadow ends.
    const int inset = 2;
    Box* box = boxCreate(static_cast<l_int32>((bx + inset) * shrink), static_cast<l_int32>((by + inset) * shrink),
                         static_cast<l_int32>((bw - 2 * inset) * shrink), static_cast<l_int32>((bh - 2 * inset) * shrink));
    PixPtr cropped(pixClipRectangle(grey, box, nullptr));
    boxDestroy(&box);
    return cropped;
}

PixPtr prepare(Pix* source) {
    PixPtr grey(pixConvertTo8(source, 0));
    if (!grey) throw ReadFailure("This picture could not be opened.");
    if (PixPtr paper = cropToPaper(grey.get())) grey = std::move(paper);
    // Shadows, uneven light and what is left of the table become an even
    // white background, so only the print is dark.
    if (PixPtr even{pixBackgroundNormSimple(grey.get(), nullptr, nullptr)}) grey = std::move(even);
    // Photos are rarely straight; receipts lean up to a few degrees, which
    // over a long line is enough to mix up neighbouring lines.
    l_float32 angle = 0;
    l_float32 confidence = 0;
    if (PixPtr straight{pixDeskewGeneral(grey.get(), 0, 7.0f, 0.0f, 0, 0, &angle, &confidence)}) grey = std::move(straight);
    // Letters far from the size Tesseract reads best are scaled to it: small
    // ones are misread, large ones only cost time.
    const double height = letterHeight(grey.get());
    if (height > 0 && (height < kTargetLetterHeight * 0.7 || height > kTargetLetterHeight * 1.4)) {
        float scale = static_cast<float>(std::clamp(kTargetLetterHeight / height, 0.4, 3.0));
        if (static_cast<double>(pixGetWidth(grey.get())) * pixGetHeight(grey.get()) * scale * scale < kMaxPixels) {
            PixPtr scaled(scale < 0.7f ? pixScaleAreaMap(grey.get(), scale, scale) : pixScaleGrayLI(grey.get(), scale, scale));
            if (scaled) grey = std::move(scaled);
        }
    }
    // Black print on white by each spot's own neighbourhood (Sauvola): noise and
    // JPEG blocks that Tesseract's one global threshold keeps drop out.
    Pix* binary = nullptr;
    if (pixSauvolaBinarize(grey.get(), 15, 0.34f, 1, nullptr, nullptr, nullptr, &binary) == 0 && binary) {
        return PixPtr(binary);
    }
    return grey;
}

// Tesseract's own threads (OpenMP) spin while they wait; on a small machine
// where several calls run at once they cost three times the time they save.
// Each call therefore reads on its calling thread only, and leaves that
// thread's setting as it found it.
class SingleThreadedOcr {
public:
#if QUAVEL_OFFLINE_OPENMP
    SingleThreadedOcr() : threads_(omp_get_max_threads()), dynamic_(omp_get_dynamic()) {
        omp_set_num_threads(1);
        omp_set_dynamic(1);
    }
    ~SingleThreadedOcr() {
        omp_set_num_threads(threads_);
        omp_set_dynamic(dynamic_);
    }
    SingleThreadedOcr(const SingleThreadedOcr&) = delete;
    SingleThreadedOcr& operator=(const SingleThreadedOcr&) = delete;

private:
    int threads_;
    int dynamic_;
#endif
};

std::vector<TextLine> recognise(Pix* picture, int page) {
    SingleThreadedOcr oneThread;
    tesseract::TessBaseAPI api;
    const std::string data = tessdataDir();
    if (api.Init(data.empty() ? nullptr : data.c_str(), "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        throw ReadFailure("The built-in reader is missing its English text data.");
    }
    api.SetVariable("debug_file", "/dev/null");
    api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    api.SetImage(picture);
    api.SetSourceResolution(300);
    if (api.Recognize(nullptr) != 0) throw ReadFailure("No text could be read from this file.");

    std::vector<TextLine> lines;
    std::vector<double> confidence; // per line, the mean of its words'
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return lines;
    do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            lines.emplace_back();
            lines.back().page = page;
            confidence.push_back(0);
        }
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left, top, right, bottom;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
        lines.back().words.push_back(Word{text.get(), static_cast<double>(left), static_cast<double>(right)});
        confidence.back() += it->Confidence(tesseract::RIL_WORD);
    } while (it->Next(tesseract::RIL_WORD));
    // Lines read from specks, folds and the table's edge come back with low
    // confidence; real print rarely does.
    std::vector<TextLine> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].words.empty()) continue;
        if (confidence[i] / static_cast<double>(lines[i].words.size()) < kMinLineConfidence) continue;
        kept.push_back(std::move(lines[i]));
    }
    return kept;
}

} // namespace

std::vector<TextLine> readPixText(Pix* picture, int page) {
    PixPtr prepared = prepare(picture);
    return recognise(prepared.get(), page);
}

std::vector<TextLine> readPictureText(std::string_view bytes) {
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format, w, h, bps, spp, iscmap;
    if (bytes.empty() || pixReadHeaderMem(data, bytes.size(), &format, &w, &h, &bps, &spp, &iscmap) != 0) {
        throw ReadFailure("This picture could not be opened.");
    }
    if (static_cast<long long>(w) * h > kMaxPixels) throw ReadFailure("This picture is too large to read.");
    PixPtr picture(pixReadMem(data, bytes.size()));
    if (!picture) throw ReadFailure("This picture could not be opened.");
    return readPixText(picture.get(), 0);
}

} // namespace quavel::server::offline
