/*
 * Turns the bytes of a PNG file into RGBA pixels with stb_image while capping the memory one
 * decode may hold. DecodePng first has ReadPngHeader walk the chunks and refuse a malformed or
 * oversized image, then derives a byte limit from the header and the file size. A BudgetScope puts
 * that limit into a thread-local budget, and stb_image's allocation macros lead to functions that
 * charge against it. The returned pixels come from the same allocator, so they must be released
 * through stbi_image_free. Failures found here are thrown as FormatException.
 */
#include "platform/assets/PngDecode.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

// What the decoder on this thread may still take; unlimited outside a decode.
struct DecodeBudget {
    bool active = false;
    // While a decode is active, live never passes limit, so limit - live cannot wrap. Both count
    // the bytes asked for, without the block headers.
    std::size_t limit = 0, live = 0;
    // Stays set until the scope ends, so DecodePng can tell a refused allocation from corrupt
    // data.
    bool exceeded = false;
};
// One budget per thread, so decodes running in parallel do not charge each other.
thread_local DecodeBudget budget;

// Every block carries its size, so that a free gives it back to the budget.
constexpr std::size_t BlockHeader = alignof(std::max_align_t);

void* BudgetAlloc(std::size_t size) {
    DecodeBudget& b = budget;
    // Comparing with what is left, rather than adding size to live, cannot overflow. With limit
    // 1000 and live 900, a request for 100 passes and 101 is refused.
    if (b.active && (size > b.limit - b.live)) {
        b.exceeded = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(BlockHeader + size));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    if (b.active) b.live += size;
    return block + BlockHeader;
}

void BudgetFree(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - BlockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    // Outside a decode only the returned pixels are freed; they were counted by a decode that has ended.
    if (budget.active) budget.live -= size;
    std::free(block);
}

// On failure the old block stays valid and counted, as with realloc, and the caller still has to
// free it.
void* BudgetRealloc(void* p, std::size_t size) {
    if (!p) return BudgetAlloc(size);
    auto* block = static_cast<unsigned char*>(p) - BlockHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    DecodeBudget& b = budget;
    // Only the growth is charged: going from 100 to 150 bytes needs 50 free in the budget.
    // Shrinking always passes this test.
    if (b.active && size > old && size - old > b.limit - b.live) {
        b.exceeded = true;
        return nullptr;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(block, BlockHeader + size));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    if (b.active) b.live = b.live - old + size;
    return grown + BlockHeader;
}

}  // namespace
}  // namespace vorn::assets

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// stb_image applies this bound itself, so a larger maxDimension given to DecodePng does not admit
// larger images.
#define STBI_MAX_DIMENSIONS 4096
#define STBI_MALLOC(size) ::vorn::assets::BudgetAlloc(size)
#define STBI_REALLOC(p, size) ::vorn::assets::BudgetRealloc(p, size)
#define STBI_FREE(p) ::vorn::assets::BudgetFree(p)
#include <stb/stb_image.h>

