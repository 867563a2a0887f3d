// The e-mail as it goes over SMTP: encodings that must decode back to the
// text, and header values nobody can break out of.
#include "core/clock.hpp"
#include "core/sealed_values.hpp"
#include "core/secrets.hpp"
#include "db/database.hpp"
#include "mail/mail_message.hpp"
#include "mail/smtp_mail_sender.hpp"
#include "settings/server_settings.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

namespace quavel::server {
namespace {

std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The text of "=?UTF-8?B?…?=" words separated by folding white space.
std::string decodedWords(const std::string& header) {
    std::string text;
    std::size_t at = 0;
    while ((at = header.find("=?UTF-8?B?", at)) != std::string::npos) {
        const auto start = at + 10;
        const auto end = header.find("?=", start);
        gsize size = 0;
        guchar* bytes = g_base64_decode(header.substr(start, end - start).c_str(), &size);
        const std::string word(reinterpret_cast<const char*>(bytes), size);
        g_free(bytes);
        EXPECT_TRUE(g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr))
            << "a word cut a character: " << header;
        text += word;
        at = end + 2;
    }
    return text;
}

std::string decodedQuotedPrintable(const std::string& encoded) {
    std::string text;
    for (const auto& line : crlfLines(encoded)) {
        const bool soft = !line.empty() && line.back() == '=';
        const std::string body = soft ? line.substr(0, line.size() - 1) : line;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '=') {
                text += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                text += body[i];
            }
        }
        if (!soft) text += '\n';
    }
    return text;
}

TEST(MailMessage, HeaderTextStaysPlainWhenAsciiAndEncodesOtherwiseWithinLineLimits) {
    EXPECT_EQ(encodedHeaderText("Your Quavel verification code for \"ann\"", 7),
              "Your Quavel verification code for \"ann\"");
    const std::string texts[] = {
        "Votre code de vérification",
        // Long, and with characters of two, three and four bytes astride the word limits.
        "Bestätigung für \"jürgen\" — ваш код подтверждения для входа в приложение 🎉🎉🎉 ünd noch mehr Text",
        std::string(200, 'e') + "é",
    };
    for (const auto& text : texts) {
        const std::string header = "Subject: " + encodedHeaderText(text, 7);
        EXPECT_EQ(decodedWords(header), text);
        for (const auto& line : crlfLines(header)) {
            EXPECT_LE(line.size(), 78u) << line;
            for (const unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << header;
        }
    }
}

TEST(MailMessage, MailboxQuotesOrEncodesTheName) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Quavel", "\"Quavel\" <no-reply@quavel.test>"},
        {"Ann \"the\" Admin\\", "\"Ann \\\"the\\\" Admin\\\\\" <no-reply@quavel.test>"},
        {"", "no-reply@quavel.test"},
        {"  ", "no-reply@quavel.test"},
        {"Quavel\r\nBcc: victim@example.com", "\"Quavel  Bcc: victim@example.com\" <no-reply@quavel.test>"},
    };
    for (const auto& c : cases) EXPECT_EQ(mailbox(c.name, "no-reply@quavel.test"), c.expected) << c.name;
    const std::string encoded = mailbox("Quavél", "no-reply@quavel.test");
    EXPECT_EQ(decodedWords(encoded), "Quavél");
    EXPECT_TRUE(encoded.ends_with(" <no-reply@quavel.test>"));
}

TEST(MailMessage, QuotedPrintableEscapesWhatMustBeAndDecodesBack) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a=b", "a=3Db\r\n"},
        {"trailing space \ntab\t", "trailing space=20\r\ntab=09\r\n"},
        {"é", "=C3=A9\r\n"},
        {"windows\r\nline ends\r\n", "windows\r\nline ends\r\n"},
        // A lone dot ends the DATA of an SMTP message.
        {".\n.hidden", "=2E\r\n=2Ehidden\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedPrintable(c.text), c.expected) << c.text;

    const std::string longText = std::string(300, 'x') + " " + std::string(80, '=') + "\nénd ✓ 🎉\n";
    const std::string encoded = quotedPrintable(longText);
    EXPECT_EQ(decodedQuotedPrintable(encoded), longText);
    for (const auto& line : crlfLines(encoded)) EXPECT_LE(line.size(), 76u) << line;
}

