#pragma once
// Where package files live, and the checks that tie them together.
//
// Package files (delivery folder, built-in folder and the cache's Manifest/ folder alike):
//   <package>.version              the version, one line
//   <package>_<v>.manifest         the manifest (Manifest.h)
//   <package>_<v>.hash             lowercase hex SHA-256 of the manifest bytes, one line
//   <package>_<v>.sig              lowercase hex Ed25519 signature of the manifest bytes, one line
//   <name>_<hash8>.bundle          the bundles, as stored (delivery and built-in folders)
//
// Built-in folder, <app>/BuiltinFiles/<package>/ (read-only): the package files of the build, the
// built-in bundles under their delivery names, BuiltinFiles.json (the list of those bundle file names,
// {"package": P, "files": [...]}) and ContentSigning.pub, the public key that every manifest must verify
// against (PEM).
//
// Cache, <data>/Sandbox/<package>/:
//   Manifest/                      package files of the versions saved so far
//   Bundles/<sha256>.bundle        downloaded bundles keyed by their SHA-256 (as stored)
//   Temp/<sha256>.<attempt>.part   downloads in progress, one file per attempt
//   Cache.lock                     held (flock) by the process that owns the folder
//   Bundles.checked                the last "nothing missing" result of the missing-files check (below)
// A bundle reaches Bundles/ only by a rename of its own attempt's file from Temp/ after its size and
// SHA-256 were checked, so a cached file whose name and size match the manifest is the right file: the
// missing-files check never hashes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Manifest.h"

namespace vorn::assets {

inline constexpr std::string_view DefaultPackageName = "DefaultPackage";

std::string VersionFileName(std::string_view package);
// The version must be a safe segment (throws vorn::ArgumentException otherwise).
std::string ManifestFileName(std::string_view package, std::string_view version);
std::string HashFileName(std::string_view package, std::string_view version);
std::string SignatureFileName(std::string_view package, std::string_view version);

struct BuiltinLayout {
    static constexpr std::string_view FolderName = "BuiltinFiles";
    static constexpr std::string_view FileListName = "BuiltinFiles.json";
    static constexpr std::string_view PublicKeyName = "ContentSigning.pub";

    std::filesystem::path root;  // <app>/BuiltinFiles/<package>
    std::string package;

    static BuiltinLayout For(const std::filesystem::path& appDir, std::string_view package = DefaultPackageName);
    std::filesystem::path File(std::string_view fileName) const;  // fileName checked with CheckSafeName
    std::filesystem::path FileList() const { return root / FileListName; }
    std::filesystem::path PublicKey() const { return root / PublicKeyName; }
};

struct CacheLayout {
    std::filesystem::path root;  // <data>/Sandbox/<package>
    std::string package;

    static CacheLayout For(const std::filesystem::path& dataDir, std::string_view package = DefaultPackageName);
    std::filesystem::path ManifestDir() const { return root / "Manifest"; }
    std::filesystem::path BundlesDir() const { return root / "Bundles"; }
    std::filesystem::path TempDir() const { return root / "Temp"; }
    std::filesystem::path ManifestFile(std::string_view fileName) const;  // fileName checked
    std::filesystem::path BundlePath(const BundleInfo& bundle) const;     // Bundles/<sha256>.bundle
    // Temp/<sha256>.<attempt>.part; `attempt` is a safe segment unique to the download attempt.
    std::filesystem::path TempPath(const BundleInfo& bundle, std::string_view attempt) const;
    std::filesystem::path LockFile() const { return root / "Cache.lock"; }
    // Made by the first write, not at initialisation; throws vorn::IOException naming the folder.
    void CreateDirectories() const;
};

// The bundles of `manifest` that `cacheBundlesDir` lacks or holds with another size, in manifest order.
// One fstatat per bundle relative to the open directory, spread over a few threads for large manifests;
// no hashing. A missing directory means all. When nothing is missing, the result is kept in
// <cacheBundlesDir>.checked with the manifest's bundle digests and sizes and the directory's identity and
// modification time; a later check that finds all of them unchanged answers "nothing" from it without a
// stat per bundle. Every change the cache makes to the directory (a download's rename, a clean-up, a
// damaged file's removal) moves that time, and a result is kept only when the directory's last change was
// at least 2 s before the check. A file changed in place without a change to the directory is left to the
// load, which compares the file's size with the manifest before reading it.
std::vector<const BundleInfo*> FindMissingBundles(const Manifest& manifest,
                                                  const std::filesystem::path& cacheBundlesDir);
// Files in `cacheBundlesDir` that no bundle of `manifest` names (to be removed by the cache clean-up).
std::vector<std::filesystem::path> FindUnusedCacheFiles(const Manifest& manifest,
                                                        const std::filesystem::path& cacheBundlesDir);

// Built-in file list: bundle file names shipped in the built-in folder.
std::vector<std::string> ParseBuiltinFileList(std::string_view text);  // names checked; vorn::FormatException
std::string BuiltinFileListJson(std::string_view package, const std::vector<std::string>& files);

// Checks manifest bytes against the .hash and .sig texts and the public key, then parses them.
// Throws vorn::FormatException: "manifest hash mismatch", "manifest signature is not valid", or a parse error.
Manifest VerifyManifest(std::span<const std::uint8_t> manifestBytes, std::string_view hashText,
                        std::string_view signatureText, const std::array<std::uint8_t, 32>& publicKey);

// Reads and verifies the package files of a folder (delivery, built-in or cache Manifest/): the version
// file (or `version` when given), manifest, hash and signature. Throws vorn::IOException/FormatException.
struct PackageFiles {
    std::string version;
    Bytes manifestBytes;
    Manifest manifest;
};
PackageFiles LoadVerifiedPackageFiles(const std::filesystem::path& folder, std::string_view package,
                                      const std::array<std::uint8_t, 32>& publicKey, std::string_view version = {});
// The version file's text → version (first line, trimmed, checked as a safe segment); vorn::FormatException.
std::string ParseVersionText(std::string_view text);

}  // namespace vorn::assets
