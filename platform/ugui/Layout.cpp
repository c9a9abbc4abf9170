/*
 * Sizes rectangles to what the layout elements on their own object ask for. Fitters enter a shared
 * list when enabled and leave it when disabled or destroyed; ApplyContentSizeFitters works through
 * that list, while ForceRebuildLayoutImmediate walks a subtree instead. Both end in Fit, which
 * measures through Largest and then sets the size, width before height.
 */
#include "platform/ugui/Layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Engine.h"

using vorn::engine::RequiredComponentAttribute;

VORN_TYPE(vorn::ugui::ContentSizeFitter)
    .Attr<RequiredComponentAttribute>(vorn::rt::TypeOf<vorn::engine::RectTransform>())
    .Field("horizontalFit", &vorn::ugui::ContentSizeFitter::horizontalFit)
    .Field("verticalFit", &vorn::ugui::ContentSizeFitter::verticalFit);

namespace vorn::ugui {

using engine::RectTransform;
using engine::SceneObject;

namespace {

std::vector<ContentSizeFitter*>& EnabledFitters() {
    // Never deleted, so a fitter destroyed during program exit can still erase itself from it. The
    // list holds raw pointers and keeps no fitter alive.
    static auto* list = new std::vector<ContentSizeFitter*>();
    return *list;
}
const engine::ResetHook resetFitters([] { EnabledFitters().clear(); });

template <class Get>
float Largest(const RectTransform& rect, Get get) {
    // Starting from 0 means a negative request never yields a negative size.
    float best = 0;
    auto* obj = rect.OwnerObject();
    if (!obj || !obj->IsAlive()) return 0;
    for (int i = 0; i < obj->ComponentCount(); ++i) {
        auto c = obj->GetComponentAtIndex(i);
        auto* e = dynamic_cast<const ILayoutElement*>(c.Get());
        if (!e) continue;
        // An element that is not a Behaviour has no enabled state and is counted.
        if (auto* b = dynamic_cast<const engine::Behaviour*>(c.Get()); b && !b->Enabled()) continue;
        best = std::max(best, get(*e));
    }
    return best;
}

int Depth(const engine::Transform& t) {
    int d = 0;
    for (auto p = t.Parent(); p.Get(); p = p->Parent()) ++d;
    return d;
}

void Fit(ContentSizeFitter& f) {
    f.SetLayoutHorizontal();
    f.SetLayoutVertical();
}

void RebuildBelow(engine::Transform& t) {
    auto* obj = t.OwnerObject();
    // An inactive object ends the walk, so nothing below it is fitted either.
    if (!obj || !obj->ActiveInHierarchy()) return;
    for (int i = 0; i < t.ChildCount(); ++i) RebuildBelow(*t.GetChild(i));
    for (auto& f : obj->GetComponents<ContentSizeFitter>())
        if (f->Enabled()) Fit(*f);
}

}  // namespace

ContentSizeFitter::ContentSizeFitter() = default;
ContentSizeFitter::~ContentSizeFitter() { std::erase(EnabledFitters(), this); }

void ContentSizeFitter::OnEnable() {
    auto& list = EnabledFitters();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void ContentSizeFitter::OnDisable() { std::erase(EnabledFitters(), this); }

void ContentSizeFitter::SetLayoutHorizontal() {
    auto rt = RefCast<RectTransform>(GetTransform());
    if (!rt || horizontalFit == FitMode::Unconstrained) return;
    // Text and Image keep the default MinWidth of 0, so MinSize with only those on the object sets
    // the width to 0.
    float w = horizontalFit == FitMode::MinSize ? Layout::GetMinWidth(*rt) : Layout::GetPreferredWidth(*rt);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
}

void ContentSizeFitter::SetLayoutVertical() {
    auto rt = RefCast<RectTransform>(GetTransform());
    if (!rt || verticalFit == FitMode::Unconstrained) return;
    float h = verticalFit == FitMode::MinSize ? Layout::GetMinHeight(*rt) : Layout::GetPreferredHeight(*rt);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, h);
}

float Layout::GetPreferredWidth(const RectTransform& r) {
    return Largest(r, [](const ILayoutElement& e) { return e.PreferredWidth(); });
}
float Layout::GetPreferredHeight(const RectTransform& r) {
    return Largest(r, [](const ILayoutElement& e) { return e.PreferredHeight(); });
}
float Layout::GetMinWidth(const RectTransform& r) {
    return Largest(r, [](const ILayoutElement& e) { return e.MinWidth(); });
}
float Layout::GetMinHeight(const RectTransform& r) {
    return Largest(r, [](const ILayoutElement& e) { return e.MinHeight(); });
}

void Layout::ForceRebuildLayoutImmediate(RectTransform& rect) {
    // Throws for a destroyed rectangle before the walk touches its object.
    rect.ThrowIfDestroyed();
    RebuildBelow(rect);
}

void Layout::ApplyContentSizeFitters() {
    auto& list = EnabledFitters();
    if (list.empty()) return;
    // Kept between frames (no allocation in a steady frame); a nested call gets its own.
    static std::vector<std::pair<int, Ref<ContentSizeFitter>>> kept;
    static bool running = false;
    std::vector<std::pair<int, Ref<ContentSizeFitter>>> nested;
    // A call made while another is running must not clear the vector that the outer one is looping
    // over, so it fills its own.
    auto& fitters = running ? nested : kept;
    bool outer = !running;
    running = true;
    fitters.clear();
    // Copied out with references first, so fitters that are enabled, disabled or released during
    // fitting cannot upset the loop below.
    for (ContentSizeFitter* f : list)
        if (f->IsActiveAndEnabled()) fitters.emplace_back(Depth(*f->GetTransform()), Ref<ContentSizeFitter>(f));
    // Ties go by instance ID, because the list order changes whenever a fitter is disabled and
    // enabled again.
    std::sort(fitters.begin(), fitters.end(), [](auto& a, auto& b) {
        return a.first != b.first ? a.first > b.first : a.second->InstanceID() < b.second->InstanceID();
    });
    // Checked again, since fitting an earlier entry may have turned this one off.
    for (auto& entry : fitters)
        if (entry.second->IsActiveAndEnabled()) Fit(*entry.second);
    // Drops the references but keeps the capacity for the next frame.
    fitters.clear();
    if (outer) running = false;
}

}  // namespace vorn::ugui
