// The bounded PNG decode: the header decides before any pixel memory is taken.

#include <gtest/gtest.h>

#include <functional>

#include "platform/assets/Hashing.h"
#include "platform/assets/PngDecode.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"

namespace vorn::assets {
namespace {

void PutU32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

Bytes Chunk(const char* type, Bytes data) {
    Bytes out(8);
    out.reserve(data.size() + 12);
    PutU32(out, 0, static_cast<std::uint32_t>(data.size()));
    std::copy(type, type + 4, out.begin() + 4);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), {0, 0, 0, 0});  // CRC, not checked by the header reader
    return out;
}

// Signature, IHDR (8-bit RGBA), the given chunks.
Bytes Png(std::uint32_t width, std::uint32_t height, std::vector<Bytes> chunks, std::uint8_t interlace = 0) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes png;
    png.reserve(256);
    png.assign(signature, signature + 8);
    Bytes ihdr(13, 0);
    PutU32(ihdr, 0, width);
    PutU32(ihdr, 4, height);
    ihdr[8] = 8;
    ihdr[9] = 6;
    ihdr[12] = interlace;
    const Bytes header = Chunk("IHDR", ihdr);
    png.insert(png.end(), header.begin(), header.end());
    for (const Bytes& c : chunks) png.insert(png.end(), c.begin(), c.end());
    return png;
}

TEST(PngDecode, RefusesBeforeDecodingWhatTheHeaderGivesAway) {
    const Bytes idat = Chunk("IDAT", {0x78, 0x9c, 0x03, 0x00});
    const Bytes iend = Chunk("IEND", {});
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not a PNG", Bytes(AsBytes("GIF89a......................").begin(), AsBytes("GIF89a......................").end()),
         "not a PNG"},
        {"16384 x 16384", Png(16384, 16384, {idat, iend}), "16384 x 16384 pixels is larger than 4096 x 4096"},
        {"20000 x 20000", Png(20000, 20000, {idat, iend}), "larger than 4096 x 4096"},
        {"one row too wide", Png(4097, 1, {idat, iend}), "larger than"},
        {"no pixels", Png(0, 4, {idat, iend}), "no pixels"},
        {"empty first image data", Png(4, 4, {Chunk("IDAT", {}), idat, iend}), "first image-data chunk is empty"},
        {"no image data", Png(4, 4, {iend}), "no image data"},
        {"cut inside a chunk", [&] {
             Bytes b = Png(4, 4, {idat});
             b.resize(b.size() - 3);
             return b;
         }(), "runs past the end"},
        {"bad interlace", Png(4, 4, {idat, iend}, 7), "interlace"},
    };
    for (const auto& c : cases) {
        try {
            DecodePng(c.bytes);
            ADD_FAILURE() << c.label << ": decoded";
        } catch (const FormatException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.label << ": " << e.Message();
        }
    }
    // The largest the content may hold passes the header check.
    EXPECT_EQ(ReadPngHeader(Png(4096, 4096, {idat, iend})).width, 4096);
}

TEST(PngDecode, DecodesARealImageToRgbaInTheDecodersBuffer) {
    const Bytes file = ReadFileBytes(testing::FixtureContent() / "UI/Icon.png");
    const PngHeader header = ReadPngHeader(file);
    const DecodedImage image = DecodePng(file);
    EXPECT_EQ(image.width, header.width);
    EXPECT_EQ(image.height, header.height);
    EXPECT_EQ(image.pixels.Size(), static_cast<std::size_t>(image.width) * image.height * 4);
    // A smaller cap refuses the same file.
    EXPECT_THROW(DecodePng(file, header.width - 1), FormatException);
}

}  // namespace
}  // namespace vorn::assets
