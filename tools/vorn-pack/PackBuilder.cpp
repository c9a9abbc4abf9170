/*
 * Turns a content folder and its package.json into hashed bundle files and a signed manifest, and
 * reads such a result back to check it. A build sorts the files into bundles by glob, converts and
 * checks each one, encodes the bundles in memory, and then checks the references between assets;
 * the output folders are written only after that, so a rejected build leaves them as they were.
 * The same manifest text is hashed, signed and written, which ties the package files together.
 * Verification collects bundle problems in a list, while the other operations stop at the first
 * error by throwing. Key creation and the change of an application's server address stand apart
 * from the build.
 */
#include "tools/vorn-pack/PackBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <unordered_map>

#include <pugixml.hpp>

#include "platform/assets/BundleFile.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/SafeName.h"
#include "platform/engine/ObjectDescription.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/http/Request.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"

namespace vorn::pack {
namespace fs = std::filesystem;
using namespace vorn::assets;

namespace {

constexpr std::string_view RulesFile = "package.json";
constexpr std::string_view AtlasSuffix = ".atlas.json";
// 1 GiB for one content file, applied again as the size limit when a settings asset is parsed.
constexpr std::uint64_t MaxContentFileBytes = 1ull << 30;

// One entry of "bundles". All but the last field come from package.json; BuildPackage fills in the
// files afterwards, and their order becomes the order of the entries in the bundle.
struct BundleRule {
    std::string name;
    std::vector<std::string> include;
    ScrambleMode scramble = ScrambleMode::None;
    bool builtin = false;
    std::vector<std::string> dependencies;
    std::vector<std::pair<std::string, fs::path>> files;  // (path inside content, file on disk)
};

// The initial values hold for keys that package.json leaves out. The order of the bundles carries
// meaning: a file goes to the first one that matches it.
struct Rules {
    std::string package = std::string(DefaultPackageName);
    std::string locationPrefix = "Assets/Bundles";
    std::unordered_map<std::string, AssetKind> kinds;
    std::vector<std::string> exclude;
    std::vector<BundleRule> bundles;
};

// Keys are lower case and include the dot, the form Extension() returns. Entries under "kinds" in
// package.json add to this table or replace parts of it.
std::unordered_map<std::string, AssetKind> DefaultKinds() {
    return {{".txt", AssetKind::Text},       {".json", AssetKind::Text},     {".xml", AssetKind::Text},
            {".csv", AssetKind::Text},       {".bytes", AssetKind::Bytes},   {".bin", AssetKind::Bytes},
            {".dll", AssetKind::Bytes},      {".png", AssetKind::Texture},   {".wav", AssetKind::AudioClip},
            {".asset", AssetKind::Settings}, {".skel", AssetKind::Skeleton}, {".uipkg", AssetKind::UIPackage}};
}

std::vector<std::string> StringList(const nlohmann::json& object, std::string_view key, const std::string& where) {
    std::vector<std::string> list;
    auto it = object.find(key);
    if (it == object.end()) return list;
    if (!it->is_array()) throw FormatException("package.json: " + where + std::string(key) + " is not an array");
    for (const auto& item : *it) {
        if (!item.is_string())
            throw FormatException("package.json: " + where + std::string(key) + " holds a non-string");
        list.push_back(item.get<std::string>());
    }
    return list;
}

// Reads and checks package.json in one pass and throws at the first fault. The text is limited to
// 1 MiB and 8 levels of nesting.
Rules LoadRules(const fs::path& contentDir) {
    const std::string text = ReadFileText(contentDir / RulesFile, 1 << 20);
    const nlohmann::json json = ParseBoundedJson(text, "package.json", 1 << 20, 8);
    if (!json.is_object()) throw FormatException("package.json: not an object");
    Rules rules;
    rules.kinds = DefaultKinds();
    if (json.contains("package")) rules.package = RequireString(json, "package", "package.json", "", MaxSegmentLength);
    // Run after the optional override, so a given name and the default one meet the same rule.
    CheckSafeName("package name", rules.package, SafeNameKind::Segment);
    if (json.contains("locationPrefix"))
        rules.locationPrefix = RequireString(json, "locationPrefix", "package.json", "", MaxPathLength);
    // An empty prefix is allowed and makes an asset's location equal to its path inside the
    // content folder.
    if (!rules.locationPrefix.empty()) CheckSafeName("location prefix", rules.locationPrefix);
    if (auto it = json.find("kinds"); it != json.end()) {
        if (!it->is_object()) throw FormatException("package.json: kinds is not an object");
        for (const auto& [extension, kind] : it->items()) {
            // A value that isn't a string becomes nullopt here and so shares the error for an
            // unknown kind name.
            auto parsed = kind.is_string() ? ParseAssetKind(kind.get<std::string>()) : std::nullopt;
            if (!parsed || !extension.starts_with("."))
                throw FormatException("package.json: kinds." + extension + " is not \".ext\": known kind");
            // Assignment replaces a default, so {".json": ...} changes how .json files are packed.
            // Write the key in lower case: a file's extension is lowered before the lookup, but
            // the key is stored as given.
            rules.kinds[extension] = *parsed;
        }
    }
    rules.exclude = StringList(json, "exclude", "");
    const nlohmann::json& bundles = RequireMember(json, "bundles", "package.json", "");
    if (!bundles.is_array() || bundles.empty()) throw FormatException("package.json: bundles is not a non-empty array");
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const std::string where = "bundles[" + std::to_string(i) + "]";
        BundleRule rule;
        rule.name = RequireString(bundles[i], "name", "package.json", where, MaxPathLength);
        CheckBundleName(rule.name);
        rule.include = StringList(bundles[i], "include", where + ".");
        // Without a glob the bundle could never receive a file, so this is reported here with its
        // index instead of later as an empty bundle.
        if (rule.include.empty()) throw FormatException("package.json: " + where + ".include is missing or empty");
        if (bundles[i].contains("scramble")) {
            const std::string mode = RequireString(bundles[i], "scramble", "package.json", where, 16);
            auto parsed = ParseScrambleMode(mode);
            if (!parsed) throw FormatException("package.json: " + where + ".scramble \"" + mode + "\" is unknown");
            rule.scramble = *parsed;
        }
        if (auto it = bundles[i].find("builtin"); it != bundles[i].end()) {
            if (!it->is_boolean()) throw FormatException("package.json: " + where + ".builtin is not a boolean");
            rule.builtin = it->get<bool>();
        }
        // Kept as plain names with no lookup at this point, so a bundle may depend on one that is
        // defined further down.
        rule.dependencies = StringList(bundles[i], "dependencies", where + ".");
        // The name is what assets, dependencies and settings references use to point at a bundle,
        // so it must be unique. Only earlier rules need comparing, as each later one is compared
        // in its own turn.
        for (const BundleRule& other : rules.bundles)
            if (other.name == rule.name)
                throw FormatException("package.json: bundle \"" + rule.name + "\" defined twice");
        rules.bundles.push_back(std::move(rule));
    }
    return rules;
}

// The part from the last dot on, in lower case: "Icon.PNG" gives ".png" and "a.tar.gz" gives
// ".gz". "README" and ".hidden" give an empty string, which then finds no kind unless a rule
// changes that.
std::string Extension(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(fileName.substr(dot));
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Cuts at the same dot as Extension(), so the two always split a name alike: "ui.main.png" gives
// "ui.main", and ".hidden" stays whole.
std::string Stem(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot));
}

