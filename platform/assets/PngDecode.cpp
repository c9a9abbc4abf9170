#include "platform/assets/PngDecode.h"

#include <cstring>
#include <string>

#include "platform/rt/Exception.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>

namespace vorn::assets {
namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

[[noreturn]] void Refuse(const std::string& why) { throw FormatException("PNG: " + why); }

}  // namespace

PngHeader ReadPngHeader(std::span<const std::uint8_t> bytes, int maxDimension) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0) Refuse("not a PNG file");
    PngHeader header;
    bool sawHeader = false;
    std::size_t pos = 8;
    while (true) {
        if (bytes.size() - pos < 12) Refuse("the file ends before its image data");
        const std::uint32_t length = BigEndian32(bytes.data() + pos);
        const std::uint8_t* type = bytes.data() + pos + 4;
        if (length > bytes.size() - pos - 12) Refuse("a chunk runs past the end of the file");
        const std::uint8_t* data = type + 4;
        if (!sawHeader) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) Refuse("the first chunk is not a valid IHDR");
            const std::uint32_t width = BigEndian32(data), height = BigEndian32(data + 4);
            if (width == 0 || height == 0) Refuse("the image has no pixels");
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
                case 0: valid = d == 1 || d == 2 || d == 4 || d == 8 || d == 16; break;
                case 3: valid = d == 1 || d == 2 || d == 4 || d == 8; break;
                case 2: case 4: case 6: valid = d == 8 || d == 16; break;
                default: break;
            }
            if (!valid) Refuse("colour type " + std::to_string(header.colorType) + " with bit depth " +
                               std::to_string(d) + " is not valid");
            if (data[10] != 0 || data[11] != 0 || data[12] > 1) Refuse("unknown compression, filter or interlace");
            sawHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The decoder copies the first chunk into a buffer it has not allocated yet.
            if (length == 0) Refuse("the first image-data chunk is empty");
            return header;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            Refuse("no image data");
        }
        pos += 12 + static_cast<std::size_t>(length);
    }
}

DecodedImage DecodePng(std::span<const std::uint8_t> bytes, int maxDimension) {
    const PngHeader header = ReadPngHeader(bytes, maxDimension);
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) Refuse("file too large");
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) Refuse(std::string("cannot decode: ") + stbi_failure_reason());
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels = PixelBuffer(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                               [](void* p) { stbi_image_free(p); });
    if (width != header.width || height != header.height) Refuse("the decoded size differs from the header");
    return image;
}

}  // namespace vorn::assets
