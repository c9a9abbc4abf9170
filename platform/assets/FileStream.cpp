/*
 * Wraps a POSIX file descriptor in a byte stream that keeps its own position rather than using the
 * kernel's file offset. The constructor turns mode and access into open flags; Read and Write then
 * transfer at position_ with pread and pwrite and advance it by the bytes really moved, so both
 * directions share one position. After Close, Read, Write and Length throw, while Position and
 * Path still answer.
 */
#include "platform/assets/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rt/Exception.h"

namespace vorn::assets {

namespace {

// Access supplies the read/write bits and mode adds the creation bits: Create with ReadWrite gives
// O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC. O_CLOEXEC keeps the descriptor out of programs started
// by exec.
int OpenFlags(FileMode mode, FileAccess access) {
    int flags = O_CLOEXEC;
    switch (access) {
        case FileAccess::Read:
            flags |= O_RDONLY;
            break;
        case FileAccess::Write:
            flags |= O_WRONLY;
            break;
        case FileAccess::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    switch (mode) {
        case FileMode::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case FileMode::Create:
            flags |= O_CREAT | O_TRUNC;
            break;
        case FileMode::Open:
            break;
        case FileMode::OpenOrCreate:
            flags |= O_CREAT;
            break;
        // No O_CREAT here, so a missing file fails with ENOENT, just as with Open.
        case FileMode::Truncate:
            flags |= O_TRUNC;
            break;
        case FileMode::Append:
            flags |= O_CREAT | O_APPEND;
            break;
    }
    return flags;
}

}  // namespace

FileStream::FileStream(const std::filesystem::path& path, FileMode mode, FileAccess access, FileShare)
    : path_(path), access_(access) {
    // The other modes may create, empty or extend a file, so read-only access is refused before
    // open touches the disk.
    if (mode != FileMode::Open && access == FileAccess::Read)
        throw ArgumentException("file mode " + rt::EnumName(mode) + " needs write access: " + path.string());
    fd_ = ::open(path.c_str(), OpenFlags(mode, access), 0644);
    if (fd_ < 0) {
        // Copied at once, because building the message strings may overwrite errno.
        const int err = errno;
        if (err == ENOENT) throw IOException("Could not find file '" + path.string() + "'");
        throw IOException("cannot open file '" + path.string() + "': " + ErrnoText(err));
    }
    // A directory opens successfully with O_RDONLY, so it has to be caught here. Close is called
    // by hand because the destructor does not run when this constructor throws.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        Close();
        throw IOException("cannot open file '" + path.string() + "': is a directory");
    }
    // O_APPEND makes Linux put written bytes at the end whatever offset pwrite gets; starting at
    // the length keeps position_ in step with that.
    if (mode == FileMode::Append) position_ = Length();
}

FileStream::FileStream(const std::filesystem::path& path, FileMode mode)
    : FileStream(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite, FileShare::Read) {}

FileStream::~FileStream() { Close(); }

void FileStream::Close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    // -1 marks the stream closed, which makes a second Close, such as the destructor's, do
    // nothing.
    fd_ = -1;
}

std::size_t FileStream::Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count) {
    // Subtracting avoids the wrap that offset + count could suffer: for 10 bytes, offset 4 and
    // count 7, 7 > 6 throws.
    if (offset > array.size() || count > array.size() - offset)
        throw ArgumentOutOfRangeException("offset and count exceed the array");
    if (fd_ < 0) throw InvalidOperationException("the stream is closed");
    if (!CanRead()) throw InvalidOperationException("the stream does not support reading");
    // Repeats only after a signal interrupts the call; a short read is returned as it is, so
    // callers wanting a full buffer must call again.
    for (;;) {
        const ssize_t n = ::pread(fd_, array.data() + offset, count, static_cast<off_t>(position_));
        if (n >= 0) {
            position_ += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) throw IOException("read error in '" + path_.string() + "': " + ErrnoText(errno));
    }
}

void FileStream::Write(std::span<const std::uint8_t> array, std::size_t offset, std::size_t count) {
    if (offset > array.size() || count > array.size() - offset)
        throw ArgumentOutOfRangeException("offset and count exceed the array");
    if (fd_ < 0) throw InvalidOperationException("the stream is closed");
    if (!CanWrite()) throw InvalidOperationException("the stream does not support writing");
    const std::uint8_t* p = array.data() + offset;
    // pwrite may take only part of the data, so the loop goes on with the rest. If a later round
    // throws, position_ already covers the bytes written before it.
    while (count > 0) {
        const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(position_));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOException("write error in '" + path_.string() + "': " + ErrnoText(errno));
        }
        p += n;
        count -= static_cast<std::size_t>(n);
        position_ += static_cast<std::uint64_t>(n);
    }
}

std::uint64_t FileStream::Length() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) throw IOException("cannot stat '" + path_.string() + "'");
    return static_cast<std::uint64_t>(st.st_size);
}

// Not checked against the length: past the end, Read returns 0 and a write leaves a gap that reads
// as zeros.
void FileStream::Seek(std::uint64_t position) { position_ = position; }

}  // namespace vorn::assets
