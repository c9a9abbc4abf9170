/*
 * Converts bundle bytes between their plain and stored forms, and loads the settings that both
 * directions depend on. EncodeStoredBundle and DecodeStoredBundle undo each other only when they
 * get the same mode and the same keys. ReadStoredBundleFile chooses the path for a file: stream
 * mode goes through ScrambledFile, which unscrambles while it reads, and the other modes are read
 * whole and then decoded in memory. ScrambledFile owns its descriptor and tracks its own position.
 */
#include "platform/assets/Scramble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/rt/Exception.h"

namespace vorn::assets {

std::string_view ScrambleModeName(ScrambleMode mode) {
    switch (mode) {
        case ScrambleMode::None:
            return "none";
        case ScrambleMode::Stream:
            return "stream";
        case ScrambleMode::Offset:
            return "offset";
    }
    return "none";
}

// The match is exact and case-sensitive. An unknown name gives nullopt, so a caller can tell it
// from a real "none".
std::optional<ScrambleMode> ParseScrambleMode(std::string_view name) {
    if (name == "none") return ScrambleMode::None;
    if (name == "stream") return ScrambleMode::Stream;
    if (name == "offset") return ScrambleMode::Offset;
    return std::nullopt;
}

ContentKeys ContentKeys::FromJson(std::string_view text) {
    if (text.size() > 4096) throw FormatException("content keys: text too long");
    // With exceptions switched off, a syntax error comes back as a discarded value, so callers see
    // FormatException and not the JSON library's own type.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw FormatException("content keys: not a JSON object");
    ContentKeys keys;
    if (auto it = json.find("bundleKey"); it != json.end()) {
        // The unsigned test refuses negatives, fractions and strings before the conversion. The
        // range test stops 256 from being cut down to 0 by the cast to one byte.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 255)
            throw FormatException("content keys: bundleKey must be an integer 0..255");
        keys.bundleKey = static_cast<std::uint8_t>(it->get<std::uint64_t>());
    }
    if (auto it = json.find("fileOffset"); it != json.end()) {
        // 1048576 is still accepted and 1048577 is refused. The bound also limits the padding that
        // EncodeStoredBundle allocates from this value.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > MaxFileOffset)
            throw FormatException("content keys: fileOffset must be an integer 0.." + std::to_string(MaxFileOffset));
        keys.fileOffset = it->get<std::uint64_t>();
    }
    return keys;
}

ContentKeys ContentKeys::LoadFile(const std::filesystem::path& file) { return FromJson(ReadFileText(file, 4096)); }

std::string ContentKeys::ToJson() const {
    return nlohmann::json{{"bundleKey", bundleKey}, {"fileOffset", fileOffset}}.dump();
}

void XorWithKey(std::span<std::uint8_t> bytes, std::uint8_t key) {
    // XOR with one key is its own inverse, so this both scrambles and unscrambles: with key 0x0F,
    // 0x31 becomes 0x3E and then 0x31 again.
    for (std::uint8_t& b : bytes) b ^= key;
}

Bytes EncodeStoredBundle(std::span<const std::uint8_t> bundle, ScrambleMode mode, const ContentKeys& keys) {
    switch (mode) {
        case ScrambleMode::None:
            return Bytes(bundle.begin(), bundle.end());
        case ScrambleMode::Stream: {
            Bytes stored(bundle.begin(), bundle.end());
            XorWithKey(stored, keys.bundleKey);
            return stored;
        }
        case ScrambleMode::Offset: {
            // Zero padding keeps the build reproducible: an unchanged bundle keeps its hash.
            Bytes stored(keys.fileOffset, 0);
            // The stored size is the offset plus the bundle size: an offset of 64 and a 100-byte
            // bundle give 164 bytes.
            stored.insert(stored.end(), bundle.begin(), bundle.end());
            return stored;
        }
    }
    return {};
}

Bytes DecodeStoredBundle(std::span<const std::uint8_t> stored, ScrambleMode mode, const ContentKeys& keys) {
    switch (mode) {
        case ScrambleMode::None:
            return Bytes(stored.begin(), stored.end());
        case ScrambleMode::Stream: {
            Bytes bundle(stored.begin(), stored.end());
            XorWithKey(bundle, keys.bundleKey);
            return bundle;
        }
        case ScrambleMode::Offset:
            // Must come before the iterator is moved, which would otherwise pass the end. A file
            // exactly as long as the offset decodes to an empty bundle.
            if (stored.size() < keys.fileOffset)
                throw FormatException("bundle file shorter than its offset of " + std::to_string(keys.fileOffset));
            return Bytes(stored.begin() + static_cast<std::ptrdiff_t>(keys.fileOffset), stored.end());
    }
    return {};
}

ScrambledFile::ScrambledFile(const std::filesystem::path& file, std::uint8_t key) : key_(key), path_(file) {
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw IOException("cannot open " + file.string() + ": " + ErrnoText(errno));
}

ScrambledFile::~ScrambledFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t ScrambledFile::Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count) {
    // Subtracting avoids the wrap-around that offset + count could have, and the first test keeps
    // the subtraction from going below zero.
    if (offset > array.size() || count > array.size() - offset)
        throw ArgumentOutOfRangeException("offset and count exceed the array");
    std::size_t total = 0;
    // pread may deliver fewer bytes than asked, so the loop goes on until count is reached. A
    // short result therefore means end of file.
    while (total < count) {
        const ssize_t n =
            ::pread(fd_, array.data() + offset + total, count - total, static_cast<off_t>(position_ + total));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOException("cannot read " + path_.string() + ": " + ErrnoText(errno));
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    // Moves only after the loop succeeds, so a read that throws leaves the position where it was.
    position_ += total;
    XorWithKey(array, key_);
    return total;
}

std::uint64_t ScrambledFile::Length() const {
    struct stat info {};
    // Asks the open descriptor and not the path, so the size belongs to the file being read even
    // if the path now names another one.
    if (::fstat(fd_, &info) != 0) throw IOException("cannot stat " + path_.string());
    return static_cast<std::uint64_t>(info.st_size);
}

void ScrambledFile::Seek(std::uint64_t position) { position_ = position; }

Bytes ReadStoredBundleFile(const std::filesystem::path& file, ScrambleMode mode, const ContentKeys& keys,
                           std::uint64_t maxBytes) {
    if (mode != ScrambleMode::Stream) return DecodeStoredBundle(ReadFileBytes(file, maxBytes), mode, keys);
    ScrambledFile in(file, keys.bundleKey);
    const std::uint64_t length = in.Length();
    // Checked before the reserve below, so an oversized file costs no allocation.
    if (length > maxBytes)
        throw IOException(file.string() + ": " + std::to_string(length) + " bytes, more than the limit of " +
                          std::to_string(maxBytes));
    Bytes bundle;
    bundle.reserve(length);
    std::uint8_t buffer[ContentKeys::ReadBufferSize];
    while (true) {
        // A 2500-byte file arrives as 1024, 1024 and 452 bytes, and then 0 ends the loop. Only the
        // first n bytes of the buffer are appended.
        const std::size_t n = in.Read(buffer, 0, sizeof buffer);
        if (n == 0) break;
        bundle.insert(bundle.end(), buffer, buffer + n);
    }
    return bundle;
}

}  // namespace vorn::assets
