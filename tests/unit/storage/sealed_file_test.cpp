/*
 * Tests the sealed ledger file format, whose layout the tests pin down: a seven-byte magic, a
 * 16-byte salt at offsets 7 to 22, a 12-byte IV at 23 to 34, ciphertext as long as the image, then
 * a 16-byte tag. sealLedgerImage picks a fresh salt and IV from the random source, and
 * openLedgerFile derives the key from the key text and the stored salt. sealWithKey and
 * openWithKey take an already derived key, so tests can fix the salt and IV. Every failure is a
 * StorageError carrying a kind. Any changed, cut or wrongly keyed file reports the
 * wrong-passphrase kind, and bytes without the magic report not-encrypted. The async forms queue
 * their work on the event loop and answer through a Result callback.
 */
#include "platform/secure_random.hpp"
#include "platform/virtual_event_loop.hpp"
#include "storage/sealed_file.hpp"
#include "storage/storage_error.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quavel::storage {
namespace {

// Copies the SQLite header text with its terminating zero into bytes 0 to 15, then fills the rest
// with a fixed pattern, so every call with the same n gives the same image; for i = 16 the byte is
// (2096 ^ 0) mod 256 = 48. Callers pass n of at least 16; the smallest here is 32.
Bytes sampleImage(std::size_t n = 4096) {
    Bytes image(n);
    const char* header = "SQLite format 3";
    std::memcpy(image.data(), header, std::strlen(header) + 1);
    for (std::size_t i = 16; i < n; ++i) image[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
    return image;
}

// Turns a thrown StorageError into "kind: message", so one EXPECT_EQ checks both parts. Any other
// exception propagates out of the test, and a call that returns normally gives "no failure".
template <typename Fn>
std::string failureKind(Fn&& fn) {
    try {
        fn();
    } catch (const StorageError& e) {
        return e.kind() + ": " + e.what();
    }
    return "no failure";
}

// The expected strings are built the same way as failureKind builds its result, from the public
// kind and text constants.
const std::string kWrong = std::string(kinds::kWrongPassphrase) + ": " + texts::kWrongPassphrase;
const std::string kNotSealed = std::string(kinds::kNotEncrypted) + ": " + texts::kNotEncrypted;

class SealedFileTest : public ::testing::Test {
protected:
    platform::OpenSslRandom random;
};

TEST_F(SealedFileTest, SealThenOpenReturnsTheExactImage) {
    const Bytes image = sampleImage();
    const Bytes file = sealLedgerImage(image, "account-key ✓", random);
    EXPECT_TRUE(isEncryptedLedgerFile(file));
    EXPECT_EQ(openLedgerFile(file, "account-key ✓"), image);
}

TEST_F(SealedFileTest, TwoSealingsDifferAndHaveTheFixedLength) {
    const Bytes image = sampleImage(1000);
    const Bytes a = sealLedgerImage(image, "k", random);
    const Bytes b = sealLedgerImage(image, "k", random);
    // 35 header bytes (7 magic + 16 salt + 12 IV), 1000 ciphertext bytes and a 16-byte tag, for
    // 1051 in all.
    EXPECT_EQ(a.size(), 35u + 1000u + 16u);
    EXPECT_EQ(b.size(), a.size());
    EXPECT_NE(a, b);
    // Fresh salt and IV each time.
    EXPECT_FALSE(std::equal(a.begin() + 7, a.begin() + 23, b.begin() + 7));
    EXPECT_FALSE(std::equal(a.begin() + 23, a.begin() + 35, b.begin() + 23));
    // std::equal compares just the first seven characters of the literal, so its terminating zero
    // is never read.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 7, "QUAVEL1"));
}

TEST_F(SealedFileTest, AnEmptyImageSealsToHeaderAndTag) {
    const Bytes file = sealLedgerImage({}, "k", random);
    // 35 header bytes plus the 16-byte tag, with no ciphertext in between.
    EXPECT_EQ(file.size(), 51u);
    EXPECT_TRUE(openLedgerFile(file, "k").empty());
}

TEST_F(SealedFileTest, AnyChangedByteFailsAsWrongPassphrase) {
    const Bytes image = sampleImage(256);
    const Bytes file = sealLedgerImage(image, "k", random);
    struct Case {
        const char* region;
        std::size_t offset;
    };
    // With a 256-byte image the ciphertext spans 35 to 290 and the tag 291 to 306, which is
    // file.size() - 1.
    const Case cases[] = {
        {"salt first", 7},   {"salt last", 22},          {"iv first", 23},
        {"iv last", 34},     {"ciphertext first", 35},   {"ciphertext middle", 35 + 128},
        {"ciphertext last", 35 + 255}, {"tag first", 35 + 256}, {"tag last", file.size() - 1},
    };
    for (const auto& c : cases) {
        Bytes changed = file;
        changed[c.offset] ^= 0x01;
        // A flipped salt bit changes the derived key, and a flipped IV, ciphertext or tag bit
        // fails the tag check. Either way the same kind comes back, so the error does not say
        // which region was changed.
        EXPECT_EQ(failureKind([&] { openLedgerFile(changed, "k"); }), kWrong) << c.region;
    }
}

TEST_F(SealedFileTest, WrongKeyEmptyKeyAndCutFilesFailAsWrongPassphrase) {
    const Bytes file = sealLedgerImage(sampleImage(128), "right", random);
    EXPECT_EQ(failureKind([&] { openLedgerFile(file, "wrong"); }), kWrong);
    EXPECT_EQ(failureKind([&] { openLedgerFile(file, ""); }), kWrong);
    // For a 128-byte image the file is 179 bytes. Keeping 51 leaves header and 16 ciphertext bytes
    // in the tag's place, 50 and below are shorter than header plus tag, 35 is the header alone,
    // and 20 ends inside the salt. All still start with the magic, so none reports not-encrypted.
    for (std::size_t keep : {file.size() - 1, std::size_t{60}, std::size_t{51}, std::size_t{50}, std::size_t{35},
                             std::size_t{20}}) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(failureKind([&] { openLedgerFile(cut, "right"); }), kWrong) << keep << " bytes";
    }
}

TEST_F(SealedFileTest, AnEmptyKeyTextIsAValidKey) {
    const Bytes image = sampleImage(64);
    EXPECT_EQ(openLedgerFile(sealLedgerImage(image, "", random), ""), image);
}

TEST_F(SealedFileTest, TheMagicAloneIsEncryptedButNeverOpens) {
    const Bytes magic{'Q', 'U', 'A', 'V', 'E', 'L', '1'};
    EXPECT_TRUE(isEncryptedLedgerFile(magic));
    EXPECT_EQ(failureKind([&] { openLedgerFile(magic, "k"); }), kWrong);
}

// Only the first seven bytes count, compared exactly and case-sensitively; whatever follows them
// is ignored.
TEST_F(SealedFileTest, RecognitionLooksAtTheMagicOnly) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool encrypted;
    };
    const Case cases[] = {
        {"plain SQLite image", sampleImage(200), false},
        {"six bytes", Bytes{'Q', 'U', 'A', 'V', 'E', 'L'}, false},
        {"empty", Bytes{}, false},
        {"lower-case magic", Bytes{'q', 'u', 'a', 'v', 'e', 'l', '1', 0}, false},
        {"magic and junk", Bytes{'Q', 'U', 'A', 'V', 'E', 'L', '1', 9, 9}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(isEncryptedLedgerFile(c.bytes), c.encrypted) << c.name;
}

TEST_F(SealedFileTest, OpeningUnsealedBytesFailsAsNotEncrypted) {
    EXPECT_EQ(failureKind([&] { openLedgerFile(sampleImage(100), "k"); }), kNotSealed);
}

TEST_F(SealedFileTest, DerivedKeysFollowKeyTextAndSalt) {
    // Same key text and salt give a key that opens; another salt does not.
    const Bytes image = sampleImage(32);
    // All-zero salt and IV make sealWithKey deterministic. Only the key given to openWithKey
    // decides whether the file opens.
    std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kSaltSize> otherSalt{};
    // The two salts differ in a single byte, which is enough to derive a key that fails.
    otherSalt[0] = 1;
    std::array<std::uint8_t, kIvSize> iv{};
    const Bytes file = sealWithKey(deriveLedgerKey("k", salt), image, salt, iv);
    EXPECT_EQ(openWithKey(deriveLedgerKey("k", salt), file), image);
    EXPECT_EQ(failureKind([&] { openWithKey(deriveLedgerKey("k", otherSalt), file); }), kWrong);
}

// Reads two hex digits at a time; a trailing odd digit is dropped, and std::stoi throws on
// characters that are not hex.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST_F(SealedFileTest, MatchesAnIndependentImplementation) {
    // Sealed by Python (hashlib PBKDF2 + cryptography's AESGCM) with the salt
    // "salt" and twelve zero bytes, the IV 00..0b and a non-ASCII key text.
    const Bytes reference = fromHex(
        "51554156454c3173616c74000000000000000000000000000102030405060708090a0b9055920114af96f5091a80df6bf68e2eb9"
        "1cbb6ab21ba7f2a2d65a0c35ef0c60d37598489ee25b2383c0a8cb");
    // The explicit length of 28 keeps the embedded zero and the text after it, which a plain
    // C-string constructor would cut off.
    const std::string plain("SQLite format 3\0hello ledger", 28);
    const Bytes image(plain.begin(), plain.end());
    std::array<std::uint8_t, kSaltSize> salt{'s', 'a', 'l', 't'};
    std::array<std::uint8_t, kIvSize> iv{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::string keyText = "clé-ключ";
    EXPECT_EQ(sealWithKey(deriveLedgerKey(keyText, salt), image, salt, iv), reference);
    EXPECT_EQ(openLedgerFile(reference, keyText), image);
}

TEST_F(SealedFileTest, AsyncFormsResumeOnTheLoop) {
    platform::VirtualEventLoop loop;
    const auto image = std::make_shared<const Bytes>(sampleImage(512));
    std::optional<Bytes> sealed;
    encryptLedgerImage(loop, random, image, KeyText("k"), [&](Result<Bytes> r) { sealed = std::move(r.value()); });
    // Both async forms only queue work, so results appear once the loop runs.
    EXPECT_FALSE(sealed); // nothing happens inside the call
    loop.runUntilIdle();
    ASSERT_TRUE(sealed);

    std::optional<Bytes> opened;
    std::string failure;
    decryptLedgerImage(loop, std::make_shared<const Bytes>(*sealed), KeyText("k"),
                       [&](Result<Bytes> r) { opened = std::move(r.value()); });
    // Both decryptions are queued before the loop runs. The wrong key surfaces as an error Result,
    // whose message is the wrong-passphrase text.
    decryptLedgerImage(loop, std::make_shared<const Bytes>(*sealed), KeyText("nope"), [&](Result<Bytes> r) {
        failure = errorMessage(r.error());
    });
    loop.runUntilIdle();
    EXPECT_EQ(opened, *image);
    EXPECT_EQ(failure, texts::kWrongPassphrase);
}

} // namespace
} // namespace quavel::storage
