/*
 * Provides the 32-byte server key and seals stored secrets with it. SealingKey::forServer decodes
 * hex text when given, else reads the data folder's key file, creating it through a temporary file
 * and link() when absent. The key is then handed by value to SealedValues, whose seal and open
 * convert between plain text and the prefixed base64 form, with open reporting every failure as
 * nullopt. secretPreview builds a display text counted in UTF-8 characters.
 */
#include "core/sealed_values.hpp"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quavel::server {

namespace {
// seal prepends this prefix, and isSealed and open require it before any decoding.
constexpr std::string_view kSealedPrefix = "v1:";

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    // Holds -1 when open() failed, and the destructor skips that case. Copying is deleted, so the
    // descriptor is closed exactly once.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string described(const std::filesystem::path& file, const std::string& problem) {
    return "the server key file " + file.string() + " " + problem;
}

// write() may take fewer bytes than asked, so the loop advances by what was written. An
// interrupted call is retried; an error or a zero-byte write gives false.
bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A fresh key in a file only this user can read. Written under a temporary
// name and linked into place, so a start that dies half-way never leaves a
// short key file behind; link() fails rather than replacing a key that
// appeared meanwhile.
void createKeyFile(const std::filesystem::path& file, const unsigned char* bytes) {
    // Six random bytes give a 12-character hex suffix, so concurrent starts use different
    // temporary names.
    std::array<unsigned char, 6> suffix{};
    randombytes_buf(suffix.data(), suffix.size());
    std::string hex(suffix.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), suffix.data(), suffix.size());
    hex.pop_back();
    const std::filesystem::path temporary = file.string() + ".tmp-" + hex;
    {
        // O_EXCL refuses an existing name and O_NOFOLLOW a symbolic link. Mode 0600 is set at
        // creation, so the file never has a wider mode. The enclosing block closes the descriptor
        // before linking.
        FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) throw ServerKeyError(described(file, std::string("cannot be created: ") + std::strerror(errno)));
        // fsync runs before link, so the final name never points at unwritten bytes. On failure
        // the temporary file is removed.
        if (!writeAll(fd.get(), bytes, SealingKey::kBytes) || ::fsync(fd.get()) != 0) {
            ::unlink(temporary.c_str());
            throw ServerKeyError(described(file, "cannot be written"));
        }
    }
    const int linked = ::link(temporary.c_str(), file.c_str());
    // errno is saved before unlink() can overwrite it. EEXIST is accepted because fromFile then
    // reads back whichever key is in place.
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked != 0 && linkError != EEXIST)
        throw ServerKeyError(described(file, std::string("cannot be created: ") + std::strerror(linkError)));
}

// UTF-8 aware, so a preview never ends in half a character.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Walks back from the end, counting a character at each byte that is not a continuation byte. For
// "abcé" (5 bytes) and count 2: A9 is passed over, C3 counts 1 and 'c' counts 2, giving "cé". A
// shorter text is returned whole.
std::string_view lastCharacters(std::string_view text, std::size_t count) {
    std::size_t start = text.size();
    while (start > 0 && count > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) --count;
    }
    return text.substr(start);
}
} // namespace

// Each copy wipes its own bytes when it is destroyed.
SealingKey::~SealingKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

// The length is checked first. Decoding must then fill all 32 bytes and end at the last character,
// so a stray character anywhere is refused. The message never repeats the input.
SealingKey SealingKey::fromHex(std::string_view hex) {
    SealingKey key;
    std::size_t decoded = 0;
    const char* end = nullptr;
    if (hex.size() != kBytes * 2 ||
        sodium_hex2bin(key.bytes_.data(), key.bytes_.size(), hex.data(), hex.size(), nullptr, &decoded, &end) != 0 ||
        decoded != kBytes || end != hex.data() + hex.size())
        throw ServerKeyError("QUAVEL_SERVER_KEY must be 64 hexadecimal characters (32 bytes), for example the output "
                             "of `openssl rand -hex 32`");
    return key;
}

