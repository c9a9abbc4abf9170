/*
 * Loads what a loader shows and creates the loaders. SetUrl drops the old content, then resolves a
 * package url at once or counts a pending request and calls LoadExternal, whose reports come back
 * through TakeReport. The pending and stale counters decide whether a report's texture is shown or
 * freed.
 */
#include "platform/ui/Loader.h"

#include "platform/ui/UIPackage.h"

namespace vorn::ui {

namespace {
UIObjectFactory::LoaderCreator& LoaderExtension() {
    // Built on first use, so installing an extension during static initialisation works too.
    static UIObjectFactory::LoaderCreator creator;
    return creator;
}
}  // namespace

void UIObjectFactory::SetLoaderExtension(LoaderCreator creator) { LoaderExtension() = std::move(creator); }

Ref<Loader> UIObjectFactory::NewLoader() {
    if (auto& c = LoaderExtension()) {
        auto l = c();
        if (!l) throw InvalidOperationException("the loader extension made no loader");
        return l;
    }
    return MakeRef<Loader>();
}

void Loader::SetUrl(std::string url) {
    if (url == url_) return;
    // Runs before url_ changes, so a FreeExternal override still reads the old url.
    ClearContent();
    url_ = std::move(url);
    if (url_.empty() || IsDisposed()) return;
    if (url_.rfind("ui://", 0) == 0) {
        // "ui://Package/item": the item's asset, as the package holds it.
        auto rest = std::string_view(url_).substr(5);
        auto slash = rest.find('/');
        Ref<PackageItem> item;
        if (slash != std::string_view::npos)
            if (auto pkg = UIPackage::GetByName(rest.substr(0, slash))) item = pkg->GetItem(rest.substr(slash + 1));
        if (item && item->Asset())
            texture_ = MakeRef<Texture>(item->Asset());
        else
            failed_ = true;
        return;
    }
    ++pending_;
    // Keeps the loader alive if a report made inside LoadExternal drops the last other reference.
    Ref<Object> self(this);
    LoadExternal();
}

void Loader::LoadExternal() { OnExternalLoadFailed(); }

void Loader::FreeExternal(Ref<Texture> texture) {
    if (texture) texture->Dispose();
}

// With one request out, a new url sets stale_ to 1 and pending_ to 2: the first report is
// discarded, the second counts.
bool Loader::TakeReport() {
    if (pending_ > 0) --pending_;
    if (stale_ > 0) {
        --stale_;
        return true;
    }
    return IsDisposed();
}

void Loader::OnExternalLoadSuccess(Ref<Texture> texture) {
    if (TakeReport()) {
        FreeExternal(std::move(texture));
        return;
    }
    if (texture_ && external_) FreeExternal(texture_);
    texture_ = std::move(texture);
    external_ = true;
    failed_ = false;
}

void Loader::OnExternalLoadFailed() {
    if (TakeReport()) return;
    failed_ = true;
}

void Loader::ClearContent() {
    // Requests still out belong to the old url.
    stale_ = pending_;
    failed_ = false;
    // Moved out first, so FreeExternal finds the loader already empty.
    auto tex = std::move(texture_);
    texture_ = nullptr;
    if (tex && external_) FreeExternal(std::move(tex));
    external_ = false;
}

void Loader::Dispose() {
    if (IsDisposed()) return;
    Ref<Object> self(this);
    ClearContent();
    Object::Dispose();
}

}  // namespace vorn::ui
