/*
 * Computes SHA-256 digests and Ed25519 keys and signatures through OpenSSL, converts them to and
 * from hex and PEM, and reads and writes whole files. Keys travel as raw 32-byte arrays, and each
 * operation builds a short-lived OpenSSL key object from them. Key and signature text is trimmed
 * and then decoded, with FormatException for malformed input, while a failing file operation ends
 * in IOException. File writes go to a temporary neighbour that is renamed into place once
 * complete.
 */
#include "platform/assets/Hashing.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

// These deleters let unique_ptr release OpenSSL objects on every path, including those that throw
// halfway.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// The 32 bytes are the Ed25519 seed; OpenSSL derives the public half from it, which is why
// Ed25519PublicFromPrivate can ask this object for the public key.
PkeyPtr PrivateKeyObject(const std::array<std::uint8_t, 32>& key) {
    PkeyPtr pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    if (!pkey) throw InvalidOperationException("Ed25519: cannot create private key");
    return pkey;
}

PkeyPtr PublicKeyObject(const std::array<std::uint8_t, 32>& key) {
    PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    if (!pkey) throw InvalidOperationException("Ed25519: cannot create public key");
    return pkey;
}

// BIO_get_mem_data hands out a pointer into the BIO's own buffer, so the text is copied before the
// caller's BioPtr frees it.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Decodes both key kinds, with isPrivate choosing the PEM reader and the wording of errors. In hex
// form a private and a public key look alike, 32 bytes each, so a swapped hex key is not detected
// here.
std::array<std::uint8_t, 32> RawKey(std::string_view text, bool isPrivate) {
    const char* what = isPrivate ? "private key" : "public key";
    const std::string_view trimmed = TrimText(text);
    if (trimmed.starts_with("-----BEGIN")) {
        // The cap also keeps the size within the int that BIO_new_mem_buf takes.
        if (trimmed.size() > 16384) throw FormatException(std::string(what) + ": PEM text too long");
        // The BIO reads the caller's characters in place without copying, so the text must outlive
        // it, as it does within this block.
        BioPtr bio(BIO_new_mem_buf(trimmed.data(), static_cast<int>(trimmed.size())));
        PkeyPtr pkey(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                               : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
        // PEM can hold other key types, such as RSA, which parse without error; the id check turns
        // them away.
        if (!pkey || EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519)
            throw FormatException(std::string(what) + ": not an Ed25519 PEM key");
        std::array<std::uint8_t, 32> raw{};
        std::size_t length = raw.size();
        const int ok = isPrivate ? EVP_PKEY_get_raw_private_key(pkey.get(), raw.data(), &length)
                                 : EVP_PKEY_get_raw_public_key(pkey.get(), raw.data(), &length);
        if (ok != 1 || length != raw.size()) throw FormatException(std::string(what) + ": cannot read raw key");
        return raw;
    }
    // Without the PEM marker the whole text must be hex: 64 characters give the 32 bytes, while 62
    // give 31 and are rejected.
    auto bytes = FromHex(trimmed);
    if (!bytes || bytes->size() != 32) throw FormatException(std::string(what) + ": expected PEM or 64 hex characters");
    std::array<std::uint8_t, 32> raw{};
    std::copy(bytes->begin(), bytes->end(), raw.begin());
    return raw;
}

}  // namespace

// Each byte becomes two characters, high nibble first: 0xAF gives 10 and 15, hence "af".
std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

// Accepts both cases, with -1 from nibble marking a non-hex character: "3C" gives 3 << 4 | 12 =
// 60. Empty text yields an empty vector, not nullopt, so callers needing a length check it
// themselves.
std::optional<Bytes> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

// Stricter than FromHex, which takes uppercase too. Accepted text has the same form as ToHex
// output, so digests can be compared as plain strings.
bool IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A throwing constructor gets no destructor call, so the context is freed here first;
// EVP_MD_CTX_free accepts null, which covers a failed allocation.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
        throw InvalidOperationException("SHA-256: cannot initialise digest");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::Update(std::span<const std::uint8_t> bytes) {
    // An empty span may carry a null pointer; skipping it leaves the digest unchanged.
    if (!bytes.empty()) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::Final() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest.data(), &length);
    // Starts a new digest, since a finalised context takes no more data; the object can then hash
    // another message from scratch.
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
    return digest;
}

std::string Sha256::FinalHex() {
    const auto digest = Final();
    return ToHex(digest);
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256 sha;
    sha.Update(bytes);
    return sha.FinalHex();
}

std::string Sha256FileHex(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) throw IOException("cannot open " + file.string());
    Sha256 sha;
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (true) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f.get());
        sha.Update({buffer.data(), n});
        // A short count means end of file or an error, and ferror tells which. A file of 150000
        // bytes arrives as 65536, 65536 and 18928; one of exactly 65536 bytes needs a second read
        // that returns 0.
        if (n < buffer.size()) {
            if (std::ferror(f.get())) throw IOException("cannot read " + file.string());
            break;
        }
    }
    return sha.FinalHex();
}

Ed25519KeyPair GenerateEd25519KeyPair() {
    Ed25519KeyPair pair;
    // Any 32 bytes are a valid Ed25519 seed, so the random bytes serve directly as the private
    // key.
    if (RAND_bytes(pair.privateKey.data(), static_cast<int>(pair.privateKey.size())) != 1)
        throw InvalidOperationException("Ed25519: no random bytes");
    pair.publicKey = Ed25519PublicFromPrivate(pair.privateKey);
    return pair;
}

