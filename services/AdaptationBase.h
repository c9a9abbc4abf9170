#pragma once
// Adapters re-fit their own object whenever the AdaptationManager refreshes: each subscribes to its resize event
// when it wakes (making the manager when there is none), reacts once at once, and is taken off when destroyed.
// An adapter that wakes after the manager was destroyed does nothing. A design or screen without a usable
// ratio (zero width or height) leaves the object as it is.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/rt/Event.h"
#include "platform/ugui/Canvas.h"
#include "services/AdaptationManager.h"

namespace VornGame::Core {

class AdaptationBase : public vorn::engine::Behaviour {
    VORN_CLASS(AdaptationBase, vorn::engine::Behaviour)
protected:
    AdaptationBase() = default;

    // The creation hook: subscribe, then the first reaction.
    void Awake() override;
    // The destruction hook: ends the subscription (also to a manager destroyed before) and lets go of the manager.
    void OnDestroy() override;
    virtual void OnScreenResize() = 0;

    // The manager subscribed to (none before the creation hook, or when there was no live manager).
    AdaptationManager* Manager() const { return manager_.Get(); }

private:
    vorn::Ref<AdaptationManager> manager_;
    vorn::Connection resize_;
};

// Sets the orthographic size of its object's camera so that the design view (width x height world units)
// fits the screen: the design width fills a screen narrower than the design, the design height one wider.
class AdaptationCamera2D : public AdaptationBase {
    VORN_CLASS(AdaptationCamera2D, AdaptationBase)
public:
    float width = 7.2f;
    float height = 12.8f;

protected:
    void OnScreenResize() override;

private:
    vorn::Ref<vorn::engine::Camera> _camera;
};

// Makes its object's canvas scaler scale with the screen against the design resolution, and in portrait
// matches the height on screens wider than the design, else the width.
class AdaptationCanvas : public AdaptationBase {
    VORN_CLASS(AdaptationCanvas, AdaptationBase)
public:
    // Takes the scaler and sets it up for the design resolution.
    void Init();

protected:
    void Awake() override;
    void OnScreenResize() override;

private:
    vorn::Ref<vorn::ugui::CanvasScaler> _canvasScaler;
};

}  // namespace VornGame::Core
