/*
 * Converts points between world, viewport and screen, and tracks the enabled cameras. World and
 * screen conversions go through viewport space, so the projection sits in two mirrored functions
 * that must change together. Screen size is read on each call, so a new resolution takes effect at
 * once. The camera list holds raw pointers, which is why both OnDisable and the destructor remove
 * the camera.
 */
#include "platform/engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JsonMath.h"
#include "platform/engine/Transform.h"

VORN_TYPE(vorn::engine::Camera)
    .Field("orthographic", &vorn::engine::Camera::orthographic)
    .Field("orthographicSize", &vorn::engine::Camera::orthographicSize)
    .Field("fieldOfView", &vorn::engine::Camera::fieldOfView)
    .Field("nearClipPlane", &vorn::engine::Camera::nearClipPlane)
    .Field("farClipPlane", &vorn::engine::Camera::farClipPlane)
    .Field("depth", &vorn::engine::Camera::depth)
    .Field("cullingMask", &vorn::engine::Camera::cullingMask)
    .Field("clearFlags", &vorn::engine::Camera::clearFlags)
    .Field("backgroundColor", &vorn::engine::Camera::backgroundColor)
    .Field("rect", &vorn::engine::Camera::rect);

namespace vorn::engine {
namespace {

// Enabled cameras; a camera leaves when it is disabled or destroyed.
std::vector<Camera*>& EnabledCameras() {
    // Allocated once and not freed, so the list still exists for a camera destroyed during static
    // destruction.
    static auto* list = new std::vector<Camera*>();
    return *list;
}

const ResetHook resetCameras([] { EnabledCameras().clear(); });

float SafeDiv(float a, float b, float fallback) { return b != 0 ? a / b : fallback; }

}  // namespace

Camera::Camera() = default;
Camera::~Camera() { std::erase(EnabledCameras(), this); }

void Camera::OnEnable() {
    auto& list = EnabledCameras();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void Camera::OnDisable() { std::erase(EnabledCameras(), this); }

float Camera::Aspect() const {
    if (aspectSet_) return aspect_;
    Rect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 0;
}
void Camera::SetAspect(float aspect) {
    aspect_ = aspect;
    aspectSet_ = true;
}
void Camera::ResetAspect() { aspectSet_ = false; }

// With rect {0, 0.5, 1, 0.5} on a 1080 by 1920 screen this gives {0, 960, 1080, 960}.
Rect Camera::PixelRect() const {
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    return Rect{rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}
int Camera::PixelWidth() const { return static_cast<int>(std::lround(PixelRect().width)); }
int Camera::PixelHeight() const { return static_cast<int>(std::lround(PixelRect().height)); }

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    auto t = GetTransform();
    glm::vec3 local = glm::inverse(t->Rotation()) * (world - t->Position());
    float halfH = orthographic ? orthographicSize : local.z * std::tan(glm::radians(fieldOfView) * 0.5f);
    float halfW = halfH * Aspect();
    return glm::vec3(0.5f + 0.5f * SafeDiv(local.x, halfW, 0), 0.5f + 0.5f * SafeDiv(local.y, halfH, 0), local.z);
}

// Needs a real depth in z: in perspective a z of 0 makes both half sizes 0, and every viewport
// point lands on the camera's position.
glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const {
    auto t = GetTransform();
    float halfH = orthographic ? orthographicSize : v.z * std::tan(glm::radians(fieldOfView) * 0.5f);
    float halfW = halfH * Aspect();
    glm::vec3 local((v.x * 2 - 1) * halfW, (v.y * 2 - 1) * halfH, v.z);
    return t->Position() + t->Rotation() * local;
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& s) const {
    Rect r = PixelRect();
    // Screen pixels count from the screen's corner, so the rectangle's origin comes off first:
    // with a pixel rectangle {0, 960, 1080, 960}, y = 1440 gives 0.5.
    return glm::vec3(SafeDiv(s.x - r.x, r.width, 0), SafeDiv(s.y - r.y, r.height, 0), s.z);
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& v) const {
    Rect r = PixelRect();
    return glm::vec3(r.x + v.x * r.width, r.y + v.y * r.height, v.z);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}
glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const glm::vec3& v) const {
    glm::vec3 origin = ViewportToWorldPoint(glm::vec3(v.x, v.y, nearClipPlane));
    auto t = GetTransform();
    if (orthographic) return Ray(origin, t->Forward());
    // Perspective rays fan out from the camera's position, so the direction differs per point. It
    // needs a nonzero nearClipPlane, as at 0 the difference is a zero vector.
    return Ray(origin, origin - t->Position());
}

Ray Camera::ScreenPointToRay(const glm::vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

std::vector<Ref<Camera>> Camera::AllCameras() {
    // Sorts a copy: the shared list is in the order of enabling, while InstanceID supplies the
    // creation order.
    std::vector<Camera*> list = EnabledCameras();
    std::sort(list.begin(), list.end(), [](Camera* a, Camera* b) { return a->InstanceID() < b->InstanceID(); });
    std::vector<Ref<Camera>> out;
    for (Camera* c : list)
        if (c->IsActiveAndEnabled()) out.emplace_back(c);
    return out;
}

Ref<Camera> Camera::Main() {
    for (auto& c : AllCameras())
        if (c->GetSceneObject()->CompareTag(kMainCameraTag)) return c;
    return {};
}

}  // namespace vorn::engine
