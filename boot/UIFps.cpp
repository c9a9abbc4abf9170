#include "boot/UIFps.h"

#include "platform/rt/Format.h"
#include "platform/rt/Time.h"

template class VornGame::Core::SceneSingleton<VornGame::Loader::UIFps>;

namespace VornGame::Loader {

VORN_TYPE(UIFps).Field("timerInterval", &UIFps::timerInterval).Field("isShow", &UIFps::isShow);

void UIFps::Init() {
    leftTimer = timerInterval;
    guiStyle.normal.textColor = kRed;
    guiStyle.fontSize = 20;
    posSize = vorn::engine::Rect{0, 30, 150, 100};
}

void UIFps::Update() {
    const float dt = vorn::engine::Time::UnscaledDeltaTime();
    if (!(dt > 0)) return;
    ++frames;
    leftTimer -= dt;
    accum += 1.0f / dt;
    if (leftTimer > 0) return;
    const float rate = accum / static_cast<float>(frames);
    textData = vorn::Format("FPS:{0:F2}", rate);
    guiStyle.normal.textColor = rate < 20 ? kRed : rate < 25 ? kYellow : kGreen;
    frames = 0;
    accum = 0;
    leftTimer = timerInterval;
}

void UIFps::OnGui() {
    if (isShow) vorn::engine::Gui::Label(posSize, textData, guiStyle);
}

}  // namespace VornGame::Loader
