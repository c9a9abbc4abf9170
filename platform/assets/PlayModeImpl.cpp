/*
 * Decides, per play mode, which manifest a package starts with and where the bytes of each bundle
 * come from, and then reads, checks and decodes those bytes. The constructor only resolves
 * folders; Initialize loads the public key before any signed manifest and, in host mode, takes the
 * cache lock before it touches the cache. From then on SourceOf is the switch that MissingBundles
 * and the local reads follow. Stored bytes pass the size and digest check in ReadLocalBundle
 * before DecodeStoredBundle unscrambles them. The default folders, the simulated roots and the
 * lock table are shared by the whole process.
 */
#include "platform/assets/PlayModeImpl.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "platform/assets/BundleFetch.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/SafeName.h"
#include "platform/engine/Application.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

namespace {

// On Linux this link names the running program. If it cannot be read, the current folder stands
// in.
std::filesystem::path ExecutableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The stored bytes of a bundle in a sealed memory file, so that the decryption hook reads exactly the
// bytes that were checked, whatever happens to the file on disk meanwhile.
class SealedCopy {
public:
    explicit SealedCopy(std::span<const std::uint8_t> bytes) {
        // Without MFD_ALLOW_SEALING the F_ADD_SEALS call below would be refused.
        fd_ = ::memfd_create("vorn-bundle", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd_ < 0) throw IOException(std::string("memfd_create failed: ") + ErrnoText(errno));
        std::size_t done = 0;
        // A write may take fewer bytes than offered, so the loop goes on from `done`. An empty
        // bundle skips it and still gets a sealed, empty file.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 counts as failure too; otherwise the loop could spin without progress.
            if (n <= 0) Fail("cannot write bundle copy: ");
            done += static_cast<std::size_t>(n);
        }
        // Has to follow the last write, since the write seal blocks further ones. Size and content
        // are then fixed, and F_SEAL_SEAL fixes the set of seals itself.
        if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
            Fail("cannot seal bundle copy: ");
    }
    ~SealedCopy() { ::close(fd_); }
    // Closes the descriptor itself because it is called from the constructor: the destructor does
    // not run for an object whose constructor throws.
    [[noreturn]] void Fail(const char* what) {
        const int err = errno;  // before close() can change it
        ::close(fd_);
        throw IOException(std::string(what) + ErrnoText(err));
    }
    SealedCopy(const SealedCopy&) = delete;
    SealedCopy& operator=(const SealedCopy&) = delete;
    // Valid in this process and only while this object lives. Opening it gives the reader a file
    // position of its own at the start, although fd_ stands at the end after the writes.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// Loose-file kinds of the editor simulation (the same table as the content build).
std::optional<AssetKind> LooseKind(const std::string& extension) {
    // Keys are compared exactly, so ".PNG" finds nothing and such a file is left out of the
    // simulation.
    static const std::map<std::string, AssetKind> kinds = {
        {".txt", AssetKind::Text},       {".json", AssetKind::Text},     {".xml", AssetKind::Text},
        {".csv", AssetKind::Text},       {".bytes", AssetKind::Bytes},   {".bin", AssetKind::Bytes},
        {".dll", AssetKind::Bytes},      {".png", AssetKind::Texture},   {".wav", AssetKind::AudioClip},
        {".asset", AssetKind::Settings}, {".skel", AssetKind::Skeleton}, {".uipkg", AssetKind::UIPackage},
    };
    auto it = kinds.find(extension);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The length test comes first, because the subtraction would wrap around for a string shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// One exclusive flock per cache folder and process: packages of this process share it (downloads in
// flight are coordinated by the fetch registry), another process waits until it is free.
class CacheLock {
public:
    // Takes over the descriptor; -1 stands for a lock that guards nothing.
    CacheLock(std::string key, int fd) : key_(std::move(key)), fd_(fd) {}
    ~CacheLock() {
        // Runs when the last package sharing the lock lets go of it, so the entry removed here has
        // no users left.
        Table().erase(key_);
        if (fd_ >= 0) ::close(fd_);  // releases the flock
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

    // The lock of `file`, shared when this process holds it already; none while another process holds
    // it. A folder where the lock file can be neither created nor opened is one this process cannot
    // write either: it gets a lock that guards nothing.
    static std::shared_ptr<CacheLock> TryAcquire(const std::filesystem::path& file) {
        // Makes "a/./b" and "a/b" the same key. Only the text is normalised; symbolic links are
        // not resolved.
        const std::string key = file.lexically_normal().string();
        // The table has to be asked first: a flock belongs to one open of the file, so a second
        // open in this process would clash with the first and look like another process holding
        // it.
        if (auto it = Table().find(key); it != Table().end())
            if (auto held = it->second.lock()) return held;
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // flock works on a read-only descriptor too, so an existing lock file in a folder without
        // write access can still be locked.
        if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved before close() can change it.
            const int error = errno;
            ::close(fd);
            // Only this error means that someone else holds the lock. Another one, such as a file
            // system without locking, falls through to the lock that guards nothing, so the
            // package can still start.
            if (error == EWOULDBLOCK) return nullptr;
            fd = -1;
        }
        auto lock = std::make_shared<CacheLock>(key, fd);
        // Held weakly, so the table does not keep the lock alive once the packages have dropped
        // it.
        Table()[key] = lock;
        return lock;
    }

private:
    static std::map<std::string, std::weak_ptr<CacheLock>>& Table() {
        // Never destroyed: a package held by another static lets its lock go at process exit.
        static auto& table = *new std::map<std::string, std::weak_ptr<CacheLock>>;
        return table;
    }
    std::string key_;
    int fd_;
};

}  // namespace

// Returns a reference for callers to assign through; an empty path means that no default is set.
std::filesystem::path& AssetSystemSettings::DefaultAppDirectory() {
    static std::filesystem::path dir;
    return dir;
}
std::filesystem::path& AssetSystemSettings::DefaultDataDirectory() {
    static std::filesystem::path dir;
    return dir;
}

namespace {
// Parameters first, then AssetSystem::SetDefaultDirectories, then the engine's application paths.
std::filesystem::path ResolveAppDirectory(const std::filesystem::path& given) {
    // The first path that is not empty wins. The constructor calls this once, so a default changed
    // later does not move an existing package.
    if (!given.empty()) return given;
    if (!AssetSystemSettings::DefaultAppDirectory().empty()) return AssetSystemSettings::DefaultAppDirectory();
    if (!engine::Application::DataPath().empty()) return engine::Application::DataPath();
    return ExecutableDirectory();
}
std::filesystem::path ResolveDataDirectory(const std::filesystem::path& given) {
    if (!given.empty()) return given;
    if (!AssetSystemSettings::DefaultDataDirectory().empty()) return AssetSystemSettings::DefaultDataDirectory();
    if (!engine::Application::PersistentDataPath().empty()) return engine::Application::PersistentDataPath();
    // Ends at the current folder, whereas the application folder ends at the executable's.
    return std::filesystem::current_path();
}
}  // namespace
// Read at each lookup and store of the web cache. Switching it off hides the entries held so far
// without dropping them.
bool& AssetSystemSettings::WebFileCacheEnabled() {
    static bool enabled = true;
    return enabled;
}

namespace {
// Created at first use, so it is ready even when a static initialiser registers a folder.
std::map<std::string, std::filesystem::path>& SimulatedRoots() {
    static std::map<std::string, std::filesystem::path> roots;
    return roots;
}
}  // namespace

void EditorSimulateModeHelper::SetContentRoot(const std::string& packageName, std::filesystem::path contentRoot) {
    // A second call for a package replaces its folder. Whether the folder exists is tested only
    // when the simulated package initialises.
    SimulatedRoots()[packageName] = std::move(contentRoot);
}

std::filesystem::path EditorSimulateModeHelper::SimulateBuild(const std::string& packageName) {
    // Uses find, because operator[] would add an empty entry for each unknown package asked about.
    auto it = SimulatedRoots().find(packageName);
    return it == SimulatedRoots().end() ? std::filesystem::path() : it->second;
}

// Works on a clone, so the caller may change or destroy its parameters afterwards. The clone keeps
// the concrete type, and mode_ tells which one it is: the static_casts in this class rest on that
// pairing.
PlayModeImpl::PlayModeImpl(std::string packageName, const InitializeParameters& parameters)
    : packageName_(std::move(packageName)), parameters_(parameters.Clone()), mode_(parameters.PlayMode()) {
    // Both calls only compute paths and create nothing, but they throw for a package name that
    // fails the name check.
    builtin_ = BuiltinLayout::For(ResolveAppDirectory(parameters_->appDirectory), packageName_);
    cache_ = CacheLayout::For(ResolveDataDirectory(parameters_->dataDirectory), packageName_);
}

const std::array<std::uint8_t, 32>& PlayModeImpl::PublicKey() const {
    // Reached when a signed manifest is to be verified before LoadPublicKey has succeeded. The
    // simulated mode loads no key.
    if (!publicKey_) throw InvalidOperationException("no content signing public key is loaded");
    return *publicKey_;
}

// The key comes from the application folder, so manifests saved in the cache are checked against
// the key shipped with the application as well.
void PlayModeImpl::LoadPublicKey() {
    const auto file = builtin_.PublicKey();
    if (!std::filesystem::exists(file))
        throw IOException("the content signing public key is missing: " + file.string());
    publicKey_ = LoadPublicKeyFile(file);
}

// The version file decides whether there is a built-in package. If it is absent and not required,
// manifest_ stays as it was; if it is present but the package does not verify, this throws even
// when not required.
void PlayModeImpl::LoadBuiltinManifest(bool required) {
    if (!std::filesystem::exists(builtin_.root / VersionFileName(packageName_))) {
        if (required) throw IOException("the application has no built-in package: " + builtin_.root.string());
        return;
    }
    PackageFiles files = LoadVerifiedPackageFiles(builtin_.root, packageName_, PublicKey());
    builtinVersion_ = files.version;
    // Replaced as a whole, not edited, so whoever still holds the previous manifest keeps a
    // consistent one.
    manifest_ = std::make_shared<const Manifest>(std::move(files.manifest));
}

void PlayModeImpl::DiscardTempLeftovers() const {
    // With the folder's lock held, only this process downloads into it; its own attempts stay.
    std::error_code ec;
    // A missing Temp folder sets `ec` and leaves nothing to iterate over.
    for (const auto& entry : std::filesystem::directory_iterator(cache_.TempDir(), ec)) {
        // The lock is shared within the process, so another package may be downloading into this
        // folder right now; its files must stay.
        if (detail::BundleFetch::IsLiveTempFile(entry.path())) continue;
        std::error_code removeError;
        // Takes subfolders as well. Errors are ignored per entry, so one that cannot be removed
        // does not keep the others.
        std::filesystem::remove_all(entry.path(), removeError);
    }
}

// False means that another process holds the folder and the call has to be repeated later; it does
// not block. Once the lock is held, further calls return at once.
bool PlayModeImpl::AcquireCacheLock() {
    if (cacheLock_) return true;
    std::error_code ec;
    // The lock file needs its folder. A failure is ignored here because TryAcquire copes with a
    // file it cannot open.
    std::filesystem::create_directories(cache_.root, ec);
    cacheLock_ = CacheLock::TryAcquire(cache_.LockFile());
    if (cacheLock_) return true;
    // Callers try again and again while they wait; the flag keeps the warning from being repeated
    // each time.
    if (!lockWaitReported_) {
        lockWaitReported_ = true;
        engine::Console::Warning("the cache folder " + cache_.root.string() +
                                 " is in use by another process; waiting until it is free");
    }
    return false;
}

// Gives up this package's share only. The flock itself goes when the last package of the process
// using the folder has let go.
void PlayModeImpl::ReleaseCacheLock() { cacheLock_.reset(); }

// Null tells the caller that this version cannot be used from the cache, so it can carry on with
// another manifest.
std::shared_ptr<const Manifest> PlayModeImpl::LoadCachedManifest(const std::string& version) const {
    // Tested here because ManifestFileName throws for such a version, while for this method it
    // simply is not cached.
    if (!IsSafeName(version, SafeNameKind::Segment)) return nullptr;
    std::error_code ec;
    // A version that was not saved is an ordinary case and stays silent; files that exist but fail
    // verification are reported below.
    if (!std::filesystem::exists(cache_.ManifestFile(ManifestFileName(packageName_, version)), ec)) return nullptr;
    try {
        // Naming the version bypasses the folder's version file, so a saved version can be loaded
        // without being the active one.
        PackageFiles files = LoadVerifiedPackageFiles(cache_.ManifestDir(), packageName_, PublicKey(), version);
        return std::make_shared<const Manifest>(std::move(files.manifest));
    } catch (const std::exception& e) {
        engine::Console::Warning("the cached manifest of version " + version + " in " + cache_.ManifestDir().string() +
                                 " is not used: " + e.what());
        return nullptr;
    }
}

// The texts are stored as given, because hash and signature hold only for the exact manifest
// bytes. With saveVersion false the files are kept, but the next start does not pick this version.
void PlayModeImpl::SaveManifestFiles(const std::string& version, const std::string& manifestText,
                                     const std::string& hashText, const std::string& signatureText,
                                     bool saveVersion) const {
    cache_.CreateDirectories();
    WriteFileIfChanged(cache_.ManifestFile(ManifestFileName(packageName_, version)), manifestText);
    WriteFileIfChanged(cache_.ManifestFile(HashFileName(packageName_, version)), hashText);
    WriteFileIfChanged(cache_.ManifestFile(SignatureFileName(packageName_, version)), signatureText);
    // The version file goes last: a crash before it leaves the previous version active.
    if (saveVersion) WriteFileIfChanged(cache_.ManifestFile(VersionFileName(packageName_)), version + "\n");
}

// Returns false only in host mode while another process holds the cache folder; the caller then
// has to call again. Other failures throw, and initialized_ is set only at the end.
bool PlayModeImpl::Initialize() {
    switch (mode_) {
        case EPlayMode::EditorSimulate:
            InitializeSimulated();
            break;
        case EPlayMode::Offline:
            LoadPublicKey();
            // Required, as an offline package has no other place to get a manifest from.
            LoadBuiltinManifest(true);
            break;
        case EPlayMode::Host: {
            // Tested before files are touched, so a wrong set-up fails at once instead of after a
            // wait for the lock.
            if (!static_cast<const HostPlayModeParameters&>(*parameters_).remoteServices)
                throw ArgumentNullException("host play mode needs remote services");
            LoadPublicKey();
            // Must come before the clean-up of Temp, which would otherwise delete the downloads of
            // another process.
            if (!AcquireCacheLock()) return false;
            try {
                // Reads only: the cache's folders are made by the first write, so a folder that cannot
                // be written still starts from the built-in files.
                DiscardTempLeftovers();
                // Loaded first as the fallback and not required, since a saved version may provide
                // the manifest instead.
                LoadBuiltinManifest(false);
                // A version saved by an earlier manifest update wins over the built-in one.
                const auto versionFile = cache_.ManifestDir() / VersionFileName(packageName_);
                if (std::filesystem::exists(versionFile)) {
                    std::string version;
                    // An unreadable version file leaves `version` empty, and the built-in manifest
                    // stays in use.
                    try {
                        version = ParseVersionText(ReadFileText(versionFile, 4096));
                    } catch (const std::exception& e) {
                        engine::Console::Warning("the cached version file " + versionFile.string() +
                                                 " is not used: " + e.what());
                    }
                    // Replaces the built-in manifest only when the saved one was found and
                    // verified; null leaves manifest_ alone.
                    if (auto cached = version.empty() ? nullptr : LoadCachedManifest(version)) manifest_ = cached;
                }
                if (!manifest_) throw IOException("no package manifest: none is built in and none is cached");
            } catch (...) {
                // Without this, a package that failed to start would keep the folder from other
                // processes for as long as it exists.
                ReleaseCacheLock();
                throw;
            }
            break;
        }
        case EPlayMode::Web:
            if (!static_cast<const WebPlayModeParameters&>(*parameters_).remoteServices)
                throw ArgumentNullException("web play mode needs remote services");
            LoadPublicKey();
            // Not required: without a built-in package the initialisation still succeeds, so
            // manifest_ may be empty afterwards.
            LoadBuiltinManifest(false);
            break;
    }
    initialized_ = true;
    return true;
}

// Makes up a manifest from the folder: one bundle per directory and one asset per recognised file.
// The bundles get only a name, as there are no stored bytes to measure or hash.
void PlayModeImpl::InitializeSimulated() {
    const auto& p = static_cast<const EditorSimulateModeParameters&>(*parameters_);
    std::error_code ec;
    if (p.simulateContentRoot.empty() || !std::filesystem::is_directory(p.simulateContentRoot, ec))
        throw IOException("no simulated content folder for package " + packageName_ + ": " +
                          p.simulateContentRoot.string());
    simulateRoot_ = p.simulateContentRoot;
    auto manifest = std::make_shared<Manifest>();
    manifest->package = packageName_;
    manifest->version = "simulate";
    std::vector<std::string> paths;
    // An error ends the walk, and the manifest is built from the files found until then.
    for (auto it = std::filesystem::recursive_directory_iterator(simulateRoot_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // generic_string gives forward slashes, the separator used in locations.
        paths.push_back(std::filesystem::relative(it->path(), simulateRoot_).generic_string());
    }
    // Directory order is unspecified; sorting gives the same manifest for the same files on each
    // run.
    std::sort(paths.begin(), paths.end());
    std::set<std::string> bundleNames;
    for (const auto& rel : paths) {
        const std::filesystem::path path(rel);
        if (EndsWith(rel, ".atlas.json")) continue;  // consumed by its PNG
        // extension() sees only the part from the last dot, so the template suffix is compared
        // with the end of the whole path instead.
        const bool isTemplate = EndsWith(rel, TemplateFileSuffix);
        auto kind = isTemplate ? std::optional<AssetKind>(AssetKind::Template) : LooseKind(path.extension().string());
        if (!kind) continue;
        // With the prefix "Assets/Bundles", the file "ui/logo.png" gets the location
        // "Assets/Bundles/ui/logo.png", the name "logo" and the bundle "ui".
        std::string location = p.locationPrefix.empty() ? rel : p.locationPrefix + "/" + rel;
        // Files whose location fails the name check are skipped without a message.
        if (!IsSafeName(location)) continue;
        std::string name = path.stem().string();
        if (isTemplate) {
            const std::string file = path.filename().string();
            // Cuts the full suffix, where stem() would remove only the last extension. A file that
            // consists of the suffix alone has no name left and is skipped.
            name = file.substr(0, file.size() - TemplateFileSuffix.size());
            if (name.empty()) continue;
        }
        std::string bundle = path.parent_path().empty() ? std::string("root") : path.parent_path().generic_string();
        if (*kind == AssetKind::Texture) {
            // "logo.png" with "logo.atlas.json" beside it becomes a sprite atlas instead of a
            // plain texture.
            auto atlas = simulateRoot_ / path.parent_path() / (path.stem().string() + ".atlas.json");
            if (std::filesystem::exists(atlas)) kind = AssetKind::SpriteAtlas;
        }
        // insert reports true only for the first file of a directory, so its bundle is added once.
        if (bundleNames.insert(bundle).second) {
            BundleInfo info;
            info.name = bundle;
            manifest->bundles.push_back(std::move(info));
        }
        manifest->assets.push_back(AssetInfo{location, std::move(name), *kind, bundle});
        // Remembers the path below the root, so SimulatedFile need not strip the prefix from a
        // location again.
        simulatedFiles_[location] = rel;
    }
    // Runs once both lists are complete and before the manifest is shared as const.
    manifest->Reindex();
    manifest_ = std::move(manifest);
}

// Knows only the files that InitializeSimulated accepted; another location throws instead of
// giving a path that may not exist.
std::filesystem::path PlayModeImpl::SimulatedFile(const AssetInfo& asset) const {
    auto it = simulatedFiles_.find(asset.location);
    if (it == simulatedFiles_.end()) throw KeyNotFoundException("no simulated file for " + asset.location);
    return simulateRoot_ / it->second;
}

// A borrowed pointer that stays with parameters_. It is null in the modes without a server, which
// the URL methods turn into an exception.
IRemoteServices* PlayModeImpl::Remote() const {
    if (mode_ == EPlayMode::Host) return static_cast<const HostPlayModeParameters&>(*parameters_).remoteServices.Get();
    if (mode_ == EPlayMode::Web) return static_cast<const WebPlayModeParameters&>(*parameters_).remoteServices.Get();
    return nullptr;
}

std::string PlayModeImpl::MainUrl(const std::string& fileName) const {
    // The name is checked before it reaches the service, which builds the address from it.
    CheckSafeName("file name", fileName, SafeNameKind::Segment);
    auto* remote = Remote();
    if (!remote) throw InvalidOperationException("the play mode has no remote services");
    return remote->GetRemoteMainURL(fileName);
}

std::string PlayModeImpl::FallbackUrl(const std::string& fileName) const {
    CheckSafeName("file name", fileName, SafeNameKind::Segment);
    auto* remote = Remote();
    if (!remote) throw InvalidOperationException("the play mode has no remote services");
    return remote->GetRemoteFallbackURL(fileName);
}

// Tells where a bundle belongs, not whether it is there: Cache is also the answer for one still to
// be downloaded. The query services are asked anew on each call.
BundleSource PlayModeImpl::SourceOf(const BundleInfo& bundle) const {
    switch (mode_) {
        case EPlayMode::EditorSimulate:
            return BundleSource::Simulated;
        case EPlayMode::Offline:
            return BundleSource::Builtin;
        case EPlayMode::Host: {
            const auto& p = static_cast<const HostPlayModeParameters&>(*parameters_);
            // Delivery wins over built-in, and what neither service claims belongs to the cache. A
            // service that was not given is passed over.
            if (p.deliveryQueryServices && p.deliveryQueryServices->QueryDeliveryFiles(packageName_, bundle.file))
                return BundleSource::Delivery;
            if (p.buildinQueryServices && p.buildinQueryServices->QueryStreamingAssets(packageName_, bundle.file))
                return BundleSource::Builtin;
            return BundleSource::Cache;
        }
        case EPlayMode::Web: {
            const auto& p = static_cast<const WebPlayModeParameters&>(*parameters_);
            if (p.buildinQueryServices && p.buildinQueryServices->QueryStreamingAssets(packageName_, bundle.file))
                return BundleSource::Builtin;
            return BundleSource::Remote;
        }
    }
    return BundleSource::Builtin;
}

std::vector<const BundleInfo*> PlayModeImpl::MissingBundles() const {
    std::vector<const BundleInfo*> out;
    // Only host mode fills the cache folder, so the other modes report nothing to download.
    if (mode_ != EPlayMode::Host || !manifest_) return out;
    std::set<std::string> seen;
    for (const BundleInfo* bundle : FindMissingBundles(*manifest_, cache_.BundlesDir())) {
        // FindMissingBundles knows only the cache folder, so it also lists bundles that are built
        // in or delivered; those need no download.
        if (SourceOf(*bundle) != BundleSource::Cache) continue;
        // Bundles with the same digest share one cached file, so one download serves them all. The
        // pointers point into the current manifest.
        if (seen.insert(bundle->sha256).second) out.push_back(bundle);
    }
    return out;
}

BundleReader PlayModeImpl::ReadLocalBundle(const BundleInfo& bundle) const {
    Bytes stored = ReadLocalStored(bundle);
    // The cheap size comparison comes first and spares the hashing when it already fails.
    if (stored.size() != bundle.size || Sha256Hex(stored) != bundle.sha256) {
        // A damaged cache file would otherwise be trusted for ever: drop it, the downloader fetches it again.
        if (SourceOf(bundle) == BundleSource::Cache) {
            std::error_code ec;
            // Only the cache's own copy is removed, and a failure to remove it is ignored because
            // the mismatch is thrown anyway.
            std::filesystem::remove(cache_.BundlePath(bundle), ec);
        }
        throw BundleMismatchException("bundle file " + bundle.file +
                                      " does not match its manifest entry (size or SHA-256)");
    }
    return DecodeStoredBundle(bundle, std::move(stored));
}

// Returns the bytes as found, without comparing their digest; ReadLocalBundle does that. A
// simulated or remote bundle has no stored file here and throws.
Bytes PlayModeImpl::ReadLocalStored(const BundleInfo& bundle) const {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    switch (SourceOf(bundle)) {
        case BundleSource::Builtin:
            path = builtin_.File(bundle.file);
            break;
        case BundleSource::Cache:
            path = cache_.BundlePath(bundle);
            break;
        case BundleSource::Delivery: {
            const auto& p = static_cast<const HostPlayModeParameters&>(*parameters_);
            // The bundle may sit inside a larger file, so the service gives both a path and the
            // position where it starts.
            DeliveryFileInfo info = p.deliveryQueryServices->GetDeliveryFileInfo(packageName_, bundle.file);
            path = info.deliveryFilePath;
            offset = info.deliveryFileOffset;
            break;
        }
        default:
            throw InvalidOperationException("bundle " + bundle.name + " is not a local file");
    }
    if (offset > MaxBundleFileBytes) throw FormatException("delivery file offset out of range: " + path.string());
    // The limit covers the bytes in front of the bundle too: with size 1000 and offset 16 up to
    // 1016 bytes are read, and dropping the first 16 leaves the 1000 that the manifest describes.
    Bytes stored = ReadFileBytes(path, bundle.size + offset);
    if (offset > 0) {
        // Without this test the erase below would run past the end of a short file.
        if (stored.size() < offset) throw FormatException("delivery file shorter than its offset: " + path.string());
        stored.erase(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return stored;
}

// Expects bytes already checked against the manifest, since the digest covers the stored, still
// scrambled form.
BundleReader PlayModeImpl::DecodeStoredBundle(const BundleInfo& bundle, Bytes stored) const {
    BundleReader reader = [&] {
        // The plain case hands the bytes on without a copy and needs no decryption services.
        if (bundle.scramble == ScrambleMode::None) return BundleReader::FromBytes(std::move(stored));
        IDecryptionServices* decryption = parameters_->decryptionServices.Get();
        if (!decryption)
            throw InvalidOperationException("bundle " + bundle.name + " is scrambled (" +
                                            std::string(ScrambleModeName(bundle.scramble)) +
                                            ") but no decryption services were given");
        // Declared before the stream and therefore destroyed after it, so the path given to the
        // services stays valid while they read.
        SealedCopy copy(stored);
        const DecryptFileInfo info{bundle.name, copy.Path()};
        if (bundle.scramble == ScrambleMode::Offset) {
            // The service tells how many leading bytes to skip. With 1032 stored bytes and an
            // offset of 32, the last 1000 are decoded.
            const std::uint64_t offset = decryption->LoadFromFileOffset(info);
            if (offset > stored.size()) throw FormatException("bundle " + bundle.name + " is shorter than its offset");
            return BundleReader::FromBytes(Bytes(stored.begin() + static_cast<std::ptrdiff_t>(offset), stored.end()));
        }
        std::unique_ptr<FileStream> stream = decryption->LoadFromStream(info);
        if (!stream) throw NullReferenceException("the decryption services gave no stream for " + bundle.name);
        // A size of 0 would give an empty buffer, whose first read returns 0 and makes the bundle
        // look empty. The upper bound of 1 MiB limits the allocation.
        const std::uint32_t bufferSize = std::clamp<std::uint32_t>(decryption->GetManagedReadBufferSize(), 1, 1u << 20);
        Bytes buffer(bufferSize);
        Bytes plain;
        plain.reserve(stored.size());
        for (;;) {
            const std::size_t n = stream->Read(buffer, 0, buffer.size());
            if (n == 0) break;
            // The first test keeps the insert from reading past the buffer. The second caps the
            // result at the stored size, so a stream that does not end cannot fill the memory:
            // with 1000 bytes stored and 900 collected, a read of 101 throws.
            if (n > buffer.size() || plain.size() + n > stored.size())
                throw FormatException("the decryption stream of " + bundle.name + " gave more bytes than stored");
            plain.insert(plain.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        }
        return BundleReader::FromBytes(std::move(plain));
    }();
    // The digest shows that the bytes are the ones listed; this shows that the decoded content is
    // the bundle the manifest entry names.
    if (reader.BundleName() != bundle.name)
        throw FormatException("bundle file " + bundle.file + " holds bundle \"" + reader.BundleName() + "\"");
    return reader;
}

// Null when the cache is switched off or holds no such digest. The caller shares ownership, so its
// bytes outlast a replaced entry.
std::shared_ptr<const Bytes> PlayModeImpl::FindWebCache(const std::string& sha256) const {
    if (!AssetSystemSettings::WebFileCacheEnabled()) return nullptr;
    auto it = webCache_.find(sha256);
    return it == webCache_.end() ? nullptr : it->second;
}

void PlayModeImpl::PutWebCache(const std::string& sha256, std::shared_ptr<const Bytes> bytes) {
    // While the cache is switched off the bytes are not kept here; otherwise they replace an entry
    // with the same digest.
    if (AssetSystemSettings::WebFileCacheEnabled()) webCache_[sha256] = std::move(bytes);
}

}  // namespace vorn::assets
