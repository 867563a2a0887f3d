/*
 * Turns a MailMessage into the text handed to SMTP's DATA command. mimeMessage first refuses any
 * From or To address that isHeaderSafeAddress rejects. It then writes the headers in a fixed
 * order, passing the free-text ones through singleLine, followed by a blank line and the body in
 * quoted-printable. Non-ASCII subjects and sender names become base64 encoded words, sized so each
 * folded line fits in 78 characters. Body lines are cut at 76.
 */
#include "mail/mail_message.hpp"

#include <glib.h>

#include <ctime>

namespace quavel::server {

namespace {
constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
// RFC 2047: an encoded word is at most 75 characters.
constexpr std::size_t kMaxWord = 75;
// RFC 5322 asks lines to stay within 78 characters.
constexpr std::size_t kMaxHeaderLine = 78;
// Quoted-printable lines, the soft-break "=" included.
constexpr std::size_t kMaxBodyLine = 76;

bool isPrintableAscii(std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

std::string base64(std::string_view bytes) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text = encoded;
    g_free(encoded);
    return text;
}

// The longest prefix of `text` within `maxBytes` that does not cut a UTF-8 character.
std::size_t utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // Steps back over continuation bytes (10xxxxxx) so the cut falls before a character's first
    // byte: "aé" (61 C3 A9) with a budget of 2 gives 1.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // A single character longer than the budget (cannot happen for budgets of
    // 4 bytes or more) still goes whole rather than looping for ever.
    return end == 0 ? maxBytes : end;
}

// Bytes of text one encoded word of `width` characters can hold.
std::size_t bytesPerWord(std::size_t width) {
    const std::size_t overhead = kWordStart.size() + kWordEnd.size();
    // Each 3 bytes become 4 base64 characters, after the 12 characters of "=?UTF-8?B?" and "?=". A
    // width of 75 gives (75 − 12) / 4 × 3 = 45 bytes, which is 60 characters and a 72-character
    // word. Widths of 16 or less still take 3 bytes.
    return width > overhead + 4 ? (width - overhead) / 4 * 3 : 3;
}

char hexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

// Puts a backslash before each quote and backslash: Ann "A" becomes "Ann \"A\"".
std::string quotedString(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// One line of the body, without its line end, as quoted-printable lines.
void appendQuotedLine(std::string& out, std::string_view line) {
    std::string current;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        // Printable ASCII other than "=" passes as is, except a dot opening the body line, which
        // SMTP's DATA phase treats specially. Spaces and tabs pass unless they come last, where
        // trailing white space could be lost in transit. Everything else becomes "=" and two hex
        // digits, so "é" is the two pieces "=C3" and "=A9".
        const bool literal = (c >= 33 && c <= 126 && c != '=' && !(c == '.' && current.empty() && i == 0)) ||
                             ((c == ' ' || c == '\t') && !last);
        std::string piece = literal ? std::string(1, static_cast<char>(c))
                                    : std::string{'=', hexDigit(c >> 4), hexDigit(c)};
        // Room for the soft break's "=" after the piece.
        if (current.size() + piece.size() > kMaxBodyLine - 1) {
            // A piece is never split, so an escape such as "=C3" always lands whole on one line.
            out += current + "=" + std::string(kCrlf);
            current.clear();
        }
        current += piece;
    }
    out += current;
    out += kCrlf;
}
} // namespace

bool isHeaderSafeAddress(std::string_view address) {
    // Caps the length at 254 and requires exactly one "@" with text on both sides: "a@b" passes,
    // while "@b", "a@" and "a@b@c" fail.
    if (address.empty() || address.size() > 254) return false;
    const auto at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return false;
    for (const unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7f) return false;
        // These specials, like any control, space or non-ASCII byte, are refused so the address
        // can stand unquoted in a header or inside angle brackets.
        if (std::string_view("\"(),:;<>[\\]").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    return true;
}

std::string singleLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return line;
}

std::string encodedHeaderText(std::string_view text, std::size_t headerNameLength) {
    const std::string flat = singleLine(text);
    if (isPrintableAscii(flat)) return flat;
    std::string encoded;
    std::string_view rest = flat;
    // The first word shares its line with "Name: ".
    std::size_t width = std::min(kMaxWord, kMaxHeaderLine - std::min(kMaxHeaderLine - 20, headerNameLength + 2));
    // For Subject (7) the first width is 78 − 9 = 69, which holds 42 bytes; "Subject: " plus the
    // 68-character word makes 77 characters. The inner min keeps the first width at least 20.
    // Later words sit on continuation lines opened by CRLF and a space, and use the full 75.
    while (!rest.empty()) {
        // utf8Prefix keeps each word's bytes to whole UTF-8 characters, which RFC 2047 requires of
        // every encoded word.
        const std::size_t take = utf8Prefix(rest, bytesPerWord(width));
        if (!encoded.empty()) encoded += std::string(kCrlf) + " ";
        encoded += std::string(kWordStart) + base64(rest.substr(0, take)) + std::string(kWordEnd);
        rest.remove_prefix(take);
        width = kMaxWord;
    }
    return encoded;
}

std::string mailbox(std::string_view name, std::string_view address) {
    const std::string flat = singleLine(name);
    // A name that is empty, or only spaces after flattening, gives the bare address.
    if (flat.find_first_not_of(' ') == std::string::npos) return std::string(address);
    // The 4 is the length of "From", the header this mailbox is written into.
    const std::string shown = isPrintableAscii(flat) ? quotedString(flat) : encodedHeaderText(flat, 4);
    return shown + " <" + std::string(address) + ">";
}

std::string quotedPrintable(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        // Splits on LF; the loop ends at the last character, so text ending in a newline adds no
        // extra empty line, and empty text gives empty output.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Drops a CR before the LF, so "a\r\n\r\nb" and "a\n\nb" both give "a", "" and "b", each
        // ending in CRLF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        appendQuotedLine(out, line);
        start = end + 1;
    }
    return out;
}

std::string rfc5322Date(std::int64_t ms) {
    // Fixed English names are used rather than strftime, whose day and month names follow the
    // locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::optional<std::string> mimeMessage(const MailMessage& message) {
    if (!isHeaderSafeAddress(message.fromAddress) || !isHeaderSafeAddress(message.toAddress)) return std::nullopt;
    std::string out;
    const auto header = [&out](std::string_view name, const std::string& value) {
        out += std::string(name) + ": " + value + std::string(kCrlf);
    };
    header("Date", rfc5322Date(message.dateMs));
    header("From", mailbox(message.fromName, message.fromAddress));
    // The To address has already passed isHeaderSafeAddress above and is written without a display
    // name.
    header("To", message.toAddress);
    header("Subject", encodedHeaderText(message.subject, 7));
    header("Message-ID", "<" + singleLine(message.messageId) + ">");
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "quoted-printable");
    // The empty line ends the headers; everything after it is the body.
    out += kCrlf;
    out += quotedPrintable(message.text);
    return out;
}

} // namespace quavel::server
