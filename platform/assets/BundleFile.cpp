/*
 * Packs assets into one bundle image and reads such an image back, refusing anything malformed
 * before a caller can see an entry. An image is an 8-byte header, a JSON table and the payloads
 * joined end to end. The writer gathers entries and payloads through Add, and Finish lays them
 * out. The reader works from the front: header, table, then each entry checked against the payload
 * bytes that are really there, after which lookups and payload views need no further checks. Bad
 * input raises ArgumentException when writing and FormatException when reading. CheckAssetPayload
 * stands apart from both and judges a payload's content by its kind.
 */
#include "platform/assets/BundleFile.h"

#include <cstring>

#include "platform/assets/PngDecode.h"
#include "platform/assets/SafeName.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

constexpr char Magic[4] = {'V', 'B', 'N', '1'};
// The four magic bytes, then the table's length as a 32-bit little-endian number.
constexpr std::size_t HeaderBytes = 8;
constexpr std::string_view What = "bundle";

struct KindName {
    AssetKind kind;
    std::string_view name;
};
// Both directions of the name mapping use this table, and the names are stored in bundles, so
// changing one makes existing bundles with the old name unreadable. A kind left out here would be
// written as "bytes" and come back as that.
constexpr KindName KindNames[] = {
    {AssetKind::Text, "text"},         {AssetKind::Bytes, "bytes"},         {AssetKind::Texture, "texture"},
    {AssetKind::SpriteAtlas, "atlas"}, {AssetKind::AudioClip, "audio"},     {AssetKind::Settings, "settings"},
    {AssetKind::Skeleton, "skeleton"}, {AssetKind::UIPackage, "uipackage"}, {AssetKind::Template, "template"},
};

// Assembled byte by byte, so the result does not depend on the machine's byte order: 2C 01 00 00
// gives 300. The casts come before the shifts because a promoted byte of 0x80 or more, shifted by
// 24, would not fit a signed int.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Names and per-kind data of an entry, shared by the writer (ArgumentException) and the reader.
std::optional<std::string> EntryError(const BundleEntry& entry) {
    if (auto error = SafeNameError(entry.location, SafeNameKind::Path)) return "location: " + *error;
    if (auto error = SafeNameError(entry.name, SafeNameKind::Segment)) return "name: " + *error;
    if (entry.kind == AssetKind::Settings && entry.settingsType.empty()) return "settings asset without settingsType";
    if (entry.settingsType.size() > 512) return "settingsType too long";
    // Finish writes sprites for atlases alone, so on another kind they would be lost without a
    // word.
    if (entry.kind != AssetKind::SpriteAtlas && !entry.sprites.empty()) return "sprites on a non-atlas asset";
    if (entry.sprites.size() > MaxAtlasSprites) return "too many sprites";
    for (const SpriteRect& sprite : entry.sprites)
        if (auto error = SafeNameError(sprite.name, SafeNameKind::Segment)) return "sprite name: " + *error;
    return std::nullopt;
}

}  // namespace

std::string_view AssetKindName(AssetKind kind) {
    for (const auto& entry : KindNames)
        if (entry.kind == kind) return entry.name;
    return "bytes";
}

// Unlike AssetKindName this has no fallback: an unknown name gives nullopt, which the reader turns
// into an error.
std::optional<AssetKind> ParseAssetKind(std::string_view name) {
    for (const auto& entry : KindNames)
        if (entry.name == name) return entry.kind;
    return std::nullopt;
}

BundleWriter::BundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {
    // Checks the member, as the parameter has already been moved from.
    CheckBundleName(bundleName_);
}

// The checks run before anything is appended, so a refused entry leaves the writer as it was. Each
// call compares the location with those of the entries added before; names may repeat.
void BundleWriter::Add(BundleEntry entry, std::span<const std::uint8_t> payload) {
    if (auto error = EntryError(entry)) throw ArgumentException("bundle entry \"" + entry.location + "\": " + *error);
    for (const BundleEntry& existing : entries_)
        if (existing.location == entry.location)
            throw ArgumentException("bundle entry \"" + entry.location + "\": location added twice");
    if (entries_.size() >= MaxBundleEntries) throw ArgumentException("bundle " + bundleName_ + ": too many entries");
    // Overwrites whatever offset and size the caller set. After a first payload of 100 bytes, a
    // second of 20 gets offset 100 and size 20.
    entry.offset = payloads_.size();
    entry.size = payload.size();
    payloads_.insert(payloads_.end(), payload.begin(), payload.end());
    entries_.push_back(std::move(entry));
}