// Splits at '/' only, which suits the generic_string paths that BuildPackage collects.
// "ui/icons/a.png" gives "a.png".
std::string FileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Reads the rectangles of a sprite atlas from its sidecar file. They aren't compared with the
// picture here; MakeEntry passes them to CheckAssetPayload together with the picture's bytes.
std::vector<SpriteRect> LoadSprites(const fs::path& file) {
    const nlohmann::json json = ParseBoundedJson(ReadFileText(file, 16 << 20), file.string(), 16 << 20, 6);
    const nlohmann::json& sprites = RequireMember(json, "sprites", file.string(), "");
    if (!sprites.is_array()) throw FormatException(file.string() + ": sprites is not an array");
    std::vector<SpriteRect> rects;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const std::string where = "sprites[" + std::to_string(i) + "]";
        SpriteRect rect;
        rect.name = RequireString(sprites[i], "name", file.string(), where, MaxSegmentLength);
        // The upper bound passed to RequireUnsigned is what lets the cast to 32 bits keep the
        // value.
        rect.x = static_cast<std::uint32_t>(RequireUnsigned(sprites[i], "x", file.string(), where, UINT32_MAX));
        rect.y = static_cast<std::uint32_t>(RequireUnsigned(sprites[i], "y", file.string(), where, UINT32_MAX));
        rect.width = static_cast<std::uint32_t>(RequireUnsigned(sprites[i], "width", file.string(), where, UINT32_MAX));
        rect.height =
            static_cast<std::uint32_t>(RequireUnsigned(sprites[i], "height", file.string(), where, UINT32_MAX));
        rects.push_back(std::move(rect));
    }
    return rects;
}

