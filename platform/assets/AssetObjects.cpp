/*
 * Turns the stored bytes of one bundle entry into an engine object. DecodeAsset picks a decoder by
 * the entry's kind, and each decoder checks its input and throws on the first thing wrong, without
 * naming the asset; DecodeAsset adds the location in one place. Settings assets take an extra
 * path: while their fields are read, a reference scope sends asset references to the caller's
 * resolver, and the new asset keeps what the resolver returns as holder. Nothing is cached here,
 * so decoding the same entry twice gives two objects.
 */
#include "platform/assets/AssetObjects.h"

#include <cstring>
#include <limits>

#include "platform/engine/ObjectDescription.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Module.h"

// Each class declared with VORN_CLASS in the header is paired with a line here.
VORN_TYPE(vorn::assets::Asset);
VORN_TYPE(vorn::assets::TextAsset);
VORN_TYPE(vorn::assets::Texture);
VORN_TYPE(vorn::assets::Sprite);
VORN_TYPE(vorn::assets::SpriteAtlas);
VORN_TYPE(vorn::assets::AudioClip);
VORN_TYPE(vorn::assets::SkeletonData);

namespace vorn::assets {

// Linear search in stored order. When two sprites share a name, the later one is reachable only
// through Sprites().
Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& sprite : sprites_)
        if (sprite->Name() == name) return sprite;
    return {};
}

