/*
 * Builds and checks the names and paths of a package's files, and reads and verifies those files.
 * Package, version and file names pass a name check and bundle digests a format check before they
 * become part of a path. LoadVerifiedPackageFiles settles the version first, because the names of
 * the manifest, hash and signature files are derived from it, and then has VerifyManifest check
 * the bytes before they are parsed. FindMissingBundles compares a manifest with the cache folder
 * and keeps a clean result in a small record beside that folder, so that an unchanged folder needs
 * no second scan.
 */
#include "platform/assets/PackageLayout.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <unordered_set>

#include "platform/assets/SafeName.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

// Both parts are checked before they are joined, as the result is used as a file name. Package
// "DefaultPackage", version "v7" and extension ".hash" give "DefaultPackage_v7.hash".
std::string PackageFile(std::string_view package, std::string_view version, std::string_view extension) {
    CheckSafeName("package name", package, SafeNameKind::Segment);
    CheckSafeName("version", version, SafeNameKind::Segment);
    return std::string(package) + "_" + std::string(version) + std::string(extension);
}

// The name depends on the digest alone, so bundles with equal stored bytes share one cached file.
// FindMissingBundles spells the same name out in a stack buffer; the two must change together.
std::string CachedBundleName(const BundleInfo& bundle) { return bundle.sha256 + ".bundle"; }

// Keeps the folder open for the length of a check, so that fstat and fstatat look at the same
// directory even if its path is renamed meanwhile. A negative fd means the open failed.
struct DirFd {
    int fd;
    explicit DirFd(const std::filesystem::path& dir) : fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~DirFd() {
        if (fd >= 0) ::close(fd);
    }
};

// A "nothing is missing" result is kept beside the bundles folder, for the manifest it was found for and the
// folder as it was then. Every change the cache itself makes to the folder (a download's rename, a clean-up
// or a damaged file's removal) moves the folder's modification time, which makes the record stale.
struct CheckRecord {
    // Device and inode tell a replaced folder from the recorded one, and the two time fields hold
    // its modification time. Equality covers all six fields, so a difference in one makes the
    // record stale.
    std::uint64_t fingerprint = 0, count = 0, device = 0, inode = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const CheckRecord&) const = default;
};

// Unsigned overflow wraps by definition here. Changing a constant or a shift changes the
// fingerprints, which costs existing users one full check, as their kept records no longer match.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// The bundles' digests (their first 16 hex digits) and sizes, in order.
std::uint64_t Fingerprint(const Manifest& manifest) {
    // Starting from the count gives lists of different length different seeds; an empty manifest
    // yields 0.
    std::uint64_t h = manifest.bundles.size();
    for (const BundleInfo& bundle : manifest.bundles) {
        std::uint64_t a = 0, b = 0;
        // A shorter digest contributes zeros instead of being read past its end. The copied bytes
        // are the hex characters themselves, not the number they spell.
        if (bundle.sha256.size() >= 16) {
            std::memcpy(&a, bundle.sha256.data(), 8);
            std::memcpy(&b, bundle.sha256.data() + 8, 8);
        }
        // Each step feeds on the result of the one before, so the order of the bundles counts as
        // well as their content.
        h = Mix(Mix(Mix(h, a), b), bundle.size);
    }
    return h;
}

// The initialiser follows the field order of CheckRecord. The fingerprint is passed in because it
// is computed once and used for the record before and the one after the scan.
CheckRecord RecordOf(const Manifest& manifest, std::uint64_t fingerprint, const struct stat& folder) {
    return {fingerprint,
            manifest.bundles.size(),
            static_cast<std::uint64_t>(folder.st_dev),
            static_cast<std::uint64_t>(folder.st_ino),
            static_cast<std::int64_t>(folder.st_mtim.tv_sec),
            static_cast<std::int64_t>(folder.st_mtim.tv_nsec)};
}

// <cache>/Bundles.checked
std::filesystem::path RecordFile(std::filesystem::path bundlesDir) {
    // A path with a trailing slash has no file name: "Bundles/" is first cut to "Bundles" and then
    // becomes "Bundles.checked". Without the cut the record would be "Bundles/.checked", and
    // writing it would move the very modification time it holds.
    if (!bundlesDir.has_filename()) bundlesDir = bundlesDir.parent_path();
    bundlesDir += ".checked";
    return bundlesDir;
}