// A template is built once as the run time would build it, so a broken description fails the build.
// Component types of the game's modules are unknown here: the warnings about them are not the packer's.
Bytes CheckTemplate(const std::string& name, const Bytes& payload, const std::string& relative) {
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    nlohmann::json description = ParseBoundedJson(text, "template", engine::kMaxDescriptionBytes, MaxTemplateJsonDepth);
    if (!description.is_object()) throw FormatException("template is not a JSON object");
    // A template without a name takes the asset's name, and the dump below carries it into the
    // bundle.
    if (!description.contains("name")) description["name"] = name;
    // A guard object, so that the sink is removed again even when building the object throws.
    struct Quiet {
        engine::Console::SinkToken token = engine::Console::AddSink([](engine::LogType, const std::string&) {});
        ~Quiet() { engine::Console::RemoveSink(token); }
    } quiet;
    Ref<engine::SceneObject> built = engine::BuildDormantObject(description, relative);
    // The object served only as a test. What gets packed is the JSON text, not the built object.
    engine::Object::DestroyImmediate(built);
    // The compact dump has sorted keys and no layout, so reformatting a template in the content
    // folder doesn't change its payload.
    const std::string dumped = description.dump();
    return Bytes(dumped.begin(), dumped.end());
}

// The fields of a settings asset, kept for the reference check once every asset has its bundle.
struct SettingsFields {
    // Collected while the bundles are built and used after the manifest is complete. The path
    // serves the error messages, and the bundle name decides which assets the fields may refer to.
    std::string relative;
    std::string bundle;
    nlohmann::json fields;
};

// A code module (a shared library with a module stamp) must carry this framework's ABI stamp: the device
// refuses any other, and only there would the mismatch show.
void CheckModuleStamp(const std::string& relative, const Bytes& payload) {
    static constexpr std::uint8_t ElfMagic[] = {0x7f, 'E', 'L', 'F'};
    // The size test comes first because equal() would otherwise read past the end of a short
    // payload. Files that don't begin with these bytes are accepted without a stamp check.
    if (payload.size() < sizeof ElfMagic || !std::equal(std::begin(ElfMagic), std::end(ElfMagic), payload.begin()))
        return;
    rt::ModuleStamp stamp;
    try {
        stamp = rt::ReadModuleStamp(std::as_bytes(std::span(payload.data(), payload.size())));
    } catch (const BadImageFormatException&) {
        return;  // a library that is no module: not the packer's to judge
    }
    // The stamps are compared as whole strings, so any difference at all refuses the module.
    if (stamp.abiStamp == rt::FrameworkAbiStamp()) return;
    throw FormatException(relative + ": module " + stamp.name + " was built for \"" + stamp.abiStamp +
                          "\" but this framework is \"" + rt::FrameworkAbiStamp() +
                          "\"; a device would refuse it. Build the module with the same compiler and framework "
                          "headers as the application (vorn_add_hot_update_module in the application's build)");
}

// One content file → its bundle entry and payload.
std::pair<BundleEntry, Bytes> MakeEntry(const Rules& rules, const std::string& relative, const fs::path& file,
                                        nlohmann::json* settingsFields, bool checkStamps) {
    // Works out kind, name and location first, then rewrites or checks the payload according to
    // the kind. `settingsFields` is filled for a settings asset and left untouched for the others.
    const std::string fileName = FileNameOf(relative);
    const std::string extension = Extension(fileName);
    // The longer suffix must be tested before the extension, or a template would be looked up by
    // the extension alone. The size test demands at least one character before the suffix, so that
    // the asset's name isn't empty.
    const bool isTemplate = fileName.size() > TemplateFileSuffix.size() && fileName.ends_with(TemplateFileSuffix);
    auto kind = rules.kinds.find(extension);
    if (!isTemplate && kind == rules.kinds.end())
        throw FormatException(relative + ": no asset kind for extension \"" + extension + "\"");
    BundleEntry entry;
    entry.kind = isTemplate ? AssetKind::Template : kind->second;
    entry.name = isTemplate ? fileName.substr(0, fileName.size() - TemplateFileSuffix.size()) : Stem(fileName);
    // With the prefix "Assets/Bundles", the file "ui/a.png" gets the location
    // "Assets/Bundles/ui/a.png". The extension stays, so a.png and a.json in one folder have the
    // same name but different locations.
    entry.location = rules.locationPrefix.empty() ? relative : rules.locationPrefix + "/" + relative;
    Bytes payload = ReadFileBytes(file, MaxContentFileBytes);
    try {
        if (entry.kind == AssetKind::Texture) {
            // Looked up beside the file on disk, not by its path in the content. For "icons.png"
            // that is "icons.atlas.json" in the same folder, which also holds for an extra file
            // taken from elsewhere.
            fs::path sidecar = file.parent_path() / (Stem(file.filename().string()) + std::string(AtlasSuffix));
            if (fs::exists(sidecar)) {
                // Only the kind and the rectangles change; the payload remains the bytes of the
                // picture.
                entry.kind = AssetKind::SpriteAtlas;
                entry.sprites = LoadSprites(sidecar);
            }
        }
        if (entry.kind == AssetKind::Settings) {
            const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
            const nlohmann::json json = ParseBoundedJson(text, "settings asset", MaxContentFileBytes, 64);
            // The type travels in the entry and the fields alone become the payload. Other
            // top-level keys of the file don't reach the bundle.
            entry.settingsType = RequireString(json, "type", "settings asset", "", 512);
            const nlohmann::json& fields = RequireMember(json, "fields", "settings asset", "");
            if (!fields.is_object()) throw FormatException("settings asset: fields is not an object");
            const std::string dumped = fields.dump();
            payload.assign(dumped.begin(), dumped.end());
            if (settingsFields) *settingsFields = fields;
        }
        if (entry.kind == AssetKind::Template) payload = CheckTemplate(entry.name, payload, relative);
        if (entry.kind == AssetKind::UIPackage) {
            // Parsed only to see that the XML is well formed and has the right root. load_buffer
            // works on its own copy, so the payload is packed exactly as it was read.
            pugi::xml_document document;
            const pugi::xml_parse_result parsed = document.load_buffer(payload.data(), payload.size());
            if (!parsed) throw FormatException(std::string("bad XML: ") + parsed.description());
            if (std::string_view(document.document_element().name()) != "package")
                throw FormatException("the root element is not <package>");
        }
        // Comes last so that it sees the payload in the form to be packed, after the settings and
        // template steps have replaced it.
        CheckAssetPayload(entry.kind, payload, entry.sprites);
    } catch (const Exception& e) {
        // The steps above don't all know which file they work on; here the content path is put in
        // front. Whatever kind of Exception it was, the caller gets a FormatException.
        throw FormatException(relative + ": " + e.Message());
    }
    // Stands outside the try block because its message already begins with the path.
    if (checkStamps) CheckModuleStamp(relative, payload);
    return {std::move(entry), std::move(payload)};
}

