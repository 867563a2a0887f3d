// The offline reader on a drawn corpus: 24 receipt photos, 6 statement PDFs
// and 6 scanned statements, each with the truth it was drawn from. Prints a
// per-field accuracy table (also written to offline_reader_accuracy.txt in
// the build folder) and holds the reader to floors a little under what it
// reached when they were set, so a regression fails. Files with nothing to
// read end in the sentence the user is shown.
#include "ai/offline/offline_parser.hpp"
#include "corpus_generator.hpp"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <atomic>
#include <functional>
#include <thread>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace quavel::server::offline {
namespace {

using nlohmann::json;

// Keeps only letters and digits, upper-cased, so spacing, punctuation and case never make a name a
// miss: "Corner Mkt." and "CORNER MKT" both become "CORNERMKT". Two empty or all-punctuation texts
// compare equal.
std::string normalised(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Rounds rather than truncates, because a figure such as 0.29 times 100 is 28.999999999999996 in a
// double: truncating gives 28, llround gives 29. A value that is not a number makes get<double>
// throw.
std::int64_t cents(const json& value) { return std::llround(value.get<double>() * 100.0); }

// Counts right answers per field.
struct Tally {
    // A field may gain more than one "asked" per call, as the item and row counts do.
    std::map<std::string, std::pair<int, int>> fields; // name → {right, asked}
    // Fields in the order they were first counted, so print lists them as scoring met them and not
    // alphabetically, as the map would.
    std::vector<std::string> order;

    // One yes/no question: a right answer adds "asked" to both counters, a wrong one only to the
    // second.
    void count(const std::string& field, bool right, int asked = 1) { add(field, right ? asked : 0, asked); }
    // The first add of a field records its place in order; later adds accumulate. For example,
    // add("items recall", 4, 5) counts 4 right out of 5.
    void add(const std::string& field, int right, int asked) {
        if (!fields.count(field)) order.push_back(field);
        fields[field].first += right;
        fields[field].second += asked;
    }
    // A field never counted, or counted with zero asked, gives 0.0 rather than dividing by zero,
    // so a floor on it fails.
    double rate(const std::string& field) const {
        auto it = fields.find(field);
        return it == fields.end() || it->second.second == 0 ? 0.0
                                                           : static_cast<double>(it->second.first) / it->second.second;
    }
    // One line per field; 23 right of 24 prints as 95.8 %. The 128-byte buffer truncates, and
    // never overruns, a very long field name.
    void print(std::ostream& out, const std::string& title) const {
        out << title << "\n";
        for (const auto& f : order) {
            char line[128];
            std::snprintf(line, sizeof line, "  %-22s %5.1f %%  (%d of %d)\n", f.c_str(), rate(f) * 100.0,
                          fields.at(f).first, fields.at(f).second);
            out << line;
        }
    }
};

// An absent key gives nullopt, which equals a truth with no such figure. A reader that reports 0
// where the truth has none is therefore scored wrong.
std::optional<std::int64_t> optionalCents(const json& transaction, const char* key) {
    if (!transaction.contains(key)) return std::nullopt;
    return cents(transaction[key]);
}

// Each header field is scored on its own. Items are paired one to one, so that recall and
// precision can both be measured.
void scoreReceipt(const corpus::ReceiptTruth& truth, const json& answer, Tally& tally, std::ostream& misses) {
    const json& t = answer.at("transaction");
    // A missing title is read as empty text, which fails against any store name with letters or
    // digits.
    tally.count("store", normalised(t.value("title", "")) == normalised(truth.store));
    // Date and time must match the truth text exactly, with no normalising.
    tally.count("date", t.value("date", "") == truth.date);
    tally.count("time", t.value("time", "") == truth.time);
    tally.count("total", t.contains("amount") && cents(t["amount"]) == truth.totalCents);
    tally.count("tax", optionalCents(t, "tax") == truth.taxCents);
    tally.count("shipping", optionalCents(t, "shipping") == truth.shippingCents);
    tally.count("discount", optionalCents(t, "discount") == truth.discountCents);

    // Marks found items that are already paired. Without it, a truth with two identical "MILK
    // 3.00" lines could both match one found line and overstate recall.
    std::vector<bool> used(answer.at("items").size(), false);
    int matched = 0;
    for (const auto& item : truth.items) {
        for (std::size_t i = 0; i < used.size(); ++i) {
            const json& found = answer["items"][i];
            // A pair needs both the normalised name and the total in cents to agree. The first
            // unused found item that does is taken.
            if (!used[i] && normalised(found.value("name", "")) == normalised(item.name) &&
                cents(found["total"]) == item.totalCents) {
                used[i] = true;
                ++matched;
                break;
            }
        }
    }
    // Recall is counted over the truth's items and precision over the reader's. With 5 true items,
    // 6 found and 5 matched, that gives 5 of 5 and 5 of 6.
    tally.add("items recall", matched, static_cast<int>(truth.items.size()));
    tally.add("items precision", matched, static_cast<int>(used.size()));
    // Only item shortfalls, a wrong date or a wrong total put a receipt in the misses list. Other
    // fields only lower their rate.
    if (matched != static_cast<int>(truth.items.size()) || t.value("date", "") != truth.date ||
        !t.contains("amount") || cents(t["amount"]) != truth.totalCents) {
        misses << "  receipt " << truth.store << " " << truth.date << " total " << truth.totalCents << " → "
               << answer.dump() << "\n";
    }
}

// Each truth row takes the first unused answer row that matches. Date, amount and type are then
// judged only over the pairs made.
void scoreStatement(const std::vector<corpus::TruthRow>& truth, const json& answer, Tally& tally, std::ostream& misses) {
    const json& rows = answer.at("transactions");
    std::vector<bool> used(rows.size(), false);
    int matched = 0;
    int datesRight = 0, amountsRight = 0, typesRight = 0;
    for (const auto& row : truth) {
        // The same row: same description, or same date and amount.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (used[i]) continue;
            const json& found = rows[i];
            const bool sameText = normalised(found["description"].get<std::string>()) == normalised(row.description);
            // The row's strings are compared directly against the JSON values. Paired by figures
            // alone, date and amount are right by construction, so only the type can be wrong.
            const bool sameFigures = found["date"] == row.date && cents(found["amount"]) == row.amountCents;
            // Either test alone is enough to pair. A misread description still pairs on date and
            // amount, and a misread amount still pairs on the description.
            if (!sameText && !sameFigures) continue;
            used[i] = true;
            ++matched;
            // Each comparison adds 1 when true and 0 when false.
            datesRight += found["date"] == row.date;
            amountsRight += cents(found["amount"]) == row.amountCents;
            typesRight += found["type"] == (row.income ? "income" : "expense");
            // A paired row with any wrong figure is logged with what the reader returned.
            if (found["date"] != row.date || cents(found["amount"]) != row.amountCents ||
                found["type"] != (row.income ? "income" : "expense")) {
                misses << "  row " << row.date << " " << row.description << " " << row.amountCents
                       << (row.income ? " income" : " expense") << " → " << found.dump() << "\n";
            }
            // Stops at the first pair, so each truth row uses at most one answer row.
            break;
        }
    }
    tally.add("rows recall", matched, static_cast<int>(truth.size()));
    tally.add("rows precision", matched, static_cast<int>(rows.size()));
    // The denominator is the number of pairs, so a row the reader missed lowers recall but not
    // these three rates.
    tally.add("date", datesRight, matched);
    tally.add("amount", amountsRight, matched);
    tally.add("type", typesRight, matched);
    // Answer rows never paired have already lowered precision; listing them shows what they were.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!used[i]) misses << "  extra row " << rows[i].dump() << "\n";
    }
}

