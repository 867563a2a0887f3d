/*
 * Registers the statement import commands on the bridge and runs the reading of a chosen file.
 * "statements.chooseFile" opens the file dialog and keeps the upload. "statements.read" copies
 * that upload, builds the request body off the loop, posts it to the statement parser, and turns
 * the reply into review rows or an error text. The other commands are synchronous and work on the
 * store view named in each call: the review figures, the parent choices, category creation and the
 * import. One shared Reader holds the scanning dependencies and a life token; the asynchronous
 * steps hold it only weakly.
 */
#include "screens/statements/statement_commands.hpp"

#include "screens/common/form_fields.hpp"
#include "screens/receipts/file_choice.hpp"
#include "screens/receipts/parser_call.hpp"
#include "screens/receipts/photo_preparation.hpp"
#include "screens/statements/statement_import.hpp"
#include "screens/statements/statement_review.hpp"
#include "screens/statements/statement_rows.hpp"

#include <chrono>
#include <memory>

namespace quavel::screens::statements {

namespace {

using bridge::Completion;
using bridge::NoArgs;
using receipts::FileChoice;
using receipts::ParserReply;
using receipts::ScanningDeps;

// The server gives no time limit for a statement, but nothing may hang: ten
// minutes is far beyond a long multi-page statement's reading.
constexpr std::chrono::milliseconds kReadTimeLimit{10 * 60 * 1000};
constexpr const char* kParseStatementPath = "/api/ai/parse-statement";
// Used when the upload id is not found, and also handed to the chooser as its own failure text.
constexpr const char* kUnreadableFile = "The file could not be read.";
// Sent when the answer parses but keeps no row, so an empty list never comes back as a success.
constexpr const char* kNoRows = "No transactions found in this file.";
constexpr const char* kPdfType = "application/pdf";

// Arguments of "statements.read": the view whose categories and transactions the rows are matched
// against, and the id of an upload held in deps.uploads.
struct ReadArgs {
    std::string viewId;
    std::string fileId;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ReadArgs, viewId, fileId)

struct ReviewArgs {
    std::string viewId;
    std::string fileName;
    std::vector<StatementRow> rows;
    std::vector<std::string> createdCategoryIds;
};
// With defaults, a key missing from the call leaves its field as it is, so an absent
// createdCategoryIds reads as an empty list.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ReviewArgs, viewId, fileName, rows, createdCategoryIds)

// "expense" (also when missing) or "income"; anything else is refused.
struct TypeArgs {
    std::string viewId;
    ledger::EntryType type = ledger::EntryType::Expense;
};
void from_json(const nlohmann::json& j, TypeArgs& a) {
    a.viewId = textField(j, "viewId");
    a.type = ledger::entryTypeFromName(entryTypeField(j));
}

struct NewCategoryArgs {
    std::string viewId;
    std::string name;
    ledger::EntryType type = ledger::EntryType::Expense;
    std::string parentId;
};
// An empty parentId makes addStatementCategory create a top-level category.
void from_json(const nlohmann::json& j, NewCategoryArgs& a) {
    a.viewId = textField(j, "viewId");
    a.name = textField(j, "name");
    a.type = ledger::entryTypeFromName(entryTypeField(j));
    a.parentId = textField(j, "parentId");
}

struct ImportArgs {
    std::string viewId;
    std::vector<StatementRow> rows;
};
// The rows as the page holds them, unticked ones included; importStatementRows skips rows that are
// not selected.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ImportArgs, viewId, rows)

struct StatementReading {
    std::vector<StatementRow> rows;
    std::optional<std::string> error;
};
void to_json(nlohmann::json& j, const StatementReading& r) {
    j = {{"rows", r.rows}, {"error", r.error ? nlohmann::json(*r.error) : nlohmann::json(nullptr)}};
}

// The message passes through statementErrorText, so an empty message becomes the generic "Failed
// to parse statement" text.
StatementReading readingFailed(std::string_view message) { return {{}, statementErrorText(message)}; }

struct Reader {
    ScanningDeps deps;
    platform::LifeToken life;
};

// Checks the declared mime type or the type implied by the file name, so a PDF uploaded with some
// other mime type is still sent as a PDF.
bool isPdf(const platform::PageUpload& file) {
    return file.mimeType == kPdfType || receipts::mimeTypeOfName(file.name) == kPdfType;
}

platform::FileDialogRequest statementRequest(const ScanningDeps& deps) {
    platform::FileDialogRequest request;
    request.title = "Import Statement";
    request.filterName = "PDF or image";
    request.patterns = receipts::namePatterns({"pdf", "jpg", "jpeg", "png", "webp", "gif", "avif", "heic", "heif"});
    request.mimeTypes = {kPdfType, "image/*"};
    request.startFolder = deps.startFolder;
    return request;
}

// The request body, or why the file could not be sent; built off the loop.
struct PreparedRequest {
    std::string body;
    std::optional<std::string> failure;
};
// Runs in the background. A PDF is sent whole as a PDF data URL; anything else goes through
// preparePhoto and is sent as a JPEG data URL. A photo failure or any thrown exception becomes the
// failure text, so nothing escapes the background task.
PreparedRequest prepareRequest(const platform::PageUpload& file, const std::string& operation) {
    try {
        if (isPdf(file))
            return {receipts::parserRequestBody(receipts::dataUrlOf(kPdfType, file.bytes), kPdfType, operation), {}};
        auto prepared = receipts::preparePhoto(file.bytes, file.mimeType, file.name);
        if (const auto* failure = std::get_if<receipts::PhotoFailure>(&prepared)) return {{}, failure->message};
        const auto& photo = std::get<receipts::PreparedPhoto>(prepared);
        return {receipts::parserRequestBody(photo.dataUrl(), "image/jpeg", operation), {}};
    } catch (const std::exception& e) {
        return {{}, std::string(e.what())};
    }
}

// Checks in order: without a status the reply's own failure text is shown; a status that is not ok
// shows the reply's error text; otherwise the body becomes rows against the view, and a parse
// exception becomes the error.
void finishReading(Reader& reader, const ReadArgs& args, const ParserReply& reply,
                   Completion<StatementReading> done) {
    if (!reply.status) return done(readingFailed(reply.failure));
    if (!reply.ok()) return done(readingFailed(reply.errorText()));
    try {
        auto rows = statementRows(reply.body, reader.deps.views.get(args.viewId));
        // This text is passed as it is, without going through statementErrorText.
        if (rows.empty()) return done(StatementReading{{}, kNoRows});
        done(StatementReading{std::move(rows), std::nullopt});
    } catch (const std::exception& e) {
        done(readingFailed(e.what()));
    }
}

// Three steps: look up the upload, prepare the body in the background, then call the parser from
// the completion. done is called exactly once unless the Reader has been released before a later
// step runs.
void read(const std::shared_ptr<Reader>& reader, const ReadArgs& args, Completion<StatementReading> done) {
    auto& deps = reader->deps;
    const platform::PageUpload* held = deps.uploads.find(args.fileId);
    if (!held) return done(readingFailed(kUnreadableFile));
    // The work gets its own copy: the page may discard the file meanwhile.
    auto file = std::make_shared<const platform::PageUpload>(*held);
    // Shared between the two closures: the background step fills it in, and the completion reads
    // it after that step has finished.
    auto prepared = std::make_shared<PreparedRequest>();
    // Built here from deps.random, before the background step, and carried into the request body.
    const std::string operation = receipts::operationId("statement-", deps.random);
    // The closures hold the Reader weakly. If it is gone when a step runs, that step returns
    // without calling done.
    std::weak_ptr<Reader> weak = reader;
    deps.loop.runInBackground(
        [file, prepared, operation] { *prepared = prepareRequest(*file, operation); },
        [weak, args, prepared, done] {
            const auto reader = weak.lock();
            if (!reader) return;
            if (prepared->failure) return done(readingFailed(*prepared->failure));
            // The body is moved out of prepared; it is not read again after this call.
            receipts::callParser(reader->deps.api, reader->deps.loop,
                                 {kParseStatementPath, std::move(prepared->body), kReadTimeLimit},
                                 [weak, args, done](ParserReply reply) {
                                     if (const auto reader = weak.lock()) finishReading(*reader, args, reply, done);
                                 });
        });
}

// The categories created in the dialog, as the view lists them.
std::vector<ledger::Category> createdCategories(const ledger::StoreView& view, const std::vector<std::string>& ids) {
    // Keeps the order of ids, taking the first category in the view with each id. An id no longer
    // in the view, for example one deleted since, is skipped.
    std::vector<ledger::Category> created;
    for (const auto& id : ids)
        for (const auto& c : view.categories())
            if (c.id == id) {
                created.push_back(c);
                break;
            }
    return created;
}

} // namespace

// The Reader copies deps. The synchronous commands capture views by reference into that copy, not
// the Reader itself.
void registerStatementCommands(bridge::CommandRegistry& r, const ScanningDeps& deps) {
    auto reader = std::make_shared<Reader>(Reader{deps, {}});
    auto& views = reader->deps.views;
    r.async("statements.chooseFile", [reader](const NoArgs&, Completion<FileChoice> done) {
        const auto& d = reader->deps;
        // The chooser gets a watch of the Reader's life token, alongside the dialogs, the loop and
        // the upload store it saves the chosen file into.
        receipts::chooseFile({d.dialogs, d.loop, d.uploads, reader->life.watch()},
                             {statementRequest(d), {}, kUnreadableFile},
                             [done](const FileChoice& choice) { done(choice); });
    });
    r.async("statements.read",
            [reader](const ReadArgs& a, Completion<StatementReading> done) { read(reader, a, done); });
    r.sync("statements.review", [&views](const ReviewArgs& a) {
        const auto& view = views.get(a.viewId);
        // Recomputed on every call from the rows the page sends, so the figures follow the user's
        // ticks and edits.
        return statementReview(a.fileName, a.rows, view.categories(), createdCategories(view, a.createdCategoryIds));
    });
    r.sync("statements.parentChoices",
           [&views](const TypeArgs& a) { return parentChoices(views.get(a.viewId).categories(), a.type); });
    r.sync("statements.addCategory", [&views](const NewCategoryArgs& a) {
        return addStatementCategory(views.get(a.viewId), a.name, a.type, a.parentId);
    });
    r.sync("statements.import",
           [&views](const ImportArgs& a) { return importStatementRows(views.get(a.viewId), a.rows); });
}

} // namespace quavel::screens::statements
