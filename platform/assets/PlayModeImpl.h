#pragma once
// Internal: the state of one package initialisation — its parameters, folders, public key, the active
// manifest — and where each bundle is read from. Every InitializeAsync makes a new one, so a failed
// initialisation leaves nothing behind that a retry would trip over.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/BundleFile.h"
#include "platform/assets/Manifest.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/PlayMode.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"

namespace vorn::assets {

enum class BundleSource { Builtin, Cache, Delivery, Remote, Simulated };

// A local bundle file whose size or SHA-256 is not the manifest's.
class BundleMismatchException : public FormatException {
public:
    using FormatException::FormatException;
};

class PlayModeImpl : public RefCounted {
public:
    PlayModeImpl(std::string packageName, const InitializeParameters& parameters);

    const std::string& PackageName() const { return packageName_; }
    EPlayMode Mode() const { return mode_; }
    const InitializeParameters& Parameters() const { return *parameters_; }
    const BuiltinLayout& Builtin() const { return builtin_; }
    const CacheLayout& Cache() const { return cache_; }
    bool IsInitialized() const { return initialized_; }

    // The initialisation proper; throws with the reason it failed. False while it waits for the cache
    // folder, which another process holds (Host): call it again later.
    bool Initialize();
    // Lets the cache folder go (the package is destroyed); the lock also goes with the object.
    void ReleaseCacheLock();

    const std::shared_ptr<const Manifest>& ActiveManifest() const { return manifest_; }
    std::string ActiveVersion() const { return manifest_ ? manifest_->version : std::string(); }
    void SetActiveManifest(std::shared_ptr<const Manifest> manifest) { manifest_ = std::move(manifest); }
    const std::array<std::uint8_t, 32>& PublicKey() const;
    // Version of the built-in package, empty when the application ships none.
    const std::string& BuiltinVersion() const { return builtinVersion_; }

    IRemoteServices* Remote() const;
    // Plain or loopback-only http refusals are left to the HTTP client; this adds the name check.
    std::string MainUrl(const std::string& fileName) const;
    std::string FallbackUrl(const std::string& fileName) const;

    BundleSource SourceOf(const BundleInfo& bundle) const;
    // Bundles of the active manifest that must be downloaded before they can load (Host only), in
    // manifest order, one per distinct SHA-256.
    std::vector<const BundleInfo*> MissingBundles() const;

    // Reads a local bundle (built-in, cache, delivery) checking size and SHA-256, through the decryption
    // hook when scrambled. Throws with the reason.
    BundleReader ReadLocalBundle(const BundleInfo& bundle) const;
    // The stored bytes of a local bundle as its file holds them (at most the manifest's size), unchecked.
    Bytes ReadLocalStored(const BundleInfo& bundle) const;
    // Decodes stored bytes that were already checked against the manifest.
    BundleReader DecodeStoredBundle(const BundleInfo& bundle, Bytes stored) const;

    // Web memory cache of downloaded stored bundles, by SHA-256.
    std::shared_ptr<const Bytes> FindWebCache(const std::string& sha256) const;
    void PutWebCache(const std::string& sha256, std::shared_ptr<const Bytes> bytes);

    // Editor simulation: the folder of loose content files.
    const std::filesystem::path& SimulateRoot() const { return simulateRoot_; }
    std::filesystem::path SimulatedFile(const AssetInfo& asset) const;

    // Saves verified package files of `version` to the cache's Manifest/ folder; the version file too when
    // asked.
    void SaveManifestFiles(const std::string& version, const std::string& manifestText, const std::string& hashText,
                           const std::string& signatureText, bool saveVersion) const;
    // Loads a version's package files from the cache, or nothing when they are absent or do not verify.
    std::shared_ptr<const Manifest> LoadCachedManifest(const std::string& version) const;

private:
    void InitializeSimulated();
    void LoadPublicKey();
    void LoadBuiltinManifest(bool required);
    void DiscardTempLeftovers() const;
    bool AcquireCacheLock();

    std::string packageName_;
    std::unique_ptr<InitializeParameters> parameters_;
    EPlayMode mode_;
    BuiltinLayout builtin_;
    CacheLayout cache_;
    std::optional<std::array<std::uint8_t, 32>> publicKey_;
    std::shared_ptr<const Manifest> manifest_;
    std::string builtinVersion_;
    std::filesystem::path simulateRoot_;
    std::map<std::string, std::string> simulatedFiles_;  // location → path below simulateRoot_
    std::map<std::string, std::shared_ptr<const Bytes>> webCache_;
    bool initialized_ = false;
    std::shared_ptr<void> cacheLock_;
    bool lockWaitReported_ = false;
};

// Process-wide defaults and switches, set through AssetSystem.
struct AssetSystemSettings {
    static std::filesystem::path& DefaultAppDirectory();
    static std::filesystem::path& DefaultDataDirectory();
    static bool& WebFileCacheEnabled();
};

}  // namespace vorn::assets
