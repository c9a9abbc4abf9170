/*
 * Turns the frame's pointer state into handler calls on scene objects. Enabled raycasters and
 * event systems sit in two shared lists, and only the last system in its list acts on updates. A
 * press or release collects the hits of the raycasters, sorts them, takes the first and walks up
 * its parents to find a handler. The press leaves its targets in pointer_, which the later drag
 * and release work from, so it has to run before them.
 */
#include "platform/ugui/UIEventSystem.h"

#include <algorithm>
#include <climits>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/rt/Console.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/RectGeometry.h"

using vorn::engine::RequiredComponentAttribute;

VORN_TYPE(vorn::ugui::GraphicRaycaster)
    .Attr<RequiredComponentAttribute>(vorn::rt::TypeOf<vorn::ugui::Canvas>())
    .Field("ignoreReversedGraphics", &vorn::ugui::GraphicRaycaster::ignoreReversedGraphics);
VORN_TYPE(vorn::ugui::UIEventSystem).Field("pixelDragThreshold", &vorn::ugui::UIEventSystem::pixelDragThreshold);

namespace vorn::ugui {

using engine::Behaviour;
using engine::Camera;
using engine::Component;
using engine::SceneObject;

GraphicRaycaster* RaycastResult::Raycaster() const {
    return module ? dynamic_cast<GraphicRaycaster*>(module.Get()) : nullptr;
}
// Uses the raycast stored at the press, so the camera stays the same while the pointer moves on to
// other canvases.
const Camera* PointerEvent::PressEventCamera() const {
    auto* r = pointerPressRaycast.Raycaster();
    return r ? r->EventCamera() : nullptr;
}
// The current raycast is refreshed on press and release, not while dragging.
const Camera* PointerEvent::EnterEventCamera() const {
    auto* r = pointerCurrentRaycast.Raycaster();
    return r ? r->EventCamera() : nullptr;
}

namespace {

// Built on first use and never deleted, so the list is still there for raycasters destroyed during
// static teardown. It holds raw pointers, which is why the destructor and OnDisable both erase
// their entry.
std::vector<GraphicRaycaster*>& EnabledRaycasters() {
    static auto* list = new std::vector<GraphicRaycaster*>();
    return *list;
}
std::vector<UIEventSystem*>& EnabledSystems() {
    static auto* list = new std::vector<UIEventSystem*>();
    return *list;
}
const engine::ResetHook resetEvents([] {
    EnabledRaycasters().clear();
    EnabledSystems().clear();
});

SceneObject* ParentObject(const SceneObject& o) {
    auto p = o.GetTransform()->Parent();
    return p.Get() ? p->OwnerObject() : nullptr;
}

// A component that is not a Behaviour has no enabled state to ask for, so being alive is enough.
bool Receives(const Component& c) {
    if (!c.IsAlive()) return false;
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return !b || b->IsActiveAndEnabled();
}

template <class H>
bool CanHandle(const SceneObject& o) {
    for (auto& c : o.GetComponents<Component>())
        if (dynamic_cast<H*>(c.Get()) && Receives(*c)) return true;
    return false;
}

// Sends to every receiving H on the object; a handler's exception is logged and the others still run.
template <class H, class F>
bool Execute(SceneObject* target, F&& send) {
    // A null target is normal here: a press on empty space leaves no handler, and callers pass the
    // result on without a test.
    if (!target || !target->IsAlive()) return false;
    bool any = false;
    for (auto& c : target->GetComponents<Component>()) {
        auto* h = dynamic_cast<H*>(c.Get());
        // Checked right before each send, so a component that an earlier handler disabled or
        // destroyed is passed over.
        if (!h || !Receives(*c)) continue;
        any = true;
        try {
            send(*h);
        } catch (...) {
            engine::Console::Exception(std::current_exception());
        }
    }
    return any;
}

// The search includes the start object itself. A hit on a label inside a button therefore ends at
// the button when the label has no handler of that kind.
template <class H>
SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* o = start; o && o->IsAlive(); o = ParentObject(*o))
        if (CanHandle<H>(*o)) return o;
    return nullptr;
}

