#pragma once
// A toast that shows nothing: Show returns at once. Kept so game code that calls it builds and runs.

#include <string>

#include "services/SceneSingleton.h"

namespace VornGame::Core {

class Toast : public SceneSingleton<Toast> {
    VORN_CLASS(Toast, SceneSingleton<Toast>)
public:
    void Show(const std::string& /*text*/) {}
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::Toast>;
