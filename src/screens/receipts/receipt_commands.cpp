/*
 * Registers the receipt bridge commands, all sharing one Scanner made at registration. The photo
 * command opens the native chooser with photo filters and a check that turns away anything that is
 * not a photo. The scan command takes a file the page already handed over, checks it, copies it,
 * and prepares the photo and request body on a background step. It then calls the parser with a
 * time limit and fills a copy of the page's entry form from the answer. Every failure becomes a
 * ScanOutcome carrying an error and its dialog detail. The third command only maps an error text
 * to its detail line.
 */
#include "screens/receipts/receipt_commands.hpp"

#include "platform/clock.hpp"
#include "screens/entry/entry_form.hpp"
#include "screens/receipts/file_choice.hpp"
#include "screens/receipts/parser_call.hpp"
#include "screens/receipts/photo_preparation.hpp"
#include "screens/receipts/receipt_answer.hpp"
#include "screens/receipts/scan_errors.hpp"

#include <chrono>
#include <memory>
#include <optional>

namespace quavel::screens::receipts {

namespace {

using bridge::Completion;
using entry::EntryForm;

// 240000 ms is four minutes, given to the parser call as its limit.
constexpr std::chrono::milliseconds kScanTimeLimit{240000};
constexpr const char* kParseReceiptPath = "/api/ai/parse-receipt";
constexpr const char* kUnreadablePhoto = "The receipt image could not be read.";
constexpr const char* kUnconvertiblePhoto = "The receipt image could not be converted. Please try another photo.";
constexpr const char* kParseRefused = "Failed to parse receipt.";
constexpr const char* kParseFailed = "Failed to parse. Please try again or enter manually.";

struct ChooseArgs {
    // A missing key leaves the default "upload", because this type is read with defaults.
    std::string source = "upload"; // "camera" is a plain image chooser on the desktop
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ChooseArgs, source)

struct ScanArgs {
    std::string viewId;
    EntryForm form;
    std::string fileId;
};
// Read without defaults, so each of the three keys must be present for the arguments to parse.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ScanArgs, viewId, form, fileId)

struct ErrorArgs {
    std::string error;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ErrorArgs, error)

struct ScanOutcome {
    // Either form is set, or error and detail are set, never both; see the two ways a ScanOutcome
    // is built below.
    std::optional<EntryForm> form;
    std::optional<std::string> error;
    std::optional<std::string> detail;
};
void to_json(nlohmann::json& j, const ScanOutcome& o) {
    // Absent members are written as null rather than left out, so the page always sees all three
    // keys.
    j = {{"form", o.form ? nlohmann::json(*o.form) : nlohmann::json(nullptr)},
         {"error", o.error ? nlohmann::json(*o.error) : nlohmann::json(nullptr)},
         {"detail", o.detail ? nlohmann::json(*o.detail) : nlohmann::json(nullptr)}};
}

// An empty error takes the fallback text before the detail is derived. For example, scanFailed("",
// kParseFailed) sets the error to "Failed to parse. Please try again or enter manually." That text
// holds none of the fallback marks, so the detail is the same text.
ScanOutcome scanFailed(std::string error, const char* fallback) {
    if (error.empty()) error = fallback;
    auto detail = scanErrorDetail(error);
    return {std::nullopt, std::move(error), std::move(detail)};
}

// The registered commands share this; work that ends after it is gone is dropped.
struct Scanner {
    // Copied from the registration arguments; the references inside still point at the same
    // services.
    ScanningDeps deps;
    platform::LifeToken life;
};

platform::FileDialogRequest photoRequest(const ScanningDeps& deps) {
    platform::FileDialogRequest request;
    request.title = "Scan Receipt";
    request.filterName = "Photos";
    // Several extensions map to one MIME type, such as jpg and jpeg both to image/jpeg.
    request.patterns = namePatterns({"jpg", "jpeg", "png", "webp", "gif", "avif", "heic", "heif"});
    request.mimeTypes = {"image/jpeg", "image/png",  "image/webp", "image/gif",
                         "image/avif", "image/heic", "image/heif"};
    request.startFolder = deps.startFolder;
    return request;
}

// The photo prepared and the request body built, off the loop.
struct PreparedRequest {
    std::string body;
    // Not empty whenever ready is false, because both failure paths below fall back to
    // kUnconvertiblePhoto.
    std::string failure;
    bool ready = false;
};
// Runs on the background step, so it only touches its arguments. It turns a photo failure or a
// thrown exception into a failure text instead of letting it escape.
PreparedRequest prepareRequest(const platform::PageUpload& file, const std::string& operation) {
    try {
        auto prepared = preparePhoto(file.bytes, file.mimeType, file.name);
        if (const auto* failure = std::get_if<PhotoFailure>(&prepared))
            return {{}, failure->message.empty() ? kUnconvertiblePhoto : failure->message, false};
        const auto& photo = std::get<PreparedPhoto>(prepared);
        // The body always declares image/jpeg, whatever type the upload had.
        return {parserRequestBody(photo.dataUrl(), "image/jpeg", operation), {}, true};
    } catch (const std::exception& e) {
        return {{}, *e.what() ? e.what() : kUnconvertiblePhoto, false};
    }
}

void finishScan(Scanner& scanner, const ScanArgs& args, const ParserReply& reply, Completion<ScanOutcome> done) {
    // An unset status means no reply came back at all; the transport's failure text is used. A
    // reply that came back without ok uses the server's error text, falling back to the refusal
    // message.
    if (!reply.status) return done(scanFailed(reply.failure, kParseFailed));
    if (!reply.ok()) return done(scanFailed(reply.errorText(), kParseRefused));
    try {
        // An unknown view id, or any throw while filling the form, lands in the catch below as a
        // parse failure.
        const auto& view = scanner.deps.views.get(args.viewId);
        // The page's form is copied and filled, so fields the answer leaves out keep what the user
        // had typed.
        EntryForm form = args.form;
        const auto today = ledger::localDateOf(scanner.deps.views.deps().clock.nowMs());
        fillEntryForm(form, readReceiptAnswer(reply.body), view, today);
        done(ScanOutcome{std::move(form), std::nullopt, std::nullopt});
    } catch (const std::exception& e) {
        done(scanFailed(e.what(), kParseFailed));
    }
}

// The order is: look up the held file, check it, copy it, prepare it off the loop, call the
// parser, then finish on the loop. Each failure step calls done once with a failed outcome.
void scan(const std::shared_ptr<Scanner>& scanner, const ScanArgs& args, Completion<ScanOutcome> done) {
    auto& deps = scanner->deps;
    const platform::PageUpload* held = deps.uploads.find(args.fileId);
    // The error text here is not empty, so the kParseFailed fallback goes unused on this path and
    // on the next.
    if (!held) return done(scanFailed(kUnreadablePhoto, kParseFailed));
    if (!isAcceptedPhoto(held->mimeType, held->name)) return done(scanFailed(std::string(kNotAPhotoMessage), kParseFailed));

    // The held file stays for a retry; the work gets its own copy, as the page
    // may discard the file while the photo is prepared.
    auto file = std::make_shared<const platform::PageUpload>(*held);
    // Shared between the two steps: the background step writes it and the follow-up on the loop
    // reads it.
    auto prepared = std::make_shared<PreparedRequest>();
    const std::string operation = operationId("receipt-", deps.random);
    // A weak reference, so pending work does not keep the scanner alive.
    std::weak_ptr<Scanner> weak = scanner;
    deps.loop.runInBackground(
        [file, prepared, operation] { *prepared = prepareRequest(*file, operation); },
        [weak, args, prepared, done] {
            const auto scanner = weak.lock();
            // The scanner is gone, so the work is dropped and done is not called.
            if (!scanner) return;
            if (!prepared->ready) return done(scanFailed(prepared->failure, kUnconvertiblePhoto));
            callParser(scanner->deps.api, scanner->deps.loop,
                       {kParseReceiptPath, std::move(prepared->body), kScanTimeLimit},
                       [weak, args, done](ParserReply reply) {
                           // Locked again because the scanner can go away during the network call.
                           if (const auto scanner = weak.lock()) finishScan(*scanner, args, reply, done);
                       });
        });
}

} // namespace

void registerReceiptCommands(bridge::CommandRegistry& r, const ScanningDeps& deps) {
    // One Scanner shared by the registered lambdas; each lambda holds a strong reference to it.
    auto scanner = std::make_shared<Scanner>(Scanner{deps, {}});
    r.async("receipts.choosePhoto", [scanner](const ChooseArgs&, Completion<FileChoice> done) {
        const auto& d = scanner->deps;
        FileChoiceRules rules{photoRequest(d),
                              [](std::string_view name, std::string_view type) -> std::optional<std::string> {
                                  if (isAcceptedPhoto(type, name)) return std::nullopt;
                                  return std::string(kNotAPhotoMessage);
                              },
                              kUnreadablePhoto};
        chooseFile({d.dialogs, d.loop, d.uploads, scanner->life.watch()}, std::move(rules),
                   [done](const FileChoice& choice) { done(choice); });
    });
    r.async("receipts.scan", [scanner](const ScanArgs& a, Completion<ScanOutcome> done) { scan(scanner, a, done); });
    // Synchronous because it only maps text; it lets the page ask for the detail of an error it
    // already holds.
    r.sync("receipts.errorDetail", [](const ErrorArgs& a) { return scanErrorDetail(a.error); });
}

} // namespace quavel::screens::receipts
