// A stand-in AI service for the server's tests. It speaks the four request
// formats under one prefix each (base URLs http://127.0.0.1:PORT/gemini,
// /responses, /chat, /anthropic, and /local: chat completions without a key),
// checks every request's shape (the key in the right header, the prompt, the
// inline file with its type) and answers by model name:
//   good      a fitting answer (wrapped in a code fence and words)
//   bad-json  text that is no JSON
//   error-500 HTTP 500
//   slow      a fitting answer after --slow-ms (default 5000)
//   unfit     valid JSON of the wrong shape
//   empty     an answer whose text is blank
// A money coach request (its system text ends with the financial summary as
// JSON) is checked as a conversation instead: alternating turns in the
// format's roles ending with the user's, no JSON mode, and a summary holding
// only the program's figures. Its good answer echoes the last question and
// the summary's income: "You asked: …\nYour income is 4200 EUR.".
// A request of the wrong shape gets 400 and the problem is recorded.
// GET /_requests lists what it received: {format, model, key, mimeType,
// problem}, and for a conversation also {chat: true, roles, question, summary}.
//
//   fake_ai_provider --port 0 --key KEY [--slow-ms N]
//   → listening on http://127.0.0.1:PORT
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
using nlohmann::json;

// State shared by main and every request: the key each request must carry, the delay for the
// "slow" model, and the log of received requests. The handler reaches it through the user-data
// pointer given to soup_server_add_handler.
struct Fake {
    std::string key;
    int slowMs = 5000;
    // Grows by one record per prompt or model-list request and is never cleared; GET /_requests
    // returns it whole.
    json received = json::array();
};

// The good answer to a prompt that does not mention "statement". Its title has surrounding spaces,
// its amount is a string, and one item has a negative price and total.
const char* kReceipt = R"({"transaction": {"title": "  Corner Market ", "amount": "23.45", "date": "2026-03-07",
 "time": "14:05", "type": "expense", "notes": "", "shipping": 0, "tax": 1.2, "discount": 0, "category": "Groceries",
 "cashier": "Sam"}, "items": [{"name": "Milk", "quantity": 2, "unit_price": 1.5, "total": 3.0},
 {"name": "INSTANT SAVINGS", "quantity": 1, "unit_price": -0.5, "total": -0.5}]})";
// The good answer when the prompt contains "statement"; its last row has an empty description and
// an empty category.
const char* kStatement = R"({"transactions": [
 {"date": "2026-02-01", "description": "Salary", "amount": 2500, "type": "income", "category": "Income"},
 {"date": "2026-02-03", "description": "Grocery Store", "amount": -54.2, "type": "expense", "category": "Groceries"},
 {"date": "2026-02-04", "description": "", "amount": 10, "type": "expense", "category": ""}]})";
// The reply for model "unfit": it parses as JSON but has neither a "transaction" nor a
// "transactions" key.
const char* kUnfit = R"({"result": "ok", "values": [1, 2, 3]})";
// A system text containing this marks a conversation, and the JSON after its last occurrence is
// parsed as the summary.
const char* kSummaryMarker = "Financial summary (JSON):";

// Returns "" for an absent header, so callers compare plain strings; a missing header and an empty
// one look the same.
std::string headerOf(SoupServerMessage* message, const char* name) {
    const char* value = soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
    return value ? value : "";
}

// The body is copied into the message (SOUP_MEMORY_COPY), so the local string may go away on
// return. It returns void, so callers can end with `return reply(...)`.
void reply(SoupServerMessage* message, int status, const json& body) {
    const std::string text = body.dump();
    soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
    soup_server_message_set_response(message, "application/json", SOUP_MEMORY_COPY, text.data(), text.size());
}