// A 600 by 400, 8-bit image set to 255 everywhere: an all-white page that decodes but holds no
// text. The PNG is encoded into a Leptonica buffer, copied into the string, then freed.
std::string blankPng() {
    Pix* pix = pixCreate(600, 400, 8);
    pixSetAllArbitrary(pix, 255);
    l_uint8* bytes = nullptr;
    size_t size = 0;
    pixWriteMemPng(&bytes, &size, pix, 0.0f);
    pixDestroy(&pix);
    std::string png(reinterpret_cast<const char*>(bytes), size);
    lept_free(bytes);
    return png;
}

// Returns the ReadFailure message, or an empty string when the read returns normally. Any other
// exception escapes and fails the test.
std::string failureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const ReadFailure& e) {
        return e.what();
    }
    return "";
}

// Each input takes a different path to a failure: a broken PDF, non-image bytes, empty bytes, a
// blank image, a blank PDF and an unsupported type. Each expects its own sentence.
TEST(OfflineReaderFailures, FilesWithoutReadableTextGiveTheUsersSentence) {
    EXPECT_EQ(failureOf([] { parseStatement("%PDF-1.4 broken", "application/pdf"); }), "This PDF could not be read.");
    EXPECT_EQ(failureOf([] { parseReceipt("not a picture", "image/jpeg"); }), "This picture could not be opened.");
    EXPECT_EQ(failureOf([] { parseReceipt("", "image/png"); }), "This picture could not be opened.");
    EXPECT_EQ(failureOf([] { parseReceipt(blankPng(), "image/png"); }), "No text could be read from this file.");
    EXPECT_EQ(failureOf([] { parseStatement(corpus::makeBlankPdf(), "application/pdf"); }),
              "No text could be read from this file.");
    EXPECT_EQ(failureOf([] { parseStatement("plain words", "text/plain"); }),
              "This file type cannot be read. Choose a PDF or a photo.");
}

