/*
 * Instantiates the AssetManager singleton and passes unload requests on to the content package.
 */
#include "services/AssetManager.h"

template class VornGame::Singleton<VornGame::Core::AssetManager>;

namespace VornGame::Core {

VORN_TYPE(AssetManager);

void AssetManager::UnloadUnusedAssets() {
    vorn::assets::AssetSystem::GetPackage("DefaultPackage")->UnloadUnusedAssets();
}

}  // namespace VornGame::Core
