/*
 * Turns manifest JSON into a Manifest and back, and answers lookups on the result. Parse checks
 * each field as it reads it, then calls Reindex and Validate, since rules that span entries need
 * the complete vectors and both indexes. The indexes map bundle names and asset locations to
 * positions in the public vectors, so code that edits those vectors must call Reindex before the
 * next lookup. ToJson runs its own output through Parse, which keeps writing and reading under one
 * set of rules. Lookups return pointers into the vectors, valid only while these stay unchanged.
 */
#include "platform/assets/Manifest.h"

#include <functional>
#include <unordered_set>

#include "platform/assets/SafeName.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

constexpr std::string_view What = "manifest";

// An empty where marks a top-level member and drops the dot, so errors read "manifest: package:
// ..." or "manifest: bundles[2].file: ...".
std::string CheckedName(const nlohmann::json& object, std::string_view key, const std::string& where, SafeNameKind kind,
                        std::size_t maxLength = MaxPathLength) {
    std::string name = RequireString(object, key, What, where, maxLength);
    if (auto error = SafeNameError(name, kind))
        throw FormatException("manifest: " + (where.empty() ? "" : where + ".") + std::string(key) +
                              ": unsafe name: " + *error);
    return name;
}

// Bundle names follow their own rule, BundleNameError, rather than one of the SafeNameKind checks.
// Both places in Parse that read a single bundle name come through here.
std::string CheckedBundleName(const nlohmann::json& object, std::string_view key, const std::string& where) {
    std::string name = RequireString(object, key, What, where, MaxPathLength);
    if (auto error = BundleNameError(name))
        throw FormatException("manifest: " + (where.empty() ? "" : where + ".") + std::string(key) +
                              ": unsafe bundle name: " + *error);
    return name;
}

}  // namespace

// Example: "codes" with a digest starting 1a2b3c4d gives "codes_1a2b3c4d.bundle". A digest shorter
// than eight characters is used whole, so callers check its form first, as Parse does.
std::string BundleFileName(std::string_view bundleName, std::string_view sha256) {
    return std::string(bundleName) + "_" + std::string(sha256.substr(0, 8)) + ".bundle";
}

Manifest Manifest::Parse(std::string_view text) {
    const nlohmann::json json = ParseBoundedJson(text, What, MaxManifestBytes, 8);
    if (!json.is_object()) throw FormatException("manifest: top level is not an object");
    // The const operator[] in the message needs an existing key; RequireUnsigned has read "format"
    // by then.
    if (RequireUnsigned(json, "format", What, "") != Format)
        throw FormatException("manifest: format " + json["format"].dump() + " is not supported");

    Manifest manifest;
    manifest.package = CheckedName(json, "package", "", SafeNameKind::Segment, MaxSegmentLength);
    manifest.version = CheckedName(json, "version", "", SafeNameKind::Segment, MaxVersionLength);

    const nlohmann::json& bundles = RequireMember(json, "bundles", What, "");
    if (!bundles.is_array()) throw FormatException("manifest: bundles is not an array");
    // The count is checked before reserve, so the input cannot ask for more room than the limit
    // allows.
    if (bundles.size() > MaxManifestBundles) throw FormatException("manifest: too many bundles");
    manifest.bundles.reserve(bundles.size());
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const std::string where = "bundles[" + std::to_string(i) + "]";
        const nlohmann::json& item = bundles[i];
        BundleInfo bundle;
        bundle.name = CheckedBundleName(item, "name", where);
        bundle.file = CheckedName(item, "file", where, SafeNameKind::Segment);
        bundle.size = RequireUnsigned(item, "size", What, where, MaxBundleFileBytes);
        bundle.sha256 = RequireString(item, "sha256", What, where, 64);
        // This comes before the file name check below, which builds its expected name from the
        // first eight digits.
        if (!IsSha256Hex(bundle.sha256))
            throw FormatException("manifest: " + where + ".sha256 is not 64 lowercase hex digits");
        // The name carries part of the digest, so a bundle whose content changes normally gets a
        // new file name.
        if (bundle.file != BundleFileName(bundle.name, bundle.sha256))
            throw FormatException("manifest: " + where + ".file does not match its name and sha256");
        const std::string scramble = RequireString(item, "scramble", What, where, 16);
        auto mode = ParseScrambleMode(scramble);
        if (!mode) throw FormatException("manifest: " + where + ".scramble \"" + scramble + "\" is unknown");
        bundle.scramble = *mode;
        // "dependencies" is the one optional member of a bundle; when it is absent the list stays
        // empty.
        if (auto it = item.find("dependencies"); it != item.end()) {
            if (!it->is_array() || it->size() > MaxBundleDependencies)
                throw FormatException("manifest: " + where + ".dependencies is not an array of bounded size");
            for (std::size_t d = 0; d < it->size(); ++d) {
                const nlohmann::json& dep = (*it)[d];
                // The type test must come first: get_ref throws the JSON library's own exception
                // on a non-string, not a FormatException that names the field.
                if (!dep.is_string() || BundleNameError(dep.get_ref<const std::string&>()))
                    throw FormatException("manifest: " + where + ".dependencies[" + std::to_string(d) +
                                          "] is not a safe bundle name");
                bundle.dependencies.push_back(dep.get<std::string>());
            }
        }
        manifest.bundles.push_back(std::move(bundle));
    }

    const nlohmann::json& assets = RequireMember(json, "assets", What, "");
    if (!assets.is_array()) throw FormatException("manifest: assets is not an array");
    if (assets.size() > MaxManifestAssets) throw FormatException("manifest: too many assets");
    manifest.assets.reserve(assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const std::string where = "assets[" + std::to_string(i) + "]";
        const nlohmann::json& item = assets[i];
        AssetInfo asset;
        asset.location = CheckedName(item, "location", where, SafeNameKind::Path);
        asset.name = CheckedName(item, "name", where, SafeNameKind::Segment, MaxSegmentLength);
        const std::string type = RequireString(item, "type", What, where, 32);
        auto kind = ParseAssetKind(type);
        if (!kind) throw FormatException("manifest: " + where + ".type \"" + type + "\" is unknown");
        asset.type = *kind;
        // Only the form of the name is checked here. Whether such a bundle exists is left to
        // Validate, as it is for dependencies, which may name a bundle further down the list.
        asset.bundle = CheckedBundleName(item, "bundle", where);
        manifest.assets.push_back(std::move(asset));
    }
    // Validate reads the indexes, so Reindex has to run first.
    manifest.Reindex();
    manifest.Validate();
    return manifest;
}

