#pragma once
// The asset objects a package loads. They are engine objects: named after the asset, and destroyed when
// their bundle is unloaded, so a Ref kept past the unload compares equal to none. Settings assets are
// engine::SettingsAsset subclasses, created by their registered type name. Templates are dormant
// engine::SceneObject trees (built from the engine's object description, never woken, in no scene); copies
// are made with engine::Object::Instantiate.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/BundleFile.h"
#include "platform/assets/PngDecode.h"
#include "platform/engine/Object.h"
#include "platform/engine/SettingsAsset.h"

namespace vorn::assets {

class Asset : public engine::Object {
    VORN_CLASS(Asset, engine::Object)
public:
    Asset() = default;
    explicit Asset(std::string name) : Object(std::move(name)) {}
};

// Text, raw bytes (code images among them) and UI package descriptions.
class TextAsset : public Asset {
    VORN_CLASS(TextAsset, Asset)
public:
    TextAsset() = default;
    TextAsset(std::string name, Bytes bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    const Bytes& GetBytes() const { return bytes_; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

private:
    Bytes bytes_;
};

// A decoded image: RGBA, 8 bits a channel, rows top to bottom.
class Texture : public Asset {
    VORN_CLASS(Texture, Asset)
public:
    Texture() = default;
    Texture(std::string name, int width, int height, Bytes pixels)
        : Asset(std::move(name)), width_(width), height_(height), owned_(std::move(pixels)) {}
    // Keeps the decoder's buffer as it is (no copy).
    Texture(std::string name, DecodedImage image)
        : Asset(std::move(name)), width_(image.width), height_(image.height), decoded_(std::move(image.pixels)) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::span<const std::uint8_t> Pixels() const { return decoded_.Size() ? decoded_.Span() : std::span(owned_); }

private:
    int width_ = 0, height_ = 0;
    Bytes owned_;
    PixelBuffer decoded_;
};

struct SpriteRectF {
    float x = 0, y = 0, width = 0, height = 0;
};

// A rectangle of a texture.
class Sprite : public Asset {
    VORN_CLASS(Sprite, Asset)
public:
    Sprite() = default;
    Sprite(std::string name, Ref<Texture> texture, SpriteRectF rect)
        : Asset(std::move(name)), texture_(std::move(texture)), rect_(rect) {}
    const Ref<Texture>& GetTexture() const { return texture_; }
    const SpriteRectF& Rect() const { return rect_; }

private:
    Ref<Texture> texture_;
    SpriteRectF rect_;
};

// A texture cut into named sprites; the sprites are its sub-assets.
class SpriteAtlas : public Asset {
    VORN_CLASS(SpriteAtlas, Asset)
public:
    SpriteAtlas() = default;
    SpriteAtlas(std::string name, Ref<Texture> texture, std::vector<Ref<Sprite>> sprites)
        : Asset(std::move(name)), texture_(std::move(texture)), sprites_(std::move(sprites)) {}
    const Ref<Texture>& GetTexture() const { return texture_; }
    const std::vector<Ref<Sprite>>& Sprites() const { return sprites_; }
    // The first sprite of that name, or none.
    Ref<Sprite> GetSprite(std::string_view name) const;

private:
    Ref<Texture> texture_;
    std::vector<Ref<Sprite>> sprites_;
};

// PCM audio from a WAV file: the header decoded, the sample data kept as stored.
class AudioClip : public Asset {
    VORN_CLASS(AudioClip, Asset)
public:
    AudioClip() = default;
    AudioClip(std::string name, int channels, int frequency, int bitsPerSample, Bytes data);
    // Seconds.
    float Length() const { return length_; }
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    int Samples() const { return samples_; }
    int BitsPerSample() const { return bitsPerSample_; }
    const Bytes& Data() const { return data_; }

private:
    int channels_ = 0, frequency_ = 0, bitsPerSample_ = 0, samples_ = 0;
    float length_ = 0;
    Bytes data_;
};

// Skeletal animation data: the animations it holds and their durations (seconds), in file order.
// File: {"animations": [{"name": "idle", "duration": 1.5}, ...]} (file order) or
// {"animations": {"idle": {"duration": 1.5}, ...}} (name order); other members are ignored.
class SkeletonData : public Asset {
    VORN_CLASS(SkeletonData, Asset)
public:
    struct Animation {
        std::string name;
        float duration = 0;
    };
    SkeletonData() = default;
    SkeletonData(std::string name, std::vector<Animation> animations, std::string json)
        : Asset(std::move(name)), animations_(std::move(animations)), json_(std::move(json)) {}
    const std::vector<Animation>& Animations() const { return animations_; }
    // The animation of that name, or null.
    const Animation* FindAnimation(std::string_view name) const;
    const std::string& Json() const { return json_; }

private:
    std::vector<Animation> animations_;
    std::string json_;
};

// An asset that a settings asset references by location ({"asset": location}, see engine/SettingsAsset.h),
// and what keeps its bundle loaded when that is not the settings asset's own bundle.
struct ReferencedAsset {
    Ref<engine::Object> object;
    Ref<RefCounted> holder;
};
// Resolves a location for the bundle being decoded; throws FormatException when the location is not in that
// bundle or one of its dependencies.
using AssetReferenceResolver = std::function<ReferencedAsset(const std::string& location)>;

// Builds the asset object of a bundle entry. Sub-assets (an atlas's sprites, the one sprite of a texture,
// otherwise the asset itself) are appended to `subAssets` when given. Throws vorn::FormatException with
// the location and what is wrong; a settings type that is not registered or not an engine::SettingsAsset
// is an error, never a guess. Asset references of a settings asset go to `resolver` (refused without one);
// the settings asset holds what the resolver says keeps them loaded.
Ref<engine::Object> DecodeAsset(const BundleEntry& entry, std::span<const std::uint8_t> payload,
                                std::vector<Ref<engine::Object>>* subAssets = nullptr,
                                const AssetReferenceResolver* resolver = nullptr);

// Bounds applied while decoding.
inline constexpr int MaxTextureDimension = MaxImageDimension;
inline constexpr std::size_t MaxSettingsJsonBytes = 16u << 20;
inline constexpr int MaxJsonDepth = 64;

}  // namespace vorn::assets
