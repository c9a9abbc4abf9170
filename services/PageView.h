#pragma once
// A horizontal scroll view as a pager. Every frame each page sinks back in depth by its distance from the
// viewport's centre (one page step away: `depth`), and when no drag is in progress the view glides toward
// targetHorizontal; both move a fraction 10 x the game-time delta of the way, so they stand still while game
// time is frozen. When a drag ends, the page is chosen from where the content is and 0.2 s worth of the drag's
// mean speed. Fewer than two pages, a content without width or a drag of no duration choose from what is
// left (page 0, or the position alone) instead of dividing by zero.

#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/ugui/PointerEvent.h"
#include "platform/ugui/ScrollRect.h"

namespace VornGame::Core {

class PageView : public vorn::engine::Behaviour,
                 public vorn::ugui::IBeginDragHandler,
                 public vorn::ugui::IEndDragHandler {
    VORN_CLASS(PageView, vorn::engine::Behaviour)
public:
    float depth = 220;
    float spacing = 80;
    std::vector<vorn::Ref<vorn::engine::RectTransform>> pages;
    int currentPageIndex = 0;
    float targetHorizontal = 0;
    vorn::Ref<vorn::ugui::ScrollRect> view;

    // The scroll view's content.
    vorn::Ref<vorn::engine::RectTransform> Content() const;
    // Appends a page; placing and sizing it is the caller's.
    void AddPage(vorn::Ref<vorn::engine::RectTransform> page);

    // Both read the pointer from the engine's input, not from the event.
    void OnBeginDrag(vorn::ugui::PointerEvent& eventData) override;
    void OnEndDrag(vorn::ugui::PointerEvent& eventData) override;

protected:
    void Awake() override;
    void Update() override;

private:
    bool _isDrag = false;
    glm::vec3 _beginPos{0.0f};
    float _beginTime = 0;
};

}  // namespace VornGame::Core
