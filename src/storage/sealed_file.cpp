/*
 * Seals a ledger image into the passphrase-protected file format and opens such files again, using
 * OpenSSL PBKDF2 and AES-256-GCM. deriveLedgerKey turns key text and the file's salt into a
 * DerivedLedgerKey, which sealWithKey and openWithKey use. sealLedgerImage pairs derivation with a
 * fresh salt, and openLedgerFile with the salt read from the file. The asynchronous forms wrap
 * these blocking calls in runOffLoop. Past the magic check, every opening failure is reported as
 * the wrong-passphrase error, and partial plaintext is wiped.
 */
#include "storage/sealed_file.hpp"

#include "platform/event_loop.hpp"
#include "platform/secure_random.hpp"
#include "storage/storage_error.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace quavel::storage {

namespace {

// Frees the context on every exit path, including the throws below.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

CipherContext newCipherContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw StorageError("Could not start the cipher");
    return ctx;
}

// EVP takes int lengths; a ledger image may in principle exceed that.
constexpr std::size_t kChunk = std::size_t{1} << 30;

// Holds a buffer that must not survive a failure: wiped unless released.
class WipeOnFailure {
public:
    explicit WipeOnFailure(Bytes& bytes) : bytes_(bytes) {}
    // Without release the buffer is cleansed and emptied, so a throwing openWithKey leaves no
    // plaintext behind.
    ~WipeOnFailure() {
        if (!released_ && !bytes_.empty()) {
            OPENSSL_cleanse(bytes_.data(), bytes_.size());
            bytes_.clear();
        }
    }
    void release() { released_ = true; }

private:
    Bytes& bytes_;
    bool released_ = false;
};

// All decryption failures end here, so a corrupt file and a wrong key cannot be told apart.
[[noreturn]] void wrongPassphrase() { throw StorageError(texts::kWrongPassphrase, kinds::kWrongPassphrase); }

} // namespace

// Anything shorter than the 7-byte magic counts as not encrypted.
bool isEncryptedLedgerFile(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kLedgerFileMagic.size() &&
           std::equal(kLedgerFileMagic.begin(), kLedgerFileMagic.end(), bytes.begin());
}

DerivedLedgerKey::~DerivedLedgerKey() { OPENSSL_cleanse(key_.data(), key_.size()); }

// Copies the key, then cleanses the source, so only the new object holds it.
DerivedLedgerKey::DerivedLedgerKey(DerivedLedgerKey&& other) noexcept : key_(other.key_) {
    OPENSSL_cleanse(other.key_.data(), other.key_.size());
}

DerivedLedgerKey deriveLedgerKey(std::string_view keyText, std::span<const std::uint8_t, kSaltSize> salt) {
    DerivedLedgerKey key;
    // An empty key text is a valid password; OpenSSL wants a non-null pointer.
    const char* password = keyText.empty() ? "" : keyText.data();
    if (PKCS5_PBKDF2_HMAC(password, static_cast<int>(keyText.size()), salt.data(), static_cast<int>(salt.size()),
                          kKeyDerivationRounds, EVP_sha256(), static_cast<int>(key.key_.size()),
                          key.key_.data()) != 1)
        throw StorageError("Could not derive the ledger key");
    return key;
}

Bytes sealWithKey(const DerivedLedgerKey& key, std::span<const std::uint8_t> image,
                  std::span<const std::uint8_t, kSaltSize> salt, std::span<const std::uint8_t, kIvSize> iv) {
    // Sizes the output as the 35-byte header, then the image, then the 16-byte tag, since GCM
    // ciphertext is as long as the plaintext; e.g. a 1000-byte image gives a 1051-byte file.
    Bytes out(kHeaderSize + image.size() + kTagSize);
    std::copy(kLedgerFileMagic.begin(), kLedgerFileMagic.end(), out.begin());
    std::copy(salt.begin(), salt.end(), out.begin() + kLedgerFileMagic.size());
    std::copy(iv.begin(), iv.end(), out.begin() + kLedgerFileMagic.size() + kSaltSize);

    auto ctx = newCipherContext();
    // The IV length must be set before the key and IV are supplied in the second init call.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.key_.data(), iv.data()) != 1)
        throw StorageError("Could not start the cipher");

    std::uint8_t* cursor = out.data() + kHeaderSize;
    // Feeds the image in chunks of 2^30 bytes so each length fits an int; e.g. a 2.5 GiB image
    // takes three updates.
    for (std::size_t offset = 0; offset < image.size(); offset += kChunk) {
        const int len = static_cast<int>(std::min(kChunk, image.size() - offset));
        int written = 0;
        if (EVP_EncryptUpdate(ctx.get(), cursor, &written, image.data() + offset, len) != 1)
            throw StorageError("Could not seal the ledger");
        cursor += written;
    }
    int finalLen = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), cursor, &finalLen) != 1) throw StorageError("Could not seal the ledger");
    cursor += finalLen;
    // The tag fills the last 16 bytes, right after the ciphertext.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), cursor) != 1)
        throw StorageError("Could not seal the ledger");
    return out;
}

