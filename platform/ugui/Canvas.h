#pragma once
// Canvases lay out the retained UI on the screen. A root canvas in a screen
// space mode drives its own rectangle: its size is the screen (or its camera's
// pixel rectangle) divided by the scale factor, which its CanvasScaler sets.
//   - ScreenSpaceOverlay: world units are screen pixels; the canvas sits at the
//     screen centre with the scale factor as its scale, over every camera.
//     ScreenSpaceCamera without a camera behaves the same way.
//   - ScreenSpaceCamera: the canvas faces its camera at planeDistance, scaled
//     so that it fills the camera's view.
//   - WorldSpace: the transform is left as it is.
// Canvases are laid out when they are enabled, every frame after the late
// update (with the content size fitters) and by ForceUpdateCanvases.

#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Enum.h"

namespace vorn::ugui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
VORN_ENUM(RenderMode, ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace)

class Canvas : public engine::Behaviour {
    VORN_CLASS(Canvas, engine::Behaviour)
public:
    Canvas();
    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<engine::Camera> worldCamera;
    float planeDistance = 100;
    int sortingOrder = 0;

    // Set by the canvas scaler of a root canvas; 1 without one.
    float ScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f);
    // No enabled canvas above it.
    bool IsRootCanvas() const;
    // The outermost enabled canvas it lies in (itself when it is a root).
    Ref<Canvas> RootCanvas() const;
    // The camera its raycasts and conversions use: none for overlay (and for
    // camera mode without a camera); for world space its camera or the main one.
    engine::Camera* EventCamera() const;
    // Whether it draws over every camera (overlay, or camera mode without a camera).
    bool IsOverlay() const;
    Ref<engine::RectTransform> GetRectTransform() const;

    // Lays out every enabled root canvas and applies the content size fitters.
    static void ForceUpdateCanvases();
    // Enabled canvases on active objects, in creation order.
    static std::vector<Ref<Canvas>> AllCanvases();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CanvasScaler;
    void LayOut();
    float scaleFactor_ = 1;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
VORN_ENUM(ScaleMode, ConstantPixelSize, ScaleWithScreenSize)
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
VORN_ENUM(ScreenMatchMode, MatchWidthOrHeight, Expand, Shrink)

// Sets the scale factor of the root canvas on its object.
//   - ConstantPixelSize: scaleFactor.
//   - ScaleWithScreenSize: from the screen against referenceResolution;
//     MatchWidthOrHeight blends the width and height ratios logarithmically by
//     matchWidthOrHeight (0 width, 1 height); Expand takes the smaller ratio
//     (the whole reference area stays visible), Shrink the larger.
// A screen or reference size without area keeps the last scale factor.
class CanvasScaler : public engine::Behaviour {
    VORN_CLASS(CanvasScaler, engine::Behaviour)
public:
    CanvasScaler();
    ~CanvasScaler() override;

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    glm::vec2 referenceResolution{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;

    // The scale factor for a screen of that size, or `current` when it cannot be told.
    float ComputeScaleFactor(float screenWidth, float screenHeight, float current) const;
};

// Alpha, interaction and raycast blocking for its object and everything below
// it, until a group that ignores its parents.
class CanvasGroup : public engine::Behaviour {
    VORN_CLASS(CanvasGroup, engine::Behaviour)
public:
    CanvasGroup();
    ~CanvasGroup() override;

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // What the enabled groups on `obj` and above it allow.
    static bool AllowsRaycasts(const engine::SceneObject& obj);
    static bool AllowsInteraction(const engine::SceneObject& obj);
    static float EffectiveAlpha(const engine::SceneObject& obj);
};

}  // namespace vorn::ugui
