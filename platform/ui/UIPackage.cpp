/*
 * Keeps the registry of UI packages and builds object trees from their descriptions. AddPackage
 * parses a description, makes its items, registers the package and then asks the loader for the
 * assets, which come in through SetItemAsset, at once or later. CreateObject hands a definition to
 * a Builder, which creates the nodes recursively and looks up their translated texts. Removing a
 * package takes it off the registry first and then releases its assets; from then on it creates no
 * objects and passes late assets straight to the releaser.
 */
#include "platform/ui/UIPackage.h"

#include <fstream>

#include "platform/engine/Application.h"
#include "platform/rt/Console.h"
#include "platform/ui/Component.h"
#include "platform/ui/Loader.h"
#include "platform/ui/PackageDescription.h"
#include "platform/ui/Widgets.h"

namespace vorn::ui {

namespace {

struct Registry {
    std::vector<Ref<UIPackage>> packages;
    std::string branch;
    std::optional<detail::StringTable> strings;
    UIPackage::LoadResource builtinLoader;
};

// State shared by all the static functions of UIPackage, created on first use.
Registry& R() {
    static Registry r;
    return r;
}

// Gives null when there is no table, the table is for another branch, or the key is missing. A
// table for branch "de" is ignored while the current branch is "fr"; one without a branch serves
// them all. The pointer is good only until the table is replaced or cleared.
const std::string* LookupString(const std::string& key) {
    auto& r = R();
    if (!r.strings || (!r.strings->branch.empty() && r.strings->branch != r.branch)) return nullptr;
    auto it = r.strings->texts.find(key);
    return it == r.strings->texts.end() ? nullptr : &it->second;
}

// Builds objects from a checked description.
class Builder {
public:
    // Keeps references to the package and its description, so a builder must not outlive the
    // package.
    explicit Builder(UIPackage& pkg) : pkg_(pkg), d_(pkg.Description()) {}

    Ref<Component> CreateDefinition(const detail::NodeDesc& def) {
        auto c = MakeRef<Component>();
        c->SetName(def.name);
        c->SetSize(def.width, def.height);
        Fill(*c, def, d_.name + "/" + def.name);
        return c;
    }

private:
    // Controllers and children of a definition (keyed under keyBase) into c.
    void Fill(Component& c, const detail::NodeDesc& def, const std::string& keyBase) {
        // Controllers go in before the children, because CreateNode looks up a child's show
        // controller in its parent.
        for (auto& cd : def.controllers) {
            auto ctrl = MakeRef<Controller>();
            ctrl->SetName(cd.name);
            ctrl->SetPages(cd.pages);
            ctrl->SetSelectedIndex(cd.selected);
            c.AddController(ctrl);
        }
        for (auto& child : def.children) c.AddChild(CreateNode(child, c, keyBase + "/" + child.name));
    }

    // The key is the path for string lookup: node "ok" in definition "Main" of package "Shop" has
    // the key "Shop/Main/ok" and takes its text from "Shop/Main/ok#text". The recursion through
    // referenced components ends because the parser rejects cycles.
    Ref<Object> CreateNode(const detail::NodeDesc& n, Component& parent, const std::string& key) {
        using detail::NodeKind;
        Ref<Object> obj;
        const detail::NodeDesc* def = n.src.empty() ? nullptr : d_.FindComponent(n.src);
        switch (n.kind) {
            case NodeKind::Component:
                obj = MakeRef<Component>();
                break;
            case NodeKind::Button:
                obj = MakeRef<Button>();
                break;
            case NodeKind::Progress:
                obj = MakeRef<ProgressBar>();
                break;
            case NodeKind::Graph: {
                auto g = MakeRef<Graph>();
                if (n.color) g->SetFillColor(*n.color);
                obj = g;
                break;
            }
            case NodeKind::Image: {
                auto img = MakeRef<Image>();
                if (!n.src.empty()) img->SetItem(pkg_.GetItem(n.src));
                obj = img;
                break;
            }
            case NodeKind::Text: {
                auto t = MakeRef<TextField>();
                t->SetFont(n.font);
                if (n.text) t->SetText(*n.text);
                obj = t;
                break;
            }
            case NodeKind::Loader:
                obj = UIObjectFactory::NewLoader();
                break;
        }
        obj->SetName(n.name);
        // A size given on the node wins over that of the definition: with a 200x60 definition, a
        // node without a size becomes 200x60, and one with 100x40 stays 100x40.
        if (def && !n.hasSize)
            obj->SetSize(def->width, def->height);
        else
            obj->SetSize(n.width, n.height);
        obj->SetXY(n.x, n.y);
        obj->SetScale(n.scaleX, n.scaleY);
        obj->SetPivot(n.pivotX, n.pivotY);
        obj->SetVisible(n.visible);
        if (n.data) obj->SetData(*n.data);
        if (!n.showController.empty()) obj->SetShowGear(parent.GetController(n.showController), n.showPages);
        if (auto* c = dynamic_cast<Component*>(obj.Get())) {
            // The definition's content is keyed under the definition's own name, not under this
            // node, so one translation serves every place that uses it. The node's own children
            // follow and are keyed under the node.
            if (def) Fill(*c, *def, d_.name + "/" + def->name);
            Fill(*c, n, key);
        }
        // Buttons and progress bars are finished only here, after Fill has given them their
        // children.
        if (auto* b = dynamic_cast<Button*>(obj.Get())) {
            if (n.title) b->SetTitle(*n.title);
            b->ConstructFromChildren();
        }
        if (auto* p = dynamic_cast<ProgressBar*>(obj.Get())) {
            if (n.max) p->SetMax(*n.max);
            if (n.value) p->SetValue(*n.value);
            p->ConstructFromChildren();
        }
        // Comes after the description's own text and title so that the translation replaces them.
        if (auto* s = LookupString(key + "#text")) obj->SetText(*s);
        // Last: the loader extension may start loading as soon as the url is set.
        if (auto* l = dynamic_cast<Loader*>(obj.Get())) l->SetUrl(n.url);
        return obj;
    }

