#pragma once
// An item of a UI package.

#include <string>

#include "platform/rt/Type.h"
#include "platform/ui/UITypes.h"

namespace vorn::ui {

class UIPackage;

// An atlas, sprite, texture, sound or skeleton of a package. Resource-bearing
// items (all but sprites) get their asset from the package's resource loader.
class PackageItem : public RefCounted {
    VORN_CLASS(PackageItem, RefCounted)
public:
    PackageItemType Type() const { return type_; }
    const std::string& Name() const { return name_; }
    // File of the resource in the editor's project ("atlas0.png"); "" for sprites.
    const std::string& File() const { return file_; }
    // For sprites: the atlas item and the rectangle in it.
    const std::string& AtlasName() const { return atlas_; }
    const float* Rect() const { return rect_; }
    bool HasResource() const { return type_ != PackageItemType::Sprite; }
    AssetKind Kind() const;

    // Back-link; null once the package object is gone (a removed package stays its owner).
    UIPackage* Owner() const { return owner_; }
    const Ref<RefCounted>& Asset() const { return asset_; }
    ReleaseMode AssetReleaseMode() const { return releaseMode_; }

private:
    friend class UIPackage;
    PackageItemType type_ = PackageItemType::Texture;
    std::string name_, file_, atlas_;
    float rect_[4] = {0, 0, 0, 0};
    UIPackage* owner_ = nullptr;
    Ref<RefCounted> asset_;
    ReleaseMode releaseMode_ = ReleaseMode::None;
};

}  // namespace vorn::ui