Manifest Manifest::LoadFile(const std::filesystem::path& file) { return Parse(ReadFileText(file, MaxManifestBytes)); }

// emplace keeps the first entry for a repeated key, which leaves the index smaller than its
// vector; Validate detects duplicates by that difference. Positions are stored instead of
// pointers, so they still hold when a vector reallocates or the manifest is copied or moved.
void Manifest::Reindex() {
    bundleIndex_.clear();
    assetIndex_.clear();
    bundleIndex_.reserve(bundles.size());
    assetIndex_.reserve(assets.size());
    for (std::size_t i = 0; i < bundles.size(); ++i) bundleIndex_.emplace(bundles[i].name, i);
    for (std::size_t i = 0; i < assets.size(); ++i) assetIndex_.emplace(assets[i].location, i);
}

// Cross-field rules; expects the indexes to be current.
void Manifest::Validate() const {
    // Equal sizes prove the names unique, so the set is built only to find the entry to report.
    // Example: names a, b, a give two index entries for three bundles, and the scan names
    // bundles[2].
    if (bundleIndex_.size() != bundles.size()) {
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < bundles.size(); ++i)
            if (!seen.insert(bundles[i].name).second)
                throw FormatException("manifest: bundles[" + std::to_string(i) + "].name \"" + bundles[i].name +
                                      "\" appears twice");
    }
    if (assetIndex_.size() != assets.size()) {
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < assets.size(); ++i)
            if (!seen.insert(assets[i].location).second)
                throw FormatException("manifest: assets[" + std::to_string(i) + "].location \"" + assets[i].location +
                                      "\" appears twice");
    }
    // Only a direct self-dependency is refused. A longer cycle, such as a to b to a, passes, and
    // BundleWithDependencies has to cope with it.
    for (std::size_t i = 0; i < bundles.size(); ++i)
        for (const std::string& dep : bundles[i].dependencies)
            if (dep == bundles[i].name || !bundleIndex_.contains(dep))
                throw FormatException("manifest: bundles[" + std::to_string(i) + "] depends on \"" + dep +
                                      "\", which is itself or not a bundle of the package");
    for (std::size_t i = 0; i < assets.size(); ++i)
        if (!bundleIndex_.contains(assets[i].bundle))
            throw FormatException("manifest: assets[" + std::to_string(i) + "].bundle \"" + assets[i].bundle +
                                  "\" is not a bundle of the package");
}

