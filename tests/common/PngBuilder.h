#pragma once
// PNG files made in the test, without an encoder: chunks with real CRCs, image data as stored (uncompressed)
// deflate blocks, and the broken files the decoder must refuse.
//
//   Bytes good = png::Encode({.width = 64, .height = 32, .colorType = 2, .bitDepth = 16, .interlace = 1});
//   Bytes bad = png::SecondIdatClaiming(0x70000000);

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::test::png {

using Bytes = std::vector<std::uint8_t>;

inline void PutU32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// One chunk; `claimedLength` replaces the true length in its header when given.
inline Bytes Chunk(const char* type, const Bytes& data, std::int64_t claimedLength = -1) {
    Bytes out(8);
    out.reserve(data.size() + 12);
    PutU32(out, 0,
           static_cast<std::uint32_t>(claimedLength >= 0 ? claimedLength : static_cast<std::int64_t>(data.size())));
    std::copy(type, type + 4, out.begin() + 4);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + 4);
    PutU32(out, out.size() - 4, Crc32(out.data() + 4, data.size() + 4));
    return out;
}

inline Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t colorType = 6, std::uint8_t bitDepth = 8,
                  std::uint8_t interlace = 0) {
    Bytes ihdr(13, 0);
    PutU32(ihdr, 0, width);
    PutU32(ihdr, 4, height);
    ihdr[8] = bitDepth;
    ihdr[9] = colorType;
    ihdr[12] = interlace;
    return Chunk("IHDR", ihdr);
}

// Signature, the given chunks.
inline Bytes File(const std::vector<Bytes>& chunks) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes png(signature, signature + 8);
    for (const Bytes& c : chunks) png.insert(png.end(), c.begin(), c.end());
    return png;
}

// Signature, IHDR (8-bit RGBA), the given chunks.
inline Bytes Png(std::uint32_t width, std::uint32_t height, std::vector<Bytes> chunks, std::uint8_t interlace = 0) {
    chunks.insert(chunks.begin(), Ihdr(width, height, 6, 8, interlace));
    return File(chunks);
}

// A zlib stream of stored blocks holding `raw`.
inline Bytes StoredZlib(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<std::uint8_t>(adler >> (8 * i)));
    return z;
}

// Image data split into IDAT chunks of at most `size` bytes.
inline std::vector<Bytes> IdatChunks(const Bytes& zlib, std::size_t size) {
    std::vector<Bytes> chunks;
    for (std::size_t pos = 0; pos < zlib.size(); pos += size)
        chunks.push_back(
            Chunk("IDAT", Bytes(zlib.begin() + static_cast<std::ptrdiff_t>(pos),
                                zlib.begin() + static_cast<std::ptrdiff_t>(std::min(zlib.size(), pos + size)))));
    return chunks;
}

struct Image {
    std::uint32_t width = 4, height = 4;
    std::uint8_t colorType = 6, bitDepth = 8, interlace = 0;
    std::size_t idatSize = 8192;  // image data per IDAT chunk
};

inline int Channels(std::uint8_t colorType) {
    switch (colorType) {
        case 0:
        case 3:
            return 1;
        case 2:
            return 3;
        case 4:
            return 2;
        default:
            return 4;
    }
}

// A valid file of that format: unfiltered rows of a byte pattern (palette images use a 16-colour palette and
// indices below 16).
inline Bytes Encode(const Image& image) {
    const std::uint32_t bitsPerPixel = static_cast<std::uint32_t>(Channels(image.colorType)) * image.bitDepth;
    Bytes raw;
    std::uint8_t value = 0;
    const auto rows = [&](std::uint32_t w, std::uint32_t h) {
        if (w == 0 || h == 0) return;
        const std::size_t rowBytes = (static_cast<std::size_t>(w) * bitsPerPixel + 7) / 8;
        for (std::uint32_t y = 0; y < h; ++y) {
            raw.push_back(0);
            for (std::size_t i = 0; i < rowBytes; ++i)
                raw.push_back(image.colorType == 3 && image.bitDepth == 8 ? static_cast<std::uint8_t>(value++ & 0x0F)
                                                                          : value++);
        }
    };
    if (image.interlace == 0) {
        rows(image.width, image.height);
    } else {
        static constexpr std::uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
        static constexpr std::uint32_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p)
            rows(image.width > x0[p] ? (image.width - x0[p] + dx[p] - 1) / dx[p] : 0,
                 image.height > y0[p] ? (image.height - y0[p] + dy[p] - 1) / dy[p] : 0);
    }
    std::vector<Bytes> chunks = {Ihdr(image.width, image.height, image.colorType, image.bitDepth, image.interlace)};
    if (image.colorType == 3) {
        Bytes palette(16 * 3);
        for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 5);
        chunks.push_back(Chunk("PLTE", palette));
    }
    for (Bytes& c : IdatChunks(StoredZlib(raw), image.idatSize)) chunks.push_back(std::move(c));
    chunks.push_back(Chunk("IEND", {}));
    return File(chunks);
}

// A 4 x 4 RGBA file whose image data goes on in a second IDAT chunk that claims `length` bytes: 16 are there,
// and no IEND follows.
inline Bytes SecondIdatClaiming(std::uint32_t length) {
    const Bytes zlib = StoredZlib(Bytes(4 * (1 + 16), 0x40));
    const Bytes first(zlib.begin(), zlib.begin() + 24), rest(zlib.begin() + 24, zlib.begin() + 40);
    return Png(4, 4, {Chunk("IDAT", first), Chunk("IDAT", rest, length)});
}

// A 4 x 4 RGBA file whose image data inflates to about `inflated` zero bytes (the image needs the first 68): one
// fixed-code deflate block of a literal and matches of 258 bytes at distance 1.
inline Bytes InflatingTo(std::size_t inflated) {
    Bytes z = {0x78, 0x01};
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int n) {  // LSB first
        bits |= value << count;
        count += n;
        while (count >= 8) {
            z.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    const auto code = [&](std::uint32_t value, int n) {  // Huffman codes go most significant bit first
        std::uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((value >> i) & 1u) << (n - 1 - i);
        put(reversed, n);
    };
    put(1, 1);      // final block
    put(1, 2);      // fixed codes
    code(0x30, 8);  // literal 0
    for (std::size_t out = 1; out < inflated; out += 258) {
        code(0xC0 + 5, 8);  // length 258
        code(0, 5);         // distance 1
    }
    code(0, 7);  // end of block
    put(0, 7);   // flush
    z.insert(z.end(), {0, 0, 0, 0});
    return Png(4, 4, {Chunk("IDAT", z), Chunk("IEND", {})});
}

}  // namespace vorn::test::png
