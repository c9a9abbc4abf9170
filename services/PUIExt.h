#pragma once
// Awaiting a click of a UI-toolkit button.

#include "platform/task/Task.h"
#include "platform/ui/Widgets.h"

namespace VornGame::Core {

class PUIExt {
public:
    PUIExt() = delete;

    // Completes at the button's next click; every waiting call completes on that one click. Canceled
    // (OperationCanceledException) when the button is disposed first, or is disposed already.
    static vorn::task::Task<> WaitForClick(vorn::ui::Button& button);
};

}  // namespace VornGame::Core
