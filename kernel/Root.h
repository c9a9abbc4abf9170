#pragma once
// The registry of every live registered entity by InstanceId, and owner of
// the "Process" scene.

#include <cstdint>
#include <string>

#include "kernel/Entity.h"
#include "kernel/IdPageMap.h"
#include "kernel/Singleton.h"

namespace VornGame {

class EttScene;

class Root : public Singleton<Root>, public ISingletonAwake {
    VORN_CLASS(Root, Singleton<Root>)
public:
    Root() = default;
    ~Root() override;

    // ArgumentException when the instance id is registered already.
    void Add(Entity& entity);
    // An absent id is ignored.
    void Remove(std::int64_t instanceId);
    Entity* Get(std::int64_t instanceId) const {
        const vorn::Ref<Entity>* e = allEntities.Find(instanceId);
        return e ? e->Get() : nullptr;
    }
    size_t Count() const { return allEntities.size(); }

    EttScene* Scene() const { return scene_.Get(); }

    // Creates the Process scene (zone 0).
    void Awake() override;
    // Disposes the Process scene and everything below it.
    void Dispose() override;
    // Census: types without parent, types without domain, counts per type.
    std::string ToString() const;

private:
    IdPageMap<vorn::Ref<Entity>> allEntities;
    vorn::Ref<EttScene> scene_;
};

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::Root>;