Canvas* EnabledCanvasOn(const SceneObject& o) {
    for (auto& c : o.GetComponents<Canvas>())
        if (c->Enabled()) return c.Get();
    return nullptr;
}

// Walks the hierarchy under a root canvas depth-first and appends the graphics that belong to one
// canvas and lie under the position.
struct GraphicWalk {
    const GraphicRaycaster& raycaster;
    const Canvas* canvas;
    const Camera* camera;
    glm::vec2 position;
    int sortingOrder;
    std::vector<RaycastResult>& results;
    int depth = 0;

    void Visit(SceneObject& obj, const Canvas* nearest) {
        // An inactive object ends the walk for its whole subtree.
        if (!obj.ActiveInHierarchy()) return;
        // An enabled canvas on the object takes over for it and everything below, so graphics of a
        // nested canvas are left to that canvas's own raycaster.
        if (Canvas* own = EnabledCanvasOn(obj)) nearest = own;
        for (auto& g : obj.GetComponents<Graphic>()) {
            if (!g->IsActiveAndEnabled()) continue;
            // Numbered before the canvas and target filters, so each raycaster under the same root
            // gives a graphic the same depth. With A on the root, B on a nested canvas and C on
            // the root again, the depths are 0, 1 and 2, and hits from both raycasters can be
            // compared.
            int d = depth++;
            if (nearest != canvas || !g->raycastTarget) continue;
            Test(*g, obj, d);
        }
        auto t = obj.GetTransform();
        // Children come after their parent and in sibling order, so later ones get a higher depth
        // and win the sort.
        for (int i = 0; i < t->ChildCount(); ++i)
            if (auto* child = t->GetChild(i)->OwnerObject()) Visit(*child, nearest);
    }

    void Test(const Graphic& g, SceneObject& obj, int d) {
        auto rt = g.GetRectTransform();
        if (!rt || !g.Raycast(position, camera) || !CanvasGroup::AllowsRaycasts(obj)) return;
        glm::vec3 forward = camera ? camera->GetTransform()->Forward() : glm::vec3(0, 0, 1);
        // A product of 0 means the rectangle is seen edge-on, and it is dropped along with those
        // facing away.
        if (raycaster.ignoreReversedGraphics && glm::dot(forward, rt->Rotation() * glm::vec3(0, 0, 1)) <= 0) return;
        glm::vec3 world(position, 0.0f);
        RectGeometry::ScreenPointToWorldPointInRectangle(*rt, position, camera, world);
        float distance = 0;
        if (camera) {
            distance = glm::dot(forward, world - camera->GetTransform()->Position());
            // A negative distance along the camera's forward axis means the point lies behind the
            // camera.
            if (distance < 0) return;
        }
        RaycastResult r;
        r.object = Ref<SceneObject>(&obj);
        r.module = Ref<Behaviour>(const_cast<GraphicRaycaster*>(&raycaster));
        r.distance = distance;
        r.depth = d;
        r.sortingOrder = sortingOrder;
        r.screenPosition = position;
        r.worldPosition = world;
        // The position in the shared result list gives the sort a last tie-breaker.
        r.index = static_cast<int>(results.size());
        results.push_back(std::move(r));
    }
};

}  // namespace

GraphicRaycaster::GraphicRaycaster() = default;
GraphicRaycaster::~GraphicRaycaster() { std::erase(EnabledRaycasters(), this); }

