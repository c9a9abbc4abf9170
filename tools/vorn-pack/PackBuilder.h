#pragma once
// The content build behind vorn-pack, usable from tests.
//
// Bundling rules, <content>/package.json:
//   {
//     "package": "DefaultPackage",            optional, default "DefaultPackage"
//     "locationPrefix": "Assets/Bundles",     optional; location = prefix + "/" + path inside the content folder
//     "kinds": {".dat": "bytes"},             optional; adds to / overrides the extension table below
//     "exclude": ["**/*.md"],                 optional globs of files to leave out
//     "bundles": [
//       {"name": "codes", "include": ["Codes/**"], "scramble": "stream",
//        "builtin": false, "dependencies": []}, ...
//     ]
//   }
// Each file goes to the first bundle with a matching include glob ('*' and '?' stay within a path segment,
// '**' spans segments); a file that matches none, or has an extension of no kind, fails the build.
// Extensions: .txt .json .xml .csv → text, .bytes .bin .dll → bytes, .png → texture (atlas when a
// "<stem>.atlas.json" with {"sprites":[{"name","x","y","width","height"}]} sits next to it; that file is
// consumed), .wav → audio, .asset → settings ({"type": "<full type name>", "fields": {...}}; the fields
// become the payload), .skel → skeleton (JSON), .uipkg → uipackage (XML with a <package> root), and
// files ending in ".template.json" → template (a scene-object description as in engine/ObjectDescription.h,
// built once to check it; asset name = file name without ".template.json"; a description without a
// "name" is named after the asset).
// References in settings fields (engine/SettingsAsset.h) must resolve, or the build fails naming the file and
// field: {"asset": location} to an asset of the same bundle or one of its dependencies, {"resource": path} to
// a built-in resource <resources>/<path>.asset.json or .template.json.
// Other asset names = file name without its last extension. Files are taken in path order, so the same content
// gives byte-identical bundles and an unchanged bundle keeps its hash from version to version.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Manifest.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/Scramble.h"

namespace vorn::pack {

using Progress = std::function<void(const std::string&)>;

struct BuildOptions {
    std::filesystem::path contentDir;
    std::string version;
    std::array<std::uint8_t, 32> privateKey{};
    std::filesystem::path builtinAppDir;  // writes <dir>/BuiltinFiles/<package>/; empty: none
    std::filesystem::path deliveryDir;    // flat folder of package files and all bundles; empty: none
    // The built-in resources that {"resource": path} references name; empty: <builtinAppDir>/Resources when
    // that is given. Content with resource references needs one of the two.
    std::filesystem::path resourcesDir;
    assets::ContentKeys keys;
    // Files added as if they were at the given path inside the content folder (e.g. a built code module).
    std::map<std::string, std::filesystem::path> extraFiles;
    // Where the build wrote the code files (the folder holding Codes/), named when a bundle of code files
    // is empty; empty: "<build folder>/content".
    std::filesystem::path codeFilesDir;
    // A code module whose ABI stamp is not this framework's fails the build (a device would refuse it).
    // Off only for tests of that refusal on the device.
    bool checkModuleStamps = true;
    Progress progress;
};

struct BuildResult {
    assets::Manifest manifest;
    std::string manifestText;
    std::vector<std::string> builtinFiles;  // bundle file names written to the built-in folder
};

// Throws vorn::Exception kinds with a message naming the file or rule at fault.
BuildResult BuildPackage(const BuildOptions& options);

// The code files the build writes for the content, as paths inside the content folder.
inline constexpr const char* BuiltCodeFiles[] = {
    "Codes/VornGame.Hotfix.dll.bytes", "Codes/Metadata/vorn_platform.meta.bytes",
    "Codes/Metadata/VornGame.Core.meta.bytes", "Codes/Metadata/VornGame.Loader.meta.bytes"};

// Points the application in `appDir` at the content server `url` (scheme, host and port, no trailing
// slash): rewrites Resources/GlobalSetting.asset.json with useLocalCdn off and cdnUrl set, other fields
// kept. Plain http is accepted only for loopback hosts.
void SetDeliveryAddress(const std::filesystem::path& appDir, const std::string& url);

// Writes <dir>/content_signing.key (PEM, mode 0600) and <dir>/ContentSigning.pub (PEM). Refuses to replace
// an existing key unless `force`.
void GenerateKeyFiles(const std::filesystem::path& dir, bool force);

struct VerifyOptions {
    std::filesystem::path dir;  // a delivery folder or a built-in package folder
    std::string package = std::string(assets::DefaultPackageName);
    std::filesystem::path publicKeyFile;  // empty: <dir>/ContentSigning.pub
    assets::ContentKeys keys;
    Progress progress;
};

// Checks signature and hash of the manifest, and every bundle the folder must hold (all of them, or those
// of BuiltinFiles.json in a built-in folder): size, SHA-256, table, and the manifest's assets inside it.
// Returns the problems found (empty: the folder is good); throws when the package files cannot be read.
std::vector<std::string> VerifyPackage(const VerifyOptions& options);

}  // namespace vorn::pack