// For "/chat/v1/chat/completions", find('/', 1) is 5 and the result is substr(1, 4), "chat". A
// path with no second slash, such as "/gemini", yields everything after the first character.
std::string firstSegment(const std::string& path) {
    const auto end = path.find('/', 1);
    return path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// The size test comes first so compare never starts before the beginning of text.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The key as the format carries it, or a problem.
std::string keyOf(const std::string& format, SoupServerMessage* message, std::string& problem) {
    // The "gemini" format carries the key in its own header and has no other header rule.
    if (format == "gemini") return headerOf(message, "x-goog-api-key");
    if (format == "anthropic") {
        // A wrong or missing version header only sets the problem; the key is still returned so
        // the record shows it.
        if (headerOf(message, "anthropic-version") != "2023-06-01") problem = "anthropic-version missing";
        return headerOf(message, "x-api-key");
    }
    const std::string authorization = headerOf(message, "Authorization");
    // "local" has no key: any Authorization header is a problem, and the empty key it returns is
    // never compared with fake.key.
    if (format == "local") {
        if (!authorization.empty()) problem = "a keyless service got an Authorization header";
        return "";
    }
    // rfind(..., 0) is a prefix test. "Bearer abc" passes and substr(7) gives "abc"; "Basic abc"
    // gives "no bearer key".
    if (authorization.rfind("Bearer ", 0) != 0) {
        problem = "no bearer key";
        return "";
    }
    return authorization.substr(7);
}

// The inline file as the request carried it: its MIME type and its base64 text. Both stay empty
// when no file part is found.
struct Inline {
    std::string mimeType;
    std::string data;
};

// "data:<type>;base64,<data>" → type and data.
Inline fromDataUrl(const std::string& url) {
    // For "data:image/png;base64,AAAA", ";base64," is at 14, so the type is substr(5, 9),
    // "image/png", and the data starts at 22. Any other shape gives an empty Inline, which
    // checkShape then rejects.
    const auto semicolon = url.find(";base64,");
    if (url.rfind("data:", 0) != 0 || semicolon == std::string::npos) return {};
    return {url.substr(5, semicolon - 5), url.substr(semicolon + 8)};
}

// The prompt and the file of a request, as each format places them.
void readParts(const std::string& format, const json& body, std::string& prompt, Inline& file) {
    // Only the first entry of "contents" is read. Its text parts are concatenated, and the last
    // inline_data part wins.
    if (format == "gemini") {
        for (const auto& part : body.at("contents").at(0).at("parts")) {
            if (part.contains("text")) prompt += part["text"].get<std::string>();
            if (part.contains("inline_data"))
                file = {part["inline_data"].value("mime_type", ""), part["inline_data"].value("data", "")};
        }
        return;
    }
    // Only the first item of "input" is read. Images and files both arrive as data URLs, under
    // different keys.
    if (format == "responses") {
        for (const auto& part : body.at("input").at(0).at("content")) {
            const std::string type = part.value("type", "");
            if (type == "input_text") prompt += part.value("text", "");
            if (type == "input_image") file = fromDataUrl(part.value("image_url", ""));
            if (type == "input_file") file = fromDataUrl(part.value("file_data", ""));
        }
        return;
    }
    // Only the first message is read; "image" and "document" parts both hold their type and data
    // under "source".
    if (format == "anthropic") {
        for (const auto& part : body.at("messages").at(0).at("content")) {
            const std::string type = part.value("type", "");
            if (type == "text") prompt += part.value("text", "");
            if (type == "image" || type == "document")
                file = {part.at("source").value("media_type", ""), part.at("source").value("data", "")};
        }
        return;
    }
    // For chat and local, every user message is scanned and system or assistant messages are
    // skipped. A missing key makes at() throw; answerPrompt turns that into an "unreadable
    // request" problem.
    for (const auto& message : body.at("messages")) {
        if (message.value("role", "") != "user") continue;
        for (const auto& part : message.at("content")) {
            const std::string type = part.value("type", "");
            if (type == "text") prompt += part.value("text", "");
            if (type == "image_url") file = fromDataUrl(part.at("image_url").value("url", ""));
            if (type == "file") file = fromDataUrl(part.at("file").value("file_data", ""));
        }
    }
}

// Returns the first rule the request breaks, or "" when it passes. The prompt and file checks
// apply to every format; the JSON-mode and max_tokens checks are format-specific.
std::string checkShape(const std::string& format, const json& body, const std::string& prompt, const Inline& file) {
    if (prompt.find("JSON") == std::string::npos) return "no prompt asking for JSON";
    if (file.mimeType != "image/jpeg" && file.mimeType != "image/png" && file.mimeType != "application/pdf")
        return "no inline file of a known type";
    // The data must decode to something that fits its type: a PDF must begin with "%PDF-", and an
    // image needs at least 4 bytes. For example, "AAAA" decodes to 3 bytes, so an image with it is
    // rejected.
    gsize size = 0;
    guchar* bytes = g_base64_decode(file.data.c_str(), &size);
    const std::string decoded(reinterpret_cast<const char*>(bytes), size);
    g_free(bytes);
    const bool pdf = file.mimeType == "application/pdf";
    if (pdf ? decoded.rfind("%PDF-", 0) != 0 : decoded.size() < 4) return "the inline file is not what its type says";
    // at() throws when generationConfig is absent, so a "gemini" request without it becomes an
    // unreadable request rather than this message.
    if (format == "gemini" && body.at("generationConfig").value("responseMimeType", "") != "application/json")
        return "JSON output not asked for";
    // The "responses" and "anthropic" formats get no JSON-mode check here.
    if ((format == "chat" || format == "local") && body.at("response_format").value("type", "") != "json_object")
        return "JSON output not asked for";
    if (format == "anthropic" && !body.contains("max_tokens")) return "max_tokens missing";
    return "";
}

// The system text as each format carries it.
std::string systemOf(const std::string& format, const json& body) {
    // Returns "" when there is no systemInstruction or its parts array is empty.
    if (format == "gemini") {
        const json* parts = body.contains("systemInstruction") ? &body["systemInstruction"]["parts"] : nullptr;
        return parts && parts->is_array() && !parts->empty() ? parts->at(0).value("text", "") : "";
    }
    if (format == "responses") return body.value("instructions", "");
    if (format == "anthropic") return body.value("system", "");
    // For chat and local, the system text is the content of the first message, and only when that
    // message's role is "system".
    const json& messages = body.value("messages", json::array());
    return !messages.empty() && messages[0].value("role", "") == "system" ? messages[0].value("content", "") : "";
}

// What the program's summary may hold, and nothing more.
std::string unknownSummaryField(const json& summary) {
    const std::map<std::string, std::set<std::string>> lists = {{"categories", {"name", "spent", "share"}},
                                                                {"months", {"month", "income", "expense"}},
                                                                {"budgets", {"name", "limit", "spent"}},
                                                                {"goals", {"name", "target", "saved"}}};
    const std::set<std::string> top = {"currency", "periodLabel", "income", "expense", "net", "transactionCount",
                                       "walletCount"};
    for (const auto& [name, value] : summary.items()) {
        const auto list = lists.find(name);
        if (list == lists.end()) {
            if (!top.count(name)) return name;
            continue;
        }
        for (const auto& entry : value)
            for (const auto& [field, ignored] : entry.items())
                if (!list->second.count(field)) return name + "." + field;
    }
    return "";
}

// A conversation's turns, roles and shape, recorded in `record`; the problem, if any.
std::string checkConversation(const std::string& format, const json& body, const std::string& system, json& record) {
    // Set before any check, so a rejected conversation is still listed as one in /_requests.
    record["chat"] = true;
    // Taking the last marker means an earlier mention inside the instructions does not hide the
    // summary. answerPrompt only calls this after finding the marker. With allow_exceptions false,
    // a bad summary comes back as discarded instead of throwing.
    const std::size_t marker = system.rfind(kSummaryMarker);
    const json summary = json::parse(system.substr(marker + std::string(kSummaryMarker).size()), nullptr, false);
    if (summary.is_discarded() || !summary.is_object()) return "the summary is not JSON";
    record["summary"] = summary;
    // The instructions must mention both words, otherwise the coach's text counts as missing.
    if (system.find("investment") == std::string::npos || system.find("password") == std::string::npos)
        return "the coach's instructions are missing";
    json turns = json::array();
    // For "gemini", any generationConfig at all counts as asking for JSON. Each turn's text is
    // taken from its first part.
    if (format == "gemini") {
        if (body.contains("generationConfig")) return "a conversation asked for JSON";
        for (const auto& turn : body.at("contents"))
            turns.push_back({{"role", turn.value("role", "")}, {"text", turn.at("parts").at(0).value("text", "")}});
    } else {
        // For the other formats, a "response_format" key or a "text" key counts as asking for
        // JSON.
        if (body.contains("response_format") || body.contains("text")) return "a conversation asked for JSON";
        if (format == "anthropic" && !body.contains("max_tokens")) return "max_tokens missing";
        for (const auto& turn : body.at(format == "responses" ? "input" : "messages")) {
            // Only a leading system message is skipped, since it carries the system text. A later
            // system turn stays in and fails the role check.
            if (turn.value("role", "") == "system" && turns.empty() && (format == "chat" || format == "local")) continue;
            // A turn whose content is an array of parts is rejected; only plain string content is
            // accepted.
            if (!turn.at("content").is_string()) return "a turn's content is not text";
            turns.push_back({{"role", turn.value("role", "")}, {"text", turn.value("content", "")}});
        }
    }
    // Roles must alternate user, assistant, user…, with "model" as the assistant role for
    // "gemini". For example, user, assistant, assistant returns "turn 2 is assistant", and then
    // "roles" is not recorded.
    const std::string assistant = format == "gemini" ? "model" : "assistant";
    json roles = json::array();
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const std::string role = turns[i]["role"];
        roles.push_back(role);
        if (role != (i % 2 == 0 ? std::string("user") : assistant)) return "turn " + std::to_string(i) + " is " + role;
    }
    record["roles"] = roles;
    // Together with the alternation, this requires an odd number of turns, the last one being the
    // user's question.
    if (turns.empty() || turns.back()["role"] != "user") return "the conversation does not end with a question";
    record["question"] = turns.back()["text"];
    const std::string unknown = unknownSummaryField(summary);
    return unknown.empty() ? "" : "an unknown summary field was forwarded: " + unknown;
}

