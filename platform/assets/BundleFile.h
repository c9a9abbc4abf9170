#pragma once
// The bundle file, "VBN1":
//
//   offset 0   4 bytes  magic "VBN1"
//   offset 4   4 bytes  table size T, unsigned little-endian, at most MaxTableBytes
//   offset 8   T bytes  table of contents, UTF-8 JSON:
//                {"format":1,"bundle":NAME,"entries":[{"name","location","kind","offset","size"
//                  [,"settingsType"] [,"sprites":[{"name","x","y","width","height"}...]]}...]}
//   offset 8+T          payloads; an entry's offset is relative to here, its bytes lie inside the file
//
// Kinds and their payloads: text and bytes (raw bytes), texture (PNG), atlas (PNG, with sprite
// rectangles in the table), audio (WAV), settings (JSON of the asset's fields, its type name in
// "settingsType"), skeleton (JSON), uipackage (UI package XML), template (a scene-object description,
// the JSON of engine/ObjectDescription.h). Entries keep the order the writer was given; locations are
// unique within a bundle, names need not be.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/Hashing.h"
#include "platform/assets/Scramble.h"

namespace vorn::assets {

enum class AssetKind { Text, Bytes, Texture, SpriteAtlas, AudioClip, Settings, Skeleton, UIPackage, Template };

// "text", "bytes", "texture", "atlas", "audio", "settings", "skeleton", "uipackage", "template".
std::string_view AssetKindName(AssetKind kind);
std::optional<AssetKind> ParseAssetKind(std::string_view name);

// Content files of the template kind end in this (as built-in templates do); the asset name is the file
// name without it.
inline constexpr std::string_view TemplateFileSuffix = ".template.json";
// JSON nesting allowed in a template: every object level adds a "children" array and an object.
inline constexpr int MaxTemplateJsonDepth = 2 * 64 + 16;

struct SpriteRect {
    std::string name;
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SpriteRect&) const = default;
};

struct BundleEntry {
    std::string name;      // asset name (file name without its last extension)
    std::string location;  // address inside the package, e.g. "Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes"
    AssetKind kind = AssetKind::Bytes;
    std::string settingsType;         // settings kind only: full type name
    std::vector<SpriteRect> sprites;  // atlas kind only
    std::uint64_t offset = 0;         // into the payload area
    std::uint64_t size = 0;
};

inline constexpr std::uint32_t MaxTableBytes = 16u << 20;
inline constexpr std::size_t MaxBundleEntries = 65536;
inline constexpr std::size_t MaxAtlasSprites = 65536;
inline constexpr std::uint64_t MaxBundleFileBytes = 2ull << 30;

class BundleWriter {
public:
    explicit BundleWriter(std::string bundleName);
    // Validates names and the kind's extra data; throws vorn::ArgumentException. Offset and size are set here.
    void Add(BundleEntry entry, std::span<const std::uint8_t> payload);
    std::size_t Count() const { return entries_.size(); }
    Bytes Finish() const;

private:
    std::string bundleName_;
    std::vector<BundleEntry> entries_;
    Bytes payloads_;
};

class BundleReader {
public:
    // Validates the header, the table and every entry's bounds; throws vorn::FormatException with what is wrong.
    static BundleReader FromBytes(Bytes bytes);
    static BundleReader FromFile(const std::filesystem::path& file, ScrambleMode mode = ScrambleMode::None,
                                 const ContentKeys& keys = {});

    const std::string& BundleName() const { return bundleName_; }
    const std::vector<BundleEntry>& Entries() const { return entries_; }
    const BundleEntry* FindByLocation(std::string_view location) const;
    // The first entry of that name.
    const BundleEntry* FindByName(std::string_view name) const;
    std::span<const std::uint8_t> Payload(const BundleEntry& entry) const;

private:
    BundleReader() = default;
    Bytes bytes_;
    std::size_t payloadStart_ = 0;
    std::string bundleName_;
    std::vector<BundleEntry> entries_;
    std::unordered_map<std::string, std::size_t> byLocation_;
};

// Checks that a payload is what its kind promises (PNG signature and header, RIFF/WAVE, JSON object,
// atlas rectangles inside the image). XML of UI packages is checked by the UI layer, not here.
// Throws vorn::FormatException.
void CheckAssetPayload(AssetKind kind, std::span<const std::uint8_t> payload, const std::vector<SpriteRect>& sprites);

}  // namespace vorn::assets
