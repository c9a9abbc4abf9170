/*
 * Fits each root canvas to the screen or to its camera's view, and answers questions about the
 * groups above an object. Enabled canvases sit in one shared list; a late-update hook picks the
 * roots from it, lays them out, then applies the content size fitters. LayOut takes its scale
 * factor from an enabled CanvasScaler on the same object, if there is one, and otherwise keeps the
 * current factor. The CanvasGroup queries keep no state and walk up the parents on each call.
 */
#include "platform/ugui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameHooks.h"
#include "platform/engine/JsonMath.h"
#include "platform/ugui/Layout.h"

using vorn::engine::RequiredComponentAttribute;
using vorn::rt::TypeOf;

VORN_TYPE(vorn::ugui::Canvas)
    .Attr<RequiredComponentAttribute>(TypeOf<vorn::engine::RectTransform>())
    .Field("renderMode", &vorn::ugui::Canvas::renderMode)
    .Field("worldCamera", &vorn::ugui::Canvas::worldCamera)
    .Field("planeDistance", &vorn::ugui::Canvas::planeDistance)
    .Field("sortingOrder", &vorn::ugui::Canvas::sortingOrder);
VORN_TYPE(vorn::ugui::CanvasScaler)
    .Attr<RequiredComponentAttribute>(TypeOf<vorn::ugui::Canvas>())
    .Field("uiScaleMode", &vorn::ugui::CanvasScaler::uiScaleMode)
    .Field("scaleFactor", &vorn::ugui::CanvasScaler::scaleFactor)
    .Field("referenceResolution", &vorn::ugui::CanvasScaler::referenceResolution)
    .Field("screenMatchMode", &vorn::ugui::CanvasScaler::screenMatchMode)
    .Field("matchWidthOrHeight", &vorn::ugui::CanvasScaler::matchWidthOrHeight);
VORN_TYPE(vorn::ugui::CanvasGroup)
    .Field("alpha", &vorn::ugui::CanvasGroup::alpha)
    .Field("interactable", &vorn::ugui::CanvasGroup::interactable)
    .Field("blocksRaycasts", &vorn::ugui::CanvasGroup::blocksRaycasts)
    .Field("ignoreParentGroups", &vorn::ugui::CanvasGroup::ignoreParentGroups);

namespace vorn::ugui {

using engine::Camera;
using engine::RectTransform;
using engine::SceneObject;
using engine::Transform;

namespace {

// Holds raw pointers, so a canvas must leave the list when disabled and, at the latest, in its
// destructor.
std::vector<Canvas*>& EnabledCanvases() {
    static auto* list = new std::vector<Canvas*>();
    return *list;
}
const engine::ResetHook resetCanvases([] { EnabledCanvases().clear(); });

// The canvas layout runs after the late update of every frame.
void EnsureFrameHook() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::FrameHooks::Add(engine::FramePhase::LateUpdate, 100, [] { Canvas::ForceUpdateCanvases(); });
}

// Null at the top of the hierarchy, which is what ends the upward loops below.
SceneObject* ParentObject(const SceneObject& o) {
    auto p = o.GetTransform()->Parent();
    return p.Get() ? p->OwnerObject() : nullptr;
}

// One canvas per object, as a canvas drives the object's rectangle.
Canvas* EnabledCanvasOn(const SceneObject& o) {
    // A disabled canvas counts as none, so a canvas beneath it can be a root.
    auto c = o.GetComponent<Canvas>();
    return c && c->Enabled() ? c.Get() : nullptr;
}

}  // namespace

Canvas::Canvas() = default;
Canvas::~Canvas() { std::erase(EnabledCanvases(), this); }

void Canvas::SetScaleFactor(float f) {
    // LayOut divides by this factor, so zero, negative, infinite and NaN values are ignored and
    // the old one stays.
    if (std::isfinite(f) && f > 0) scaleFactor_ = f;
}

void Canvas::OnEnable() {
    auto& list = EnabledCanvases();
    // Guards against a second entry for the same canvas.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    EnsureFrameHook();
    // Laid out at once, so the rectangle is right before the next late update.
    if (IsRootCanvas()) LayOut();
}

void Canvas::OnDisable() { std::erase(EnabledCanvases(), this); }

bool Canvas::IsRootCanvas() const {
    for (SceneObject* o = ParentObject(*GetSceneObject()); o; o = ParentObject(*o))
        if (EnabledCanvasOn(*o)) return false;
    return true;
}

