/*
 * Registers the renderer's fields by name and computes its world bounds by carrying the sprite's
 * four corners through the object's matrix; colour and flips play no part in the box.
 */
#include "platform/media/SpriteRenderer.h"

#include "platform/engine/JsonMath.h"
#include "platform/engine/Transform.h"

VORN_TYPE(vorn::media::SpriteRenderer)
    .Field("color", &vorn::media::SpriteRenderer::color)
    .Field("flipX", &vorn::media::SpriteRenderer::flipX)
    .Field("flipY", &vorn::media::SpriteRenderer::flipY)
    .Field("pixelsPerUnit", &vorn::media::SpriteRenderer::pixelsPerUnit)
    .Field("enabled", &vorn::media::SpriteRenderer::enabled)
    .Field("sortingOrder", &vorn::media::SpriteRenderer::sortingOrder);

namespace vorn::media {

using namespace engine;

SpriteRenderer::SpriteRenderer() = default;
SpriteRenderer::~SpriteRenderer() = default;

Bounds SpriteRenderer::WorldBounds() const {
    auto t = GetTransform();
    Bounds b{t->Position(), glm::vec3(0.0f)};
    // A pixelsPerUnit of zero would divide by zero below, so zero and negative values give the
    // same point box as a missing sprite.
    if (!sprite || pixelsPerUnit <= 0) return b;
    const auto& r = sprite->Rect();
    // A 200 by 100 pixel sprite at 100 pixels per unit gives half extents of 1 and 0.5.
    glm::vec2 half(r.width / pixelsPerUnit * 0.5f, r.height / pixelsPerUnit * 0.5f);
    glm::mat4 m = t->LocalToWorldMatrix();
    bool first = true;
    // Under rotation any corner may be the outermost, so all four are carried through.
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            glm::vec3 p(m * glm::vec4(sx * half.x, sy * half.y, 0.0f, 1.0f));
            if (first) {
                b = Bounds{p, glm::vec3(0.0f)};
                first = false;
            } else {
                b.Encapsulate(p);
            }
        }
    return b;
}

}  // namespace vorn::media
