#pragma once
// PNG decoding for outside bytes (bundles, web textures). The file is walked and checked before any pixel
// memory is taken: the signature, the IHDR chunk (size, bit depth, colour type), and every chunk up to IEND,
// each of which must fit in what is left of the file; the first image-data chunk must not be empty. Images
// wider or taller than the cap are refused without being decoded. The decode itself holds at most a bound
// set by the image's size and the file's (DecodePng), and the pixels stay in the one buffer the decoder fills.
//
//   PngHeader header = ReadPngHeader(bytes);           // FormatException when refused
//   DecodedImage image = DecodePng(bytes);             // RGBA, rows top to bottom

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vorn::assets {

// The largest width and height the content needs.
inline constexpr int MaxImageDimension = 4096;

struct PngHeader {
    int width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
};

// Throws vorn::FormatException naming what is wrong, or when the image is larger than maxDimension in
// either direction.
PngHeader ReadPngHeader(std::span<const std::uint8_t> bytes, int maxDimension = MaxImageDimension);

// Pixels as the decoder made them: RGBA, 8 bits a channel, width * height * 4 bytes.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(std::uint8_t* data, std::size_t size, void (*release)(void*)) : data_(data, release), size_(size) {}
    std::span<const std::uint8_t> Span() const { return {data_.get(), size_}; }
    std::size_t Size() const { return size_; }

private:
    std::unique_ptr<std::uint8_t, void (*)(void*)> data_{nullptr, [](void*) {}};
    std::size_t size_ = 0;
};

struct DecodedImage {
    int width = 0, height = 0;
    PixelBuffer pixels;
};

// ReadPngHeader, then the decode, which may hold at most 4 x the image at the file's depth (RGBA, 1 or 2
// bytes a channel) + 2 x the file's size + 64 KiB at once; image data that would need more (e.g. data that
// inflates far beyond the image) is refused. Throws vorn::FormatException.
DecodedImage DecodePng(std::span<const std::uint8_t> bytes, int maxDimension = MaxImageDimension);

}  // namespace vorn::assets