TEST(MailMessage, AddressesThatCouldCarryAnotherHeaderOrRecipientAreRefused) {
    struct Case {
        const char* address;
        bool safe;
    };
    const Case cases[] = {
        {"ann@example.com", true},
        {"first.last+tag@sub.example.co", true},
        {"ann@example.com\r\nBcc: victim@example.com", false},
        {"ann@example.com\nBcc: victim@example.com", false},
        {"ann@example.com>, <victim@example.com", false},
        {"Ann <ann@example.com>", false},
        {"ann@example.com,victim@example.com", false},
        {"\"ann\"@example.com", false},
        {"ann@@example.com", false},
        {"@example.com", false},
        {"ann@", false},
        {"", false},
        {"änn@example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isHeaderSafeAddress(c.address), c.safe) << c.address;
}

TEST(MailMessage, WholeMessageHasItsHeadersOnceAndNoInjectedOnes) {
    MailMessage message{.fromName = "Quavel\nBcc: victim@example.com",
                        .fromAddress = "no-reply@quavel.test",
                        .toAddress = "ann@example.com",
                        .subject = "Code for \"ann\"\r\nBcc: victim@example.com",
                        .text = "Your code is 123456.\nBye\n",
                        .dateMs = 1'765'781'917'000,
                        .messageId = "abc@quavel.test"};
    const auto text = mimeMessage(message);
    ASSERT_TRUE(text.has_value());
    const auto split = text->find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    for (std::size_t i = 0; i < text->size(); ++i)
        if ((*text)[i] == '\n') {
            EXPECT_EQ((*text)[i - 1], '\r') << "bare LF at " << i;
        }
    std::map<std::string, int> seen;
    for (const auto& line : crlfLines(text->substr(0, split))) {
        ASSERT_FALSE(line.empty());
        if (line[0] == ' ') continue; // a folded line
        seen[line.substr(0, line.find(':'))]++;
    }
    const std::map<std::string, int> expected = {{"Date", 1},         {"From", 1},         {"To", 1},
                                                 {"Subject", 1},      {"Message-ID", 1},   {"MIME-Version", 1},
                                                 {"Content-Type", 1}, {"Content-Transfer-Encoding", 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(text->rfind("Date: Mon, 15 Dec 2025 06:58:37 +0000\r\n", 0), 0u) << *text;
    EXPECT_NE(text->find("\r\nTo: ann@example.com\r\n"), std::string::npos);
    EXPECT_NE(text->find("\r\nMessage-ID: <abc@quavel.test>\r\n"), std::string::npos);
    EXPECT_NE(text->find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
    EXPECT_EQ(text->substr(split + 4), "Your code is 123456.\r\nBye\r\n");

    for (const char* bad : {"ann@example.com\r\nBcc: victim@example.com", "Ann <ann@example.com>"}) {
        message.toAddress = bad;
        EXPECT_FALSE(mimeMessage(message).has_value()) << bad;
    }
}

TEST(MailMessage, DatesInTheirOneForm) {
    EXPECT_EQ(rfc5322Date(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(rfc5322Date(951'782'400'000), "Tue, 29 Feb 2000 00:00:00 +0000");
    EXPECT_EQ(rfc5322Date(1'798'761'599'999), "Thu, 31 Dec 2026 23:59:59 +0000");
}

TEST(SmtpSettings, UrlFollowsTheEncryption) {
    struct Case {
        const char* host;
        int port;
        const char* encryption;
        const char* url;
    };
    const Case cases[] = {
        {"mail.example.com", 465, "ssl", "smtps://mail.example.com:465"},
        {"mail.example.com", 587, "tls", "smtp://mail.example.com:587"},
        {"mail.example.com", 25, "none", "smtp://mail.example.com:25"},
        {"::1", 2525, "tls", "smtp://[::1]:2525"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smtpUrl({.host = c.host, .port = c.port, .encryption = c.encryption}), c.url) << c.url;
}

// The console's settings as the sender reads them at each send.
TEST(SmtpSettings, ReadFromTheStoredSettingsWithTheModesDefaults) {
    secrets::initialise();
    gchar* made = g_dir_make_tmp("quavel-smtp-settings-XXXXXX", nullptr);
    const std::filesystem::path folder = made;
    g_free(made);
    {
        ManualClock clock;
        Database db(folder / "server.sqlite");
        const SealedValues sealed(SealingKey::fromHex(std::string(64, '7')));
        ServerSettings stored(db, clock, sealed, {});
        EXPECT_FALSE(smtpSettings(stored).has_value());
        stored.save({{"smtp_host", "mail.example.com"}}, {});
        EXPECT_FALSE(smtpSettings(stored).has_value()) << "no From address yet";
        stored.save({{"smtp_from_email", " no-reply@example.com "}, {"smtp_host", "  "}}, {});
        EXPECT_FALSE(smtpSettings(stored).has_value()) << "a blank host";

        struct Case {
            std::map<std::string, std::string> plain;
            int port;
            const char* encryption;
            const char* fromName;
        };
        const Case cases[] = {
            {{{"smtp_encryption", ""}, {"smtp_port", ""}}, 587, "tls", "Quavel"},
            {{{"smtp_encryption", "ssl"}}, 465, "ssl", "Quavel"},
            {{{"smtp_encryption", "none"}, {"app_name", "Family Budget"}}, 25, "none", "Family Budget"},
            {{{"smtp_port", "2525"}, {"smtp_from_name", " Ops "}}, 2525, "none", "Ops"},
            {{{"smtp_encryption", "tls"}, {"smtp_port", "0"}}, 587, "tls", "Ops"},
        };
        stored.save({{"smtp_host", " mail.example.com "}}, {});
        for (const auto& c : cases) {
            stored.save(c.plain, {});
            const auto settings = smtpSettings(stored);
            ASSERT_TRUE(settings.has_value());
            EXPECT_EQ(settings->host, "mail.example.com");
            EXPECT_EQ(settings->fromAddress, "no-reply@example.com");
            EXPECT_EQ(settings->port, c.port) << c.encryption;
            EXPECT_EQ(settings->encryption, c.encryption);
            EXPECT_EQ(settings->fromName, c.fromName);
        }
        EXPECT_EQ(smtpSettings(stored)->password, "");
        stored.save({{"smtp_username", "mailer"}}, {{"smtp_password", "pw-0d3c"}});
        EXPECT_EQ(smtpSettings(stored)->username, "mailer");
        EXPECT_EQ(smtpSettings(stored)->password, "pw-0d3c");
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quavel::server