    UIPackage& pkg_;
    const detail::Description& d_;
};

// Does nothing for a null asset, for mode None or when no releaser is set. The by-value reference
// keeps the asset alive during the releaser's call.
void ReleaseAsset(Ref<RefCounted> asset, ReleaseMode mode) {
    if (asset && mode != ReleaseMode::None && UIConfig::assetReleaser) UIConfig::assetReleaser(*asset, mode);
}

std::string ReadBuiltin(std::string_view path) {
    // Built-in paths come from content: plain relative segments only.
    std::string p(path);
    // Checks one segment per round: "ui/Main" passes as "ui" and "Main", while "a//b", "a/" and
    // "a/../b" throw.
    std::size_t start = 0;
    for (;;) {
        auto slash = p.find('/', start);
        auto seg = std::string_view(p).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty() || seg == "." || seg == ".." || seg.find('\\') != std::string_view::npos)
            throw ArgumentException("bad built-in package path '" + p + "'");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Unset, the root is the application's built-in resources, wherever the process was started from.
    std::filesystem::path root = UIConfig::builtinRoot;
    if (root.empty() && !engine::Application::DataPath().empty())
        root = std::filesystem::path(engine::Application::DataPath()) / "Resources";
    auto file = root / (p + ".uipkg");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException("no built-in UI package at " + file.string());
    std::string bytes;
    char buf[8192];
    // The last block is usually short, which makes read fail although bytes arrived; gcount
    // catches that. A file of 10000 bytes comes as 8192, then 1808, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > UILimits::kMaxDescriptionBytes) break;  // the parser reports the size
    }
    return bytes;
}

}  // namespace

AssetKind PackageItem::Kind() const {
    switch (type_) {
        case PackageItemType::Sound:
            return AssetKind::AudioClip;
        case PackageItemType::Skeleton:
            return AssetKind::Skeleton;
        // Atlases and textures end here. Sprites do too, but AddPackage skips them, as they have
        // no resource of their own.
        default:
            return AssetKind::Texture;
    }
}

XmlDocument XmlDocument::Parse(std::string_view text) {
    // Throws before a document exists, so a parsed one holds well-formed text.
    detail::CheckWellFormed(text);
    XmlDocument d;
    d.text_ = std::string(text);
    return d;
}

UIPackage::UIPackage() = default;
UIPackage::~UIPackage() {
    // Items are reference counted and may outlive the package, so their raw back-links are cleared
    // here.
    for (auto& item : items_) item->owner_ = nullptr;
}

const std::string& UIPackage::Name() const { return desc_->name; }

Ref<UIPackage> UIPackage::AddPackage(std::span<const std::byte> description, std::string assetNamePrefix,
                                     LoadResource loader) {
    return AddPackage(std::string_view(reinterpret_cast<const char*>(description.data()), description.size()),
                      std::move(assetNamePrefix), std::move(loader));
}

Ref<UIPackage> UIPackage::AddPackage(std::string_view description, std::string assetNamePrefix, LoadResource loader) {
    auto desc = std::make_shared<detail::Description>(detail::ParseDescription(description));
    // The name is known only after parsing, so malformed bytes throw even for a package that is
    // already present. For a duplicate name the registered package is returned, and the new prefix
    // and loader are not used.
    if (auto existing = GetByName(desc->name)) return existing;
    auto pkg = MakeRef<UIPackage>();
    pkg->desc_ = desc;
    pkg->prefix_ = std::move(assetNamePrefix);
    for (auto& i : desc->items) {
        auto item = MakeRef<PackageItem>();
        item->type_ = i.type;
        item->name_ = i.name;
        item->file_ = i.file;
        item->atlas_ = i.atlas;
        std::copy(std::begin(i.rect), std::end(i.rect), item->rect_);
        item->owner_ = pkg.Get();
        pkg->items_.push_back(item);
    }
    // Registered before any loading, so a loader can already find the package by name.
    R().packages.push_back(pkg);
    if (loader) {
        // Snapshot: a loader may answer at once, or even remove the package.
        auto items = pkg->items_;
        for (auto& item : items) {
            if (!item->HasResource()) continue;
            // Caught per item, so one failing load does not keep the others from being requested.
            // With prefix "Main", the file "atlas0.png" is asked for as "Main_atlas0" with
            // extension ".png".
            try {
                loader(pkg->prefix_ + "_" + detail::FileStem(item->file_), detail::FileExtension(item->file_),
                       item->Kind(), *item);
            } catch (...) {
                // The loader is the framework's fire-and-forget routine: its faults are unhandled errors.
                engine::ReportUnhandledError(std::current_exception());
            }
        }
    }
    return pkg;
}