// False for a record that is missing, empty or malformed; the caller then makes a full check.
// `record` is assigned only after all six numbers were read.
bool ReadRecord(const std::filesystem::path& file, CheckRecord& record) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256];
    // One byte is left free for the terminator that sscanf needs.
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    unsigned long long f = 0, c = 0, d = 0, i = 0;
    long long s = 0, ns = 0;
    // The leading 1 must match literally, so a file with another first number is rejected as a
    // whole. The format has to mirror the one in WriteRecord.
    if (std::sscanf(text, "1 %llx %llu %llu %llu %lld %lld", &f, &c, &d, &i, &s, &ns) != 6) return false;
    record = {f, c, d, i, s, ns};
    return true;
}

void WriteRecord(const std::filesystem::path& file, const CheckRecord& r) {
    char text[256];
    const int n =
        std::snprintf(text, sizeof text, "1 %llx %llu %llu %llu %lld %lld\n",
                      static_cast<unsigned long long>(r.fingerprint), static_cast<unsigned long long>(r.count),
                      static_cast<unsigned long long>(r.device), static_cast<unsigned long long>(r.inode),
                      static_cast<long long>(r.seconds), static_cast<long long>(r.nanoseconds));
    try {
        WriteFileAtomic(file, std::string_view(text, static_cast<std::size_t>(n)));
    } catch (const Exception&) {
        // A read-only data folder: every check is a full one.
    }
}

}  // namespace

// Carries no version, since this is the file that tells which version's files to read.
std::string VersionFileName(std::string_view package) {
    CheckSafeName("package name", package, SafeNameKind::Segment);
    return std::string(package) + ".version";
}
std::string ManifestFileName(std::string_view package, std::string_view version) {
    return PackageFile(package, version, ".manifest");
}
std::string HashFileName(std::string_view package, std::string_view version) {
    return PackageFile(package, version, ".hash");
}
std::string SignatureFileName(std::string_view package, std::string_view version) {
    return PackageFile(package, version, ".sig");
}

BuiltinLayout BuiltinLayout::For(const std::filesystem::path& appDir, std::string_view package) {
    CheckSafeName("package name", package, SafeNameKind::Segment);
    return {appDir / FolderName / std::string(package), std::string(package)};
}

// Uses the default kind of name check, where CacheLayout::ManifestFile insists on a single
// segment.
std::filesystem::path BuiltinLayout::File(std::string_view fileName) const {
    CheckSafeName("file name", fileName);
    return root / std::string(fileName);
}

CacheLayout CacheLayout::For(const std::filesystem::path& dataDir, std::string_view package) {
    CheckSafeName("package name", package, SafeNameKind::Segment);
    return {dataDir / "Sandbox" / std::string(package), std::string(package)};
}

std::filesystem::path CacheLayout::ManifestFile(std::string_view fileName) const {
    CheckSafeName("file name", fileName, SafeNameKind::Segment);
    return ManifestDir() / std::string(fileName);
}

std::filesystem::path CacheLayout::BundlePath(const BundleInfo& bundle) const {
    // The digest becomes the file name, so a malformed one is refused before a path is built from
    // it.
    if (!IsSha256Hex(bundle.sha256)) throw ArgumentException("bundle \"" + bundle.name + "\": bad sha256");
    return BundlesDir() / CachedBundleName(bundle);
}

// The attempt is part of the name, so two attempts at one bundle write to different files.
std::filesystem::path CacheLayout::TempPath(const BundleInfo& bundle, std::string_view attempt) const {
    if (!IsSha256Hex(bundle.sha256)) throw ArgumentException("bundle \"" + bundle.name + "\": bad sha256");
    CheckSafeName("download attempt", attempt, SafeNameKind::Segment);
    return TempDir() / (bundle.sha256 + "." + std::string(attempt) + ".part");
}

// Folders that exist already are no error, so this can be called before each write. The first
// failure stops the loop and leaves the folders made so far.
void CacheLayout::CreateDirectories() const {
    for (const auto& dir : {ManifestDir(), BundlesDir(), TempDir()}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) throw IOException("cannot create the cache folder " + dir.string() + ": " + ec.message());
    }
}

