/*
 * Bundles are encoded in each ScrambleMode (stream, offset, none) and compared with the bytes that
 * went in. Both directions share one ContentKeys value: bundleKey serves the stream form,
 * fileOffset the offset form. ScrambledFile reads a stored file through the caller's array, and
 * the tests pin what it leaves there, unread bytes included.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/assets/Scramble.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"

namespace vorn::assets {
namespace {

using testing::TempDir;

TEST(Scramble, StreamFileReadIn1024ByteBuffersGivesTheOriginalBytes) {
    TempDir dir;
    const ContentKeys keys;
    // With a 1024-byte buffer these are: nothing, one byte, one full buffer, a part-filled last
    // one (2500 = 2 * 1024 + 452) and an exact multiple, where a last read of 0 bytes ends the
    // loop.
    for (std::size_t size : {0u, 1u, 1024u, 2500u, 5 * 1024u}) {
        const Bytes original = testing::RandomBytes(size, static_cast<std::uint32_t>(size));
        const Bytes stored = EncodeStoredBundle(original, ScrambleMode::Stream, keys);
        if (size > 0) {
            EXPECT_NE(stored, original);
        }
        testing::WriteFile(dir / "b", stored);

        ScrambledFile file(dir / "b", keys.bundleKey);
        EXPECT_EQ(file.Length(), size);
        Bytes read;
        std::uint8_t buffer[ContentKeys::ReadBufferSize];
        // The guard keeps a Read that never comes back short from looping forever. The largest
        // size needs six rounds: five full and one empty.
        for (int guard = 0; guard < 100; ++guard) {
            const std::size_t n = file.Read(buffer, 0, sizeof buffer);
            // Only the first n bytes count; Read has changed the rest of the buffer as well.
            read.insert(read.end(), buffer, buffer + n);
            if (n < sizeof buffer) break;
        }
        EXPECT_EQ(read, original) << "size " << size;
        EXPECT_EQ(ReadStoredBundleFile(dir / "b", ScrambleMode::Stream, keys), original);
    }
}

TEST(Scramble, ReadFlipsTheWholeArrayWhateverWasRead) {
    TempDir dir;
    const std::uint8_t key = 0x3C;
    // Stored bytes are the plain ones XORed with the key, so 0x01 is written as 0x3D.
    testing::WriteFile(dir / "b", Bytes{0x01 ^ key, 0x02 ^ key, 0x03 ^ key});
    ScrambledFile file(dir / "b", key);

    // A short read at the end: three bytes read, the rest of the array flipped too.
    Bytes array(8, 0x00);
    EXPECT_EQ(file.Read(array, 0, array.size()), 3u);
    // The unread bytes were zero, and zero XOR the key is the key itself.
    EXPECT_EQ(array, (Bytes{0x01, 0x02, 0x03, key, key, key, key, key}));

    // At end of file: nothing read, every byte still flipped.
    Bytes again(4, 0xFF);
    EXPECT_EQ(file.Read(again, 0, again.size()), 0u);
    EXPECT_EQ(again, Bytes(4, 0xFF ^ key));

    // With an offset the bytes before it are flipped as well.
    file.Seek(1);
    Bytes withOffset = {0xAA, 0xBB, 0x00, 0x00};
    EXPECT_EQ(file.Read(withOffset, 2, 1), 1u);
    // After Seek(1) the next plain byte is 0x02, and it lands at index 2. In front of it 0xAA
    // becomes 0xAA ^ 0x3C = 0x96.
    EXPECT_EQ(withOffset, (Bytes{0xAA ^ key, 0xBB ^ key, 0x02, 0x00 ^ key}));
    // Offset 3 plus count 2 ends at 5, past the four bytes of the array.
    EXPECT_THROW(file.Read(withOffset, 3, 2), ArgumentOutOfRangeException);
}

TEST(Scramble, OffsetModeSkipsTheFixedPadding) {
    const ContentKeys keys{0x11, 100};
    const Bytes original = testing::RandomBytes(300);
    const Bytes stored = EncodeStoredBundle(original, ScrambleMode::Offset, keys);
    ASSERT_EQ(stored.size(), 400u);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), stored.begin() + 100));
    EXPECT_EQ(DecodeStoredBundle(stored, ScrambleMode::Offset, keys), original);
    // One byte less than the padding of 100.
    EXPECT_THROW(DecodeStoredBundle(Bytes(99), ScrambleMode::Offset, keys), FormatException);
    EXPECT_EQ(EncodeStoredBundle(original, ScrambleMode::None, keys), original);
}

TEST(Scramble, KeysAreSettingsWithDefaults) {
    const ContentKeys defaults;
    EXPECT_EQ(defaults.bundleKey, ContentKeys::DefaultBundleKey);
    EXPECT_EQ(defaults.fileOffset, ContentKeys::DefaultFileOffset);
    // A field left out of the JSON keeps its default.
    const ContentKeys keys = ContentKeys::FromJson(R"({"bundleKey": 90})");
    EXPECT_EQ(keys.bundleKey, 90);
    EXPECT_EQ(keys.fileOffset, ContentKeys::DefaultFileOffset);
    const ContentKeys back = ContentKeys::FromJson(ContentKeys{1, 2}.ToJson());
    EXPECT_EQ(back.bundleKey, 1);
    EXPECT_EQ(back.fileOffset, 2u);
    for (const char* bad : {"[]", "{\"bundleKey\": 256}", "{\"bundleKey\": -1}", "{\"fileOffset\": \"64\"}",
                            "{\"fileOffset\": 99999999999}", "{"})
        EXPECT_THROW(ContentKeys::FromJson(bad), FormatException) << bad;
}

}  // namespace
}  // namespace vorn::assets
