#pragma once
// The scene singleton under whose object every data singleton hangs, which keeps them across scene changes.

#include "platform/engine/SceneObject.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

class DataRoot : public SceneSingleton<DataRoot> {
    VORN_CLASS(DataRoot, SceneSingleton<DataRoot>)
public:
    // Makes the object's transform a child of this object's, keeping its world position.
    void AddData(vorn::engine::SceneObject* obj);
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::DataRoot>;
