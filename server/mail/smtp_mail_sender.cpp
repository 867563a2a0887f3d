/*
 * Sends a Mail over SMTP with libcurl. smtpSettings rebuilds the settings from the stored server
 * settings on every use; a missing host or From address leaves the sender not ready.
 * SmtpMailSender::deliver runs SmtpClient::send on a worker pool and turns its result into a
 * closure that calls `done`. send checks the host and addresses, builds the MIME text, and runs
 * one blocking transfer. The transfer's progress callback aborts it once the client's stopping
 * flag is set.
 */
#include "mail/smtp_mail_sender.hpp"

#include "core/secrets.hpp"
#include "mail/mail_message.hpp"
#include "net/curl_handles.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quavel::server {

namespace {
std::string trimmed(std::string_view text) {
    // Text made only of white space gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// Anything other than "ssl" or "none" is treated as STARTTLS and gets 587.
int defaultPort(std::string_view encryption) {
    if (encryption == "ssl") return 465;
    if (encryption == "none") return 25;
    return 587;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A host name or address literal, nothing that could change the URL's meaning.
bool isPlainHost(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    // Only letters, digits, dots, hyphens and colons (for IPv6 literals) pass, so characters such
    // as "/", "@" or "?" cannot reach the URL.
    for (const char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':')) return false;
    return true;
}

struct Upload {
    std::string_view rest;
};

// libcurl calls this for each chunk it can take. It copies at most size × count bytes of what
// remains, and returning 0 once nothing is left ends the upload.
size_t readUpload(char* buffer, size_t size, size_t count, void* data) {
    auto* upload = static_cast<Upload*>(data);
    const size_t n = std::min(size * count, upload->rest.size());
    std::copy_n(upload->rest.data(), n, buffer);
    upload->rest.remove_prefix(n);
    return n;
}

int abortWhenStopping(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK; libcurl
    // calls this only because CURLOPT_NOPROGRESS is set to 0 below.
    return static_cast<const std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

std::string domainOf(std::string_view address) {
    const auto at = address.rfind('@');
    return at == std::string_view::npos ? "localhost" : std::string(address.substr(at + 1));
}

// libcurl's built-in CA bundle, the one an ordinary transfer trusts.
std::string systemCertificates() {
    net::CurlEasy easy;
    char* path = nullptr;
    // Empty when libcurl reports no bundle path or the file cannot be read.
    if (curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &path) != CURLE_OK || !path) return {};
    return readFile(path).value_or("");
}

template <typename Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    // Throws, so the one catch in SmtpClient::send turns any refused option into the failure text.
    if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK)
        throw std::runtime_error(net::curlFailure(code, nullptr));
}
} // namespace

std::optional<SmtpSettings> smtpSettings(const ServerSettings& stored) {
    SmtpSettings settings;
    settings.host = trimmed(stored.value("smtp_host"));
    settings.fromAddress = trimmed(stored.value("smtp_from_email"));
    // Without both a host and a From address there are no settings, which is what makes the SMTP
    // sender report itself not ready.
    if (settings.host.empty() || settings.fromAddress.empty()) return std::nullopt;
    settings.encryption = trimmed(stored.value("smtp_encryption"));
    if (settings.encryption != "none" && settings.encryption != "ssl") settings.encryption = "tls";
    settings.port = defaultPort(settings.encryption);
    const std::string port = trimmed(stored.value("smtp_port"));
    int parsed = 0;
    // The port applies only when the whole trimmed text is a number from 1 to 65535: "2525" is
    // taken, while "", "25x" and "70000" keep the encryption's default.
    if (const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), parsed);
        error == std::errc() && end == port.data() + port.size() && parsed > 0 && parsed < 65536)
        settings.port = parsed;
    settings.username = trimmed(stored.value("smtp_username"));
    settings.password = stored.secret("smtp_password").value_or("");
    // The first non-empty one of the two settings names the sender; if both are empty, "Quavel" is
    // used.
    for (const char* name : {"smtp_from_name", "app_name"}) {
        settings.fromName = trimmed(stored.value(name));
        if (!settings.fromName.empty()) break;
    }
    if (settings.fromName.empty()) settings.fromName = "Quavel";
    return settings;
}

std::string smtpUrl(const SmtpSettings& settings) {
    const bool literal6 = settings.host.find(':') != std::string::npos;
    return std::string(settings.encryption == "ssl" ? "smtps://" : "smtp://") +
           (literal6 ? "[" + settings.host + "]" : settings.host) + ":" + std::to_string(settings.port);
}