// The returned pointers point into manifest.bundles, so the manifest must outlive them and its
// bundle list must stay unchanged.
std::vector<const BundleInfo*> FindMissingBundles(const Manifest& manifest,
                                                  const std::filesystem::path& cacheBundlesDir) {
    std::vector<const BundleInfo*> missing;
    DirFd dir(cacheBundlesDir);
    // A folder that cannot be opened for whatever reason counts like a missing one: the answer is
    // the whole manifest.
    if (dir.fd < 0) {
        for (const BundleInfo& bundle : manifest.bundles) missing.push_back(&bundle);
        return missing;
    }
    struct stat folder {};
    if (::fstat(dir.fd, &folder) != 0) {
        for (const BundleInfo& bundle : manifest.bundles) missing.push_back(&bundle);
        return missing;
    }
    const std::uint64_t fingerprint = Fingerprint(manifest);
    // Taken before the scan, so that the same facts can be compared again after it.
    const CheckRecord now = RecordOf(manifest, fingerprint, folder);
    const std::filesystem::path recordFile = RecordFile(cacheBundlesDir);
    // The one shortcut: `missing` is still empty here, and returning it says that nothing is
    // missing.
    if (CheckRecord kept; ReadRecord(recordFile, kept) && kept == now) return missing;

    // A stat costs about a microsecond; with tens of thousands of bundles a few threads share them. They take
    // short runs in turn rather than fixed slices, so a thread that a busy machine leaves waiting holds up
    // only its current run, and the others finish the rest.
    const std::size_t count = manifest.bundles.size();
    // One byte per bundle, not std::vector<bool>: the threads write neighbouring elements at the
    // same time, and packed bits would make that a data race.
    std::vector<std::uint8_t> absent(count, 0);
    constexpr std::size_t Run = 256;
    std::atomic<std::size_t> next{0};
    auto check = [&] {
        // 64 digest characters plus the suffix, whose sizeof already counts the terminating zero:
        // 72 bytes.
        char name[64 + sizeof ".bundle"];
        // fetch_add hands each run to exactly one thread. With 600 bundles the runs start at 0,
        // 256 and 512, the last one ends at 600, and a thread that draws 768 or more stops.
        // Relaxed order is enough, because the counter carries no other data and the joins below
        // make the results visible.
        for (std::size_t begin; (begin = next.fetch_add(Run, std::memory_order_relaxed)) < count;) {
            for (std::size_t i = begin, end = std::min(count, begin + Run); i < end; ++i) {
                const BundleInfo& bundle = manifest.bundles[i];
                // Guards the fixed 64-byte copy below; a digest of another length is reported as
                // missing.
                if (bundle.sha256.size() != 64) {
                    absent[i] = 1;
                    continue;
                }
                std::memcpy(name, bundle.sha256.data(), 64);
                std::memcpy(name + 64, ".bundle", sizeof ".bundle");
                struct stat info {};
                // Evaluated from left to right, so `info` is looked at only after a successful
                // stat. Symbolic links are followed, so a link to a regular file of the right size
                // counts as present.
                absent[i] = ::fstatat(dir.fd, name, &info, 0) != 0 || !S_ISREG(info.st_mode) ||
                            static_cast<std::uint64_t>(info.st_size) != bundle.size;
            }
        }
    };
    // One thread per 2000 bundles, between 1 and the core count, and at most 8: 1,999 bundles give
    // 1, and 10,000 bundles on 4 cores give 5, cut to 4. hardware_concurrency may return 0; the
    // outer max keeps the upper bound from falling below the lower one, which std::clamp requires.
    const std::size_t threads =
        std::clamp<std::size_t>(count / 2000, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread does its own share right after.
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(check);
    check();
    // The workers use locals of this function by reference, so they must end before the results
    // are read or the function returns.
    for (auto& worker : workers) worker.join();
    // Collected by index, which keeps manifest order however the runs were shared out.
    for (std::size_t i = 0; i < count; ++i)
        if (absent[i]) missing.push_back(&manifest.bundles[i]);
    // Kept only when the folder did not change during the check, and its last change lies far enough back
    // that a change in the same tick of the file system's clock cannot follow unseen.
    struct stat after {};
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    // The distance is taken in whole seconds: a folder last changed at second 100 is recorded from
    // second 102 on. A modification time in the future gives a negative distance and so no record.
    if (missing.empty() && ::fstat(dir.fd, &after) == 0 && RecordOf(manifest, fingerprint, after) == now &&
        wall.tv_sec - folder.st_mtim.tv_sec >= 2)
        WriteRecord(recordFile, now);
    return missing;
}

// Only names are compared, so a subfolder or a foreign file is listed too, and an empty manifest
// lists the whole folder. Nothing is removed here.
std::vector<std::filesystem::path> FindUnusedCacheFiles(const Manifest& manifest,
                                                        const std::filesystem::path& cacheBundlesDir) {
    std::unordered_set<std::string> used;
    used.reserve(manifest.bundles.size());
    for (const BundleInfo& bundle : manifest.bundles) used.insert(CachedBundleName(bundle));
    std::vector<std::filesystem::path> unused;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; an error on the way ends the listing
    // with what was found up to then.
    for (std::filesystem::directory_iterator it(cacheBundlesDir, error), end; !error && it != end; it.increment(error))
        if (!used.contains(it->path().filename().string())) unused.push_back(it->path());
    return unused;
}

std::vector<std::string> ParseBuiltinFileList(std::string_view text) {
    const nlohmann::json json = ParseBoundedJson(text, "built-in file list", MaxManifestBytes, 4);
    const nlohmann::json& files = RequireMember(json, "files", "built-in file list", "");
    // The type is tested before the size, and the size before memory is reserved for that many
    // names.
    if (!files.is_array() || files.size() > MaxManifestBundles)
        throw FormatException("built-in file list: files is not an array of bounded size");
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const nlohmann::json& file : files) {
        // One bad entry rejects the whole list. The string test has to come first, as get_ref
        // throws its own error for another type.
        if (!file.is_string() || !IsSafeName(file.get_ref<const std::string&>()))
            throw FormatException("built-in file list: an entry is not a safe file name");
        names.push_back(file.get<std::string>());
    }
    return names;
}

