/*
 * Shows the native open dialog, checks the picked file's name and guessed type against the
 * caller's rule, reads the bytes in the background, stores them in the page uploads and answers
 * through `done` with a PendingFile (upload id and name) or a refusal text. A cancel answers with
 * neither. The background read writes into a shared ReadFile that the loop-side completion then
 * takes. The completion does nothing once `alive` has expired, so `done` is not called at all in
 * that case.
 */
#include "screens/receipts/file_choice.hpp"

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace quavel::screens::receipts {

namespace {

constexpr const char* kChooserFailedPrefix = "Could not open the file picker: ";
constexpr const char* kNoChooser = "file dialogs are not available";

// Only ASCII capitals in `text` are lowered, so `ending` must already be lower case, as every
// table entry is; an empty ending matches any text.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const auto tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// A choice with no file and `text` as its error.
FileChoice refused(std::string text) { return {std::nullopt, std::move(text)}; }

// The bytes of `path`, or the failure text; run off the loop.
struct ReadFile {
    std::optional<std::string> bytes;
    std::string failure;
};
// The size is checked before anything is read, so a file over kMaxFileBytes never gets a buffer. A
// failed size lookup or a short read, for example when the file shrank meanwhile, gives the
// caller's unreadable text.
ReadFile readWhole(const std::filesystem::path& path, const std::string& unreadable) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {std::nullopt, unreadable};
    if (size > platform::PageUploads::kMaxFileBytes) return {std::nullopt, kFileTooLargeMessage};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return {std::nullopt, unreadable};
    return {std::move(bytes), {}};
}

} // namespace

// Both keys are always written, null when absent, so a cancel becomes {"file":null,"error":null}.
void to_json(nlohmann::json& j, const FileChoice& choice) {
    j = {{"file", choice.file ? nlohmann::json(*choice.file) : nlohmann::json(nullptr)},
         {"error", choice.error ? nlohmann::json(*choice.error) : nlohmann::json(nullptr)}};
}

std::string mimeTypeOfName(std::string_view fileName) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes = {{
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".gif", "image/gif"},
        {".avif", "image/avif"},
        {".heic", "image/heic"},
        {".heif", "image/heif"},
        {".pdf", "application/pdf"},
    }};
    // The first ending in table order wins, so "Scan.PDF" gives "application/pdf" and "scan.tiff"
    // gives "".
    for (const auto& [ending, type] : kTypes)
        if (endsWithIgnoringCase(fileName, ending)) return std::string(type);
    return {};
}

// Endings come without the dot, and each gives two patterns, lower case first: {"pdf"} gives
// "*.pdf", "*.PDF".
std::vector<std::string> namePatterns(std::initializer_list<std::string_view> endings) {
    std::vector<std::string> patterns;
    for (const auto ending : endings) {
        std::string lower = "*." + std::string(ending);
        std::string upper = lower;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        patterns.push_back(std::move(lower));
        patterns.push_back(std::move(upper));
    }
    return patterns;
}

void chooseFile(FileChooser chooser, FileChoiceRules rules, std::function<void(FileChoice)> done) {
    // Here `done` runs at once, inside this call, not later on the loop.
    if (!chooser.dialogs || !chooser.dialogs->available())
        return done(refused(std::string(kChooserFailedPrefix) + kNoChooser));
    auto request = rules.request;
    // Whatever kind the rules' request names, the dialog always opens a file.
    request.kind = platform::FileDialogRequest::Kind::Open;
    chooser.dialogs->show(request, [chooser, rules = std::move(rules),
                                    done = std::move(done)](platform::FileDialogResult picked) mutable {
        using Status = platform::FileDialogResult::Status;
        switch (picked.status) {
        // An empty choice, neither file nor error, is how a cancel is reported.
        case Status::Cancelled: return done({});
        case Status::Refused: return done(refused(std::string(kChooserFailedPrefix) + kNoChooser));
        // Only a failure carries the dialog's own text after the prefix; a refusal reads as if no
        // chooser existed.
        case Status::Failed: return done(refused(kChooserFailedPrefix + picked.error));
        case Status::Chosen: break;
        }
        // The refusal rule and the type see only the file name; the full path is used just for the
        // read.
        const std::filesystem::path path(picked.path);
        std::string name = path.filename().string();
        std::string type = mimeTypeOfName(name);
        // The rule runs before the read, so a refused file is never opened; with no rule set,
        // every file is taken.
        if (auto refusal = rules.refusal ? rules.refusal(name, type) : std::nullopt) return done(refused(*refusal));

        // Shared because the background task fills it and the loop-side completion reads it
        // afterwards.
        auto read = std::make_shared<ReadFile>();
        chooser.loop.runInBackground(
            [read, path, unreadable = rules.unreadable] { *read = readWhole(path, unreadable); },
            [read, uploads = &chooser.uploads, alive = chooser.alive, name = std::move(name), type = std::move(type),
             done = std::move(done)]() mutable {
                // Once the owner has gone, `uploads` may no longer exist, so the result is dropped
                // without an answer.
                if (alive.expired()) return;
                if (!read->bytes) return done(refused(read->failure));
                auto id = uploads->put({name, type, std::move(*read->bytes)});
                // An upload store that declines the bytes gives no id, reported as too large.
                if (!id) return done(refused(kFileTooLargeMessage));
                done({PendingFile{std::move(*id), std::move(name)}, std::nullopt});
            });
    });
}

} // namespace quavel::screens::receipts
