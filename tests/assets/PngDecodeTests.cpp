// The bounded PNG decode: the chunk walk decides before any pixel memory is taken, and the decode holds no
// more memory than the image needs.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/assets/Hashing.h"
#include "platform/assets/PngDecode.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"
#include "tests/common/PngBuilder.h"

namespace vorn::assets {
namespace {

using test::png::Chunk;
using test::png::Png;

// Tests ReadPngHeader alone. The image data is four bytes and could not fill the 4096 x 4096
// pixels accepted at the end, so the walk judges chunks and sizes without inflating anything.
TEST(PngDecode, RefusesBeforeDecodingWhatTheChunksGiveAway) {
    const Bytes idat = Chunk("IDAT", {0x78, 0x9c, 0x03, 0x00});
    const Bytes iend = Chunk("IEND", {});
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    // Each side is limited on its own: 4097 x 1 is refused although it has few pixels. The empty
    // first data chunk is refused even with a filled one after it, and a false length counts in a
    // text chunk as much as in image data.
    const Case cases[] = {
        {"not a PNG",
         Bytes(AsBytes("GIF89a......................").begin(), AsBytes("GIF89a......................").end()),
         "not a PNG"},
        {"16384 x 16384", Png(16384, 16384, {idat, iend}), "16384 x 16384 pixels is larger than 4096 x 4096"},
        {"20000 x 20000", Png(20000, 20000, {idat, iend}), "larger than 4096 x 4096"},
        {"one row too wide", Png(4097, 1, {idat, iend}), "larger than"},
        {"no pixels", Png(0, 4, {idat, iend}), "no pixels"},
        {"empty first image data", Png(4, 4, {Chunk("IDAT", {}), idat, iend}), "first image-data chunk is empty"},
        {"no image data", Png(4, 4, {iend}), "no image data"},
        {"cut inside a chunk",
         [&] {
             // A PNG chunk ends in a four-byte checksum. Cutting three bytes leaves its type and
             // data whole but just one byte of the checksum, and that is still past the end.
             Bytes b = Png(4, 4, {idat});
             b.resize(b.size() - 3);
             return b;
         }(),
         "runs past the end"},
        {"no IEND", Png(4, 4, {idat, idat}), "ends before its IEND"},
        {"second IDAT claims 0x7FFFFFF0 bytes", test::png::SecondIdatClaiming(0x7FFFFFF0), "runs past the end"},
        {"second IDAT claims 0x70000000 bytes", test::png::SecondIdatClaiming(0x70000000), "runs past the end"},
        {"a later chunk claims 4 GiB", Png(4, 4, {idat, Chunk("tEXt", {'a'}, 0xFFFFFFFF), iend}), "runs past the end"},
        {"bad interlace", Png(4, 4, {idat, iend}, 7), "interlace"},
    };
    for (const auto& c : cases) {
        try {
            ReadPngHeader(c.bytes);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const FormatException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.label << ": " << e.Message();
        }
    }
    // The largest the content may hold passes the check.
    EXPECT_EQ(ReadPngHeader(Png(4096, 4096, {idat, iend})).width, 4096);
}

// Reads one figure of this process from Linux's status file. The field must include its colon: the
// line has to start with it, and the rest is parsed as a number, so "VmSize:   1234 kB" gives
// 1234, as stoll skips the spaces and stops at the unit. Returns -1 if no line matches.
long long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    return -1;
}

// Run in a process of its own (so that the peak is this decode's): the decode throws a FormatException naming
// `message`, and the process's address space never grows by more than `limitKiB`.
[[noreturn]] void DecodeInChild(const Bytes& bytes, const char* message, long long limitKiB) {
    // Taken before the decode, with the input already in memory, so the file's own bytes do not
    // count as growth.
    const long long before = StatusKiB("VmSize:");
    // The exit code carries the verdict to the parent: 0 refused as expected, 2 decoded, 3 wrong
    // message, 1 too much growth. Growth is checked last and replaces the others.
    int code = 0;
    try {
        DecodePng(bytes);
        std::fprintf(stderr, "decoded\n");
        code = 2;
    } catch (const FormatException& e) {
        std::fprintf(stderr, "refused: %s\n", e.Message().c_str());
        if (e.Message().find(message) == std::string::npos) code = 3;
    }
    // VmPeak is the highest size the process has had, so a buffer that was already freed still
    // shows, as does memory reserved but not touched.
    const long long grown = StatusKiB("VmPeak:") - before;
    std::fprintf(stderr, "address space grew by %lld KiB\n", grown);
    if (grown > limitKiB) code = 1;
    std::fflush(stderr);
    // Ends the child at once, without destructors or exit handlers. It does not promise to flush
    // streams either, hence the flush before it.
    std::_Exit(code);
}

TEST(PngDecode, ABrokenFileIsAnErrorAndTakesNoMoreMemoryThanItsImage) {
    // This style starts the test program afresh for each child instead of only forking, so the
    // peak does not include what earlier tests used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"second IDAT claims 0x7FFFFFF0 bytes", test::png::SecondIdatClaiming(0x7FFFFFF0), "runs past the end"},
        {"second IDAT claims 0x70000000 bytes", test::png::SecondIdatClaiming(0x70000000), "runs past the end"},
        // 800 KB of image data that inflates to 128 MiB for an image of 4 x 4 pixels.
        {"image data inflating to 128 MiB", test::png::InflatingTo(128u << 20), "would need more than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The limit is 16 << 10 = 16384 KiB, or 16 MiB. Inflating all 128 MiB would exceed it
        // eight times over. Only exit code 0 passes, so a crash fails too.
        EXPECT_EXIT(DecodeInChild(c.bytes, c.message, 16 << 10), ::testing::ExitedWithCode(0), "");
    }
}

TEST(PngDecode, DecodesEveryFormatToRgbaWithinItsMemory) {
    struct Format {
        std::uint8_t colorType, bitDepth;
    };
    // The 15 pairs of colour type and bit depth that PNG allows; with and without interlacing they
    // make 30 images.
    const Format formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                              {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const Format& f : formats) {
        for (std::uint8_t interlace : {0, 1}) {
            SCOPED_TRACE("colour type " + std::to_string(f.colorType) + ", depth " + std::to_string(f.bitDepth) +
                         (interlace ? ", interlaced" : ""));
            // Small chunks: the decoder gathers the image data in a buffer that grows chunk by chunk.
            const Bytes file = test::png::Encode({.width = 601,
                                                  .height = 403,
                                                  .colorType = f.colorType,
                                                  .bitDepth = f.bitDepth,
                                                  .interlace = interlace,
                                                  .idatSize = 1000});
            // Declared outside the macro, which runs its statement in a scope of its own, so the
            // checks below can see it.
            DecodedImage image;
            ASSERT_NO_THROW(image = DecodePng(file));
            EXPECT_EQ(image.width, 601);
            EXPECT_EQ(image.height, 403);
            // 601 x 403 x 4 = 968812 bytes whatever the source format. The odd width makes rows of
            // low depth end inside a byte: at one bit, 601 pixels take 75 bytes and one bit.
            EXPECT_EQ(image.pixels.Size(), std::size_t{601} * 403 * 4);
        }
    }
    // Unfiltered 8-bit RGBA rows come out as they went in.
    const Bytes file = test::png::Encode({.width = 3, .height = 2});
    const DecodedImage image = DecodePng(file);
    // 3 x 2 pixels of four bytes give 24 bytes, and each must equal its own index, 0 to 23, so a
    // swapped channel or row shows at once.
    for (std::size_t i = 0; i < image.pixels.Size(); ++i)
        ASSERT_EQ(image.pixels.Span()[i], static_cast<std::uint8_t>(i)) << i;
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
