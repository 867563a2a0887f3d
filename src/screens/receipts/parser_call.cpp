/*
 * Builds parser requests (a random operation id, a base64 data URL, a JSON body written by hand)
 * and sends them, racing the server's answer against a loop timer. A shared Pending holds `done`;
 * whichever of the timer and the answer comes first calls it, and the later one finds it empty and
 * is dropped. The transport's own timeout is set 5 s past the call's limit so the timer normally
 * ends a slow call.
 */
#include "screens/receipts/parser_call.hpp"

#include "screens/common/form_fields.hpp"

#include <array>
#include <memory>

namespace quavel::screens::receipts {

namespace {

// The transport is given a little longer than the call, so the time limit's
// own text is what the user reads when the server is slow.
constexpr std::chrono::milliseconds kTransportGrace{5000};

} // namespace

std::string randomUuid(platform::SecureRandom& random) {
    std::array<std::uint8_t, 16> b{};
    random.fill(b);
    // These two bytes get the version nibble 4 and the variant bits 10 that a random UUID carries.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[b[i] >> 4]);
        out.push_back(kHex[b[i] & 0x0F]);
    }
    return out;
}

std::string operationId(std::string_view prefix, platform::SecureRandom& random) {
    return std::string(prefix) + randomUuid(random);
}

std::string dataUrlOf(std::string_view mimeType, std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "data:" + std::string(mimeType) + ";base64,";
    const std::size_t head = out.size();
    // Four characters for each started three-byte group: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.resize(head + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + head;
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        *to++ = kAlphabet[n >> 18 & 63];
        *to++ = kAlphabet[n >> 12 & 63];
        *to++ = kAlphabet[n >> 6 & 63];
        *to++ = kAlphabet[n & 63];
    }
    // One byte left gives two characters and "==", two bytes give three and "=": the single byte
    // "M" becomes "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        const std::uint32_t n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        *to++ = kAlphabet[n >> 18 & 63];
        *to++ = kAlphabet[n >> 12 & 63];
        *to++ = rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
        *to++ = '=';
    }
    return out;
}

std::string parserRequestBody(std::string_view dataUrl, std::string_view mimeType, std::string_view operationId) {
    // The data URL is written as it is: a type and base64 need no escaping in
    // JSON, and a statement's may be a hundred megabytes not worth copying twice.
    std::string body;
    // dump() writes the type and id as quoted, escaped JSON strings; only the data URL goes in
    // raw.
    const std::string type = nlohmann::json(mimeType).dump();
    const std::string operation = nlohmann::json(operationId).dump();
    // The 48 covers the fixed key text, 42 characters.
    body.reserve(dataUrl.size() + type.size() + operation.size() + 48);
    body.append(R"({"fileData":")").append(dataUrl).append(R"(","mimeType":)").append(type);
    body.append(R"(,"operationId":)").append(operation).append("}");
    return body;
}

std::string ParserReply::errorText() const { return textField(body, "error"); }

void callParser(account::ApiClient& api, platform::EventLoop& loop, ParserCall call,
                std::function<void(ParserReply)> done) {
    struct Pending {
        std::function<void(ParserReply)> done;
        platform::EventLoop::TimerId timer = 0;
        // The first of the answer and the time limit ends the call.
        void finish(ParserReply reply) {
            if (!done) return;
            // `done` is moved out and set to null before the call, since a moved-from
            // std::function need not be empty; the check above then stops a second answer, even
            // one from inside `answer`.
            auto answer = std::move(done);
            done = nullptr;
            answer(std::move(reply));
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->timer = loop.setTimeout(call.timeLimit, [pending] {
        // Zero marks the timer as fired, so a late server answer does not clear it.
        pending->timer = 0;
        pending->finish({.failure = kTookTooLongMessage});
    });

    account::ApiRequest request;
    request.method = "POST";
    request.body = std::move(call.body);
    request.timeout = call.timeLimit + kTransportGrace;
    api.apiFetch(call.path, std::move(request), [pending, &loop](platform::HttpResult result) {
        // The answer stops the timer; if the timer already fired, finish ignores this reply.
        if (pending->timer) loop.clearTimeout(pending->timer);
        pending->timer = 0;
        ParserReply reply;
        if (!result.response) {
            // With no response, `status` stays empty, which is how the reply says no answer came.
            reply.failure = std::move(result.networkError);
        } else {
            reply.status = result.response->status;
            // Parsing without exceptions: bad JSON is discarded, and a body that is valid JSON but
            // no object (an array, a string) is unreadable too, leaving the empty-object default.
            auto body = nlohmann::json::parse(result.response->body, nullptr, false);
            reply.readable = !body.is_discarded() && body.is_object();
            if (reply.readable) reply.body = std::move(body);
        }
        pending->finish(std::move(reply));
    });
}

} // namespace quavel::screens::receipts
