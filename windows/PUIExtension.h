#pragma once
// Sizing helpers for toolkit objects.

#include "platform/ui/Object.h"

namespace VornGame::Loader {

class PUIExtension {
public:
    PUIExtension() = delete;

    // Fits the object to the screen's safe area in content units, its bottom
    // edge on the bottom of the screen (the safe area's own offsets are not
    // used). A null view: nothing.
    static void MakeFullSafeArea(vorn::ui::Object* view);
    // Gives the object its parent's size. A null view: nothing;
    // NullReferenceException without a parent.
    static void MakeFullParent(vorn::ui::Object* view);
};

}  // namespace VornGame::Loader