AudioClip::AudioClip(std::string name, int channels, int frequency, int bitsPerSample, Bytes data)
    : Asset(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      bitsPerSample_(bitsPerSample),
      data_(std::move(data)) {
    // A frame is one sample for each channel: 2 channels at 16 bits make 4 bytes, so 176400 bytes
    // are 44100 samples, and at 44100 Hz the length is 1 second. A partial frame at the end is not
    // counted, though its bytes stay in data_. The zero tests keep the divisions valid for clips
    // built with zero values.
    const std::size_t frameBytes = static_cast<std::size_t>(channels_) * static_cast<std::size_t>(bitsPerSample_ / 8);
    samples_ = frameBytes == 0 ? 0 : static_cast<int>(data_.size() / frameBytes);
    length_ = frequency_ == 0 ? 0.0f : static_cast<float>(static_cast<double>(samples_) / frequency_);
}

// The pointer leads into animations_, which does not change after construction, so it is valid as
// long as this object lives.
const SkeletonData::Animation* SkeletonData::FindAnimation(std::string_view name) const {
    for (const auto& animation : animations_)
        if (animation.name == name) return &animation;
    return nullptr;
}

namespace {

// Little-endian, put together byte by byte so that neither the alignment of p nor the host's byte
// order matters: 10 00 00 00 in hex gives 16. The casts come before the shifts because a byte
// promoted to int could overflow when shifted by 24. The caller makes sure four bytes are there.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// A view, not a copy: it must not outlive the payload, and no terminating zero follows it.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Serves both plain textures and atlases. The decoded image goes to the Texture constructor that
// keeps the decoder's buffer.
Ref<Texture> DecodeTexture(const std::string& name, std::span<const std::uint8_t> payload) {
    return MakeRef<Texture>(name, DecodePng(payload, MaxTextureDimension));
}

// Walks the chunks that follow the 12-byte file header, skips those it does not know, and returns
// at the first data chunk. Chunks after that one are not looked at.
Ref<AudioClip> DecodeWav(const std::string& name, std::span<const std::uint8_t> payload) {
    if (payload.size() < 12 || std::memcmp(payload.data(), "RIFF", 4) != 0 ||
        std::memcmp(payload.data() + 8, "WAVE", 4) != 0)
        throw FormatException("not a WAV file");
    int channels = 0, frequency = 0, bits = 0;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= payload.size()) {
        const std::uint8_t* chunk = payload.data() + pos;
        const std::uint64_t size = U32(chunk + 4);
        const std::size_t body = pos + 8;
        // Compared by subtraction, which cannot go below zero: the loop condition guarantees that
        // body is at most the payload size. From here on the whole chunk is known to be in the
        // payload.
        if (size > payload.size() - body) throw FormatException("WAV chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The fields read below end at byte 15 of the chunk body, so 16 bytes are the least
            // that will do.
            if (size < 16) throw FormatException("WAV format chunk too short");
            const std::uint8_t* f = payload.data() + body;
            const std::uint16_t format = U16(f);
            if (format != 1 && format != 3 && format != 0xFFFE)
                throw FormatException("WAV format " + std::to_string(format) + " is not PCM");
            channels = U16(f + 2);
            // A rate above 2147483647 turns negative in this cast and is then refused by the range
            // check.
            frequency = static_cast<int>(U32(f + 4));
            bits = U16(f + 14);
            // At least one channel and a whole number of bytes per sample mean that the frame size
            // AudioClip computes is never zero for a decoded file.
            if (channels < 1 || channels > 32 || frequency < 1 || frequency > 768000 || bits < 8 || bits > 64 ||
                bits % 8 != 0)
                throw FormatException("WAV format values out of range");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The clip is built as soon as its data is found, so the format values must be known
            // by then.
            if (!haveFormat) throw FormatException("WAV data before its format chunk");
            Bytes data(payload.begin() + static_cast<std::ptrdiff_t>(body),
                       payload.begin() + static_cast<std::ptrdiff_t>(body + size));
            return MakeRef<AudioClip>(name, channels, frequency, bits, std::move(data));
        }
        // Chunks start at even offsets, so an odd size is followed by one padding byte: a chunk at
        // 36 with size 5 has its body at 44, and the next chunk starts at 50, not 49.
        pos = body + static_cast<std::size_t>(size) + (size & 1);
    }
    throw FormatException("WAV file without a data chunk");
}

// Settings references: built-in resources through the engine, assets through the bundle's resolver.
class BundleSettingsContext : public engine::SettingsReferenceContext {
public:
    BundleSettingsContext(const BundleEntry& entry, engine::SettingsAsset& asset,
                          const AssetReferenceResolver* resolver)
        : SettingsReferenceContext(entry.location), asset_(asset), resolver_(resolver) {}

protected:
    // Checks what the resolver found before the field gets it, so a missing asset or one of the
    // wrong type fails the whole settings asset with a message naming the reference.
    Ref<engine::Object> ResolveAsset(const std::string& location, const rt::Type* expected) override {
        if (!resolver_) return SettingsReferenceContext::ResolveAsset(location, expected);
        ReferencedAsset found = (*resolver_)(location);
        if (!found.object) throw FormatException("the asset \"" + location + "\" did not load");
        if (!found.object->GetType()->IsAssignableTo(expected))
            throw FormatException("the asset \"" + location + "\" is a " + found.object->GetType()->Name() +
                                  ", not a " + expected->Name());
        // Done only after both checks, so a refused reference adds no holder. The holder has to
        // last as long as the settings asset, because the object may live in another bundle.
        asset_.HoldWhileAlive(std::move(found.holder));
        return found.object;
    }
    void UnknownField(const rt::Type&, const std::string&) override {
        // Members the type no longer has are skipped, as a renamed or removed field would be.
    }

private:
    // Both members are borrowed; the context exists only during one DecodeSettings call.
    engine::SettingsAsset& asset_;
    const AssetReferenceResolver* resolver_;
};

// The type name comes from the bundle entry, so it is looked up and checked before the payload is
// parsed or an object created.
Ref<engine::SettingsAsset> DecodeSettings(const BundleEntry& entry, std::span<const std::uint8_t> payload,
                                          const AssetReferenceResolver* resolver) {
    const rt::Type* type = rt::FindType(entry.settingsType);
    if (!type) throw FormatException("settings type " + entry.settingsType + " is not registered");
    if (!type->IsAssignableTo(rt::TypeOf<engine::SettingsAsset>()))
        throw FormatException("type " + entry.settingsType + " is not a settings asset");
    if (!type->CanCreate()) throw FormatException("settings type " + entry.settingsType + " cannot be created");
    const nlohmann::json fields =
        ParseBoundedJson(AsText(payload), "settings asset", MaxSettingsJsonBytes, MaxJsonDepth);
    if (!fields.is_object()) throw FormatException("settings asset is not a JSON object");
    Ref<RefCounted> created = type->Create();
    Ref<engine::SettingsAsset> asset = RefCast<engine::SettingsAsset>(created);
    if (!asset) throw FormatException("type " + entry.settingsType + " did not create a settings asset");
    asset->SetName(entry.name);
    // The scope must be open before ReadFields, as references are resolved while the fields are
    // read. It is declared after the context and so closes before the context is gone.
    BundleSettingsContext context(entry, *asset, resolver);
    rt::ReferenceScope scope(context);
    try {
        rt::ReadFields(*asset, type, fields);
    } catch (...) {
        // What it already holds goes with it.
        engine::Object::DestroyImmediate(asset.Get());
        throw;
    }
    return asset;
}

Ref<SkeletonData> DecodeSkeleton(const std::string& name, std::span<const std::uint8_t> payload) {
    const nlohmann::json json = ParseBoundedJson(AsText(payload), "skeleton", MaxSettingsJsonBytes, MaxJsonDepth);
    if (!json.is_object()) throw FormatException("skeleton data is not a JSON object");
    std::vector<SkeletonData::Animation> animations;
    // The upper bound is tested on the double, before the narrowing to float: 1e39 is a valid JSON
    // number but larger than a float can hold.
    const auto readDuration = [](const nlohmann::json& holder, const std::string& where) {
        const auto& duration = RequireMember(holder, "duration", "skeleton", where);
        if (!duration.is_number() || !(duration.get<double>() >= 0) ||
            duration.get<double>() > std::numeric_limits<float>::max())
            throw FormatException("skeleton: " + where + ".duration is not a non-negative number");
        return duration.get<float>();
    };
    // The contains test must come first, since operator[] on a const JSON object is undefined for
    // a missing key. Without the member the list stays empty, which is not an error.
    if (json.contains("animations") && json["animations"].is_object()) {
        for (auto it = json["animations"].begin(); it != json["animations"].end(); ++it) {
            const std::string where = "animations." + it.key();
            if (!it.value().is_object()) throw FormatException("skeleton: " + where + " is not an object");
            animations.push_back({it.key(), readDuration(it.value(), where)});
        }
    } else if (json.contains("animations")) {
        const auto& list = json["animations"];
        if (!list.is_array()) throw FormatException("skeleton: animations is neither an array nor an object");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "animations[" + std::to_string(i) + "]";
            if (!list[i].is_object()) throw FormatException("skeleton: " + where + " is not an object");
            SkeletonData::Animation animation;
            animation.name = RequireString(list[i], "name", "skeleton", where, 255);
            animation.duration = readDuration(list[i], where);
            animations.push_back(std::move(animation));
        }
    }
    // The full text is copied along with the parsed list, so members ignored here can still be
    // read through Json().
    return MakeRef<SkeletonData>(name, std::move(animations), std::string(AsText(payload)));
}

