#pragma once
// One e-mail as it travels over SMTP: RFC 5322 headers and a UTF-8 text body
// in quoted-printable. Header values never carry a line break: names and the
// subject have them flattened to spaces, addresses holding one are refused,
// so nothing typed into a setting or a user name can add a header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quavel::server {

struct MailMessage {
    std::string fromName;
    std::string fromAddress;
    std::string toAddress;
    std::string subject;
    std::string text;
    std::int64_t dateMs = 0;
    // Without the angle brackets: "random@domain".
    std::string messageId;
};

// True for an address that can stand in a header and an SMTP envelope as it
// is: local@domain, printable ASCII, no spaces, quotes, brackets or commas.
bool isHeaderSafeAddress(std::string_view address);

// The message text with CRLF line ends, ready for the DATA command; nullopt
// when an address is not header-safe.
std::optional<std::string> mimeMessage(const MailMessage& message);

// Pieces, exposed for their own tests.
// A header value as is when it is printable ASCII, else RFC 2047 encoded words
// (UTF-8, base64) folded so no line passes 78 characters.
std::string encodedHeaderText(std::string_view text, std::size_t headerNameLength);
// `"Name" <address>`, the name quoted or encoded; just the address when the name is empty.
std::string mailbox(std::string_view name, std::string_view address);
// UTF-8 text as quoted-printable with CRLF line ends and lines of at most 76 characters.
std::string quotedPrintable(std::string_view text);
// "Tue, 15 Dec 2026 06:18:37 +0000".
std::string rfc5322Date(std::int64_t ms);
// Control characters (CR and LF among them) replaced by spaces.
std::string singleLine(std::string_view text);

} // namespace quavel::server