std::string BuiltinFileListJson(std::string_view package, const std::vector<std::string>& files) {
    // The ordered variant keeps insertion order, so "package" is written before "files". The names
    // are not checked here but when the list is parsed.
    nlohmann::ordered_json json;
    json["package"] = package;
    json["files"] = files;
    return json.dump(1) + "\n";
}

Manifest VerifyManifest(std::span<const std::uint8_t> manifestBytes, std::string_view hashText,
                        std::string_view signatureText, const std::array<std::uint8_t, 32>& publicKey) {
    // The order matters: the parser sees the bytes only after hash and signature have matched. The
    // signature covers the manifest bytes themselves, not the hash text; the hash comes first and
    // gives a mismatch its own message.
    if (TrimText(hashText) != Sha256Hex(manifestBytes)) throw FormatException("manifest hash mismatch");
    const auto signature = ParseSignatureText(signatureText);
    if (!Ed25519Verify(publicKey, manifestBytes, signature)) throw FormatException("manifest signature is not valid");
    return Manifest::Parse({reinterpret_cast<const char*>(manifestBytes.data()), manifestBytes.size()});
}

std::string ParseVersionText(std::string_view text) {
    if (text.size() > 4096) throw FormatException("version file too long");
    // Without a newline, find returns npos and substr takes the whole text. " v7 \nnotes" gives
    // "v7".
    std::string_view line = text.substr(0, text.find('\n'));
    line = TrimText(line);
    // Covers two failures: a name error brings its own text, and a well-formed name over the
    // length limit falls back to "too long". The quoted part is cut to 80 characters to keep the
    // message short.
    if (auto error = SafeNameError(line, SafeNameKind::Segment); error || line.size() > MaxVersionLength)
        throw FormatException("version \"" + std::string(line.substr(0, 80)) +
                              "\" is not valid: " + error.value_or("too long"));
    return std::string(line);
}

PackageFiles LoadVerifiedPackageFiles(const std::filesystem::path& folder, std::string_view package,
                                      const std::array<std::uint8_t, 32>& publicKey, std::string_view version) {
    PackageFiles files;
    // A given version goes through the same check as one read from disk, because both end up in
    // file names. The version file is not read when a version is given.
    files.version = version.empty() ? ParseVersionText(ReadFileText(folder / VersionFileName(package), 4096))
                                    : ParseVersionText(version);
    files.manifestBytes = ReadFileBytes(folder / ManifestFileName(package, files.version), MaxManifestBytes);
    const std::string hash = ReadFileText(folder / HashFileName(package, files.version), 4096);
    const std::string signature = ReadFileText(folder / SignatureFileName(package, files.version), 4096);
    files.manifest = VerifyManifest(files.manifestBytes, hash, signature, publicKey);
    // A valid signature shows only that the manifest was signed, not that it is the one asked for.
    // This refuses a signed manifest of another package or version that lies under the expected
    // file name.
    if (files.manifest.package != package || files.manifest.version != files.version)
        throw FormatException("manifest names package \"" + files.manifest.package + "\" version \"" +
                              files.manifest.version + "\", expected \"" + std::string(package) + "\" version \"" +
                              files.version + "\"");
    return files;
}

}  // namespace vorn::assets