// Every reference in `value` (at `where`, a JSON path) must name an asset the bundle can reach or an existing
// built-in resource.
void CheckReferences(const nlohmann::json& value, const std::string& where, const SettingsFields& settings,
                     const Manifest& manifest, const fs::path& resourcesDir) {
    // Always throws, so the code after a failed test can rely on the condition; `target` below,
    // for instance, is no longer null.
    const auto fail = [&](const std::string& why) {
        throw FormatException(settings.relative + ": field " + where + ": " + why);
    };
    // A value that parses as a reference is checked as a unit and the walk doesn't go into its
    // members. Other values are only searched for references deeper down.
    if (auto ref = engine::ParseSettingsReference(value)) {
        if (ref->kind == engine::SettingsReference::Kind::Asset) {
            const AssetInfo* target = manifest.FindAsset(ref->path);
            if (!target) fail("the package holds no asset at \"" + ref->path + "\"");
            bool reachable = false;
            // Being somewhere in the package is not enough: the target's bundle must be among
            // those listed for the settings asset's own bundle. Otherwise package.json lacks a
            // dependency.
            for (const BundleInfo* b : manifest.BundleWithDependencies(settings.bundle))
                reachable |= b->name == target->bundle;
            if (!reachable)
                fail("the asset \"" + ref->path + "\" is in bundle " + target->bundle + ", which is not " +
                     settings.bundle + " or one of its dependencies");
        } else {
            // Without a folder the reference can't be confirmed, and that fails the build instead
            // of letting the reference through unchecked.
            if (resourcesDir.empty())
                fail("the built-in resource \"" + ref->path +
                     "\" cannot be checked without a resources folder (--resources or --builtin)");
            // Must precede the lookup below, which joins the path to the resources folder.
            if (!IsSafeName(ref->path)) fail("\"" + ref->path + "\" is not a valid resource path");
            std::error_code error;
            // A reference names no file type: "ui/Main" is satisfied by ui/Main.asset.json or
            // ui/Main.template.json. The error_code form makes a missing folder count as "not
            // found" instead of throwing.
            if (!fs::is_regular_file(resourcesDir / (ref->path + ".asset.json"), error) &&
                !fs::is_regular_file(resourcesDir / (ref->path + ".template.json"), error))
                fail("there is no built-in resource \"" + ref->path + "\" in " + resourcesDir.string());
        }
        return;
    }
    // The path grows with the walk, so a fault deep inside is reported as, say, "items[2].icon".
    // Strings, numbers and other plain values end it. MakeEntry's limit of 64 levels on the parsed
    // file also bounds this recursion.
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            CheckReferences(it.value(), where + "." + it.key(), settings, manifest, resourcesDir);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            CheckReferences(value[i], where + "[" + std::to_string(i) + "]", settings, manifest, resourcesDir);
    }
}

