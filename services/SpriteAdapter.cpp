/*
 * Scales each listed sprite evenly so that its width or height matches the camera's view. The fit
 * runs on waking and again in every LateUpdate, so it follows changes of aspect, camera size or
 * sprite.
 */
#include "services/SpriteAdapter.h"

#include <cmath>

namespace VornGame::Core {

VORN_TYPE(SpriteAdapter::SpriteInfo)
    .Field("Value", &SpriteAdapter::SpriteInfo::Value)
    .Field("Model", &SpriteAdapter::SpriteInfo::Model);
VORN_TYPE(SpriteAdapter)
    .Attr<vorn::engine::RequiredComponentAttribute>(vorn::rt::TypeOf<vorn::engine::Camera>())
    .Field("TickType", &SpriteAdapter::TickType)
    .Field("Members", &SpriteAdapter::Members);

namespace {
// Also refuses NaN and infinity, which catches the result of dividing by a zero size.
bool Positive(float v) { return std::isfinite(v) && v > 0; }
}  // namespace

void SpriteAdapter::Awake() {
    Viewport = GetComponent<vorn::engine::Camera>();
    RefreshAll();
}

void SpriteAdapter::LateUpdate() { RefreshAll(); }

void SpriteAdapter::RefreshAll() {
    if (!Viewport) return;
    for (const SpriteInfo& info : Members) Adapt(info);
}

void SpriteAdapter::Adapt(const SpriteInfo& info) const {
    const vorn::Ref<vorn::media::SpriteRenderer>& renderer = info.Value;
    if (!renderer || !renderer->sprite || !renderer->sprite->GetTexture()) return;
    const auto& texture = renderer->sprite->GetTexture();
    if (texture->Width() <= 0 || texture->Height() <= 0) return;

    vorn::Ref<vorn::engine::Transform> transform = renderer->GetTransform();
    const glm::vec3 s = transform->LocalScale();
    const float viewH = 2 * Viewport->orthographicSize;
    const float viewW = viewH * Viewport->Aspect();
    if (!Positive(viewH) || !Positive(viewW)) return;
    const float viewRatio = viewW / viewH;
    const float texRatio = static_cast<float>(texture->Width()) / static_cast<float>(texture->Height());
    // Measured at the current scale, so k is a correction: once the sprite fits, k is about 1 and
    // repeated passes do not make it grow.
    const glm::vec3 size = renderer->WorldBounds().Size();

    bool byWidth;
    switch (info.Model) {
        // Covers the view. With a view of 6.4 x 12.8 (ratio 0.5) and a square 3.2 x 3.2 sprite,
        // height is chosen: k = 4 gives 12.8 x 12.8.
        case EFillModel::Full:
            byWidth = viewRatio >= texRatio;
            break;
        case EFillModel::WithHeight:
            byWidth = false;
            break;
        case EFillModel::WithWidth:
            byWidth = true;
            break;
        // The opposite choice keeps the whole sprite visible: the same sprite gets k = 2 and
        // becomes 6.4 x 6.4.
        default:
            byWidth = !(viewRatio >= texRatio);
            break;
    }
    // A sprite of no size on the fitting side cannot be scaled to anything.
    const float k = byWidth ? viewW / size.x : viewH / size.y;
    if (!Positive(k)) return;
    transform->SetLocalScale(s * k);
}

}  // namespace VornGame::Core