void GraphicRaycaster::OnEnable() {
    auto& list = EnabledRaycasters();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void GraphicRaycaster::OnDisable() { std::erase(EnabledRaycasters(), this); }

Camera* GraphicRaycaster::EventCamera() const {
    auto canvas = GetComponent<Canvas>();
    return canvas ? canvas->EventCamera() : nullptr;
}

// INT_MIN puts camera canvases below overlay ones: an overlay with sorting order 0 beats a camera
// canvas with 100, since this priority is compared before the sorting order.
int GraphicRaycaster::SortOrderPriority() const {
    auto canvas = GetComponent<Canvas>();
    return canvas && canvas->IsOverlay() ? canvas->RootCanvas()->sortingOrder : INT_MIN;
}

void GraphicRaycaster::Raycast(const PointerEvent& e, std::vector<RaycastResult>& results) const {
    auto canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->IsActiveAndEnabled()) return;
    const Camera* camera = EventCamera();
    if (camera) {
        glm::vec3 v = camera->ScreenToViewportPoint(glm::vec3(e.position, 0.0f));
        // A pointer outside the camera's viewport cannot hit its canvas. Without a camera there is
        // no viewport to test.
        if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) return;
    }
    auto root = canvas->RootCanvas();
    GraphicWalk walk{*this, canvas.Get(), camera, e.position, root->sortingOrder, results};
    // Starts at the root canvas, even for a nested one, because the depth count has to cover the
    // whole hierarchy.
    walk.Visit(*root->GetSceneObject(), nullptr);
}

std::vector<Ref<GraphicRaycaster>> GraphicRaycaster::All() {
    // Sorts a copy, so the shared list keeps its own order.
    std::vector<GraphicRaycaster*> list = EnabledRaycasters();
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->InstanceID() < b->InstanceID(); });
    std::vector<Ref<GraphicRaycaster>> out;
    for (auto* r : list)
        if (r->IsActiveAndEnabled()) out.emplace_back(r);
    return out;
}

UIEventSystem::UIEventSystem() = default;
UIEventSystem::~UIEventSystem() { std::erase(EnabledSystems(), this); }

Ref<UIEventSystem> UIEventSystem::Current() {
    auto& list = EnabledSystems();
    return list.empty() ? Ref<UIEventSystem>() : Ref<UIEventSystem>(list.back());
}

void UIEventSystem::OnEnable() {
    auto& list = EnabledSystems();
    // Erasing first avoids a duplicate and moves this system to the back, where Current looks.
    std::erase(list, this);
    list.push_back(this);
    pointer_ = PointerEvent{};
    // Starting from the real position keeps the first delta from being a jump from the default
    // one.
    pointer_.position = glm::vec2(engine::Input::PointerPosition());
}

void UIEventSystem::OnDisable() {
    std::erase(EnabledSystems(), this);
    pointer_ = PointerEvent{};
}

void UIEventSystem::RaycastAll(const PointerEvent& e, std::vector<RaycastResult>& results) const {
    results.clear();
    // Runs before the raycasts because they test against the rectangles that the layout produces.
    Canvas::ForceUpdateCanvases();
    for (auto& r : GraphicRaycaster::All()) r->Raycast(e, results);
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.module != b.module) {
            const Camera* ca = a.Raycaster()->EventCamera();
            const Camera* cb = b.Raycaster()->EventCamera();
            // Camera depth decides only between two different cameras; equal depths or a missing
            // camera fall through to the next rule.
            if (ca && cb && ca != cb && ca->depth != cb->depth) return ca->depth > cb->depth;
            int pa = a.Raycaster()->SortOrderPriority(), pb = b.Raycaster()->SortOrderPriority();
            if (pa != pb) return pa > pb;
        }
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.index < b.index;
    });
}

// Does a full layout and raycast on each call, at the pointer's present position and without
// touching pointer_.
bool UIEventSystem::IsPointerOverUI() const {
    PointerEvent e;
    e.position = glm::vec2(engine::Input::PointerPosition());
    std::vector<RaycastResult> hits;
    RaycastAll(e, hits);
    return !hits.empty();
}

