/*
 * Sizes toolkit objects, either to the screen's safe area in content units or to their parent;
 * both set the size once and do not follow later changes.
 */
#include "windows/PUIExtension.h"

#include <cmath>

#include "platform/engine/Application.h"
#include "platform/rt/Exception.h"
#include "platform/ui/Component.h"
#include "platform/ui/Root.h"

namespace VornGame::Loader {

void PUIExtension::MakeFullSafeArea(vorn::ui::Object* view) {
    if (view == nullptr) return;
    vorn::Ref<vorn::ui::Root> root = vorn::ui::Root::Inst();
    const float scale = root->ContentScaleFactor();
    const vorn::engine::Rect safeArea = vorn::engine::Screen::SafeArea();
    // Rounded up so that no fraction is cut off: a width of 1125 at scale 2 gives 562.5, hence
    // 563.
    const int width = static_cast<int>(std::ceil(safeArea.width / scale));
    const int height = static_cast<int>(std::ceil(safeArea.height / scale));
    // With a stage height of 2000, scale 2 and height 950, y is 1000 - 950 = 50.
    view->SetXY(0, root->StageHeight() / scale - static_cast<float>(height));
    view->SetSize(static_cast<float>(width), static_cast<float>(height));
}

void PUIExtension::MakeFullParent(vorn::ui::Object* view) {
    if (view == nullptr) return;
    vorn::ui::Component* parent = view->Parent();
    if (parent == nullptr) throw vorn::NullReferenceException("the object has no parent");
    view->SetSize(parent->Width(), parent->Height());
}

}  // namespace VornGame::Loader