// Allows two levels of JSON nesting for each level of objects.
static_assert(MaxTemplateJsonDepth >= 2 * engine::kMaxObjectDepth, "templates must nest as deep as the engine allows");

// A dormant object tree from the engine's object description, named after the asset unless it names itself.
Ref<engine::SceneObject> DecodeTemplate(const BundleEntry& entry, std::span<const std::uint8_t> payload) {
    nlohmann::json description =
        ParseBoundedJson(AsText(payload), "template", engine::kMaxDescriptionBytes, MaxTemplateJsonDepth);
    if (!description.is_object()) throw FormatException("template is not a JSON object");
    if (!description.contains("name")) description["name"] = entry.name;
    return engine::BuildDormantObject(description, entry.location);
}

}  // namespace

// Exceptions derived from std::exception leave as FormatException too, so callers see one type,
// with text such as "asset sounds/click: WAV file without a data chunk".
Ref<engine::Object> DecodeAsset(const BundleEntry& entry, std::span<const std::uint8_t> payload,
                                std::vector<Ref<engine::Object>>* subAssets, const AssetReferenceResolver* resolver) {
    Ref<engine::Object> asset;
    try {
        switch (entry.kind) {
            case AssetKind::Text:
            case AssetKind::Bytes:
            case AssetKind::UIPackage:
                // The bytes are copied because the payload is only a span over the caller's
                // memory.
                asset = MakeRef<TextAsset>(entry.name, Bytes(payload.begin(), payload.end()));
                break;
            case AssetKind::Texture: {
                Ref<Texture> texture = DecodeTexture(entry.name, payload);
                if (subAssets) {
                    SpriteRectF whole{0, 0, static_cast<float>(texture->Width()),
                                      static_cast<float>(texture->Height())};
                    Ref<Sprite> sprite = MakeRef<Sprite>(entry.name, texture, whole);
                    subAssets->push_back(sprite);
                }
                asset = texture;
                break;
            }
            case AssetKind::SpriteAtlas: {
                Ref<Texture> texture = DecodeTexture(entry.name, payload);
                std::vector<Ref<Sprite>> sprites;
                for (const SpriteRect& r : entry.sprites) {
                    // Added in 64 bits so that large values cannot wrap: x 4294967290 plus width
                    // 10 would be 4 in 32 bits and pass. A sprite may touch the edge: x 32 with
                    // width 32 fits an image 64 wide.
                    if (std::uint64_t{r.x} + r.width > static_cast<std::uint64_t>(texture->Width()) ||
                        std::uint64_t{r.y} + r.height > static_cast<std::uint64_t>(texture->Height()))
                        throw FormatException("sprite " + r.name + " lies outside the atlas image");
                    auto sprite =
                        MakeRef<Sprite>(r.name, texture,
                                        SpriteRectF{static_cast<float>(r.x), static_cast<float>(r.y),
                                                    static_cast<float>(r.width), static_cast<float>(r.height)});
                    sprites.push_back(sprite);
                }
                // Must come before the next statement, which moves the sprites into the atlas.
                // Both lists then refer to the same sprite objects.
                if (subAssets) subAssets->insert(subAssets->end(), sprites.begin(), sprites.end());
                asset = MakeRef<SpriteAtlas>(entry.name, texture, std::move(sprites));
                break;
            }
            case AssetKind::AudioClip:
                asset = DecodeWav(entry.name, payload);
                break;
            case AssetKind::Settings:
                asset = DecodeSettings(entry, payload, resolver);
                break;
            case AssetKind::Skeleton:
                asset = DecodeSkeleton(entry.name, payload);
                break;
            case AssetKind::Template:
                asset = DecodeTemplate(entry, payload);
                break;
        }
    } catch (const FormatException& e) {
        throw FormatException("asset " + entry.location + ": " + e.Message());
    } catch (const std::exception& e) {
        throw FormatException("asset " + entry.location + ": " + e.what());
    }
    // Textures and atlases have added their sprites above; for other kinds the asset is its own
    // sub-asset.
    if (subAssets && entry.kind != AssetKind::Texture && entry.kind != AssetKind::SpriteAtlas)
        subAssets->push_back(asset);
    return asset;
}

}  // namespace vorn::assets