// Wraps the text in each format's reply shape. The "responses" format puts a reasoning item before
// the message, so a reader must pick the message item rather than the first output.
json answerIn(const std::string& format, const std::string& text) {
    const json part = {{"type", format == "responses" ? "output_text" : "text"}, {"text", text}};
    if (format == "gemini") {
        json content = {{"parts", json::array({{{"text", text}}})}};
        return {{"candidates", json::array({{{"content", content}}})}};
    }
    if (format == "responses") {
        json message = {{"type", "message"}, {"content", json::array({part})}};
        return {{"output", json::array({{{"type", "reasoning"}}, message})}};
    }
    if (format == "anthropic") return {{"content", json::array({part})}};
    json message = {{"role", "assistant"}, {"content", text}};
    return {{"choices", json::array({{{"message", message}}})}};
}

// Every format lists the same two models, "good" and "slow"; only the first has a display name.
json modelList(const std::string& format) {
    if (format == "gemini")
        return {{"models", json::array({{{"name", "models/good"}, {"displayName", "Good Model"}}, {{"name", "models/slow"}}})}};
    if (format == "anthropic")
        return {{"data", json::array({{{"id", "good"}, {"display_name", "Good Model"}}, {{"id", "slow"}}})}};
    return {{"data", json::array({{{"id", "good"}, {"object", "model"}}, {{"id", "slow"}}})}};
}