// Changes nothing in the writer, so it may be called again, also after further Adds.
Bytes BundleWriter::Finish() const {
    nlohmann::json list = nlohmann::json::array();
    for (const BundleEntry& entry : entries_) {
        nlohmann::json item{{"name", entry.name},
                            {"location", entry.location},
                            {"kind", AssetKindName(entry.kind)},
                            {"offset", entry.offset},
                            {"size", entry.size}};
        if (!entry.settingsType.empty()) item["settingsType"] = entry.settingsType;
        if (entry.kind == AssetKind::SpriteAtlas) {
            nlohmann::json sprites = nlohmann::json::array();
            for (const SpriteRect& s : entry.sprites)
                sprites.push_back({{"name", s.name}, {"x", s.x}, {"y", s.y}, {"width", s.width}, {"height", s.height}});
            item["sprites"] = std::move(sprites);
        }
        list.push_back(std::move(item));
    }
    // Offsets count from the end of the table, not from the start of the file: the table's length
    // depends on how many digits the offsets take, so file positions could not be known before it
    // is written out.
    const std::string table = nlohmann::json{{"format", 1}, {"bundle", bundleName_}, {"entries", list}}.dump();
    // Tested before the length is narrowed to the header's 32 bits.
    if (table.size() > MaxTableBytes) throw ArgumentException("bundle " + bundleName_ + ": table too large");
    Bytes bytes(HeaderBytes + table.size() + payloads_.size());
    std::memcpy(bytes.data(), Magic, 4);
    const auto size = static_cast<std::uint32_t>(table.size());
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    std::memcpy(bytes.data() + HeaderBytes, table.data(), table.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!payloads_.empty()) std::memcpy(bytes.data() + HeaderBytes + table.size(), payloads_.data(), payloads_.size());
    return bytes;
}

BundleReader BundleReader::FromBytes(Bytes bytes) {
    if (bytes.size() > MaxBundleFileBytes) throw FormatException("bundle: file too large");
    if (bytes.size() < HeaderBytes) throw FormatException("bundle: truncated header");
    if (std::memcmp(bytes.data(), Magic, 4) != 0) throw FormatException("bundle: not a VBN1 file");
    const std::uint32_t tableSize = ReadU32(bytes.data() + 4);
    if (tableSize > MaxTableBytes)
        throw FormatException("bundle: table size " + std::to_string(tableSize) + " too large");
    // The header check above keeps this subtraction from wrapping. In a 100-byte file the table
    // may take up to 92 bytes; 93 counts as truncated.
    if (tableSize > bytes.size() - HeaderBytes) throw FormatException("bundle: truncated table");

    BundleReader reader;
    reader.payloadStart_ = HeaderBytes + tableSize;
    // What is left after the table, possibly zero; the bound for each entry's offset and size.
    const std::uint64_t payloadBytes = bytes.size() - reader.payloadStart_;
    const std::string_view tableText(reinterpret_cast<const char*>(bytes.data() + HeaderBytes), tableSize);
    // The text is a view into bytes, which therefore must stay in place until parsing is done. The
    // table nests five levels at its deepest: root, entries, entry, sprites, sprite.
    const nlohmann::json table = ParseBoundedJson(tableText, What, MaxTableBytes, 8);
    if (RequireUnsigned(table, "format", What, "") != 1) throw FormatException("bundle: unknown format");
    reader.bundleName_ = RequireString(table, "bundle", What, "", MaxPathLength);
    if (auto error = BundleNameError(reader.bundleName_))
        throw FormatException("bundle: unsafe bundle name: " + *error);
    const nlohmann::json& list = RequireMember(table, "entries", What, "");
    if (!list.is_array()) throw FormatException("bundle: entries is not an array");
    if (list.size() > MaxBundleEntries) throw FormatException("bundle: too many entries");

    reader.entries_.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& item = list[i];
        const std::string where = "entries[" + std::to_string(i) + "]";
        BundleEntry entry;
        entry.name = RequireString(item, "name", What, where, MaxSegmentLength);
        entry.location = RequireString(item, "location", What, where, MaxPathLength);
        const std::string kind = RequireString(item, "kind", What, where, 32);
        auto parsedKind = ParseAssetKind(kind);
        if (!parsedKind) throw FormatException("bundle: " + where + ".kind \"" + kind + "\" is unknown");
        entry.kind = *parsedKind;
        entry.offset = RequireUnsigned(item, "offset", What, where, payloadBytes);
        // The offset has to be read first, since it sets the limit for the size. With 120 payload
        // bytes and offset 100, the size may be at most 20. Subtracting instead of adding offset
        // and size means a huge value cannot wrap around and pass.
        entry.size = RequireUnsigned(item, "size", What, where, payloadBytes - entry.offset);
        // Optional here for every kind; EntryError below insists on it for settings.
        if (item.contains("settingsType")) entry.settingsType = RequireString(item, "settingsType", What, where, 512);
        if (entry.kind == AssetKind::SpriteAtlas) {
            const nlohmann::json& sprites = RequireMember(item, "sprites", What, where);
            if (!sprites.is_array() || sprites.size() > MaxAtlasSprites)
                throw FormatException("bundle: " + where + ".sprites is not an array of bounded size");
            for (std::size_t s = 0; s < sprites.size(); ++s) {
                const std::string at = where + ".sprites[" + std::to_string(s) + "]";
                SpriteRect rect;
                rect.name = RequireString(sprites[s], "name", What, at, MaxSegmentLength);
                rect.x = static_cast<std::uint32_t>(RequireUnsigned(sprites[s], "x", What, at, UINT32_MAX));
                rect.y = static_cast<std::uint32_t>(RequireUnsigned(sprites[s], "y", What, at, UINT32_MAX));
                rect.width = static_cast<std::uint32_t>(RequireUnsigned(sprites[s], "width", What, at, UINT32_MAX));
                rect.height = static_cast<std::uint32_t>(RequireUnsigned(sprites[s], "height", What, at, UINT32_MAX));
                entry.sprites.push_back(std::move(rect));
            }
        }
        if (auto error = EntryError(entry)) throw FormatException("bundle: " + where + ": " + *error);
        // The stored index matches the entry's place in entries_, because each round either
        // appends exactly one entry or throws.
        if (!reader.byLocation_.emplace(entry.location, i).second)
            throw FormatException("bundle: " + where + ": location \"" + entry.location + "\" appears twice");
        reader.entries_.push_back(std::move(entry));
    }
    // Moved in last; payload views point into the reader's own copy from here on.
    reader.bytes_ = std::move(bytes);
    return reader;
}

