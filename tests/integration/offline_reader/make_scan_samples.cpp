// Writes a receipt photo and a statement PDF drawn by the corpus generator,
// each beside the truth it was drawn from, for the end-to-end flows:
//
//   quavel_make_scan_samples DIR
//   → DIR/receipt.jpg, DIR/receipt.json, DIR/statement.pdf, DIR/statement.json
//
// The seed is fixed, so every run draws the same documents.
#include "corpus_generator.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace corpus = quavel::server::offline::corpus;
using nlohmann::json;

namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("could not write " + path.string());
}

double money(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

json receiptTruth(const corpus::ReceiptTruth& truth) {
    json items = json::array();
    for (const auto& item : truth.items) items.push_back({{"name", item.name}, {"total", money(item.totalCents)}});
    return {{"store", truth.store}, {"date", truth.date}, {"time", truth.time},
            {"total", money(truth.totalCents)}, {"items", items}};
}

json statementTruth(const std::vector<corpus::TruthRow>& rows) {
    json out = json::array();
    for (const auto& row : rows)
        out.push_back({{"date", row.date}, {"description", row.description}, {"amount", money(row.amountCents)},
                       {"type", row.income ? "income" : "expense"}});
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quavel_make_scan_samples DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path dir(argv[1]);
        std::filesystem::create_directories(dir);
        std::mt19937 rng(20251215);
        const corpus::ReceiptPhoto receipt = corpus::makeReceiptPhoto(rng, 0);
        write(dir / "receipt.jpg", receipt.jpeg);
        write(dir / "receipt.json", receiptTruth(receipt.truth).dump(2));
        const corpus::StatementFile statement = corpus::makeStatementPdf(rng, 0, 1);
        write(dir / "statement.pdf", statement.bytes);
        write(dir / "statement.json", statementTruth(statement.rows).dump(2));
    } catch (const std::exception& e) {
        std::cerr << "quavel_make_scan_samples: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