// ordered_json keeps members in insertion order, where the plain json type would sort them by key,
// so the assignments below fix the layout of the file.
std::string Manifest::ToJson() const {
    nlohmann::ordered_json bundleList = nlohmann::ordered_json::array();
    for (const BundleInfo& b : bundles) {
        nlohmann::ordered_json item;
        item["name"] = b.name;
        item["file"] = b.file;
        item["size"] = b.size;
        item["sha256"] = b.sha256;
        item["scramble"] = ScrambleModeName(b.scramble);
        item["dependencies"] = b.dependencies;
        bundleList.push_back(std::move(item));
    }
    nlohmann::ordered_json assetList = nlohmann::ordered_json::array();
    for (const AssetInfo& a : assets) {
        nlohmann::ordered_json item;
        item["location"] = a.location;
        item["name"] = a.name;
        item["type"] = AssetKindName(a.type);
        item["bundle"] = a.bundle;
        assetList.push_back(std::move(item));
    }
    nlohmann::ordered_json json;
    json["format"] = Format;
    json["package"] = package;
    json["version"] = version;
    json["bundles"] = std::move(bundleList);
    json["assets"] = std::move(assetList);
    std::string text = json.dump(1) + "\n";
    try {
        // The parsed result is dropped; only the checks matter. A failure becomes an
        // ArgumentException because the bad data came from the caller's fields and not from a
        // file.
        Parse(text);
    } catch (const FormatException& e) {
        throw ArgumentException(std::string("manifest would not be valid: ") + e.what());
    }
    return text;
}

// The index is keyed by std::string without heterogeneous lookup, so the view is copied for the
// search. An unknown location gives null.
const AssetInfo* Manifest::FindAsset(std::string_view location) const {
    auto it = assetIndex_.find(std::string(location));
    return it == assetIndex_.end() ? nullptr : &assets[it->second];
}

const BundleInfo* Manifest::FindBundle(std::string_view name) const {
    auto it = bundleIndex_.find(std::string(name));
    return it == bundleIndex_.end() ? nullptr : &bundles[it->second];
}

const BundleInfo* Manifest::BundleOfAsset(std::string_view location) const {
    const AssetInfo* asset = FindAsset(location);
    return asset ? FindBundle(asset->bundle) : nullptr;
}

// Scans all assets, as there is no index by bundle; an unknown bundle gives an empty list.
std::vector<const AssetInfo*> Manifest::AssetsOfBundle(std::string_view bundleName) const {
    std::vector<const AssetInfo*> result;
    for (const AssetInfo& asset : assets)
        if (asset.bundle == bundleName) result.push_back(&asset);
    return result;
}

// A bundle is added once its own dependencies have been dealt with. Example: app needs ui and
// shared, ui needs shared; the walk goes down to shared first and returns shared, ui, app. An
// unknown name gives an empty list. Within a cycle no order can put every dependency first, but
// each bundle still appears once.
std::vector<const BundleInfo*> Manifest::BundleWithDependencies(std::string_view bundleName) const {
    std::vector<const BundleInfo*> order;
    std::unordered_set<const BundleInfo*> visited;
    // Iterative depth-first walk: dependency chains come from outside data and may be long or cyclic.
    struct Frame {
        const BundleInfo* bundle;
        // Position of the dependency to visit next, so a frame resumes where it left off when its
        // child is finished.
        std::size_t next;
    };
    const BundleInfo* root = FindBundle(bundleName);
    if (!root) return order;
    std::vector<Frame> stack{{root, 0}};
    // The root is marked too, or a cycle leading back to it would push it a second time.
    visited.insert(root);
    while (!stack.empty()) {
        // This reference dies when the stack grows, so next is advanced before the push below and
        // each round fetches the top again.
        Frame& top = stack.back();
        if (top.next < top.bundle->dependencies.size()) {
            const BundleInfo* dep = FindBundle(top.bundle->dependencies[top.next++]);
            // Bundles are marked when pushed, not when added to the result, which is what ends
            // cycles. Names that do not resolve are skipped; Parse refuses them, but edited
            // vectors may hold some.
            if (dep && visited.insert(dep).second) stack.push_back({dep, 0});
        } else {
            order.push_back(top.bundle);
            stack.pop_back();
        }
    }
    return order;
}

}  // namespace vorn::assets
