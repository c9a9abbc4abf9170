/*
 * Builds a signed package directly from payloads in memory. For each bundle it writes the bundle
 * file and gathers its manifest entry, then it serializes the manifest once and derives the hash
 * and the signature from that text. The version, the file list and the public key follow.
 */
#pragma once
// A built-in package written without the packer, for content the packer refuses: plain bundles, all built in,
// under a manifest signed with the given key, in <app>/BuiltinFiles/DefaultPackage/.
//
//   WriteBuiltinPackage(appDir, keys.privateKey, "v1",
//                       {{"ui", {{"Assets/Bundles/UI/Bad.png", AssetKind::Texture, badPng}}}});

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/assets/BundleFile.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/Manifest.h"
#include "platform/assets/PackageLayout.h"

namespace vorn::test {

// One asset as it goes into a bundle, with its payload passed on unchanged.
struct ForgedAsset {
    std::string location;  // the asset name is its file name without the last extension
    assets::AssetKind kind = assets::AssetKind::Bytes;
    assets::Bytes payload;
    std::vector<assets::SpriteRect> sprites = {};
};

// The map supplies the bundles in name order, so the manifest order does not depend on how the
// caller listed them.
inline void WriteBuiltinPackage(const std::filesystem::path& appDir, const std::array<std::uint8_t, 32>& privateKey,
                                const std::string& version,
                                const std::map<std::string, std::vector<ForgedAsset>>& bundles) {
    using namespace vorn::assets;
    const BuiltinLayout layout = BuiltinLayout::For(appDir);
    std::filesystem::create_directories(layout.root);
    Manifest manifest;
    manifest.package = std::string(DefaultPackageName);
    manifest.version = version;
    std::vector<std::string> files;
    for (const auto& [bundleName, assets] : bundles) {
        BundleWriter writer(bundleName);
        for (const ForgedAsset& a : assets) {
            // "Assets/Bundles/UI/Bad.png" gives the file "Bad.png" and the name "Bad". Without a
            // slash rfind returns npos, and npos + 1 is 0, so the whole location is the file name.
            const std::string file = a.location.substr(a.location.rfind('/') + 1);
            BundleEntry entry;
            entry.name = file.substr(0, file.rfind('.'));
            entry.location = a.location;
            entry.kind = a.kind;
            entry.sprites = a.sprites;
            // The manifest entry is filled first, because the next line moves the bundle entry
            // away.
            manifest.assets.push_back({entry.location, entry.name, entry.kind, bundleName});
            writer.Add(std::move(entry), a.payload);
        }
        const Bytes stored = writer.Finish();
        BundleInfo info;
        info.name = bundleName;
        // The hash covers the finished bundle bytes and is part of the file name, so it must be
        // computed before the name.
        info.sha256 = Sha256Hex(stored);
        info.file = BundleFileName(bundleName, info.sha256);
        info.size = stored.size();
        WriteFileAtomic(layout.root / info.file, stored);
        files.push_back(info.file);
        manifest.bundles.push_back(std::move(info));
    }
    manifest.Reindex();
    // The file, its hash and its signature must all use this same text; serializing after a later
    // change to the manifest would make them disagree.
    const std::string text = manifest.ToJson();
    const std::string& package = manifest.package;
    WriteFileAtomic(layout.root / ManifestFileName(package, version), text);
    WriteFileAtomic(layout.root / HashFileName(package, version), Sha256Hex(AsBytes(text)) + "\n");
    WriteFileAtomic(layout.root / SignatureFileName(package, version),
                    ToHex(Ed25519Sign(privateKey, AsBytes(text))) + "\n");
    WriteFileAtomic(layout.root / VersionFileName(package), version + "\n");
    WriteFileAtomic(layout.FileList(), BuiltinFileListJson(package, files));
    // The public key is derived from the signing key, so it fits the signature written above.
    WriteFileAtomic(layout.PublicKey(), PublicKeyToPem(Ed25519PublicFromPrivate(privateKey)));
}

}  // namespace vorn::test
