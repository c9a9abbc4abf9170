#pragma once
// UI packages: descriptions (.uipkg XML) registered by name, their items
// and their resource loader, objects created by package and name, string
// branches and the XML string source that sets texts on created objects.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Object.h"
#include "platform/ui/PackageItem.h"

namespace vorn::ui {

namespace detail {
struct Description;
}

// A parsed XML document (well-formed, bounded); the string source is one.
class XmlDocument {
public:
    // PackageFormatError when the text is not well-formed XML or too large.
    static XmlDocument Parse(std::string_view text);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class UIPackage : public RefCounted {
    VORN_CLASS(UIPackage, RefCounted)
public:
    // Asked once per resource-bearing item, when the package is added, with
    // name = asset-name prefix + "_" + file stem and the file's extension
    // (".png"). It answers later through SetItemAsset on the item's owner.
    using LoadResource =
        std::function<void(const std::string& name, const std::string& extension, AssetKind kind, PackageItem& item)>;

    // Registers a package from its description; the same name again returns
    // the registered package unchanged. PackageFormatError on malformed input.
    static Ref<UIPackage> AddPackage(std::string_view description, std::string assetNamePrefix, LoadResource loader);
    static Ref<UIPackage> AddPackage(std::span<const std::byte> description, std::string assetNamePrefix,
                                     LoadResource loader);
    // A package of the built-in resources: the description at `path` + ".uipkg"
    // below UIConfig::builtinRoot, its resources asked from BuiltinResourceLoader.
    static Ref<UIPackage> AddPackage(std::string_view path);
    static void SetBuiltinResourceLoader(LoadResource loader);

    static Ref<UIPackage> GetByName(std::string_view name);
    // Releases the items' assets (see UIConfig::unloadBundleOnRemove);
    // ArgumentException for a name that is not registered.
    static void RemovePackage(std::string_view name);
    static void RemoveAllPackages();
    static std::vector<Ref<UIPackage>> GetPackages();

    // A new object of the component `resName` of the package; none when either is unknown.
    static Ref<Object> CreateObject(std::string_view pkgName, std::string_view resName);
    Ref<Object> CreateObject(std::string_view resName);

    // Current branch of the string source ("en", "zh-CN"; "" = none).
    static void SetBranch(std::string branch);
    static const std::string& Branch();
    // The string source: <strings branch="en"><string key="Pkg/Comp/child#text">...</string></strings>.
    // Texts apply to objects created later, when the source's branch is
    // the current branch or it names none. Replaces the earlier source.
    static void SetStringsSource(const XmlDocument& source);
    static void ClearStringsSource();

    const std::string& Name() const;
    const std::string& AssetNamePrefix() const { return prefix_; }
    const std::vector<Ref<PackageItem>>& Items() const { return items_; }
    Ref<PackageItem> GetItem(std::string_view name) const;
    std::vector<std::string> ComponentNames() const;
    bool IsRemoved() const { return removed_; }
    bool IsAlive() const noexcept override { return !removed_; }

    // Gives an item of this package its asset. After the package was removed
    // the asset is released at once instead.
    void SetItemAsset(PackageItem& item, Ref<RefCounted> asset, ReleaseMode mode);

    const detail::Description& Description() const { return *desc_; }

    UIPackage();
    ~UIPackage() override;

private:
    void ReleaseItems();
    std::shared_ptr<const detail::Description> desc_;
    std::string prefix_;
    std::vector<Ref<PackageItem>> items_;
    bool removed_ = false;
};

// Text trees for tests and debugging: the live object tree (type, name,
// visible, xy, size, scale, pivot, text or value), and a description.
std::string Dump(const Object& obj);
std::string Dump(const Ref<Object>& obj);
std::string DumpPackage(std::string_view description);
std::string DumpPackage(const UIPackage& pkg);

}  // namespace vorn::ui