Ref<Canvas> Canvas::RootCanvas() const {
    const Canvas* root = this;
    // Does not stop at the first hit: each higher canvas replaces the last, leaving the topmost
    // enabled one, or this canvas if there is none above.
    for (SceneObject* o = ParentObject(*GetSceneObject()); o; o = ParentObject(*o))
        if (Canvas* c = EnabledCanvasOn(*o)) root = c;
    return Ref<Canvas>(const_cast<Canvas*>(root));
}

// Camera mode without a camera falls back to overlay, and LayOut and EventCamera both rely on
// that.
bool Canvas::IsOverlay() const {
    return renderMode == RenderMode::ScreenSpaceOverlay ||
           (renderMode == RenderMode::ScreenSpaceCamera && !worldCamera);
}

Camera* Canvas::EventCamera() const {
    if (IsOverlay()) return nullptr;
    if (worldCamera) return worldCamera.Get();
    // Reached only in the other modes with no camera set, such as world space; the result may be
    // null if there is no main camera.
    return Camera::Main().Get();
}

Ref<RectTransform> Canvas::GetRectTransform() const { return RefCast<RectTransform>(GetTransform()); }

// On a 1920 by 1080 screen with factor 2, an overlay canvas becomes 960 by 540 units, scaled by 2
// and centred at (960, 540). World-space canvases keep the transform they were given.
void Canvas::LayOut() {
    auto rt = GetRectTransform();
    if (!rt || renderMode == RenderMode::WorldSpace) return;
    Camera* cam = IsOverlay() ? nullptr : worldCamera.Get();
    engine::Rect screen = cam ? cam->PixelRect()
                              : engine::Rect{0, 0, static_cast<float>(engine::Screen::Width()),
                                             static_cast<float>(engine::Screen::Height())};
    if (auto scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled())
        SetScaleFactor(scaler->ComputeScaleFactor(screen.width, screen.height, scaleFactor_));
    float s = scaleFactor_;
    glm::vec2 size(screen.width / s, screen.height / s);
    rt->SetAnchorMin(glm::vec2(0.0f));
    rt->SetAnchorMax(glm::vec2(0.0f));
    rt->SetPivot(glm::vec2(0.5f));
    rt->SetSizeDelta(size);
    auto parent = rt->Parent();
    glm::vec3 parentScale = parent.Get() ? parent->LossyScale() : glm::vec3(1.0f);
    // Divides out the parent's scale so the canvas ends up at the wanted world scale: 2 under a
    // parent of 4 gives a local 0.5. A zero parent axis uses the world value, avoiding a division
    // by zero.
    auto localScaleFor = [&](float world) {
        glm::vec3 l;
        for (int i = 0; i < 3; ++i) l[i] = parentScale[i] != 0 ? world / parentScale[i] : world;
        return l;
    };
    if (!cam) {
        // glm's constructor takes w first, so this is the identity rotation.
        rt->SetRotation(glm::quat(1, 0, 0, 0));
        rt->SetLocalScale(localScaleFor(s));
        rt->SetPosition(glm::vec3(screen.x + screen.width * 0.5f, screen.y + screen.height * 0.5f, 0.0f));
        return;
    }
    auto ct = cam->GetTransform();
    // Height of the view in world units at the plane distance. For a perspective camera with a 60
    // degree field of view and distance 100 it is 2 * 100 * tan(30°), about 115.5; a canvas 540
    // units high is then scaled by about 0.214.
    float viewHeight = cam->orthographic ? cam->orthographicSize * 2
                                         : 2 * planeDistance * std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    float world = size.y > 0 ? viewHeight / size.y : 1.0f;
    rt->SetRotation(ct->Rotation());
    rt->SetLocalScale(localScaleFor(world));
    // The view's centre at the plane distance (the pixel rectangle may be off centre).
    rt->SetPosition(cam->ViewportToWorldPoint(glm::vec3(0.5f, 0.5f, planeDistance)));
}