// A bundle of code files is empty when the packer is run by hand without them: name every code file the
// build writes that the content lacks, and how to add it.
std::string EmptyBundleMessage(const Rules& rules, const BundleRule& rule, const BuildOptions& options) {
    const std::string message = "bundle \"" + rule.name + "\" has no files";
    const auto matches = [](const std::vector<std::string>& globs, const std::string& path) {
        return std::any_of(globs.begin(), globs.end(), [&](const std::string& glob) { return GlobMatch(glob, path); });
    };
    // Relies on the files having been assigned already, which BuildPackage does before it builds
    // the first bundle.
    const auto present = [&](const std::string& path) {
        return std::any_of(rules.bundles.begin(), rules.bundles.end(), [&](const BundleRule& r) {
            return std::any_of(r.files.begin(), r.files.end(), [&](const auto& file) { return file.first == path; });
        });
    };
    const std::string dir = options.codeFilesDir.empty() ? "<build folder>/content" : options.codeFilesDir.string();
    std::string missing;
    bool takesCode = false;
    for (const char* code : BuiltCodeFiles) {
        const std::string path = code;
        if (matches(rules.exclude, path) || present(path)) continue;
        // Uses the same first-match rule as BuildPackage, so a code file is credited to the bundle
        // that would really receive it.
        auto first = std::find_if(rules.bundles.begin(), rules.bundles.end(),
                                  [&](const BundleRule& r) { return matches(r.include, path); });
        if (first == rules.bundles.end()) continue;
        // Set only if the empty bundle itself would take a code file. The line below collects
        // missing files for the other bundles too, so one corrected command can supply them
        // together.
        takesCode |= first->name == rule.name;
        missing += " --file " + path + "=" + dir + "/" + path;
    }
    // No missing code file belongs to this bundle, so advice about --file wouldn't help; the globs
    // that matched nothing are shown instead.
    if (!takesCode) {
        std::string globs;
        for (const std::string& glob : rule.include) globs += (globs.empty() ? "" : ", ") + glob;
        return message + " (nothing in the content folder matches " + globs + ")";
    }
    return message +
           ": the code files are written by the build, not kept in the content folder; add each with "
           "--file PATH=FILE:" +
           missing;
}

// The callback is optional; an empty one drops the line.
void Say(const Progress& progress, const std::string& line) {
    if (progress) progress(line);
}

void WriteText(const fs::path& file, std::string_view text) { WriteFileAtomic(file, text); }

// A finished bundle, held in memory until the checks that span the package are done. `stored` has
// the bytes as they go to disk, and `info` is the record the manifest lists.
struct BuiltBundle {
    BundleInfo info;
    Bytes stored;
    bool builtin = false;
};

// Writes the same set of files for a delivery folder and a built-in folder. The hash and the
// signature both cover this exact manifest text, so it must be written without any change.
void WritePackageFiles(const fs::path& dir, const std::string& package, const std::string& version,
                       const std::string& manifestText, const std::string& signatureHex) {
    fs::create_directories(dir);
    WriteText(dir / ManifestFileName(package, version), manifestText);
    WriteText(dir / HashFileName(package, version), Sha256Hex(AsBytes(manifestText)) + "\n");
    WriteText(dir / SignatureFileName(package, version), signatureHex + "\n");
    // The version file last: a reader that sees the new version finds its manifest.
    WriteText(dir / VersionFileName(package), version + "\n");
}

void WriteBundleFile(const fs::path& dir, const BuiltBundle& bundle) {
    // The file name may contain folders, hence the parent is created first.
    const fs::path path = dir / bundle.info.file;
    fs::create_directories(path.parent_path());
    std::error_code error;
    // Leaves an identical file alone. The size is compared first, since hashing means reading the
    // whole file; when there is no file yet, the error skips the hash and the bundle is written.
    if (fs::file_size(path, error) == bundle.info.size && !error && Sha256FileHex(path) == bundle.info.sha256) return;
    WriteFileAtomic(path, bundle.stored);
}

}  // namespace

