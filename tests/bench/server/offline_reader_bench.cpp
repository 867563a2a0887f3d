// How long the offline reader takes per document, OCR engine start included
// (every call starts its own). Run with the defaults; the medians of five
// repetitions are reported.
#include "ai/offline/offline_parser.hpp"
#include "corpus_generator.hpp"

#include <benchmark/benchmark.h>

namespace quavel::server::offline {
namespace {

using corpus::ReceiptPhoto;
using corpus::StatementFile;

// Built once on first call, outside the timed loop, from its own generator seeded with 7, so every
// run and repetition parses the same JPEG bytes.
const ReceiptPhoto& receipt() {
    static const ReceiptPhoto photo = [] {
        std::mt19937 rng(7);
        return corpus::makeReceiptPhoto(rng, 0);
    }();
    return photo;
}

const StatementFile& statementPdf() {
    static const StatementFile pdf = [] {
        std::mt19937 rng(7);
        return corpus::makeStatementPdf(rng, 0, 3);
    }();
    return pdf;
}

// Each sample seeds a fresh generator, so the bytes do not depend on which sample is built first.
const StatementFile& scannedStatement() {
    static const StatementFile scan = [] {
        std::mt19937 rng(7);
        return corpus::makeScannedStatement(rng, 0);
    }();
    return scan;
}

void BM_ReceiptPhoto(benchmark::State& state) {
    const auto& photo = receipt();
    for (auto _ : state) benchmark::DoNotOptimize(parseReceipt(photo.jpeg, "image/jpeg"));
    // The photo's size in KB, e.g. 512,000 bytes gives 500.
    state.counters["KB"] = static_cast<double>(photo.jpeg.size()) / 1024.0;
}

void BM_StatementPdfThreePages(benchmark::State& state) {
    const auto& pdf = statementPdf();
    for (auto _ : state) benchmark::DoNotOptimize(parseStatement(pdf.bytes, pdf.mimeType));
    // Counts the rows the generator put into the file, not the rows the parser returned.
    state.counters["rows"] = static_cast<double>(pdf.rows.size());
}

void BM_ScannedStatementPage(benchmark::State& state) {
    const auto& scan = scannedStatement();
    for (auto _ : state) benchmark::DoNotOptimize(parseStatement(scan.bytes, scan.mimeType));
    state.counters["rows"] = static_cast<double>(scan.rows.size());
}

// The photo and the scanned page run one iteration per repetition, since each call starts its own
// OCR engine; the text PDF runs three. Only the aggregates of five repetitions are printed.
BENCHMARK(BM_ReceiptPhoto)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatementPdfThreePages)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScannedStatementPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace quavel::server::offline

BENCHMARK_MAIN();
