/*
 * Manifests with computed names, hashes and sizes are compared with cache folders filled to match
 * them, apart from a few chosen differences. ManyBundles gives the same bundles for the same
 * index, so a longer manifest is a shorter one plus extra entries. MakeFile then creates files of
 * the right length without writing contents. One test follows the kept "nothing missing" result
 * through a fixed series of changes, where each step builds on the state left by the one before.
 * The final test compares paths and names as text.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>

#include "platform/assets/PackageLayout.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"

namespace vorn::assets {
namespace {

using testing::TempDir;
using testing::WriteFile;

std::string HashOf(std::size_t i) { return Sha256Hex(AsBytes(std::to_string(i))); }

Manifest ManyBundles(std::size_t count) {
    Manifest m;
    m.package = "DefaultPackage";
    m.version = "1";
    m.bundles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "b" + std::to_string(i);
        const std::string hash = HashOf(i);
        // Sizes run from 0 to 6, so empty bundles are part of the set: b0 and b7 have size 0.
        m.bundles.push_back({name, BundleFileName(name, hash), i % 7, hash, ScrambleMode::None, {}});
    }
    // Done after the last push_back, so the index covers the whole list.
    m.Reindex();
    return m;
}

// Returns void because the ASSERT macros need that; a failure ends this helper but not the calling
// test.
void MakeFile(const std::filesystem::path& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, which keeps thousands of files cheap. The contents do
    // not match the hashes, so the tests here rely on a check by presence and size alone.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
}

TEST(CacheCheck, FindsMissingAndResizedBundlesAmongTwentyThousand) {
    TempDir dir;
    const CacheLayout cache = CacheLayout::For(dir.Path());
    cache.CreateDirectories();
    const Manifest manifest = ManyBundles(20000);
    // Includes the first and the last index. Bundle 0 has size 0, so its absence must not be
    // mistaken for an empty file.
    const std::set<std::size_t> absent = {0, 4711, 19999}, resized = {3, 12000};
    for (std::size_t i = 0; i < manifest.bundles.size(); ++i) {
        if (absent.contains(i)) continue;
        // A resized file is one byte too long: b3 gets 4 bytes instead of 3.
        MakeFile(cache.BundlePath(manifest.bundles[i]), manifest.bundles[i].size + (resized.contains(i) ? 1 : 0));
    }
    // Named like a cached bundle, but with a hash that belongs to no manifest entry, so it must be
    // reported as unused.
    MakeFile(cache.BundlesDir() / (Sha256Hex(AsBytes("old")) + ".bundle"), 3);

    const auto missing = FindMissingBundles(manifest, cache.BundlesDir());
    std::vector<std::string> names;
    for (const BundleInfo* b : missing) names.push_back(b->name);
    // Results come in manifest order, not sorted as text, where "b12000" would stand before "b3".
    EXPECT_EQ(names, (std::vector<std::string>{"b0", "b3", "b4711", "b12000", "b19999"}));

    const auto unused = FindUnusedCacheFiles(manifest, cache.BundlesDir());
    // The resized files are not listed here: their names still belong to the manifest, even though
    // their sizes are wrong.
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].filename(), Sha256Hex(AsBytes("old")) + ".bundle");
}

// Sets access and modification time alike, to whole seconds.
void SetModified(const std::filesystem::path& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> MissingNames(const Manifest& manifest, const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const BundleInfo* b : FindMissingBundles(manifest, dir)) names.push_back(b->name);
    return names;
}

// "Nothing is missing" is kept for the manifest and the folder as they were; any change to the folder's
// entries, or another manifest, brings a full check back.
TEST(CacheCheck, ANothingMissingResultIsKeptUntilTheFolderOrTheManifestChanges) {
    TempDir dir;
    const CacheLayout cache = CacheLayout::For(dir.Path());
    cache.CreateDirectories();
    const Manifest manifest = ManyBundles(3000);
    for (const BundleInfo& b : manifest.bundles) MakeFile(cache.BundlePath(b), b.size);
    // The record lies beside the Bundles folder, not in it, so writing it does not change the time
    // of the folder it describes.
    const std::filesystem::path record = cache.root / "Bundles.checked";

    // A folder changed just now is checked in full every time: a change in the same clock tick could follow.
    EXPECT_TRUE(MissingNames(manifest, cache.BundlesDir()).empty());
    EXPECT_FALSE(std::filesystem::exists(record));

    // Must come after all files are created, since each new entry would set the folder's time to
    // now again.
    SetModified(cache.BundlesDir(), std::time(nullptr) - 3600);
    EXPECT_TRUE(MissingNames(manifest, cache.BundlesDir()).empty());
    // With the folder an hour old, the same full check now leaves its result behind.
    ASSERT_TRUE(std::filesystem::exists(record));
    // The kept result stands while the folder's entries stay as they were (a file changed in place is the
    // load's to find: it checks the size again before reading).
    MakeFile(cache.BundlePath(manifest.bundles[10]), manifest.bundles[10].size + 1);
    // Bundle 10 now has 4 bytes instead of 3, yet nothing is reported, which proves that the
    // record was used. Rewriting an existing file leaves the folder's time alone.
    EXPECT_TRUE(MissingNames(manifest, cache.BundlesDir()).empty());

    // Another manifest is checked in full.
    Manifest other = ManyBundles(3001);
    // The full check now finds the resized b10 as well as b3000, which never had a file.
    EXPECT_EQ(MissingNames(other, cache.BundlesDir()), (std::vector<std::string>{"b10", "b3000"}));
    Manifest resized = manifest;
    // The count and the names stay the same and one size goes from 6 to 7, so the record has to
    // depend on more than the number of bundles.
    resized.bundles[20].size += 1;
    EXPECT_EQ(MissingNames(resized, cache.BundlesDir()), (std::vector<std::string>{"b10", "b20"}));

    // A removed file moves the folder's time: the next check is a full one.
    std::filesystem::remove(cache.BundlePath(manifest.bundles[7]));
    EXPECT_EQ(MissingNames(manifest, cache.BundlesDir()), (std::vector<std::string>{"b7", "b10"}));
    // A garbled record is no record.
    WriteFile(record, "1 zz\n");
    // Both b7 and b10 must still be found; taking the garbled text for a valid record would give
    // an empty list.
    EXPECT_EQ(MissingNames(manifest, cache.BundlesDir()).size(), 2u);
}

TEST(CacheCheck, MissingCacheFolderMeansEverythingIsMissing) {
    TempDir dir;
    // A folder that does not exist is no error: all three bundles count as missing, and no file is
    // unused.
    EXPECT_EQ(FindMissingBundles(ManyBundles(3), dir / "nothing").size(), 3u);
    EXPECT_TRUE(FindUnusedCacheFiles(ManyBundles(3), dir / "nothing").empty());
}

TEST(PackageLayout, PathsFollowTheLayout) {
    const CacheLayout cache = CacheLayout::For("/data");
    const BundleInfo bundle{"codes", BundleFileName("codes", HashOf(1)), 1, HashOf(1), ScrambleMode::None, {}};
    EXPECT_EQ(cache.root, "/data/Sandbox/DefaultPackage");
    // Cached files are named by hash alone, so the bundle name does not appear in the path.
    EXPECT_EQ(cache.BundlePath(bundle), "/data/Sandbox/DefaultPackage/Bundles/" + HashOf(1) + ".bundle");
    EXPECT_EQ(cache.TempPath(bundle, "12-3"), "/data/Sandbox/DefaultPackage/Temp/" + HashOf(1) + ".12-3.part");
    // The tag becomes part of a file name, so one with a path separator is refused.
    EXPECT_THROW(cache.TempPath(bundle, "../x"), ArgumentException);
    EXPECT_EQ(cache.ManifestFile(ManifestFileName("DefaultPackage", "1.0")),
              "/data/Sandbox/DefaultPackage/Manifest/DefaultPackage_1.0.manifest");
    const BuiltinLayout builtin = BuiltinLayout::For("/app");
    EXPECT_EQ(builtin.File("codes_12345678.bundle"), "/app/BuiltinFiles/DefaultPackage/codes_12345678.bundle");
    EXPECT_EQ(builtin.PublicKey(), "/app/BuiltinFiles/DefaultPackage/ContentSigning.pub");
    EXPECT_EQ(HashFileName("DefaultPackage", "2"), "DefaultPackage_2.hash");
    EXPECT_EQ(SignatureFileName("DefaultPackage", "2"), "DefaultPackage_2.sig");
    EXPECT_EQ(VersionFileName("DefaultPackage"), "DefaultPackage.version");

    EXPECT_THROW(ManifestFileName("DefaultPackage", "../../x"), ArgumentException);
    EXPECT_THROW(cache.ManifestFile("../x"), ArgumentException);
    // Joining an absolute path with the path operator would drop the folder in front and give
    // "/etc/passwd" itself.
    EXPECT_THROW(builtin.File("/etc/passwd"), ArgumentException);
    EXPECT_THROW(CacheLayout::For("/data", "a/b"), ArgumentException);
    // The line ending is removed before the check, so a text of just a newline leaves an empty
    // version, which is refused below.
    EXPECT_EQ(ParseVersionText("1.2.0\r\n"), "1.2.0");
    EXPECT_THROW(ParseVersionText("../1\n"), FormatException);
    EXPECT_THROW(ParseVersionText("\n"), FormatException);
}

}  // namespace
}  // namespace vorn::assets