std::array<std::uint8_t, 32> Ed25519PublicFromPrivate(const std::array<std::uint8_t, 32>& privateKey) {
    PkeyPtr pkey = PrivateKeyObject(privateKey);
    std::array<std::uint8_t, 32> publicKey{};
    std::size_t length = publicKey.size();
    if (EVP_PKEY_get_raw_public_key(pkey.get(), publicKey.data(), &length) != 1)
        throw InvalidOperationException("Ed25519: cannot derive public key");
    return publicKey;
}

std::array<std::uint8_t, 64> Ed25519Sign(const std::array<std::uint8_t, 32>& privateKey,
                                         std::span<const std::uint8_t> message) {
    PkeyPtr pkey = PrivateKeyObject(privateKey);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    std::array<std::uint8_t, 64> signature{};
    std::size_t length = signature.size();
    // The digest argument is null because Ed25519 does its own hashing. OpenSSL supports it only
    // through the one-shot EVP_DigestSign, so the whole message has to be in memory.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
        length != signature.size())
        throw InvalidOperationException("Ed25519: signing failed");
    return signature;
}

// A wrong signature length or a mismatch gives false, but a public key that OpenSSL refuses to
// load throws from PublicKeyObject.
bool Ed25519Verify(const std::array<std::uint8_t, 32>& publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature) {
    if (signature.size() != 64) return false;
    PkeyPtr pkey = PublicKeyObject(publicKey);
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Success is exactly 1; comparing with it turns both a mismatch (0) and negative error codes
    // into false.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::string PrivateKeyToPem(const std::array<std::uint8_t, 32>& privateKey) {
    PkeyPtr pkey = PrivateKeyObject(privateKey);
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is passed, so the PEM can be read back by RawKey, which supplies no
    // passphrase either.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw InvalidOperationException("Ed25519: cannot write private key");
    return BioText(bio.get());
}

std::string PublicKeyToPem(const std::array<std::uint8_t, 32>& publicKey) {
    PkeyPtr pkey = PublicKeyObject(publicKey);
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), pkey.get()) != 1)
        throw InvalidOperationException("Ed25519: cannot write public key");
    return BioText(bio.get());
}

std::array<std::uint8_t, 32> ParsePrivateKey(std::string_view text) { return RawKey(text, true); }
std::array<std::uint8_t, 32> ParsePublicKey(std::string_view text) { return RawKey(text, false); }

// The limit equals the PEM length RawKey accepts, and it stops an oversized file before its
// content is loaded.
std::array<std::uint8_t, 32> LoadPrivateKeyFile(const std::filesystem::path& file) {
    return ParsePrivateKey(ReadFileText(file, 16384));
}

std::array<std::uint8_t, 32> LoadPublicKeyFile(const std::filesystem::path& file) {
    return ParsePublicKey(ReadFileText(file, 16384));
}

// 128 hex characters in either case decode to the 64 signature bytes. Only the form is checked
// here; whether it matches a message is for Ed25519Verify.
std::array<std::uint8_t, 64> ParseSignatureText(std::string_view text) {
    auto bytes = FromHex(TrimText(text));
    if (!bytes || bytes->size() != 64) throw FormatException("signature: expected 128 hex characters");
    std::array<std::uint8_t, 64> signature{};
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    return signature;
}

Bytes ReadFileBytes(const std::filesystem::path& file, std::uint64_t maxBytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException("cannot open " + file.string());
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly maxBytes passes.
    if (size > maxBytes)
        throw IOException(file.string() + ": " + std::to_string(size) + " bytes, more than the limit of " +
                          std::to_string(maxBytes));
    in.seekg(0);
    Bytes bytes(size);
    // An empty file skips the read. If the file shrinks after it was measured, read comes up short
    // and throws; bytes added after that are not picked up.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        throw IOException("cannot read " + file.string());
    return bytes;
}

std::string ReadFileText(const std::filesystem::path& file, std::uint64_t maxBytes) {
    const Bytes bytes = ReadFileBytes(file, maxBytes);
    return std::string(bytes.begin(), bytes.end());
}

// The temporary file sits beside the target because rename works only within one file system.
// Renaming replaces the target in one step, so readers see the old content or the new, and a
// failure before it leaves the old file untouched.
void WriteFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::filesystem::path temp = file;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw IOException("cannot create " + temp.string() + ": " + ErrnoText(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since a write that makes no progress would otherwise loop
        // forever.
        if (n <= 0) {
            // Saved first, because close and unlink can change errno before the message is built.
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw IOException("cannot write " + temp.string() + ": " + ErrnoText(error));
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so it is checked before the
    // target is replaced.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw IOException("cannot write " + temp.string() + ": " + ErrnoText(error));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw IOException("cannot rename " + temp.string() + " to " + file.string() + ": " + ErrnoText(error));
    }
}

bool WriteFileIfChanged(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // A missing file sets ec and goes straight to the write. Comparing sizes first avoids reading
    // a file that must differ.
    if (!ec && size == bytes.size()) {
        try {
            // The known size is also the limit, so a file that has grown since the check throws
            // IOException and is rewritten.
            const Bytes current = ReadFileBytes(file, bytes.size());
            if (std::equal(current.begin(), current.end(), bytes.begin(), bytes.end())) return false;
        } catch (const IOException&) {
            // Unreadable: write it.
        }
    }
    WriteFileAtomic(file, bytes);
    return true;
}

// Returns a view into the caller's characters, so that text must outlive the result. Input made
// only of spaces, tabs and line ends gives an empty view.
std::string_view TrimText(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace vorn::assets
