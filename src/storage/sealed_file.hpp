#pragma once
// The sealed ledger file: "QUAVEL1", a 16-byte salt, a 12-byte IV, then the
// AES-256-GCM ciphertext of the SQLite image followed by its 16-byte tag. The
// key is PBKDF2-HMAC-SHA-256 (250000 rounds) of the key text's UTF-8 bytes.
#include "storage/bytes.hpp"
#include "storage/key_text.hpp"
#include "storage/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quavel::platform {
class EventLoop;
class SecureRandom;
} // namespace quavel::platform

namespace quavel::storage {

inline constexpr std::array<std::uint8_t, 7> kLedgerFileMagic{'Q', 'U', 'A', 'V', 'E', 'L', '1'};
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kIvSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kHeaderSize = kLedgerFileMagic.size() + kSaltSize + kIvSize; // 35
inline constexpr int kKeyDerivationRounds = 250000;

// True exactly when `bytes` starts with the 7 magic bytes.
bool isEncryptedLedgerFile(std::span<const std::uint8_t> bytes);

// The AES key derived for one file. It cannot be read out: only the sealing
// and opening below use it, and it is wiped when it goes away.
class DerivedLedgerKey {
public:
    ~DerivedLedgerKey();
    DerivedLedgerKey(const DerivedLedgerKey&) = delete;
    DerivedLedgerKey& operator=(const DerivedLedgerKey&) = delete;
    DerivedLedgerKey(DerivedLedgerKey&& other) noexcept;
    DerivedLedgerKey& operator=(DerivedLedgerKey&&) = delete;

private:
    DerivedLedgerKey() = default;
    std::array<std::uint8_t, 32> key_{};

    friend DerivedLedgerKey deriveLedgerKey(std::string_view, std::span<const std::uint8_t, kSaltSize>);
    friend Bytes sealWithKey(const DerivedLedgerKey&, std::span<const std::uint8_t>,
                             std::span<const std::uint8_t, kSaltSize>, std::span<const std::uint8_t, kIvSize>);
    friend Bytes openWithKey(const DerivedLedgerKey&, std::span<const std::uint8_t>);
};

DerivedLedgerKey deriveLedgerKey(std::string_view keyText, std::span<const std::uint8_t, kSaltSize> salt);

// Builds the whole file for `image` with the given salt and IV.
Bytes sealWithKey(const DerivedLedgerKey& key, std::span<const std::uint8_t> image,
                  std::span<const std::uint8_t, kSaltSize> salt, std::span<const std::uint8_t, kIvSize> iv);
// Opens a whole file whose salt `key` was derived from; "Wrong passphrase" on
// any authentication failure, never a partial image.
Bytes openWithKey(const DerivedLedgerKey& key, std::span<const std::uint8_t> file);

// Blocking forms, for worker threads: a fresh salt and IV on every sealing.
Bytes sealLedgerImage(std::span<const std::uint8_t> image, std::string_view keyText, platform::SecureRandom& random);
Bytes openLedgerFile(std::span<const std::uint8_t> file, std::string_view keyText);

// Asynchronous forms: derivation and cipher run off the interface thread and
// the completion runs on it. `random` must be safe to use from a worker.
void encryptLedgerImage(platform::EventLoop& loop, platform::SecureRandom& random,
                        std::shared_ptr<const Bytes> image, KeyText keyText, Completion<Bytes> done);
void decryptLedgerImage(platform::EventLoop& loop, std::shared_ptr<const Bytes> file, KeyText keyText,
                        Completion<Bytes> done);

// A sealed file opened with one of several keys, and the key that opened it.
struct OpenedLedgerFile {
    Bytes image;
    KeyText key;
};
// Tries `keys` in order, off the interface thread; "Wrong passphrase" when
// none opens the file (or there is none to try).
void decryptWithFirstKey(platform::EventLoop& loop, std::shared_ptr<const Bytes> file, std::vector<KeyText> keys,
                         Completion<OpenedLedgerFile> done);

} // namespace quavel::storage
