#pragma once
// Scales sprite renderers to the view of its object's camera, when it wakes and after every frame: Full covers
// the view, ShowAll keeps the whole sprite visible, WithHeight / WithWidth match that side of the view. A
// fitted sprite keeps its scale from frame to frame. Members without a live renderer, sprite or texture, or
// with a zero size, are skipped.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/media/SpriteRenderer.h"
#include "platform/rt/Enum.h"

namespace VornGame::Core {

class SpriteAdapter : public vorn::engine::Behaviour {
    VORN_CLASS(SpriteAdapter, vorn::engine::Behaviour)
public:
    enum class EFillModel : int { ShowAll = 0, Full = 1, WithHeight = 2, WithWidth = 3 };
    // Stored only: the adapter refreshes on waking and after every frame whatever it holds.
    enum class EUpdateType : int { UpdateOnAwake = 0, UpdateOnViewportChanged = 1 };

    class SpriteInfo : public vorn::RefCounted {
        VORN_CLASS(SpriteInfo, vorn::RefCounted)
    public:
        vorn::Ref<vorn::media::SpriteRenderer> Value;
        EFillModel Model = EFillModel::ShowAll;
    };

    EUpdateType TickType = EUpdateType::UpdateOnAwake;
    std::vector<SpriteInfo> Members;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void RefreshAll();
    void Adapt(const SpriteInfo& info) const;

    vorn::Ref<vorn::engine::Camera> Viewport;
};

VORN_ENUM(SpriteAdapter::EFillModel, ShowAll, Full, WithHeight, WithWidth)
VORN_ENUM(SpriteAdapter::EUpdateType, UpdateOnAwake, UpdateOnViewportChanged)

}  // namespace VornGame::Core
