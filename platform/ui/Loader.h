#pragma once
// Image loaders. A url "ui://Package/item" shows an item of a package; any
// other url is an external image, loaded by the loader extension (a class
// derived from Loader installed with UIObjectFactory::SetLoaderExtension)
// through LoadExternal, which later reports OnExternalLoadSuccess or
// OnExternalLoadFailed. Reports are matched to requests in order: a report
// for a request made before the url changed or the loader was disposed
// frees its texture (FreeExternal) instead of showing it.

#include <functional>
#include <string>

#include "platform/ui/Object.h"

namespace vorn::ui {

// A toolkit texture made from an engine texture or sprite.
class Texture : public RefCounted {
    VORN_CLASS(Texture, RefCounted)
public:
    Texture() = default;
    explicit Texture(Ref<RefCounted> native, float width = 0, float height = 0)
        : native_(std::move(native)), width_(width), height_(height) {}

    const Ref<RefCounted>& Native() const { return native_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void Dispose() {
        disposed_ = true;
        native_ = nullptr;
    }
    bool IsDisposed() const { return disposed_; }
    bool IsAlive() const noexcept override { return !disposed_; }

private:
    Ref<RefCounted> native_;
    float width_ = 0, height_ = 0;
    bool disposed_ = false;
};

class Loader : public Object {
    VORN_CLASS(Loader, Object)
public:
    const std::string& Url() const { return url_; }
    void SetUrl(std::string url);

    // What the loader shows, or none.
    const Ref<Texture>& CurrentTexture() const { return texture_; }
    bool LoadFailed() const { return failed_; }
    // External loads asked for and not yet reported.
    int PendingLoads() const { return pending_; }

    // Extension hook: start loading Url(); report with the two calls below.
    // The toolkit's own loader knows no external images and fails at once.
    virtual void LoadExternal();
    // Extension hook: the loader drops an external texture. Disposes it by default.
    virtual void FreeExternal(Ref<Texture> texture);

    void OnExternalLoadSuccess(Ref<Texture> texture);
    void OnExternalLoadFailed();

    void Dispose() override;

private:
    void ClearContent();
    // Consumes one report; true when it belongs to a request made before the url changed.
    bool TakeReport();
    std::string url_;
    Ref<Texture> texture_;
    bool external_ = false;
    bool failed_ = false;
    int pending_ = 0;
    int stale_ = 0;
};

class UIObjectFactory {
public:
    using LoaderCreator = std::function<Ref<Loader>()>;
    // Every loader the toolkit creates from now on comes from `creator`; none restores the toolkit's own.
    static void SetLoaderExtension(LoaderCreator creator);
    template <class T>
    static void SetLoaderExtension() {
        SetLoaderExtension([] { return AdoptRef<Loader>(new T()); });
    }
    static Ref<Loader> NewLoader();
};

}  // namespace vorn::ui
