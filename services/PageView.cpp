/*
 * Snaps a scroll view to pages and pushes pages back in depth as they leave the middle. The drag
 * handlers and Update share two values: _isDrag pauses the glide, and targetHorizontal, set when a
 * drag ends, is where the glide heads. currentPageIndex only records the choice, so changing it
 * alone does not move the view.
 */
#include "services/PageView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Input.h"
#include "platform/rt/Time.h"

namespace VornGame::Core {

// The required ScrollRect is the component that Awake looks up on the same object.
VORN_TYPE(PageView)
    .Attr<vorn::engine::RequiredComponentAttribute>(vorn::rt::TypeOf<vorn::ugui::ScrollRect>())
    .Field("depth", &PageView::depth)
    .Field("spacing", &PageView::spacing)
    .Field("pages", &PageView::pages)
    .Field("currentPageIndex", &PageView::currentPageIndex)
    .Field("targetHorizontal", &PageView::targetHorizontal);

namespace {
// A fraction of the way this frame: 10 x the game-time delta, within [0, 1].
float Step() { return std::clamp(vorn::engine::Time::DeltaTime() * 10.0f, 0.0f, 1.0f); }
}  // namespace

vorn::Ref<vorn::engine::RectTransform> PageView::Content() const {
    return view ? view->content : vorn::Ref<vorn::engine::RectTransform>();
}

void PageView::AddPage(vorn::Ref<vorn::engine::RectTransform> page) { pages.push_back(std::move(page)); }

void PageView::Awake() {
    currentPageIndex = 0;
    view = GetComponent<vorn::ugui::ScrollRect>();
}

void PageView::Update() {
    if (!view) return;
    vorn::Ref<vorn::engine::RectTransform> content = view->content;
    vorn::Ref<vorn::engine::RectTransform> viewport = view->ViewRect();
    if (!content || !viewport) return;
    const float t = Step();
    for (const auto& page : pages) {
        if (!page) continue;
        const glm::vec2 anchored = page->AnchoredPosition();
        const glm::vec3 world = content->TransformPoint(glm::vec3(anchored, 0.0f));
        const float px = viewport->InverseTransformPoint(world).x;
        const float pageStep = page->SizeDelta().x + spacing;
        // With a page 400 wide and spacing 80, one step is 480; a page 240 from the viewport's
        // origin gets 240 * 220 / 480 = 110 at the default depth.
        const float target = pageStep != 0 ? std::fabs(px) * depth / pageStep : 0.0f;
        const glm::vec3 now = page->AnchoredPosition3D();
        // Mixing from the current x and y leaves them unchanged, so only z eases.
        page->SetAnchoredPosition3D(glm::mix(now, glm::vec3(now.x, now.y, std::isfinite(target) ? target : 0.0f), t));
    }
    // Gliding during a drag would pull the content against the pointer.
    if (!_isDrag) {
        const float h = view->HorizontalNormalizedPosition();
        view->SetHorizontalNormalizedPosition(h + (targetHorizontal - h) * t);
    }
}

void PageView::OnBeginDrag(vorn::ugui::PointerEvent& /*eventData*/) {
    _isDrag = true;
    _beginPos = vorn::engine::Input::PointerPosition();
    _beginTime = vorn::engine::Time::GameTime();
}

void PageView::OnEndDrag(vorn::ugui::PointerEvent& /*eventData*/) {
    _isDrag = false;
    const int count = static_cast<int>(pages.size());
    vorn::Ref<vorn::engine::RectTransform> content = Content();
    if (count < 2 || !content) {
        currentPageIndex = 0;
        targetHorizontal = 0;
        return;
    }
    // A drag that took no game time (as while time is frozen) has no speed: the position alone decides.
    const float duration = vorn::engine::Time::GameTime() - _beginTime;
    const float moved = vorn::engine::Input::PointerPosition().x - _beginPos.x;
    float speed = duration > 0 ? moved / duration : 0.0f;
    if (!std::isfinite(speed)) speed = 0;
    const float width = content->SizeDelta().x;
    // Content moves to negative x as later pages come in, hence the minus signs. At x -500, speed
    // -1000 and width 2000, t is (500 + 200) / 2000 = 0.35.
    float t = width != 0 ? (-content->AnchoredPosition().x - speed * 0.2f) / width : 0.0f;
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    // With five pages, 0.35 * 4 = 1.4 rounds to page 1 and the target becomes 0.25. In the default
    // rounding mode an exact half goes to the even index.
    const int index = static_cast<int>(std::nearbyint(t * static_cast<float>(count - 1)));
    currentPageIndex = index;
    targetHorizontal = static_cast<float>(index) / static_cast<float>(count - 1);
}

}  // namespace VornGame::Core
