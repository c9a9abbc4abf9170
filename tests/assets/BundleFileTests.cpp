/*
 * Bundles are built in memory, either by BundleWriter from a fixed sample set or by hand from a
 * JSON table, and then given to BundleReader. The sample set is rebuilt on each call with equal
 * contents, so a test can compare what was read with a fresh copy. Handmade bundles go through
 * Table and WithTable, which lets a test break one field at a time and check which message comes
 * back. The last tests leave the container aside and look at the payload check and at decoding for
 * single asset kinds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/assets/AssetObjects.h"
#include "platform/assets/BundleFile.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"

namespace vorn::assets {
namespace {

using testing::TempDir;

// 8x4 RGBA PNG header bytes are all the reader and the payload check look at.
Bytes TinyPng(std::uint32_t width, std::uint32_t height) {
    // Eight signature bytes, then the header chunk: its length 13 as four bytes and its type.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first, so a width of 8 becomes 0, 0, 0, 8.
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
    png.insert(png.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, colour, ..., CRC (unchecked)
    // A one-byte image-data chunk and the end: enough for the header check, not for a decode.
    png.insert(png.end(),
               {0, 0, 0, 1, 'I', 'D', 'A', 'T', 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0});
    return png;
}

// An entry as handed to the writer, with the payload that the reader must give back for it.
struct Sample {
    BundleEntry entry;
    Bytes payload;
};

// The order matters: the round trip compares by index, and the lookup of "hello" expects the text,
// which stands before the audio clip of the same name.
std::vector<Sample> SampleEntries() {
    auto entry = [](std::string location, std::string name, AssetKind kind) {
        BundleEntry e;
        e.location = std::move(location);
        e.name = std::move(name);
        e.kind = kind;
        return e;
    };
    std::vector<Sample> samples;
    samples.push_back({entry("Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes", "VornGame.Hotfix.dll", AssetKind::Bytes),
                       testing::RandomBytes(3000)});
    samples.push_back({entry("Assets/Bundles/Texts/hello.txt", "hello", AssetKind::Text),
                       Bytes(AsBytes("hi").begin(), AsBytes("hi").end())});
    // An entry without any payload bytes is valid and must survive the round trip too.
    samples.push_back({entry("Assets/Bundles/Texts/empty.txt", "empty", AssetKind::Text), {}});
    auto settings = entry("Assets/Bundles/Settings/GlobalSetting.asset", "GlobalSetting", AssetKind::Settings);
    // The writer refuses a settings entry that has no type name, so this one is filled in before
    // it is added.
    settings.settingsType = "VornGame.Loader.GlobalSetting";
    const std::string fields = R"({"playMode":2})";
    samples.push_back({settings, Bytes(fields.begin(), fields.end())});
    auto atlas = entry("Assets/Bundles/UI/Common.png", "Common", AssetKind::SpriteAtlas);
    // Two 4x4 sprites side by side fill the 8x4 image exactly: the right one starts at x 4 and
    // ends at 4 + 4 = 8.
    atlas.sprites = {{"left", 0, 0, 4, 4}, {"right", 4, 0, 4, 4}};
    samples.push_back({atlas, TinyPng(8, 4)});
    // Same name as the text above, other location: names need not be unique.
    samples.push_back({entry("Assets/Bundles/Other/hello.wav", "hello", AssetKind::AudioClip),
                       Bytes(AsBytes("RIFF0000WAVE").begin(), AsBytes("RIFF0000WAVE").end())});
    return samples;
}

Bytes SampleBundle() {
    BundleWriter writer("ui");
    for (auto& s : SampleEntries()) writer.Add(s.entry, s.payload);
    return writer.Finish();
}

TEST(BundleFile, RoundTripGivesEntriesInOrderWithTheirPayloads) {
    const auto samples = SampleEntries();
    const BundleReader reader = BundleReader::FromBytes(SampleBundle());
    EXPECT_EQ(reader.BundleName(), "ui");
    ASSERT_EQ(reader.Entries().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const BundleEntry& e = reader.Entries()[i];
        EXPECT_EQ(e.location, samples[i].entry.location);
        EXPECT_EQ(e.name, samples[i].entry.name);
        EXPECT_EQ(e.kind, samples[i].entry.kind);
        EXPECT_EQ(e.settingsType, samples[i].entry.settingsType);
        EXPECT_EQ(e.sprites, samples[i].entry.sprites);
        const auto payload = reader.Payload(e);
        EXPECT_EQ(Bytes(payload.begin(), payload.end()), samples[i].payload) << e.location;
        // Compares addresses: the lookup must return the very element of Entries(), not an equal
        // copy.
        EXPECT_EQ(reader.FindByLocation(e.location), &e);
    }
    EXPECT_EQ(reader.FindByName("hello")->kind, AssetKind::Text);  // the first of that name
    EXPECT_EQ(reader.FindByLocation("Assets/Bundles/none"), nullptr);
}

TEST(BundleFile, ReadsFromScrambledFiles) {
    TempDir dir;
    const Bytes bundle = SampleBundle();
    // The same plain bundle is stored in each of the three modes. The reader is told the mode by
    // the caller, and None serves as the baseline.
    for (ScrambleMode mode : {ScrambleMode::None, ScrambleMode::Stream, ScrambleMode::Offset}) {
        const auto file = dir / std::string(ScrambleModeName(mode));
        testing::WriteFile(file, EncodeStoredBundle(bundle, mode, {}));
        EXPECT_EQ(BundleReader::FromFile(file, mode).Entries().size(), SampleEntries().size());
    }
}

TEST(BundleFile, WriterRefusesBadEntries) {
    BundleWriter writer("ui");
    BundleEntry e{"x", "Assets/x.bytes", AssetKind::Bytes, "", {}, 0, 0};
    // This first Add must succeed, so that the repeated location is the one thing wrong with the
    // second.
    writer.Add(e, {});
    EXPECT_THROW(writer.Add(e, {}), ArgumentException);  // same location twice
    // Uses a location not added before, so the refusal comes from the ".." segment and not from
    // the duplicate rule.
    BundleEntry traversal{"x", "Assets/../x", AssetKind::Bytes, "", {}, 0, 0};
    EXPECT_THROW(writer.Add(traversal, {}), ArgumentException);
    BundleEntry settings{"s", "Assets/s.asset", AssetKind::Settings, "", {}, 0, 0};
    EXPECT_THROW(writer.Add(settings, {}), ArgumentException);  // no type name
    // The bundle name is checked in the constructor, before any entry is added.
    EXPECT_THROW(BundleWriter("../ui"), ArgumentException);
}

// A bundle whose table is `table` followed by `payload`.
Bytes WithTable(const std::string& table, std::size_t payload = 16) {
    Bytes bytes = {'V', 'B', 'N', '1'};
    // The table size follows the magic as four bytes, low byte first: a table of 110 bytes gives
    // 110, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(table.size() >> (8 * i)));
    bytes.insert(bytes.end(), table.begin(), table.end());
    // The payload area is zeros; the malformed cases are about offsets and sizes, not contents.
    bytes.resize(bytes.size() + payload, 0);
    return bytes;
}

std::string Table(const std::string& entry) { return R"({"format":1,"bundle":"ui","entries":[)" + entry + "]}"; }

TEST(BundleFile, RejectsMalformedFiles) {
    // Offset 0 and size 16 cover the default 16 payload bytes exactly, the largest entry that
    // still fits.
    const std::string good = R"({"name":"a","location":"A/a.bytes","kind":"bytes","offset":0,"size":16})";
    // The base must be accepted first, otherwise the refusals below could all stem from one
    // mistake in the helpers.
    ASSERT_NO_THROW(BundleReader::FromBytes(WithTable(Table(good))));
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    Bytes badMagic = WithTable(Table(good));
    badMagic[3] = '2';
    Bytes hugeTable = WithTable(Table(good));
    // Byte 7 is the high byte of the table size, so the size becomes more than two billion. The
    // expected message is about the limit, not about the file being short.
    hugeTable[7] = 0x7f;
    // Without payload the file ends with the table. Raising the size from 110 to 111 then points
    // one byte past the end; with payload behind it, that byte would be taken from there and the
    // case would test something else.
    Bytes tableBeyondFile = WithTable(Table(good), 0);
    tableBeyondFile[4] += 1;
    // Ranges are measured against the 16 payload bytes. Size 17 at offset 0 ends one byte too far,
    // and offset 17 is refused even with size 0. In the huge case 8 + 18446744073709551615 wraps
    // to 7 in 64 bits, so a check that merely compared the sum with 16 would accept it.
    const Case cases[] = {
        {"empty", {}, "truncated header"},
        {"short header", {'V', 'B', 'N'}, "truncated header"},
        {"bad magic", badMagic, "not a VBN1"},
        {"table size over the limit", hugeTable, "too large"},
        {"table beyond the file", tableBeyondFile, "truncated table"},
        {"bad JSON", WithTable("{\"format\":1,"), "bad JSON"},
        {"no entries", WithTable(R"({"format":1,"bundle":"ui"})"), "entries is missing"},
        {"unsafe bundle name", WithTable(R"({"format":1,"bundle":"../ui","entries":[]})"), "unsafe bundle name"},
        {"payload past the end",
         WithTable(Table(R"({"name":"a","location":"A/a","kind":"bytes","offset":0,"size":17})")), "size is larger"},
        {"offset past the end",
         WithTable(Table(R"({"name":"a","location":"A/a","kind":"bytes","offset":17,"size":0})")), "offset is larger"},
        {"huge size",
         WithTable(Table(R"({"name":"a","location":"A/a","kind":"bytes","offset":8,"size":18446744073709551615})")),
         "size is larger"},
        {"unknown kind", WithTable(Table(R"({"name":"a","location":"A/a","kind":"movie","offset":0,"size":1})")),
         "kind \"movie\""},
        {"atlas without sprites",
         WithTable(Table(R"({"name":"a","location":"A/a","kind":"atlas","offset":0,"size":1})")), "sprites is missing"},
        {"traversal location", WithTable(Table(R"({"name":"a","location":"../a","kind":"bytes","offset":0,"size":1})")),
         "location: "},
        {"duplicate location", WithTable(Table(good + "," + good)), "appears twice"},
    };
    for (const auto& c : cases) {
        // A try block instead of EXPECT_THROW gives access to the message, which shows that the
        // intended check refused the input and not an earlier one.
        try {
            BundleReader::FromBytes(c.bytes);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const FormatException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.label << ": " << e.Message();
        }
    }
}

TEST(BundleFile, EveryTruncationOfAValidBundleIsRefused) {
    const Bytes bundle = SampleBundle();
    // Covers lengths from 0 to one byte short of the whole, so cuts fall in the header, the table
    // and the payloads. The full length is left out because it is valid.
    for (std::size_t size = 0; size < bundle.size(); ++size)
        EXPECT_THROW(BundleReader::FromBytes(Bytes(bundle.begin(), bundle.begin() + static_cast<std::ptrdiff_t>(size))),
                     FormatException)
            << "length " << size;
}

TEST(BundleFile, PayloadCheckMatchesKind) {
    EXPECT_NO_THROW(CheckAssetPayload(AssetKind::Texture, TinyPng(8, 4), {}));
    // The sprite spans x 4 to 8 and just fits the width of 8. Moved to x 5 it would end at 9, and
    // a sprite of width 0 is refused even though it lies inside the image.
    EXPECT_NO_THROW(CheckAssetPayload(AssetKind::SpriteAtlas, TinyPng(8, 4), {{"s", 4, 0, 4, 4}}));
    EXPECT_THROW(CheckAssetPayload(AssetKind::SpriteAtlas, TinyPng(8, 4), {{"s", 5, 0, 4, 4}}), FormatException);
    EXPECT_THROW(CheckAssetPayload(AssetKind::SpriteAtlas, TinyPng(8, 4), {{"s", 0, 0, 0, 4}}), FormatException);
    // The filler makes the text longer than a PNG signature with its size fields, so it is not
    // simply too short to be an image.
    EXPECT_THROW(CheckAssetPayload(AssetKind::Texture, AsBytes("GIF89a................................"), {}),
                 FormatException);
    // A RIFF container alone is not enough; the form type after the size field must fit audio as
    // well.
    EXPECT_THROW(CheckAssetPayload(AssetKind::AudioClip, AsBytes("RIFF0000AVI "), {}), FormatException);
    // Valid JSON, but an array where settings need an object.
    EXPECT_THROW(CheckAssetPayload(AssetKind::Settings, AsBytes("[1,2]"), {}), FormatException);
    EXPECT_NO_THROW(CheckAssetPayload(AssetKind::Skeleton, AsBytes(R"({"animations":{}})"), {}));
}

TEST(BundleFile, SkeletonDurationMustFitItsField) {
    BundleEntry entry;
    entry.name = "hero";
    entry.location = "Assets/Bundles/Spine/hero.skel";
    entry.kind = AssetKind::Skeleton;
    auto ok = RefCast<SkeletonData>(DecodeAsset(entry, AsBytes(R"({"animations":{"run":{"duration":0.5}}})")));
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(ok->FindAnimation("run")->duration, 0.5f);
    // 1e300 parses as a double but lies far above the float maximum of about 3.4e38, so decoding
    // must refuse it instead of storing infinity.
    EXPECT_THROW(DecodeAsset(entry, AsBytes(R"({"animations":{"run":{"duration":1e300}}})")), FormatException);
}

}  // namespace
}  // namespace vorn::assets
