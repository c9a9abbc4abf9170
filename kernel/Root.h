#pragma once
// The registry of every live registered entity by InstanceId, and owner of
// the "Process" scene.

#include <cstdint>
#include <string>
#include <vector>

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
    // An absent id is ignored. While a pass runs, the entity taken out stays
    // alive until the pass ends (see PassScope).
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
    // Takes out an entity whose constructor is failing: never kept for a
    // running pass, since the memory goes with the constructor.
    void RemoveUnbuilt(std::int64_t instanceId) { allEntities.Erase(instanceId); }

    // Census: types without parent, types without domain, counts per type.
    std::string ToString() const;

    // Held by EventSystem's passes: what Remove takes out meanwhile is released
    // when the outermost pass ends, so an entity that disposes itself (or
    // another) from its system stays valid memory without the pass holding
    // every entity it runs.
    class PassScope {
    public:
        explicit PassScope(Root& root) noexcept : root_(root) { ++root_.passDepth_; }
        ~PassScope();
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        Root& root_;
    };

private:
    IdPageMap<vorn::Ref<Entity>> allEntities;
    vorn::Ref<EttScene> scene_;
    int passDepth_ = 0;
    std::vector<vorn::Ref<Entity>> removedDuringPass_;
};

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::Root>;