// Works in memory up to the signature and writes after that. An exception before then leaves both
// output folders unchanged.
BuildResult BuildPackage(const BuildOptions& options) {
    // The version becomes part of file names, so it has to be a single path segment.
    CheckSafeName("version", options.version, SafeNameKind::Segment);
    if (options.version.size() > MaxVersionLength) throw ArgumentException("version is too long");
    Rules rules = LoadRules(options.contentDir);

    // Gather the content files in path order.
    std::map<std::string, fs::path> files;
    // A directory walk has no guaranteed order. The map sorts by path, so the same content gives
    // the same order of entries on each machine.
    for (auto it = fs::recursive_directory_iterator(options.contentDir); it != fs::recursive_directory_iterator();
         ++it) {
        if (!it->is_regular_file()) continue;
        const std::string relative = fs::relative(it->path(), options.contentDir).generic_string();
        // Sidecars are left out in any folder, because MakeEntry reads them along with their
        // picture; packed on their own they would count as .json text. The rules file is skipped
        // only at the top level.
        if (relative == RulesFile || relative.ends_with(AtlasSuffix)) continue;
        files.emplace(relative, it->path());
    }
    for (const auto& [relative, file] : options.extraFiles) {
        CheckSafeName("extra file path", relative);
        // Assignment, not emplace: an extra file takes the place of a content file with the same
        // path.
        files[relative] = file;
    }
    for (const auto& [path, file] : files) {
        const std::string& relative = path;  // lambdas cannot capture a structured binding in clang 14
        CheckSafeName("content file path", relative);
        // Exclusion is tested before the bundles, so an excluded file needs no bundle that matches
        // it.
        if (std::any_of(rules.exclude.begin(), rules.exclude.end(),
                        [&](const std::string& glob) { return GlobMatch(glob, relative); }))
            continue;
        auto rule = std::find_if(rules.bundles.begin(), rules.bundles.end(), [&](const BundleRule& r) {
            return std::any_of(r.include.begin(), r.include.end(),
                               [&](const std::string& glob) { return GlobMatch(glob, relative); });
        });
        // A file that no bundle takes stops the build, so forgotten content can't go missing
        // unnoticed.
        if (rule == rules.bundles.end()) throw FormatException(relative + ": matches no bundle of package.json");
        rule->files.emplace_back(relative, file);
    }

    std::vector<BuiltBundle> built;
    std::vector<SettingsFields> settings;
    Manifest manifest;
    manifest.package = rules.package;
    manifest.version = options.version;
    const std::size_t total = rules.bundles.size();
    for (std::size_t i = 0; i < total; ++i) {
        const BundleRule& rule = rules.bundles[i];
        // Tested after the sorting above, because files can be put in a bundle from outside the
        // content folder as well.
        if (rule.files.empty()) throw FormatException(EmptyBundleMessage(rules, rule, options));
        BundleWriter writer(rule.name);
        for (const auto& [relative, file] : rule.files) {
            nlohmann::json fields;
            auto [entry, payload] = MakeEntry(rules, relative, file, &fields, options.checkModuleStamps);
            if (entry.kind == AssetKind::Settings) settings.push_back({relative, rule.name, std::move(fields)});
            // Copies the entry's location and name, so it has to come before the entry is moved
            // into the writer.
            manifest.assets.push_back({entry.location, entry.name, entry.kind, rule.name});
            writer.Add(std::move(entry), payload);
        }
        BuiltBundle bundle;
        // The size and hash below are taken from these encoded bytes, after any scrambling.
        // VerifyPackage can therefore compare a file on disk with the manifest before decoding it.
        bundle.stored = EncodeStoredBundle(writer.Finish(), rule.scramble, options.keys);
        bundle.builtin = rule.builtin;
        bundle.info.name = rule.name;
        bundle.info.sha256 = Sha256Hex(bundle.stored);
        bundle.info.file = BundleFileName(rule.name, bundle.info.sha256);
        bundle.info.size = bundle.stored.size();
        bundle.info.scramble = rule.scramble;
        bundle.info.dependencies = rule.dependencies;
        // Stored as a copy, since the bundle itself is moved into `built` further down.
        manifest.bundles.push_back(bundle.info);
        Say(options.progress, "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] bundle " + rule.name +
                                  ": " + std::to_string(writer.Count()) + " assets, " +
                                  std::to_string(bundle.info.size) + " bytes, " + bundle.info.file);
        built.push_back(std::move(bundle));
    }
    // The vectors were filled directly, so this comes before the lookups that CheckReferences
    // makes in the manifest.
    manifest.Reindex();
    // An explicit resources folder wins over the application's own. With neither, the path is
    // empty and any reference to a built-in resource fails the build.
    const fs::path resourcesDir = !options.resourcesDir.empty()    ? options.resourcesDir
                                  : !options.builtinAppDir.empty() ? options.builtinAppDir / "Resources"
                                                                   : fs::path();
    // Waits until the last bundle is built, because a settings asset may refer to an asset in a
    // bundle that comes later.
    for (const SettingsFields& s : settings) {
        for (auto it = s.fields.begin(); it != s.fields.end(); ++it)
            CheckReferences(it.value(), it.key(), s, manifest, resourcesDir);
    }

    BuildResult result;
    // This one string is signed, hashed and written to both folders. Calling ToJson again for one
    // of them would risk text that doesn't fit the signature.
    result.manifestText = manifest.ToJson();  // validates the whole manifest
    const std::string signature = ToHex(Ed25519Sign(options.privateKey, AsBytes(result.manifestText)));

    if (!options.deliveryDir.empty()) {
        // Bundles go first, so the package files that announce them are written once they are in
        // place.
        for (const BuiltBundle& bundle : built) WriteBundleFile(options.deliveryDir, bundle);
        WritePackageFiles(options.deliveryDir, manifest.package, manifest.version, result.manifestText, signature);
        Say(options.progress, "delivery: " + options.deliveryDir.string());
    }
    // Filled even when no application folder is given, so the caller still learns which bundles
    // are marked as built in.
    for (const BuiltBundle& bundle : built)
        if (bundle.builtin) result.builtinFiles.push_back(bundle.info.file);
    if (!options.builtinAppDir.empty()) {
        const BuiltinLayout layout = BuiltinLayout::For(options.builtinAppDir, manifest.package);
        std::error_code error;
        // Has to be asked before create_directories, which makes the application folder along with
        // the layout's root.
        const bool appExisted = fs::exists(options.builtinAppDir, error);
        fs::create_directories(layout.root);
        if (!appExisted)
            Say(options.progress, "created " + options.builtinAppDir.string() +
                                      " (it did not exist; an application folder also needs its Resources/)");
        // Only the marked bundles are copied, while the manifest written below still lists the
        // whole package. The file list tells which of them to expect here.
        for (const BuiltBundle& bundle : built)
            if (bundle.builtin) WriteBundleFile(layout.root, bundle);
        WriteText(layout.FileList(), BuiltinFileListJson(manifest.package, result.builtinFiles));
        // Derived from the signing key instead of passed in, so the key in the folder fits the
        // signature beside it.
        WriteText(layout.PublicKey(), PublicKeyToPem(Ed25519PublicFromPrivate(options.privateKey)));
        WritePackageFiles(layout.root, manifest.package, manifest.version, result.manifestText, signature);
        Say(options.progress, "built-in: " + layout.root.string());
    }
    // From here on `manifest` is moved from; code that still reads it belongs above this line.
    result.manifest = std::move(manifest);
    result.manifest.Reindex();
    return result;
}

