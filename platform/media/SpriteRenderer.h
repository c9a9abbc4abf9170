#pragma once
// Draws a sprite (headless: nothing is drawn) and answers its world bounds:
// the sprite's rectangle in pixels / pixelsPerUnit, centred on the object and
// carried through its transform, as an axis-aligned box.

#include "platform/assets/AssetObjects.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Geometry.h"

namespace vorn::media {

class SpriteRenderer : public engine::Component {
    VORN_CLASS(SpriteRenderer, engine::Component)
public:
    SpriteRenderer();
    ~SpriteRenderer() override;

    Ref<assets::Sprite> sprite;
    engine::Color color = engine::Color::White();
    bool flipX = false, flipY = false;
    // World units are sprite pixels divided by this (the sprite asset carries none).
    float pixelsPerUnit = 100;
    bool enabled = true;
    int sortingOrder = 0;

    // With no sprite, a box of size zero at the object's position.
    engine::Bounds WorldBounds() const;
};

}  // namespace vorn::media
