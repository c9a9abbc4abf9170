#pragma once
// Small shared types of the UI toolkit: colours, kinds of package assets,
// release modes, easing, screen matching, the description error and the
// process-wide settings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rt/Enum.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"

namespace vorn::ui {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// The kind of asset a package item needs from its resource loader.
enum class AssetKind { Texture, AudioClip, Skeleton };
VORN_ENUM(AssetKind, Texture, AudioClip, Skeleton)

enum class PackageItemType { Atlas, Sprite, Texture, Sound, Skeleton };
VORN_ENUM(PackageItemType, Atlas, Sprite, Texture, Sound, Skeleton)

// What the toolkit does with an item's asset when it lets the item go.
enum class ReleaseMode { None, Destroy, Unload };
VORN_ENUM(ReleaseMode, None, Destroy, Unload)

enum class EaseType {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    BackIn,
    BackOut,
    BackInOut
};
VORN_ENUM(EaseType, Linear, SineIn, SineOut, SineInOut, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut,
          BackIn, BackOut, BackInOut)

// Eased progress for t in [0, 1] (clamped; NaN counts as 0): the tween engine's curve of the same name.
float Ease(EaseType type, float t);

enum class ScreenMatchMode { MatchWidthOrHeight, MatchWidth, MatchHeight };
VORN_ENUM(ScreenMatchMode, MatchWidthOrHeight, MatchWidth, MatchHeight)

// A malformed package description or string table. The message is
// "<element path>: <reason>", e.g. "package/component[Main]/button[start]: bad number 'x'".
class PackageFormatError : public FormatException {
public:
    PackageFormatError(std::string path, std::string reason)
        : FormatException(path.empty() ? reason : path + ": " + reason),
          path_(std::move(path)),
          reason_(std::move(reason)) {}
    const char* KindName() const noexcept override { return "vorn.ui.PackageFormatError"; }
    const std::string& Path() const noexcept { return path_; }
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

class PackageItem;

// Bounds of every description and string table the toolkit reads.
struct UILimits {
    static constexpr std::size_t kMaxDescriptionBytes = 1 << 20;
    static constexpr int kMaxDepth = 32;
    // Objects of one instantiated component, references expanded.
    static constexpr int kMaxObjects = 10000;
    // Elements of one description or string table.
    static constexpr int kMaxElements = 20000;
    static constexpr std::size_t kMaxNameLength = 256;
};

class UIConfig {
public:
    // Font of text fields that name none.
    static inline std::string defaultFont;
    // Colour (and opacity in alpha) of the layer drawn under modal windows.
    static inline Color modalLayerColor{0.2f, 0.2f, 0.2f, 0.5f};
    // When set, removing a package releases every item asset with Unload,
    // whatever mode it was given; otherwise each item's own mode applies.
    static inline bool unloadBundleOnRemove = true;
    // Called for an item asset released with Destroy or Unload (the asset
    // system frees it); with none set, dropping the reference is all.
    static inline std::function<void(RefCounted& asset, ReleaseMode mode)> assetReleaser;
    // Folder of packages added from built-in resources (AddPackage(path)); empty: the application's
    // built-in resources, <app>/Resources.
    static inline std::filesystem::path builtinRoot;

    // Back to the defaults above (tests, shutdown).
    static void Reset() {
        defaultFont.clear();
        modalLayerColor = Color{0.2f, 0.2f, 0.2f, 0.5f};
        unloadBundleOnRemove = true;
        assetReleaser = nullptr;
        builtinRoot.clear();
    }
};

}  // namespace vorn::ui