// Writes the private key by way of a temporary file and the public key after it. The folder is
// created when missing.
void GenerateKeyFiles(const fs::path& dir, bool force) {
    fs::create_directories(dir);
    const fs::path privateFile = dir / "content_signing.key";
    const fs::path publicFile = dir / std::string(BuiltinLayout::PublicKeyName);
    // Only the private key is guarded. A public key file already there is overwritten, since it
    // can be derived again from the private one.
    if (!force && fs::exists(privateFile)) throw IOException(privateFile.string() + " exists (use --force to replace)");
    const Ed25519KeyPair pair = GenerateEd25519KeyPair();
    const std::string privatePem = PrivateKeyToPem(pair.privateKey);
    // Kept in the same folder, so the rename below stays within one file system.
    fs::path temp = privateFile;
    temp += ".tmp";
    {
        // Creates the file empty, or empties a leftover one, so that its mode can be restricted
        // while it holds nothing.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw IOException("cannot create " + temp.string());
    }
    // Before the secret is written: a file left readable by others must not receive it.
    if (::chmod(temp.c_str(), 0600) != 0) throw IOException("cannot restrict the mode of " + temp.string());
    {
        // Opening the existing file again truncates it but keeps the mode set above.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << privatePem;
        out.close();  // a failed flush shows only here
        if (!out) throw IOException("cannot write " + temp.string());
    }
    // Replaces an old key in one step: a failure before this point leaves the previous key file as
    // it was.
    fs::rename(temp, privateFile);
    WriteFileAtomic(publicFile, PublicKeyToPem(pair.publicKey));
}

// Points an existing application folder at a content server. The address is checked in full before
// the settings file is read, so a refused one changes nothing.
void SetDeliveryAddress(const fs::path& appDir, const std::string& url) {
    if (const std::string refused = http::Client::CheckUrl(url); !refused.empty())
        throw ArgumentException("content server address \"" + url + "\": " + refused);
    if (url.ends_with("/")) throw ArgumentException("content server address \"" + url + "\" ends with '/'");
    const fs::path file = appDir / "Resources" / "GlobalSetting.asset.json";
    nlohmann::json setting = ParseBoundedJson(ReadFileText(file, 1 << 20), file.string(), 1 << 20, 8);
    // is_object has to be tested first, because value() throws on other JSON types. The type test
    // keeps a different asset under this file name from being edited.
    if (!setting.is_object() || setting.value("type", "") != "VornGame.Loader.GlobalSetting" ||
        !setting.contains("fields") || !setting["fields"].is_object())
        throw FormatException(file.string() + " is not a GlobalSetting asset");
    // The two fields are set together and the others keep their values, though the file is written
    // anew with sorted keys and an indent of 2.
    setting["fields"]["useLocalCdn"] = false;
    setting["fields"]["cdnUrl"] = url;
    WriteFileAtomic(file, setting.dump(2) + "\n");
}