Ref<UIPackage> UIPackage::AddPackage(std::string_view path) {
    auto bytes = ReadBuiltin(path);
    // The last path segment becomes the asset prefix: "ui/Main" gives "Main". Without a slash,
    // npos + 1 wraps to 0 and the whole path is taken.
    return AddPackage(std::string_view(bytes), std::string(path.substr(path.rfind('/') + 1)), R().builtinLoader);
}

void UIPackage::SetBuiltinResourceLoader(LoadResource loader) { R().builtinLoader = std::move(loader); }

Ref<UIPackage> UIPackage::GetByName(std::string_view name) {
    for (auto& p : R().packages)
        if (p->Name() == name) return p;
    return nullptr;
}

void UIPackage::RemovePackage(std::string_view name) {
    auto& list = R().packages;
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->Name() == name) {
            // Erasing drops the registry's reference, so this one keeps the package alive until
            // its items are released.
            Ref<UIPackage> pkg = *it;
            list.erase(it);
            pkg->ReleaseItems();
            return;
        }
    throw ArgumentException("UI package not found: " + std::string(name));
}

void UIPackage::RemoveAllPackages() {
    // The registry is emptied before the first release, so a releaser that looks up packages finds
    // none of these.
    auto list = std::move(R().packages);
    R().packages.clear();
    for (auto& p : list) p->ReleaseItems();
}

std::vector<Ref<UIPackage>> UIPackage::GetPackages() { return R().packages; }

void UIPackage::ReleaseItems() {
    // Set first, so that an asset arriving while the releaser runs is released by SetItemAsset
    // instead of being stored.
    removed_ = true;
    for (auto& item : items_) {
        auto asset = std::move(item->asset_);
        item->asset_ = nullptr;
        // With unloadBundleOnRemove set, Unload replaces the item's own mode, even None.
        ReleaseAsset(std::move(asset), UIConfig::unloadBundleOnRemove ? ReleaseMode::Unload : item->releaseMode_);
    }
}

void UIPackage::SetItemAsset(PackageItem& item, Ref<RefCounted> asset, ReleaseMode mode) {
    if (item.owner_ != this)
        throw ArgumentException("item '" + item.name_ + "' is not an item of package '" + Name() + "'");
    if (removed_) {
        ReleaseAsset(std::move(asset), mode);
        return;
    }
    // The new asset is stored before the old one is released, so the releaser already sees the
    // item in its new state. Setting the same asset again only updates the mode and releases
    // nothing.
    auto old = std::move(item.asset_);
    auto oldMode = item.releaseMode_;
    item.asset_ = std::move(asset);
    item.releaseMode_ = mode;
    if (old && old != item.asset_) ReleaseAsset(std::move(old), oldMode);
}

Ref<PackageItem> UIPackage::GetItem(std::string_view name) const {
    for (auto& i : items_)
        if (i->name_ == name) return i;
    return nullptr;
}

std::vector<std::string> UIPackage::ComponentNames() const {
    std::vector<std::string> out;
    for (auto& c : desc_->components) out.push_back(c.name);
    return out;
}

Ref<Object> UIPackage::CreateObject(std::string_view pkgName, std::string_view resName) {
    auto pkg = GetByName(pkgName);
    return pkg ? pkg->CreateObject(resName) : nullptr;
}

Ref<Object> UIPackage::CreateObject(std::string_view resName) {
    // Null for a removed package as well as for an unknown name, so callers must test the result.
    if (removed_) return nullptr;
    auto* def = desc_->FindComponent(resName);
    if (!def) return nullptr;
    return Builder(*this).CreateDefinition(*def);
}

// Texts are looked up while objects are built, so a new branch or table does not change existing
// objects.
void UIPackage::SetBranch(std::string branch) { R().branch = std::move(branch); }
const std::string& UIPackage::Branch() { return R().branch; }

// If parsing throws, the previous table stays in force.
void UIPackage::SetStringsSource(const XmlDocument& source) { R().strings = detail::ParseStringTable(source.Text()); }

void UIPackage::ClearStringsSource() { R().strings.reset(); }

}  // namespace vorn::ui
