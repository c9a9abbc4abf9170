#pragma once
// A byte stream over a file, the base of the streams that the decryption hook hands back. Read is virtual
// so that a scrambled-bundle stream can undo its transform on each buffer it fills.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/rt/Enum.h"

namespace vorn::assets {

enum class FileMode { CreateNew, Create, Open, OpenOrCreate, Truncate, Append };
VORN_ENUM(FileMode, CreateNew, Create, Open, OpenOrCreate, Truncate, Append)
enum class FileAccess { Read, Write, ReadWrite };
VORN_ENUM(FileAccess, Read, Write, ReadWrite)
// Recorded only: the platform has no mandatory file locks, other openers are never refused.
enum class FileShare { None, Read, Write, ReadWrite };
VORN_ENUM(FileShare, None, Read, Write, ReadWrite)

class FileStream {
public:
    // Throws vorn::IOException when the file cannot be opened as asked (missing file for Open, existing
    // file for CreateNew, ...).
    FileStream(const std::filesystem::path& path, FileMode mode, FileAccess access, FileShare share);
    // Access Write for Append, ReadWrite otherwise; share Read.
    FileStream(const std::filesystem::path& path, FileMode mode);
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Reads at most `count` bytes into array[offset...]; returns the number read, 0 at the end.
    // Throws vorn::ArgumentOutOfRangeException when offset + count exceeds the array.
    virtual std::size_t Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count);
    void Write(std::span<const std::uint8_t> array, std::size_t offset, std::size_t count);

    std::uint64_t Length() const;
    std::uint64_t Position() const { return position_; }
    void Seek(std::uint64_t position);
    const std::filesystem::path& Path() const { return path_; }
    bool CanRead() const { return access_ != FileAccess::Write; }
    bool CanWrite() const { return access_ != FileAccess::Read; }
    void Close() noexcept;

private:
    int fd_ = -1;
    std::filesystem::path path_;
    FileAccess access_;
    std::uint64_t position_ = 0;
};

}  // namespace vorn::assets
