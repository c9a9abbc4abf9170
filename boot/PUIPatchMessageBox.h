#pragma once
// The patch window's modal message box: a text and an OK button whose action
// (the retry message of the failed step) runs before the box hides.

#include <functional>
#include <string>

#include "platform/ui/Object.h"
#include "platform/ui/Window.h"

namespace VornGame::Loader {

class PUIPatchMessageBox : public vorn::ui::Window {
    VORN_CLASS(PUIPatchMessageBox, vorn::ui::Window)
public:
    PUIPatchMessageBox() = default;

    // Stores both, then shows the window.
    void Show(std::string content, std::function<void()> clickOK);

    // The shown text (tests, the player's frame).
    const std::string& ContentText() const { return _contentText; }

protected:
    void OnInit() override;
    void OnShown() override;
    void OnHide() override;
    void DoShowAnimation() override;

private:
    friend struct PatchWindowTestAccess;
    void OnClickOk();

    std::string _contentText;
    vorn::Ref<vorn::ui::TextField> _content;
    std::function<void()> _clickOK;
    // The OK button's handler goes with the box.
    vorn::Connection _okClick;
};

}  // namespace VornGame::Loader
