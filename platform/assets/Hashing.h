#pragma once
// SHA-256 and Ed25519 over OpenSSL, and the text forms the package files use.
//
// Key files: either PEM (private "PRIVATE KEY" PKCS#8, public "PUBLIC KEY" SubjectPublicKeyInfo) or one
// line of lowercase/uppercase hex holding the raw 32-byte key. The loaders tell them apart by the
// "-----BEGIN" marker; writers produce PEM.
// Signatures: the raw 64-byte Ed25519 signature as one line of lowercase hex.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::assets {

using Bytes = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string ToHex(std::span<const std::uint8_t> bytes);
// Nothing when `hex` has odd length or a non-hex character.
std::optional<Bytes> FromHex(std::string_view hex);
// 64 lowercase hex characters.
bool IsSha256Hex(std::string_view text);

// Streaming SHA-256.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 32> Final();
    // Lowercase hex of Final().
    std::string FinalHex();

private:
    void* ctx_;
};

std::string Sha256Hex(std::span<const std::uint8_t> bytes);
// Reads the file in 64 KiB chunks; throws vorn::IOException when it cannot be read.
std::string Sha256FileHex(const std::filesystem::path& file);

struct Ed25519KeyPair {
    std::array<std::uint8_t, 32> privateKey{};  // the seed
    std::array<std::uint8_t, 32> publicKey{};
};

Ed25519KeyPair GenerateEd25519KeyPair();
std::array<std::uint8_t, 32> Ed25519PublicFromPrivate(const std::array<std::uint8_t, 32>& privateKey);
std::array<std::uint8_t, 64> Ed25519Sign(const std::array<std::uint8_t, 32>& privateKey,
                                         std::span<const std::uint8_t> message);
bool Ed25519Verify(const std::array<std::uint8_t, 32>& publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature);

std::string PrivateKeyToPem(const std::array<std::uint8_t, 32>& privateKey);
std::string PublicKeyToPem(const std::array<std::uint8_t, 32>& publicKey);
// PEM or hex text → raw key; throws vorn::FormatException on anything else.
std::array<std::uint8_t, 32> ParsePrivateKey(std::string_view text);
std::array<std::uint8_t, 32> ParsePublicKey(std::string_view text);
std::array<std::uint8_t, 32> LoadPrivateKeyFile(const std::filesystem::path& file);
std::array<std::uint8_t, 32> LoadPublicKeyFile(const std::filesystem::path& file);

// The signature file's text (hex, surrounding whitespace ignored) → 64 bytes; throws vorn::FormatException.
std::array<std::uint8_t, 64> ParseSignatureText(std::string_view text);

// Small whole-file helpers shared by the package code. ReadFileBytes refuses files above maxBytes.
Bytes ReadFileBytes(const std::filesystem::path& file, std::uint64_t maxBytes = UINT64_MAX);
std::string ReadFileText(const std::filesystem::path& file, std::uint64_t maxBytes = UINT64_MAX);
// Writes to "<file>.tmp" and renames it over `file`.
void WriteFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
inline void WriteFileAtomic(const std::filesystem::path& file, std::string_view text) {
    WriteFileAtomic(file, AsBytes(text));
}
// Writes only when the file does not already hold exactly these bytes (a read-only cache that is up to
// date stays untouched); true when it wrote.
bool WriteFileIfChanged(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
inline bool WriteFileIfChanged(const std::filesystem::path& file, std::string_view text) {
    return WriteFileIfChanged(file, AsBytes(text));
}
std::string_view TrimText(std::string_view text);

}  // namespace vorn::assets
