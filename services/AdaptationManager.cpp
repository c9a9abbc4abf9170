/*
 * Keeps the design and screen ratios and tells subscribers when to fit again. ComputeRatios fills
 * them on waking without raising the event; Refresh, reached from OnStart, OnEnable or Update
 * according to resizeType, updates the screen side and raises it.
 */
#include "services/AdaptationManager.h"

#include <cmath>

#include "platform/engine/Application.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::AdaptationManager>;

namespace VornGame::Core {

VORN_TYPE(AdaptationManager)
    .Field("defaultWidth", &AdaptationManager::defaultWidth)
    .Field("defaultHeight", &AdaptationManager::defaultHeight)
    .Field("resizeType", &AdaptationManager::resizeType);

namespace {
bool UsableRatio(float r) { return std::isfinite(r) && r > 0; }
}  // namespace

bool AdaptationManager::HasRatios() const { return UsableRatio(defaultRatio) && UsableRatio(actualRatio); }

void AdaptationManager::ComputeRatios() {
    // A design without height keeps ratio 0, which the adapters take as "cannot adapt".
    defaultRatio = defaultHeight != 0 ? static_cast<float>(defaultWidth) / static_cast<float>(defaultHeight) : 0.0f;
    const int w = vorn::engine::Screen::Width(), h = vorn::engine::Screen::Height();
    actualRatio = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 0.0f;
    // A square screen has ratio 1 and counts as portrait.
    wideMode = actualRatio > 1;
    // screenSize is left alone, so the first Update still finds a difference from its initial 0 x
    // 0.
    _tempSize = glm::vec2(static_cast<float>(w), static_cast<float>(h));
}

void AdaptationManager::OnAwake() { ComputeRatios(); }

void AdaptationManager::OnCreate() { ComputeRatios(); }

void AdaptationManager::OnStart() {
    if (resizeType == ResizeType::OnStart) Refresh();
}

void AdaptationManager::OnEnable() {
    if (resizeType == ResizeType::OnEnable) Refresh();
}

void AdaptationManager::Update() {
    if (resizeType != ResizeType::OnScreenChange) return;
    _tempSize = glm::vec2(static_cast<float>(vorn::engine::Screen::Width()),
                          static_cast<float>(vorn::engine::Screen::Height()));
    const glm::vec2 d = _tempSize - screenSize;
    if (d.x * d.x + d.y * d.y < 9.99999944e-11f) return;
    // Recorded before Refresh, even for a screen without area: going from 1080 x 1920 to 0 x 0 and
    // back counts as two changes, and the second one refreshes.
    screenSize = _tempSize;
    Refresh();
}

void AdaptationManager::Refresh() {
    const int w = vorn::engine::Screen::Width(), h = vorn::engine::Screen::Height();
    // A screen without area (a window being created, say) has no ratio; the next real size refreshes.
    if (w <= 0 || h <= 0) return;
    actualRatio = static_cast<float>(w) / static_cast<float>(h);
    wideMode = actualRatio > 1;
    // Raised last, as the handlers read actualRatio and wideMode.
    onScreenResize.Raise();
}

}  // namespace VornGame::Core
