#pragma once
// An optional frame-rate label for the hot-update module: the mean of the per-frame rates (1 / unscaled frame
// time) over each interval of timerInterval seconds, drawn as "FPS:50.00" in red below 20, yellow below 25,
// else green. A frame that took no unscaled time (a paused or stepped engine) is not counted: its rate is not
// a number. Nothing creates it; the module asks for the singleton and calls Init.

#include <string>

#include "platform/engine/Gui.h"
#include "platform/engine/Rect.h"
#include "services/SceneSingleton.h"

namespace VornGame::Loader {

class UIFps : public Core::SceneSingleton<UIFps> {
    VORN_CLASS(UIFps, Core::SceneSingleton<UIFps>)
public:
    static constexpr vorn::engine::Color kRed{1, 0, 0, 1};
    static constexpr vorn::engine::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
    static constexpr vorn::engine::Color kGreen{0, 1, 0, 1};

    float timerInterval = 0.5f;
    bool isShow = true;
    vorn::engine::GuiStyle guiStyle;

    // Red text of size 20 at (0, 30), 150 x 100; the interval starts again.
    void Init() override;

    const std::string& TextData() const { return textData; }
    const vorn::engine::Rect& PosSize() const { return posSize; }

protected:
    void Update() override;
    void OnGui() override;

private:
    float leftTimer = 0;
    int frames = 0;
    float accum = 0;
    std::string textData;
    vorn::engine::Rect posSize;
};

}  // namespace VornGame::Loader

extern template class VornGame::Core::SceneSingleton<VornGame::Loader::UIFps>;