Bytes openWithKey(const DerivedLedgerKey& key, std::span<const std::uint8_t> file) {
    if (!isEncryptedLedgerFile(file)) throw StorageError(texts::kNotEncrypted, kinds::kNotEncrypted);
    // The smallest valid file is 51 bytes (35 header plus 16 tag), which holds an empty image.
    if (file.size() < kHeaderSize + kTagSize) wrongPassphrase(); // too short to hold IV and tag

    // The IV starts at offset 23 (magic plus salt). The ciphertext runs from offset 35 to 16 bytes
    // before the end.
    const auto iv = file.subspan(kLedgerFileMagic.size() + kSaltSize, kIvSize);
    const auto sealed = file.subspan(kHeaderSize);
    const auto cipherText = sealed.first(sealed.size() - kTagSize);
    // EVP wants a writable tag buffer.
    std::array<std::uint8_t, kTagSize> tag{};
    std::copy(sealed.end() - kTagSize, sealed.end(), tag.begin());

    auto ctx = newCipherContext();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.key_.data(), iv.data()) != 1)
        wrongPassphrase();

    Bytes image(cipherText.size());
    // Decrypted bytes are written into image before the tag is checked, so this guard wipes them
    // if any step below throws.
    WipeOnFailure guard(image);
    std::uint8_t* cursor = image.data();
    for (std::size_t offset = 0; offset < cipherText.size(); offset += kChunk) {
        const int len = static_cast<int>(std::min(kChunk, cipherText.size() - offset));
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), cursor, &written, cipherText.data() + offset, len) != 1) wrongPassphrase();
        cursor += written;
    }
    int finalLen = 0;
    // The tag is set before the final call, which verifies it; a wrong key or any altered byte
    // fails only here.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), cursor, &finalLen) != 1)
        wrongPassphrase();
    // Released only after the tag has been verified.
    guard.release();
    return image;
}

Bytes sealLedgerImage(std::span<const std::uint8_t> image, std::string_view keyText, platform::SecureRandom& random) {
    std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kIvSize> iv{};
    // A fresh salt and IV on every seal, so the same image and key text give a different file each
    // time.
    random.fill(salt);
    random.fill(iv);
    const auto key = deriveLedgerKey(keyText, salt);
    return sealWithKey(key, image, salt, iv);
}

Bytes openLedgerFile(std::span<const std::uint8_t> file, std::string_view keyText) {
    if (!isEncryptedLedgerFile(file)) throw StorageError(texts::kNotEncrypted, kinds::kNotEncrypted);
    // The magic is present but the file is under 35 bytes, so there is no full salt to derive
    // from.
    if (file.size() < kHeaderSize) wrongPassphrase(); // the magic alone: no salt to derive from
    std::array<std::uint8_t, kSaltSize> salt{};
    // The salt sits right after the 7 magic bytes.
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(kLedgerFileMagic.size()), kSaltSize, salt.begin());
    const auto key = deriveLedgerKey(keyText, salt);
    return openWithKey(key, file);
}

void encryptLedgerImage(platform::EventLoop& loop, platform::SecureRandom& random,
                        std::shared_ptr<const Bytes> image, KeyText keyText, Completion<Bytes> done) {
    runOffLoop<Bytes>(
        loop, [&random, image = std::move(image), keyText = std::move(keyText)] {
            // random is used on the worker thread, hence the header's rule about worker safety.
            return sealLedgerImage(*image, keyText.view(), random);
        },
        std::move(done));
}

void decryptLedgerImage(platform::EventLoop& loop, std::shared_ptr<const Bytes> file, KeyText keyText,
                        Completion<Bytes> done) {
    runOffLoop<Bytes>(
        loop, [file = std::move(file), keyText = std::move(keyText)] { return openLedgerFile(*file, keyText.view()); },
        std::move(done));
}

void decryptWithFirstKey(platform::EventLoop& loop, std::shared_ptr<const Bytes> file, std::vector<KeyText> keys,
                         Completion<OpenedLedgerFile> done) {
    runOffLoop<OpenedLedgerFile>(
        loop,
        [file = std::move(file), keys = std::move(keys)] {
            // The first key that opens the file is returned together with that key. Only
            // wrong-passphrase errors move on to the next key; any other error stops the search.
            // An empty list goes straight to wrongPassphrase.
            for (const auto& key : keys) {
                try {
                    return OpenedLedgerFile{openLedgerFile(*file, key.view()), key};
                } catch (const StorageError& e) {
                    if (e.kind() != kinds::kWrongPassphrase) throw;
                }
            }
            wrongPassphrase();
        },
        std::move(done));
}

} // namespace quavel::storage