// Flow: parse the body, check the key, take the model name, run either the conversation check or
// the prompt check, record the result, then answer according to the model name.
void answerPrompt(Fake& fake, SoupServerMessage* message, const std::string& format, const std::string& path) {
    GBytes* raw = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(raw, &size));
    // allow_exceptions is false, so a non-JSON body becomes discarded and is reported inside the
    // try block below.
    const json body = json::parse(data, data + size, nullptr, false);
    g_bytes_unref(raw);

    json record = {{"format", format}, {"path", path}};
    std::string problem;
    record["key"] = keyOf(format, message, problem);
    // A wrong key does not stop the later checks. Each later check only fills the problem while it
    // is still empty, so the first problem found is the one kept.
    if (format != "local" && record["key"] != fake.key && problem.empty()) problem = "wrong key";
    std::string model;
    std::string prompt;
    Inline file;
    bool chat = false;
    try {
        // Thrown errors land in the catch, which replaces any earlier problem, including a wrong
        // key.
        if (body.is_discarded()) throw std::runtime_error("the body is not JSON");
        if (format == "gemini") {
            // The "gemini" model comes from the URL. For
            // "/gemini/v1beta/models/good:generateContent", the name is the text between
            // "/models/" and the last ':', which is "good".
            const auto start = path.find("/models/");
            model = path.substr(start + 8, path.rfind(':') - start - 8);
        } else {
            model = body.value("model", "");
        }
        const std::string system = systemOf(format, body);
        // The marker in the system text alone decides between the conversation check and the
        // prompt check.
        chat = system.find(kSummaryMarker) != std::string::npos;
        if (chat) {
            const std::string found = checkConversation(format, body, system, record);
            if (problem.empty()) problem = found;
        } else {
            readParts(format, body, prompt, file);
            if (problem.empty()) problem = checkShape(format, body, prompt, file);
        }
    } catch (const std::exception& error) {
        problem = std::string("unreadable request: ") + error.what();
    }
    // The record is stored before any reply, so rejected requests are listed as well.
    record["model"] = model;
    record["mimeType"] = file.mimeType;
    record["problem"] = problem;
    fake.received.push_back(record);
    if (!problem.empty()) return reply(message, 400, {{"error", {{"message", problem}}}});

    // For a conversation the prompt stays empty, so this is false.
    const bool statement = prompt.find("statement") != std::string::npos;
    // With a question "Hi", income 4200 and currency "EUR", the conversation answer is "  You
    // asked: Hi\nYour income is 4200 EUR.\n", with leading spaces and a trailing newline. A
    // missing income is written as null.
    const std::string good =
        chat ? "  You asked: " + record["question"].get<std::string>() + "\nYour income is " +
                   record["summary"].value("income", json()).dump() + " " +
                   record["summary"].value("currency", "") + ".\n"
             : std::string("Here is the JSON:\n```json\n") + (statement ? kStatement : kReceipt) + "\n```";
    // An unknown model name falls through to the 404 at the end, after it has been recorded.
    if (model == "good") return reply(message, 200, answerIn(format, good));
    if (model == "empty") return reply(message, 200, answerIn(format, " \n "));
    if (model == "bad-json") return reply(message, 200, answerIn(format, "Sorry, I cannot read {this receipt"));
    if (model == "unfit") return reply(message, 200, answerIn(format, kUnfit));
    if (model == "error-500") return reply(message, 500, {{"error", {{"message", "internal failure"}}}});
    // The reply is set first, then the message is paused so libsoup holds it back. The extra
    // reference keeps the message alive until the timer unpauses it and drops that reference. The
    // main loop meanwhile serves other requests.
    if (model == "slow") {
        reply(message, 200, answerIn(format, good));
        soup_server_message_pause(message);
        g_object_ref(message);
        g_timeout_add(static_cast<guint>(fake.slowMs), [](gpointer held) {
            soup_server_message_unpause(static_cast<SoupServerMessage*>(held));
            g_object_unref(held);
            return G_SOURCE_REMOVE;
        }, message);
        return;
    }
    reply(message, 404, {{"error", {{"message", "no such model"}}}});
}

