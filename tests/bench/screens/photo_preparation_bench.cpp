// Preparing a receipt photo for the parser (budget: 300 ms each), as a phone
// delivers it: a 12-megapixel JPEG (4000 × 3000) and a 12-megapixel HEIC
// (4032 × 3024, HEVC; AVIF when this machine's libheif cannot encode HEVC).
// Both carry camera-like grain, not flat colour, which would flatter the
// decoders. "Time" is the wall clock; "CPU" is the whole process's, libvips'
// worker threads included, which reads truer on a busy machine.
#include "screens/receipts/photo_preparation.hpp"
#include "support/test_photos.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace quavel;

namespace {

struct Sample {
    std::string bytes;
    const char* type;
    const char* name;
};

const Sample& cameraJpeg() {
    static const Sample sample{test::jpegOf(test::noisyPicture(4000, 3000).get(), 92), "image/jpeg", "IMG_1001.jpg"};
    return sample;
}

// Made once: encoding 12 MP of grain takes the HEVC encoder tens of seconds.
const Sample& phoneHeic() {
    static const Sample sample = [] {
        auto picture = test::noisyPicture(4032, 3024, 1.0);
        try {
            return Sample{test::heifOf(picture.get(), VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, 60), "image/heic",
                          "IMG_1002.HEIC"};
        } catch (const std::exception&) {
            return Sample{test::heifOf(picture.get(), VIPS_FOREIGN_HEIF_COMPRESSION_AV1, 60), "image/avif",
                          "IMG_1002.avif"};
        }
    }();
    return sample;
}

void prepare(benchmark::State& state, const Sample& sample) {
    state.SetLabel(std::string(sample.type) + ", " + std::to_string(sample.bytes.size() / 1024) + " KB");
    for (auto _ : state) {
        auto result = screens::receipts::preparePhoto(sample.bytes, sample.type, sample.name);
        if (!std::holds_alternative<screens::receipts::PreparedPhoto>(result)) {
            state.SkipWithError(std::get<screens::receipts::PhotoFailure>(result).message.c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}

void BM_PrepareCameraJpeg12MP(benchmark::State& state) { prepare(state, cameraJpeg()); }
BENCHMARK(BM_PrepareCameraJpeg12MP)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PreparePhoneHeic12MP(benchmark::State& state) { prepare(state, phoneHeic()); }
BENCHMARK(BM_PreparePhoneHeic12MP)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