BundleReader BundleReader::FromFile(const std::filesystem::path& file, ScrambleMode mode, const ContentKeys& keys) {
    return FromBytes(ReadStoredBundleFile(file, mode, keys, MaxBundleFileBytes));
}

// The pointer leads into entries_ and is good no longer than the reader's entries are.
const BundleEntry* BundleReader::FindByLocation(std::string_view location) const {
    auto it = byLocation_.find(std::string(location));
    return it == byLocation_.end() ? nullptr : &entries_[it->second];
}

// Names need not be unique, unlike locations: the first match in table order wins, found by a
// linear search.
const BundleEntry* BundleReader::FindByName(std::string_view name) const {
    for (const BundleEntry& entry : entries_)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The entry must come from this reader, whose loading checked its range; no bounds are tested
// here. The span is a view into the reader's bytes and must not outlive them.
std::span<const std::uint8_t> BundleReader::Payload(const BundleEntry& entry) const {
    return {bytes_.data() + payloadStart_ + entry.offset, entry.size};
}

// Returns quietly when the payload fits its kind and throws FormatException otherwise. The sprites
// matter just for the two image kinds.
void CheckAssetPayload(AssetKind kind, std::span<const std::uint8_t> payload, const std::vector<SpriteRect>& sprites) {
    switch (kind) {
        case AssetKind::Text:
        case AssetKind::Bytes:
        case AssetKind::UIPackage:
            // No format is demanded of these kinds, so even an empty payload passes.
            return;
        case AssetKind::Texture:
        case AssetKind::SpriteAtlas: {
            // The decoder's own header check: the packer refuses what the player could not load.
            PngHeader png;
            try {
                png = ReadPngHeader(payload, MaxImageDimension);
            } catch (const FormatException& e) {
                throw FormatException("not a PNG image the player can load: " + e.Message());
            }
            const auto width = static_cast<std::uint32_t>(png.width), height = static_cast<std::uint32_t>(png.height);
            // Each position is compared first, so the subtraction after it cannot wrap. In an
            // image 100 wide, a sprite at x 90 may be 10 wide but not 11; one at x 100 passes the
            // position test yet fails for any width, as zero widths are refused too.
            for (const SpriteRect& s : sprites)
                if (s.width == 0 || s.height == 0 || s.x > width || s.width > width - s.x || s.y > height ||
                    s.height > height - s.y)
                    throw FormatException("sprite \"" + s.name + "\" lies outside the " + std::to_string(width) + "x" +
                                          std::to_string(height) + " image");
            return;
        }
        case AssetKind::AudioClip:
            // The length test comes first so that neither comparison reads past the end. Bytes 4
            // to 7, between the two tags, are not looked at.
            if (payload.size() < 12 || std::memcmp(payload.data(), "RIFF", 4) != 0 ||
                std::memcmp(payload.data() + 8, "WAVE", 4) != 0)
                throw FormatException("not a WAV file");
            return;
        case AssetKind::Settings:
        case AssetKind::Skeleton: {
            const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
            // Valid JSON is not enough: an array or a bare value at the top is refused.
            if (!ParseBoundedJson(text, "asset", MaxBundleFileBytes, 64).is_object())
                throw FormatException("not a JSON object");
            return;
        }
        // Same test as for settings and skeletons, but with the templates' own nesting limit.
        case AssetKind::Template: {
            const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
            if (!ParseBoundedJson(text, "template", MaxBundleFileBytes, MaxTemplateJsonDepth).is_object())
                throw FormatException("not a JSON object");
            return;
        }
    }
}

}  // namespace vorn::assets