namespace vorn::assets {
namespace {

// PNG stores integers high byte first: 00 00 01 00 gives 256. The casts come before the shifts so
// that a high first byte is not shifted into an int's sign bit.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

[[noreturn]] void Refuse(const std::string& why) { throw FormatException("PNG: " + why); }

// The memory a decode may hold at once: the decoder keeps the compressed data (in a buffer that grows by
// doubling), the filtered rows, the image at the file's depth and the RGBA result, a few of them at a time.
std::size_t DecodeLimit(const PngHeader& header, std::size_t fileSize) {
    // For a 100 x 100 image at 8 bits, pixelBytes is 40000 and the limit is 160000 + 65536 plus
    // twice the file size. At 16 bits pixelBytes doubles.
    const std::size_t pixels = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
    const std::size_t pixelBytes = pixels * 4 * (header.bitDepth == 16 ? 2 : 1);
    return 4 * pixelBytes + 2 * fileSize + (64 << 10);
}

// Ends the decode's budget however the decode ends.
struct BudgetScope {
    explicit BudgetScope(std::size_t limit) { budget = {true, limit, 0, false}; }
    ~BudgetScope() { budget = {}; }
};

}  // namespace

// Checks structure only: chunk checksums and the compressed data are not examined. Returns at the
// first IEND and ignores whatever follows it.
PngHeader ReadPngHeader(std::span<const std::uint8_t> bytes, int maxDimension) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) Refuse("not a PNG file");
    PngHeader header;
    bool sawHeader = false, sawData = false;
    std::size_t pos = 8;
    while (true) {
        // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. pos never
        // passes the end, so the subtraction cannot wrap.
        if (bytes.size() - pos < 12)
            Refuse(sawData ? "the file ends before its IEND chunk" : "the file ends before its image data");
        const std::uint32_t length = BigEndian32(bytes.data() + pos);
        const std::uint8_t* type = bytes.data() + pos + 4;
        // This bound keeps the step to the next chunk inside the file.
        if (length > bytes.size() - pos - 12) Refuse("a chunk runs past the end of the file");
        const std::uint8_t* data = type + 4;
        if (!sawHeader) {
            // The length of 13 is what makes data[0] to data[12] readable below.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) Refuse("the first chunk is not a valid IHDR");
            const std::uint32_t width = BigEndian32(data), height = BigEndian32(data + 4);
            if (width == 0 || height == 0) Refuse("the image has no pixels");
            // Compared as unsigned, before the narrowing to int, so a width of 0x80000000 is
            // refused rather than turning negative.
            if (width > static_cast<std::uint32_t>(maxDimension) || height > static_cast<std::uint32_t>(maxDimension))
                Refuse(std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than " +
                       std::to_string(maxDimension) + " x " + std::to_string(maxDimension));
            header.width = static_cast<int>(width);
            header.height = static_cast<int>(height);
            header.bitDepth = data[8];
            header.colorType = data[9];
            const int d = header.bitDepth;
            bool valid = false;
            switch (header.colorType) {
                case 0:
                    valid = d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
                    break;
                case 3:
                    valid = d == 1 || d == 2 || d == 4 || d == 8;
                    break;
                case 2:
                case 4:
                case 6:
                    valid = d == 8 || d == 16;
                    break;
                default:
                    break;
            }
            if (!valid)
                Refuse("colour type " + std::to_string(header.colorType) + " with bit depth " + std::to_string(d) +
                       " is not valid");
            if (data[10] != 0 || data[11] != 0 || data[12] > 1) Refuse("unknown compression, filter or interlace");
            sawHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The decoder copies the first chunk into a buffer it has not allocated yet.
            if (!sawData && length == 0) Refuse("the first image-data chunk is empty");
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!sawData) Refuse("no image data");
            return header;
        }
        pos += 12 + static_cast<std::size_t>(length);
    }
}

DecodedImage DecodePng(std::span<const std::uint8_t> bytes, int maxDimension) {
    const PngHeader header = ReadPngHeader(bytes, maxDimension);
    // stb_image takes the length as an int.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) Refuse("file too large");
    const std::size_t limit = DecodeLimit(header, bytes.size());
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    bool exceeded = false;
    {
        BudgetScope scope(limit);
        // Cleared so that a failure is not explained with the reason left by an earlier decode.
        stbi__g_failure_reason = nullptr;
        pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
        // Must be read inside the block, since the scope's destructor resets the budget.
        exceeded = budget.exceeded;
    }
    if (!pixels) {
        // Tested first, because stb_image sees a refused allocation only as a null pointer and
        // cannot name the limit.
        if (exceeded)
            Refuse("decoding a " + std::to_string(header.width) + " x " + std::to_string(header.height) + " image of " +
                   std::to_string(bytes.size()) + " bytes would need more than " + std::to_string(limit) + " bytes");
        const char* reason = stbi_failure_reason();
        Refuse(std::string("cannot decode: ") + (reason ? reason : "corrupt image data"));
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    // The 4 is the channel count requested from stb_image, whatever the file holds: 2 x 3 pixels
    // take 24 bytes. The buffer takes the pixels before the size check below, which may throw.
    image.pixels = PixelBuffer(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                               [](void* p) { stbi_image_free(p); });
    if (width != header.width || height != header.height) Refuse("the decoded size differs from the header");
    return image;
}

}  // namespace vorn::assets