SealingKey SealingKey::fromFile(const std::filesystem::path& file) {
    SealingKey key;
    FileDescriptor existing(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // Only a missing file leads to a new key. Any other open error, such as a symbolic link
    // refused by O_NOFOLLOW, is reported just below.
    if (existing.get() < 0 && errno == ENOENT) {
        randombytes_buf(key.bytes_.data(), key.bytes_.size());
        createKeyFile(file, key.bytes_.data());
        // Read back what is in place (normally ours), so two starts never
        // disagree about the key.
        return fromFile(file);
    }
    if (existing.get() < 0) throw ServerKeyError(described(file, std::string("cannot be read: ") + std::strerror(errno)));
    struct stat info {};
    // Checked through the open descriptor, so the checks apply to the very file being read.
    if (::fstat(existing.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw ServerKeyError(described(file, "is not a regular file"));
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw ServerKeyError(described(file, "may be read by other users; make it private (chmod 600) or remove it"));
    if (info.st_size != static_cast<off_t>(kBytes))
        throw ServerKeyError(described(file, "must hold exactly 32 bytes; restore the right file, or remove it to "
                                             "start with a new key (stored secrets then have to be typed again)"));
    std::size_t read = 0;
    while (read < kBytes) {
        const ssize_t got = ::read(existing.get(), key.bytes_.data() + read, kBytes - read);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw ServerKeyError(described(file, "cannot be read"));
        read += static_cast<std::size_t>(got);
    }
    return key;
}

SealingKey SealingKey::forServer(const std::optional<std::string>& environmentHex,
                                 const std::filesystem::path& dataDir) {
    // The environment value wins whenever it is present, even if a key file exists.
    if (environmentHex) return fromHex(*environmentHex);
    return fromFile(dataDir / "server.key");
}

std::string SealedValues::seal(std::string_view plain) const {
    // The layout is the nonce, then the MAC and ciphertext that crypto_secretbox_easy writes after
    // it. For example, 10 plain bytes give 24 + 16 + 10 = 50 bytes. The nonce is fresh on each
    // call, so sealing the same text twice gives different results.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = sealed.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, key_.data());
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating NUL, so strlen trims the string to the 68 characters
    // that 50 bytes encode to.
    text.resize(std::strlen(text.c_str()));
    return std::string(kSealedPrefix) + text;
}

std::optional<std::string> SealedValues::open(std::string_view sealed) const {
    if (!isSealed(sealed)) return std::nullopt;
    const std::string_view encoded = sealed.substr(kSealedPrefix.size());
    std::vector<unsigned char> bytes(encoded.size());
    std::size_t size = 0;
    const char* end = nullptr;
    // Rejects bad base64, trailing characters and anything shorter than nonce plus MAC. The buffer
    // is sized to the encoded text, which is never smaller than the decoded bytes.
    if (sodium_base642bin(bytes.data(), bytes.size(), encoded.data(), encoded.size(), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != encoded.data() + encoded.size() || size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const unsigned char* nonce = bytes.data();
    const std::size_t boxSize = size - crypto_secretbox_NONCEBYTES;
    std::string plain(boxSize - crypto_secretbox_MACBYTES, '\0');
    // A wrong key or any altered byte fails the MAC check, giving nullopt rather than garbled
    // text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   boxSize, nonce, key_.data()) != 0)
        return std::nullopt;
    return plain;
}

// substr clamps to the text's length, so a shorter text such as "v1" does not count as sealed.
bool SealedValues::isSealed(std::string_view stored) { return stored.substr(0, kSealedPrefix.size()) == kSealedPrefix; }

std::string secretPreview(std::string_view value) {
    const std::string dots = "••••";
    // Length is counted in characters, not bytes: a 20-character key ending in "wxyz" shows as
    // "••••wxyz".
    if (characterCount(value) < 12) return dots;
    return dots + std::string(lastCharacters(value, 4));
}

} // namespace quavel::server
