#pragma once
// Screen adaptation: the design resolution (720 x 1280), the design and screen ratios and the resize event that
// the adapters (AdaptationBase) listen to. With OnScreenChange the manager compares the screen size once a frame
// and refreshes only when it changed (its first frame always does); a refresh sets the ratios and raises
// onScreenResize. A screen without width or height is not refreshed for: nothing divides by it.

#include <glm/glm.hpp>

#include "platform/rt/Enum.h"
#include "platform/rt/Event.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

enum class ResizeType : int { OnStart = 0, OnEnable = 1, OnScreenChange = 2 };
VORN_ENUM(ResizeType, OnStart, OnEnable, OnScreenChange)

class AdaptationManager : public SceneSingleton<AdaptationManager> {
    VORN_CLASS(AdaptationManager, SceneSingleton<AdaptationManager>)
public:
    int defaultWidth = 720;
    int defaultHeight = 1280;
    ResizeType resizeType = ResizeType::OnScreenChange;
    // Computed, not read from a scene.
    float defaultRatio = 0;
    float actualRatio = 0;
    bool wideMode = false;
    glm::vec2 screenSize{0.0f};
    // Raised by every refresh.
    vorn::Event<> onScreenResize;

    // Whether the ratios can be divided by: a design and a screen with width and height.
    bool HasRatios() const;

protected:
    // The ratios are computed when the manager wakes (so that one placed in a scene has them too) and again by
    // OnCreate, as the manager that Instance() makes gets them.
    void OnAwake() override;
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void Update() override;

private:
    void ComputeRatios();
    void Refresh();

    glm::vec2 _tempSize{0.0f};
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::AdaptationManager>;
