#pragma once
// How bundle files are stored on disk and on the delivery server.
//
//   none    the bundle bytes as written;
//   stream  every byte XORed with ContentKeys::bundleKey; read back through ScrambledFile, which
//           unscrambles each buffer it fills (the runtime reads 1024 bytes at a time);
//   offset  ContentKeys::fileOffset padding bytes, then the bundle bytes; the reader skips the padding.
//
// The key and the offset are settings with built-in defaults. The packer and the runtime must read the
// same values: both take ContentKeys{} unless a keys file or a command-line flag says otherwise.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Hashing.h"

namespace vorn::assets {

enum class ScrambleMode { None, Stream, Offset };

std::string_view ScrambleModeName(ScrambleMode mode);  // "none", "stream", "offset"
std::optional<ScrambleMode> ParseScrambleMode(std::string_view name);

struct ContentKeys {
    static constexpr std::uint8_t DefaultBundleKey = 0xA7;
    static constexpr std::uint64_t DefaultFileOffset = 64;
    static constexpr std::uint64_t MaxFileOffset = 1 << 20;
    // The buffer size through which stream-scrambled bundles are read.
    static constexpr std::uint32_t ReadBufferSize = 1024;

    std::uint8_t bundleKey = DefaultBundleKey;
    std::uint64_t fileOffset = DefaultFileOffset;

    // JSON object {"bundleKey": 0..255, "fileOffset": 0..MaxFileOffset}; missing members keep their
    // defaults. Throws vorn::FormatException on bad text or values.
    static ContentKeys FromJson(std::string_view text);
    static ContentKeys LoadFile(const std::filesystem::path& file);
    std::string ToJson() const;
};

// XORs every byte of `bytes` with `key`.
void XorWithKey(std::span<std::uint8_t> bytes, std::uint8_t key);

// Bundle bytes → the bytes stored on disk, and back. Decode throws vorn::FormatException when an
// offset-mode file is shorter than its padding.
Bytes EncodeStoredBundle(std::span<const std::uint8_t> bundle, ScrambleMode mode, const ContentKeys& keys);
Bytes DecodeStoredBundle(std::span<const std::uint8_t> stored, ScrambleMode mode, const ContentKeys& keys);

// A read-only file whose reads unscramble a stream-scrambled bundle.
// Read(array, offset, count): reads at most `count` bytes into array[offset...], then XORs the WHOLE array
// with the key (also the bytes before `offset` and after the bytes read), and returns the number read.
// Callers read from offset 0 into a buffer they consume whole, so the extra flips never matter.
class ScrambledFile {
public:
    // Throws vorn::IOException when the file cannot be opened for reading.
    ScrambledFile(const std::filesystem::path& file, std::uint8_t key);
    ~ScrambledFile();
    ScrambledFile(const ScrambledFile&) = delete;
    ScrambledFile& operator=(const ScrambledFile&) = delete;

    // Throws vorn::ArgumentOutOfRangeException when offset + count exceeds the array, IOException on a read error.
    std::size_t Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count);
    std::uint64_t Length() const;
    std::uint64_t Position() const { return position_; }
    void Seek(std::uint64_t position);
    std::uint8_t Key() const { return key_; }

private:
    int fd_ = -1;
    std::uint8_t key_;
    std::uint64_t position_ = 0;
    std::filesystem::path path_;
};

// Reads and decodes a stored bundle file of the given mode: stream files through ScrambledFile in
// ReadBufferSize chunks, offset files from fileOffset on. Refuses files above maxBytes.
Bytes ReadStoredBundleFile(const std::filesystem::path& file, ScrambleMode mode, const ContentKeys& keys,
                           std::uint64_t maxBytes = UINT64_MAX);

}  // namespace vorn::assets