void Canvas::ForceUpdateCanvases() {
    // Runs every frame: the list is kept between runs, so a steady frame allocates nothing.
    static std::vector<Ref<Canvas>> kept;
    static bool running = false;
    std::vector<Ref<Canvas>> nested;
    // A call made while another is running gets its own list, since clearing the kept one would
    // break the outer loop.
    std::vector<Ref<Canvas>>& roots = running ? nested : kept;
    bool outer = !running;
    running = true;
    roots.clear();
    // References are collected first, so layout never runs while the shared list is being
    // iterated.
    for (Canvas* c : EnabledCanvases())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) roots.emplace_back(c);
    // Sorting by instance ID makes the layout order independent of the order in which canvases
    // were enabled.
    std::sort(roots.begin(), roots.end(),
              [](const Ref<Canvas>& a, const Ref<Canvas>& b) { return a->InstanceID() < b->InstanceID(); });
    for (auto& c : roots)
        if (c->IsActiveAndEnabled()) c->LayOut();
    // Releases the canvases but keeps the vector's capacity for the next frame.
    roots.clear();
    if (outer) running = false;
    // Comes last, so the fitters work with the new canvas sizes.
    Layout::ApplyContentSizeFitters();
}

std::vector<Ref<Canvas>> Canvas::AllCanvases() {
    // Sorts a copy, leaving the shared list in its own order. Nested canvases are included here.
    std::vector<Canvas*> list = EnabledCanvases();
    std::sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) { return a->InstanceID() < b->InstanceID(); });
    std::vector<Ref<Canvas>> out;
    for (Canvas* c : list)
        if (c->IsActiveAndEnabled()) out.emplace_back(c);
    return out;
}

CanvasScaler::CanvasScaler() = default;
CanvasScaler::~CanvasScaler() = default;

float CanvasScaler::ComputeScaleFactor(float w, float h, float current) const {
    float f = current;
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        f = scaleFactor;
    } else {
        float rw = referenceResolution.x, rh = referenceResolution.y;
        // Written as a negated test so that NaN sizes are refused too.
        if (!(w > 0 && h > 0 && rw > 0 && rh > 0)) return current;
        switch (screenMatchMode) {
            case ScreenMatchMode::MatchWidthOrHeight: {
                float logW = std::log2(w / rw), logH = std::log2(h / rh);
                // Blends the ratios as logarithms, so doubling and halving cancel out: 1600 by 300
                // against 800 by 600 gives ratios 2 and 0.5, and a match of 0.5 yields 1, where a
                // plain average would give 1.25.
                f = std::exp2(logW + (logH - logW) * matchWidthOrHeight);
                break;
            }
            case ScreenMatchMode::Expand:
                // The smaller ratio leaves the canvas at least as large as the reference on both
                // axes: 1600 by 600 against 800 by 600 gives factor 1 and a 1600 by 600 canvas.
                f = std::min(w / rw, h / rh);
                break;
            case ScreenMatchMode::Shrink:
                // The larger ratio keeps it within the reference: the same screen gives factor 2
                // and an 800 by 300 canvas.
                f = std::max(w / rw, h / rh);
                break;
        }
    }
    return std::isfinite(f) && f > 0 ? f : current;
}

CanvasGroup::CanvasGroup() = default;
CanvasGroup::~CanvasGroup() = default;

namespace {
// Visits the enabled groups from `obj` upwards until one ignores its parents; stops when visit says so.
template <class Visit>
void ForGroups(const SceneObject& obj, Visit&& visit) {
    for (const SceneObject* o = &obj; o; o = ParentObject(*o)) {
        bool stop = false;
        for (auto& g : o->GetComponents<CanvasGroup>()) {
            if (!g->Enabled()) continue;
            if (!visit(*g)) return;
            // Only noted here, so the remaining groups on the same object are still visited before
            // the walk ends.
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}
}  // namespace

bool CanvasGroup::AllowsRaycasts(const SceneObject& obj) {
    bool allowed = true;
    // The assignment is also the return value, so the first group that blocks ends the walk with
    // false. With no enabled group the answer stays true.
    ForGroups(obj, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts; });
    return allowed;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& obj) {
    bool allowed = true;
    ForGroups(obj, [&](const CanvasGroup& g) { return allowed = g.interactable; });
    return allowed;
}

float CanvasGroup::EffectiveAlpha(const SceneObject& obj) {
    float a = 1;
    ForGroups(obj, [&](const CanvasGroup& g) {
        // Alphas multiply up the chain, so two groups at 0.5 give 0.25; the product is not
        // clamped.
        a *= g.alpha;
        return true;
    });
    return a;
}

}  // namespace vorn::ugui