SmtpClient::SmtpClient(const std::optional<std::filesystem::path>& extraCaFile, SmtpLimits limits)
    : limits_(limits) {
    if (!extraCaFile) return;
    const auto extra = readFile(*extraCaFile);
    // A file that cannot be read, or holds no PEM marker, stops construction with
    // invalid_argument.
    if (!extra || extra->find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        throw std::invalid_argument("--smtp-ca-file " + extraCaFile->string() + " holds no PEM certificate");
    // The extra certificates are added to the default bundle rather than replacing it; without an
    // extra file the string stays empty and libcurl's own CA settings apply.
    trustedCertificates_ = systemCertificates() + "\n" + *extra;
}

std::optional<std::string> SmtpClient::send(const SmtpSettings& settings, const Mail& mail, std::int64_t nowMs) const {
    // Checked first, so a send that starts while the server is stopping returns at once without
    // building anything.
    if (stopping_) return "the server is stopping";
    if (!isPlainHost(settings.host)) return "the SMTP host \"" + singleLine(settings.host) + "\" is not a host name";
    if (!isHeaderSafeAddress(settings.fromAddress))
        return "the From email \"" + singleLine(settings.fromAddress) + "\" is not an e-mail address";
    const auto text = mimeMessage({.fromName = settings.fromName,
                                   .fromAddress = settings.fromAddress,
                                   .toAddress = mail.recipient,
                                   .subject = mail.subject,
                                   .text = mail.body,
                                   .dateMs = nowMs,
                                   .messageId = secrets::randomToken().substr(0, 32) + "@" +
                                                domainOf(settings.fromAddress)});
    // mimeMessage checks both addresses, but the From address already passed above, so a refusal
    // here is the recipient's.
    if (!text) return "the recipient \"" + singleLine(mail.recipient) + "\" is not an e-mail address";

    try {
        net::CurlEasy easy;
        CURL* handle = easy.get();
        char errorBuffer[CURL_ERROR_SIZE] = {};
        net::CurlList recipients;
        recipients.append("<" + mail.recipient + ">");
        Upload upload{*text};
        const std::string url = smtpUrl(settings);
        const std::string from = "<" + settings.fromAddress + ">";
        setOption(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        // Stops libcurl from using signals for its timeouts, as it requires when it runs on
        // threads other than the main one.
        setOption(handle, CURLOPT_NOSIGNAL, 1L);
        setOption(handle, CURLOPT_URL, url.c_str());
        // Limits the transfer to SMTP and SMTPS, whatever the URL says.
        setOption(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // "tls": STARTTLS or nothing; never fall back to a plain session.
        setOption(handle, CURLOPT_USE_SSL, settings.encryption == "none" ? CURLUSESSL_NONE : CURLUSESSL_ALL);
        if (!trustedCertificates_.empty()) {
            // CURL_BLOB_NOCOPY makes libcurl read the member string in place rather than copy it;
            // the string outlives the transfer because it belongs to the client.
            curl_blob blob{const_cast<char*>(trustedCertificates_.data()), trustedCertificates_.size(),
                           CURL_BLOB_NOCOPY};
            setOption(handle, CURLOPT_CAINFO_BLOB, &blob);
        }
        if (!settings.username.empty()) {
            setOption(handle, CURLOPT_USERNAME, settings.username.c_str());
            setOption(handle, CURLOPT_PASSWORD, settings.password.c_str());
        }
        setOption(handle, CURLOPT_MAIL_FROM, from.c_str());
        setOption(handle, CURLOPT_MAIL_RCPT, recipients.get());
        setOption(handle, CURLOPT_UPLOAD, 1L);
        setOption(handle, CURLOPT_READFUNCTION, readUpload);
        // `upload` views the local message text; both live until curl_easy_perform returns.
        setOption(handle, CURLOPT_READDATA, &upload);
        setOption(handle, CURLOPT_CONNECTTIMEOUT_MS, limits_.timeoutMs);
        // The same bound applies to connecting and to the whole transfer.
        setOption(handle, CURLOPT_TIMEOUT_MS, limits_.timeoutMs);
        setOption(handle, CURLOPT_NOPROGRESS, 0L);
        setOption(handle, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
        setOption(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stopping_));
        // An abort from the progress callback is reported as the server stopping; other errors use
        // libcurl's message together with the error buffer's details.
        if (const CURLcode code = curl_easy_perform(handle); code != CURLE_OK)
            return code == CURLE_ABORTED_BY_CALLBACK ? "the server is stopping" : net::curlFailure(code, errorBuffer);
        return std::nullopt;
    } catch (const std::exception& error) {
        return error.what();
    }
}

SmtpMailSender::SmtpMailSender(const ServerSettings& settings, const Clock& clock,
                               const std::optional<std::filesystem::path>& extraCaFile)
    : settings_(settings), clock_(clock), client_(extraCaFile) {}

// Transfers under way end now instead of running out their time bound; the
// worker pool then waits for them and drops the mail still waiting (it stays
// undelivered in the outbox).
SmtpMailSender::~SmtpMailSender() { client_.stop(); }

// Reads settings_ each time, so readiness follows its current values.
bool SmtpMailSender::ready() const { return smtpSettings(settings_).has_value(); }

void SmtpMailSender::deliver(const Mail& mail, Done done) {
    auto settings = smtpSettings(settings_);
    if (!settings) {
        done(std::string(kSmtpNotConfigured));
        return;
    }
    const bool queued = workers_.submit(
        [this, settings = std::move(*settings), mail, nowMs = clock_.nowMs(), done]() -> WorkerPool::Finish {
            auto failure = client_.send(settings, mail, nowMs);
            return [done, failure = std::move(failure)] { done(failure); };
        });
    // When the pool refuses the job, `done` runs at once with the reason.
    if (!queued) done(std::string("too many e-mails are waiting to be sent"));
}

} // namespace quavel::server
