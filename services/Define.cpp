#include "services/Define.h"

#include "platform/engine/Application.h"

namespace VornGame::Core {

const std::string Define::channel = "google";

bool Define::IsMobile() {
    const auto platform = vorn::engine::Application::Platform();
    return platform == vorn::engine::RuntimePlatform::Android ||
           platform == vorn::engine::RuntimePlatform::IPhonePlayer;
}

}  // namespace VornGame::Core
