#include "services/Toast.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::Toast>;

namespace VornGame::Core {

VORN_TYPE(Toast);

}  // namespace VornGame::Core
