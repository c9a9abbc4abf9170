// A code module the service tests load from its bytes: it reaches the framework's singletons through its own
// copies of their inline code.

#include "platform/engine/SceneObject.h"
#include "platform/rt/Module.h"
#include "services/UpdateManager.h"

VORN_MODULE("Tests.ServicesModule");

namespace VornServicesTests::Module {

class ModuleCalls : public vorn::RefCounted {
    VORN_CLASS(ModuleCalls, vorn::RefCounted)
public:
    // Asks for the manager, as a module's game code would.
    static void TouchUpdateManager() { (void)VornGame::Core::UpdateManager::Instance(); }
};

VORN_TYPE(ModuleCalls).Method("TouchUpdateManager", &ModuleCalls::TouchUpdateManager);

}  // namespace VornServicesTests::Module
