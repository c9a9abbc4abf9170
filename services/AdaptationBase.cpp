/*
 * Fits cameras and canvas scalers to the screen ratio that the AdaptationManager keeps. The base
 * class subscribes in Awake and runs the first fit itself; later fits come from the manager's
 * event. Both fitting methods read the ratios from the manager and change nothing while those are
 * unusable.
 */
#include "services/AdaptationBase.h"

#include <exception>

#include "platform/engine/Application.h"
#include "platform/rt/Console.h"

namespace VornGame::Core {

using vorn::engine::RequiredComponentAttribute;
using vorn::rt::TypeOf;

VORN_TYPE(AdaptationBase);
VORN_TYPE(AdaptationCamera2D)
    .Attr<RequiredComponentAttribute>(TypeOf<vorn::engine::Camera>())
    .Field("width", &AdaptationCamera2D::width)
    .Field("height", &AdaptationCamera2D::height);
VORN_TYPE(AdaptationCanvas).Attr<RequiredComponentAttribute>(TypeOf<vorn::ugui::CanvasScaler>());

void AdaptationBase::Awake() {
    vorn::Ref<AdaptationManager> manager = AdaptationManager::Instance();
    if (!manager) return;
    manager_ = manager;
    // A plain pointer: the connection goes with the adapter, and an adapter destroyed by an earlier handler of the
    // same raise is skipped. The call holds it, as the fitting may destroy its own object.
    resize_ = manager_->onScreenResize.Connect([this] {
        vorn::Ref<AdaptationBase> self(this);
        if (!IsAlive()) return;
        try {
            OnScreenResize();
        } catch (...) {
            // One adapter's fault must not keep the others from fitting.
            vorn::engine::Console::Exception(std::current_exception());
        }
    });
    OnScreenResize();
}

void AdaptationBase::OnDestroy() {
    resize_.Disconnect();
    manager_ = nullptr;
}

void AdaptationCamera2D::OnScreenResize() {
    const AdaptationManager* m = Manager();
    if (m == nullptr || !m->HasRatios()) return;
    if (!_camera) _camera = GetComponent<vorn::engine::Camera>();
    if (!_camera) return;
    float size;
    // A landscape screen is measured as height over width, as if turned upright: 1600 x 1200 gives
    // 0.75, so with a design ratio of 0.5625 the view height is 12.8 * 0.75 / 0.5625, about 17.07.
    if (m->wideMode) {
        const int w = vorn::engine::Screen::Width(), h = vorn::engine::Screen::Height();
        if (w <= 0 || h <= 0) return;
        const float r = static_cast<float>(h) / static_cast<float>(w);
        size = r < m->defaultRatio ? height : height * (r / m->defaultRatio);
    } else if (m->actualRatio < m->defaultRatio) {
        // View height times screen ratio is view width, so at ratio 0.45 a height of 7.2 / 0.45 =
        // 16 shows 7.2 across.
        size = width / m->actualRatio;
    } else {
        // The actual ratio cancels out, leaving width / defaultRatio: 7.2 / 0.5625 = 12.8 whatever
        // the screen in this branch.
        size = width * (m->actualRatio / m->defaultRatio) / m->actualRatio;
    }
    // The orthographic size is half the view height, so 12.8 becomes 6.4.
    _camera->orthographicSize = size * 0.5f;
}

void AdaptationCanvas::Awake() {
    if (!AdaptationManager::Instance()) return;
    // Init must come first: the base Awake runs the first fit, which needs the scaler, and a later
    // Init would set the match value back to 0.
    Init();
    AdaptationBase::Awake();
}

void AdaptationCanvas::Init() {
    _canvasScaler = GetComponent<vorn::ugui::CanvasScaler>();
    vorn::Ref<AdaptationManager> m = AdaptationManager::Instance();
    if (!_canvasScaler || !m) return;
    _canvasScaler->uiScaleMode = vorn::ugui::ScaleMode::ScaleWithScreenSize;
    _canvasScaler->referenceResolution =
        glm::vec2(static_cast<float>(m->defaultWidth), static_cast<float>(m->defaultHeight));
    _canvasScaler->screenMatchMode = vorn::ugui::ScreenMatchMode::MatchWidthOrHeight;
    _canvasScaler->matchWidthOrHeight = 0;
}

void AdaptationCanvas::OnScreenResize() {
    const AdaptationManager* m = Manager();
    if (m == nullptr || !_canvasScaler || !m->HasRatios() || m->wideMode) return;
    _canvasScaler->matchWidthOrHeight = m->actualRatio > m->defaultRatio ? 1.0f : 0.0f;
}

}  // namespace VornGame::Core