// Throws when the key, signature or manifest can't be used, since nothing could be compared then.
// Faults in single bundles are collected, so one run reports them together.
std::vector<std::string> VerifyPackage(const VerifyOptions& options) {
    const fs::path keyFile =
        options.publicKeyFile.empty() ? options.dir / std::string(BuiltinLayout::PublicKeyName) : options.publicKeyFile;
    std::error_code error;
    // Tests only the default location, where a missing key has a likely cause worth explaining. A
    // key file named by the caller goes straight to LoadPublicKeyFile.
    if (options.publicKeyFile.empty() && !fs::exists(keyFile, error))
        throw IOException(options.dir.string() + " holds no key (" + std::string(BuiltinLayout::PublicKeyName) +
                          "): a delivery folder holds no key; name the public key with --pub KEYFILE, e.g. the " +
                          std::string(BuiltinLayout::PublicKeyName) + " written by keygen or the one in " +
                          "APPDIR/BuiltinFiles/" + options.package + "/");
    const auto publicKey = LoadPublicKeyFile(keyFile);
    // Comes before any bundle is looked at, as the sizes and hashes compared below are taken from
    // this manifest.
    const PackageFiles files = LoadVerifiedPackageFiles(options.dir, options.package, publicKey);
    const Manifest& manifest = files.manifest;
    Say(options.progress, "manifest " + manifest.package + " " + manifest.version + ": signature and hash good, " +
                              std::to_string(manifest.bundles.size()) + " bundles, " +
                              std::to_string(manifest.assets.size()) + " assets");

    // Points into the bundles of `files.manifest`, which therefore has to stay alive and unchanged
    // until the loop below ends.
    std::vector<const BundleInfo*> toCheck;
    const fs::path listFile = options.dir / std::string(BuiltinLayout::FileListName);
    std::vector<std::string> problems;
    // The file list marks a built-in folder, which may hold just some of the bundles; only those
    // listed are checked. Without it each bundle of the manifest must be there.
    if (fs::exists(listFile)) {
        for (const std::string& name : ParseBuiltinFileList(ReadFileText(listFile, MaxManifestBytes))) {
            auto it = std::find_if(manifest.bundles.begin(), manifest.bundles.end(),
                                   [&](const BundleInfo& b) { return b.file == name; });
            if (it == manifest.bundles.end())
                problems.push_back("built-in file " + name + " is not a bundle of the manifest");
            else
                toCheck.push_back(&*it);
        }
    } else {
        for (const BundleInfo& bundle : manifest.bundles) toCheck.push_back(&bundle);
    }

    // The tests run from cheap to costly: presence, size, hash, then the content. A file that
    // fails one isn't put through the next, so a truncated bundle gives one clear problem instead
    // of several.
    for (std::size_t i = 0; i < toCheck.size(); ++i) {
        const BundleInfo& bundle = *toCheck[i];
        const fs::path path = options.dir / bundle.file;
        // The count so far decides the verdict for this bundle: with 2 before and 4 after, two of
        // the problems are its own and it is reported as BAD.
        const std::size_t before = problems.size();
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (error) {
            problems.push_back(bundle.file + ": missing");
        } else if (size != bundle.size) {
            problems.push_back(bundle.file + ": " + std::to_string(size) + " bytes, manifest says " +
                               std::to_string(bundle.size));
        } else if (Sha256FileHex(path) != bundle.sha256) {
            problems.push_back(bundle.file + ": SHA-256 differs from the manifest");
        } else {
            try {
                // A matching hash shows only that these are the bytes the manifest describes.
                // Opening the bundle also tests that it can be decoded with the given keys.
                const BundleReader reader = BundleReader::FromFile(path, bundle.scramble, options.keys);
                if (reader.BundleName() != bundle.name)
                    problems.push_back(bundle.file + ": table names bundle \"" + reader.BundleName() + "\"");
                // Goes from the manifest to the bundle and finds listed assets that are absent or
                // differ in kind or name.
                for (const AssetInfo* asset : manifest.AssetsOfBundle(bundle.name)) {
                    const BundleEntry* entry = reader.FindByLocation(asset->location);
                    if (!entry || entry->kind != asset->type || entry->name != asset->name)
                        problems.push_back(bundle.file + ": asset " + asset->location + " missing or different");
                }
                // Covers the other direction by count: if the manifest lists 3 assets and the
                // bundle holds 4, one is unlisted even though the loop above found its three.
                if (reader.Entries().size() != manifest.AssetsOfBundle(bundle.name).size())
                    problems.push_back(bundle.file + ": holds assets the manifest does not list");
            } catch (const Exception& e) {
                // Recorded like any other problem, so a bundle that can't be opened doesn't keep
                // the later ones from being checked.
                problems.push_back(bundle.file + ": " + e.Message());
            }
        }
        Say(options.progress, "[" + std::to_string(i + 1) + "/" + std::to_string(toCheck.size()) + "] " + bundle.file +
                                  (problems.size() == before ? ": ok" : ": BAD"));
    }
    // Empty when no check found a fault.
    return problems;
}

}  // namespace vorn::pack