RaycastResult UIEventSystem::FirstHit(const glm::vec2& position) const {
    PointerEvent e;
    e.position = position;
    std::vector<RaycastResult> hits;
    RaycastAll(e, hits);
    return hits.empty() ? RaycastResult{} : hits.front();
}

void UIEventSystem::Update() {
    if (Current().Get() != this) return;
    auto& p = pointer_;
    glm::vec2 position(engine::Input::PointerPosition());
    p.delta = position - p.position;
    p.position = position;
    // Press and release are tested separately, so a tap that starts and ends within one frame
    // still gets both, in that order.
    if (engine::Input::PointerPressedThisFrame()) Press(FirstHit(position));
    if (engine::Input::PointerReleasedThisFrame())
        Release(FirstHit(position));
    else if (engine::Input::PointerHeld())
        Drag();
}

void UIEventSystem::Press(const RaycastResult& hit) {
    auto& p = pointer_;
    p.pressPosition = p.position;
    p.delta = glm::vec2(0.0f);
    p.pointerPressRaycast = hit;
    p.pointerCurrentRaycast = hit;
    p.eligibleForClick = true;
    p.dragging = false;
    // Set before any handler runs, so one that clears it during the press keeps its choice and the
    // drag starts without the threshold.
    p.useDragThreshold = true;
    SceneObject* target = hit.object.Get();
    SceneObject* pressed = GetEventHandler<IPointerDownHandler>(target);
    if (pressed)
        Execute<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    else
        pressed = GetEventHandler<IPointerClickHandler>(target);
    p.pointerPress = Ref<SceneObject>(pressed);
    p.rawPointerPress = hit.object;
    p.clickCount = 1;
    // Looked up apart from the press target: a button inside a draggable list gets the press while
    // the list becomes the drag target.
    p.pointerDrag = Ref<SceneObject>(GetEventHandler<IDragHandler>(target));
    if (p.pointerDrag)
        Execute<IInitializePotentialDragHandler>(
            p.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void UIEventSystem::Drag() {
    auto& p = pointer_;
    if (!p.pointerDrag) return;
    if (!p.dragging) {
        glm::vec2 moved = p.position - p.pressPosition;
        float threshold = static_cast<float>(pixelDragThreshold);
        // Compares squared lengths. With a threshold of 10, a move of (6, 7) gives 85 < 100 and
        // waits, while (6, 8) gives 100 and starts the drag.
        if (p.useDragThreshold && glm::dot(moved, moved) < threshold * threshold) return;
        Execute<IBeginDragHandler>(p.pointerDrag.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
    }
    // The drag target is tested again because the begin-drag handlers may have cleared it or
    // destroyed the object.
    if (p.delta == glm::vec2(0.0f) || !p.pointerDrag) return;
    // When another object takes the drag, the pressed one gets its pointer-up now and loses the
    // click. Clearing pointerPress makes this happen once and keeps Release from sending a second
    // pointer-up. If both are the same object, the click stays possible.
    if (p.pointerPress && p.pointerPress != p.pointerDrag) {
        Execute<IPointerUpHandler>(p.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
    }
    Execute<IDragHandler>(p.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

void UIEventSystem::Release(const RaycastResult& hit) {
    auto& p = pointer_;
    p.pointerCurrentRaycast = hit;
    // Goes to the pressed object wherever the pointer was released, so it can leave its pressed
    // state.
    Execute<IPointerUpHandler>(p.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    SceneObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit.object.Get());
    // The click needs the same handler object at both ends, not the same graphic: pressing a
    // button's label and releasing on its icon still counts.
    if (p.pointerPress && p.pointerPress.Get() == clickHandler && p.eligibleForClick)
        Execute<IPointerClickHandler>(p.pointerPress.Get(), [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (p.pointerDrag && p.dragging)
        Execute<IEndDragHandler>(p.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    // Cleared last, so the handlers above still see the press and drag state.
    p.eligibleForClick = false;
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
    p.dragging = false;
}

}  // namespace vorn::ugui
