#pragma once
// The package manifest, "<package>_<version>.manifest": UTF-8 JSON
//
//   {"format": 1, "package": "DefaultPackage", "version": "1.0.0",
//    "bundles": [{"name": "codes", "file": "codes_1a2b3c4d.bundle", "size": 1234,
//                 "sha256": "<64 lowercase hex>", "scramble": "stream", "dependencies": ["shared"]}, ...],
//    "assets":  [{"location": "Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes", "name": "VornGame.Hotfix.dll",
//                 "type": "bytes", "bundle": "codes"}, ...]}
//
// size and sha256 describe the bundle file as stored (after scrambling); file is always
// name + "_" + first 8 hex digits of sha256 + ".bundle". Unknown members are ignored.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/BundleFile.h"
#include "platform/assets/Scramble.h"

namespace vorn::assets {

inline constexpr std::size_t MaxManifestBytes = 64u << 20;
inline constexpr std::size_t MaxManifestBundles = 100000;
inline constexpr std::size_t MaxManifestAssets = 1000000;
inline constexpr std::size_t MaxBundleDependencies = 1024;
inline constexpr std::size_t MaxVersionLength = 64;

struct BundleInfo {
    std::string name;
    std::string file;
    std::uint64_t size = 0;
    std::string sha256;
    ScrambleMode scramble = ScrambleMode::None;
    std::vector<std::string> dependencies;
};

struct AssetInfo {
    std::string location;
    std::string name;
    AssetKind type = AssetKind::Bytes;
    std::string bundle;
};

// "<name>_<sha256[0..8)>.bundle"
std::string BundleFileName(std::string_view bundleName, std::string_view sha256);

class Manifest {
public:
    static constexpr int Format = 1;

    std::string package;
    std::string version;
    std::vector<BundleInfo> bundles;
    std::vector<AssetInfo> assets;

    // Validates every field (safe names, hex digests, file names, known kinds and modes, unique bundle
    // names and asset locations, dependencies and asset bundles that exist); throws vorn::FormatException
    // naming the field, e.g. "manifest: bundles[2].name: unsafe ...".
    static Manifest Parse(std::string_view text);
    static Manifest LoadFile(const std::filesystem::path& file);
    // Pretty JSON with members in the order above. Throws vorn::ArgumentException if the manifest would not parse back.
    std::string ToJson() const;

    // Rebuilds the lookup indexes; Parse does it, code that edits the vectors calls it.
    void Reindex();
    const AssetInfo* FindAsset(std::string_view location) const;
    const BundleInfo* FindBundle(std::string_view name) const;
    // The bundle holding the asset at `location`, or nothing.
    const BundleInfo* BundleOfAsset(std::string_view location) const;
    // Assets of one bundle, in manifest order.
    std::vector<const AssetInfo*> AssetsOfBundle(std::string_view bundleName) const;
    // The bundle and its dependencies, transitively, each once, dependencies first.
    std::vector<const BundleInfo*> BundleWithDependencies(std::string_view bundleName) const;

private:
    void Validate() const;
    std::unordered_map<std::string, std::size_t> assetIndex_;
    std::unordered_map<std::string, std::size_t> bundleIndex_;
};

}  // namespace vorn::assets
