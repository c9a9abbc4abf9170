#pragma once
// Cameras. Nothing is drawn; a camera is its placement and projection, which
// the conversions between world, viewport (0 to 1 across the camera's view)
// and screen (pixels, origin bottom left) answer. A camera looks along its
// transform's forward axis (+z); scale is ignored.

#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Geometry.h"
#include "platform/engine/Rect.h"
#include "platform/rt/Enum.h"

namespace vorn::engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
VORN_ENUM(CameraClearFlags, Skybox, SolidColor, Depth, Nothing)

class Camera : public Behaviour {
    VORN_CLASS(Camera, Behaviour)
public:
    // The tag that marks the main camera.
    static constexpr const char* kMainCameraTag = "MainCamera";

    Camera();
    ~Camera() override;

    bool orthographic = false;
    // Half the view height in world units (orthographic).
    float orthographicSize = 5;
    // Vertical field of view in degrees (perspective).
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // Cameras with a higher depth are drawn later (on top).
    float depth = 0;
    // Bits of the layers the camera draws; -1 is every layer.
    int cullingMask = -1;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = Color::Black();
    // The part of the screen it draws to, in viewport units.
    Rect rect{0, 0, 1, 1};

    // Width / height: the set value, else that of the pixel rectangle (0 when it has no height).
    float Aspect() const;
    void SetAspect(float aspect);
    // Back to following the pixel rectangle.
    void ResetAspect();
    Rect PixelRect() const;
    int PixelWidth() const;
    int PixelHeight() const;

    // z of a world point is its distance along the camera's forward axis;
    // z of a screen or viewport point is that distance from the camera.
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(const glm::vec3& screen) const;
    Ray ViewportPointToRay(const glm::vec3& viewport) const;

    // The first enabled camera (in creation order) on an active object tagged
    // "MainCamera"; none when there is none.
    static Ref<Camera> Main();
    // Enabled cameras on active objects, in creation order.
    static std::vector<Ref<Camera>> AllCameras();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float aspect_ = 0;
    bool aspectSet_ = false;
};

}  // namespace vorn::engine