// Reads documents on two threads at once, as the server's parse endpoints
// may: the reader keeps no shared state, so the answers must not depend on it.
template <typename Document, typename Read>
std::vector<json> readAll(const std::vector<Document>& documents, Read read) {
    // Sized up front so each thread writes only the slots whose indices it claimed, and no lock is
    // needed.
    std::vector<json> answers(documents.size());
    // The atomic increment hands each index to exactly one thread.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // i is assigned in the condition. The loop ends once the counter passes the end, and the
        // counter may then overshoot by one per thread.
        for (std::size_t i; (i = next++) < documents.size();) {
            try {
                answers[i] = read(documents[i]);
            } catch (const ReadFailure& e) {
                // A failure is stored as {"failure": message} so the scoring below can tell it
                // from an answer.
                answers[i] = json{{"failure", e.what()}};
            }
        }
    };
    // The extra thread and the calling thread make the two readers.
    std::thread other(worker);
    worker();
    // Joined before returning, so every slot has been written.
    other.join();
    return answers;
}

TEST(OfflineReaderCorpus, ReadsDrawnReceiptsAndStatementsAboveTheFloors) {
    // A fixed seed draws the same corpus every run, so the rates are comparable with the floors
    // below.
    std::mt19937 rng(20250307);
    std::vector<corpus::ReceiptPhoto> photos;
    std::vector<corpus::StatementFile> pdfs, scans;
    for (int i = 0; i < 24; ++i) photos.push_back(corpus::makeReceiptPhoto(rng, i));
    // The third argument cycles through 1, 2, 3, 1, 2, 3 over the six PDFs.
    for (int i = 0; i < 6; ++i) pdfs.push_back(corpus::makeStatementPdf(rng, i, 1 + i % 3));
    for (int i = 0; i < 6; ++i) scans.push_back(corpus::makeScannedStatement(rng, i));

    const auto receiptAnswers = readAll(photos, [](const auto& p) { return parseReceipt(p.jpeg, "image/jpeg"); });
    auto readStatementFile = [](const corpus::StatementFile& f) { return parseStatement(f.bytes, f.mimeType); };
    const auto pdfAnswers = readAll(pdfs, readStatementFile);
    const auto scanAnswers = readAll(scans, readStatementFile);

    Tally receipts, pdfTally, scanTally;
    std::ostringstream misses;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // A copy, so a failure can be swapped for an empty answer without touching the read
        // results.
        json answer = receiptAnswers[i];
        if (answer.contains("failure")) {
            misses << "  receipt " << photos[i].truth.store << " failed: " << answer["failure"] << "\n";
            // A failed receipt is scored as an empty answer. It loses every field, except that a
            // tax, shipping or discount absent from the truth still counts right. It adds 0 of 0
            // to item precision.
            answer = json{{"transaction", json::object()}, {"items", json::array()}};
        }
        scoreReceipt(photos[i].truth, answer, receipts, misses);
    }
    auto scoreStatements = [&](const std::vector<corpus::StatementFile>& files, const std::vector<json>& answers,
                               Tally& tally) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            json answer = answers[i];
            if (answer.contains("failure")) {
                misses << "  statement (" << files[i].layout << ") failed: " << answer["failure"] << "\n";
                // A failed statement pairs no rows: recall drops and precision is unaffected.
                answer = json{{"transactions", json::array()}};
            }
            scoreStatement(files[i].rows, answer, tally, misses);
        }
    };
    scoreStatements(pdfs, pdfAnswers, pdfTally);
    scoreStatements(scans, scanAnswers, scanTally);

    std::ostringstream report;
    report << "Offline reader accuracy (seed 20250307)\n";
    receipts.print(report, "Receipt photos (24):");
    pdfTally.print(report, "Statement PDFs with a text layer (6):");
    scanTally.print(report, "Scanned statements (6):");
    std::cout << report.str() << "Misses:\n" << misses.str();
    // The temporary stream is written and closed within this one statement.
    std::ofstream(std::string(QUAVEL_REPORT_DIR) + "/offline_reader_accuracy.txt") << report.str() << "Misses:\n"
                                                                                      << misses.str();

    // Floors: a little under what the reader reached when they were set.
    // Measured: receipts 100 % on every figure but discount (96 %) and items
    // (98.5 % recall, 99 % precision); statement PDFs 100 %; scans 99-100 %.
    const std::vector<std::pair<const Tally*, std::map<std::string, double>>> floors{
        {&receipts,
         {{"store", 0.9}, {"date", 0.9}, {"time", 0.9}, {"total", 0.9}, {"tax", 0.9}, {"shipping", 0.9},
          {"discount", 0.85}, {"items recall", 0.9}, {"items precision", 0.9}}},
        {&pdfTally, {{"rows recall", 0.97}, {"rows precision", 0.97}, {"date", 0.97}, {"amount", 0.97}, {"type", 0.97}}},
        {&scanTally, {{"rows recall", 0.9}, {"rows precision", 0.9}, {"date", 0.9}, {"amount", 0.9}, {"type", 0.9}}},
    };
    // Each floor is its own EXPECT carrying the field name, so every shortfall is reported, not
    // only the first.
    for (const auto& [tally, fields] : floors) {
        for (const auto& [field, floor] : fields) EXPECT_GE(tally->rate(field), floor) << field;
    }
}

} // namespace
} // namespace quavel::server::offline