// Routing order: /_requests first, then the format prefix, then GET …/models, then the format's
// POST prompt path; anything else gets 404.
void onRequest(SoupServer*, SoupServerMessage* message, const char* rawPath, GHashTable*, gpointer data) {
    auto& fake = *static_cast<Fake*>(data);
    const std::string path = rawPath;
    const std::string method = soup_server_message_get_method(message);
    // Answered for any method and not recorded itself.
    if (path == "/_requests") return reply(message, 200, {{"requests", fake.received}});
    const std::string format = firstSegment(path);
    if (format != "gemini" && format != "responses" && format != "chat" && format != "anthropic" && format != "local")
        return reply(message, 404, {{"error", "unknown format"}});
    // Listing models checks the key like a prompt request does, but answers 401 instead of 400.
    if (method == "GET" && endsWith(path, "/models")) {
        std::string problem;
        const std::string key = keyOf(format, message, problem);
        if (format != "local" && key != fake.key && problem.empty()) problem = "wrong key";
        fake.received.push_back({{"format", format}, {"path", path}, {"key", key}, {"problem", problem}});
        if (!problem.empty()) return reply(message, 401, {{"error", {{"message", problem}}}});
        return reply(message, 200, modelList(format));
    }
    const bool promptPath = (format == "gemini" && endsWith(path, ":generateContent")) ||
                            (format == "responses" && endsWith(path, "/responses")) ||
                            ((format == "chat" || format == "local") && endsWith(path, "/chat/completions")) ||
                            (format == "anthropic" && endsWith(path, "/messages"));
    // A GET to a prompt path and a POST to an unknown path both end here.
    if (method != "POST" || !promptPath) return reply(message, 404, {{"error", "unknown path " + path}});
    answerPrompt(fake, message, format, path);
}
} // namespace

int main(int argc, char** argv) {
    Fake fake;
    int port = 0;
    // Options are read in pairs. An unknown option skips its value, and a last option with no
    // value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--port") port = std::stoi(argv[i + 1]);
        else if (option == "--key") fake.key = argv[i + 1];
        else if (option == "--slow-ms") fake.slowMs = std::stoi(argv[i + 1]);
    }
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, onRequest, &fake, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system choose a free port; only IPv4 loopback is bound.
    if (!soup_server_listen_local(server, static_cast<guint>(port), SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::cerr << "fake_ai_provider: " << error->message << "\n";
        return 1;
    }
    // The chosen port is read from the first listening URI.
    GSList* uris = soup_server_get_uris(server);
    const int bound = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // FakeAiProvider waits for exactly this line; std::endl flushes it so the line reaches the
    // pipe at once.
    std::cout << "listening on http://127.0.0.1:" << bound << std::endl;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // SIGTERM quits the loop, so the unrefs below run. FakeAiProvider sends SIGTERM from its
    // destructor.
    g_unix_signal_add(SIGTERM, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; }, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_object_unref(server);
    return 0;
}
