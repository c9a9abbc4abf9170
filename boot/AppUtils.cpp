/*
 * Returns the engine's version string by value to the caller.
 */
#include "boot/AppUtils.h"

#include "platform/engine/Application.h"

namespace VornGame::Loader {

std::string AppUtils::AppVersion() { return vorn::engine::Application::Version(); }

}  // namespace VornGame::Loader
