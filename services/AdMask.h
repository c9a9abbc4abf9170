#pragma once
// A full-screen mask over everything while an advertisement loads: a dark panel that catches the pointer, with
// a loading text in the device's language (read when the mask is built), built in code on first use and kept as
// a child of the AdMask object. Show freezes game time until Hide; ShowEmpty shows the mask transparent and
// leaves the time alone.
//
// Shows do not stack: only a Show made while no Show is pending saves the time scale, and only a Hide that ends a
// pending Show restores it. Two Shows then a Hide give back the time scale of before the first, and a Hide after
// ShowEmpty alone (or with nothing shown) leaves the time scale as it is.

#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

class AdMask : public SceneSingleton<AdMask> {
    VORN_CLASS(AdMask, SceneSingleton<AdMask>)
public:
    // Whether a mask is shown (from Show or ShowEmpty until Hide).
    static inline bool isMasking = false;

    // The mask visible; game time frozen.
    void Show();
    // The mask fully transparent (it still catches the pointer); game time untouched.
    void ShowEmpty();
    // Hides the mask and, when a Show is pending, restores the time scale it saved.
    void Hide();

    // The mask's parts, none before the first show (tests).
    vorn::Ref<vorn::ugui::Canvas> MaskCanvas() const { return _maskCanvas; }
    vorn::Ref<vorn::ugui::CanvasGroup> Group() const { return _canvasGroup; }
    vorn::Ref<vorn::ugui::Text> TipLabel() const { return _tip; }

    static constexpr const char* kChineseText = "广告加载中...";
    static constexpr const char* kEnglishText = "Ad is loading...";

private:
    // Builds the mask when it was never built or any of its parts is gone (what is left of it goes first).
    void EnsureMask();
    void Build();
    void Open(float alpha);

    vorn::Ref<vorn::ugui::Canvas> _maskCanvas;
    float _timeScale = 1;
    vorn::Ref<vorn::ugui::CanvasGroup> _canvasGroup;
    vorn::Ref<vorn::ugui::Image> _image;
    vorn::Ref<vorn::ugui::Text> _tip;
    // A Show froze game time and no Hide has ended it yet.
    bool _showPending = false;
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::AdMask>;
