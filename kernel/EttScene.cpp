#include "kernel/EttScene.h"

#include <utility>

#include "kernel/EntitySceneFactory.h"
#include "kernel/IdGenerator.h"
#include "kernel/Log.h"
#include "kernel/Root.h"
#include "kernel/SceneHelper.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"

namespace VornGame {

VORN_TYPE(EttScene).Attr<EnableMethodAttribute>().Attr<ChildOfAttribute>();

EttScene::EttScene(std::int64_t id, std::int64_t instanceId, int zone, VornGame::SceneType sceneType, std::string name,
                   Entity* parent)
    : zone_(zone), sceneType_(sceneType), name_(std::move(name)) {
    id_ = id;
    instanceId_ = instanceId;
    Construct(parent);
}

EttScene::EttScene(std::int64_t instanceId, int zone, VornGame::SceneType sceneType, std::string name, Entity* parent)
    : EttScene(instanceId, instanceId, zone, sceneType, std::move(name), parent) {}

void EttScene::Construct(Entity* parent) {
    SetIsCreated(true);
    SetIsNew(true);
    if (parent != nullptr) {
        // The scene's own parent setter: no checks, no serialisable set.
        if (!parent->Children().Insert(id_, vorn::Ref<Entity>(this)))
            throw vorn::ArgumentException("An item with the same key has already been added. Key: " +
                                          std::to_string(id_));
        parent_ = parent;
    }
    domain_ = this;
    try {
        SetIsRegister(true);
        Log::Info(vorn::Format("scene create: {0} {1} {2} {3} {4}", sceneType_, name_, id_, instanceId_, zone_));
    } catch (...) {
        // The failing constructor frees the object: nothing may keep it. The
        // construction count keeps these releases from freeing it first.
        if (IsRegister()) {
            Set(EntityStatus::IsRegister, false);
            if (Root* root = Root::Instance()) root->RemoveUnbuilt(instanceId_);
        }
        if (parent != nullptr) {
            vorn::Ref<Entity> held;
            parent->children_->Erase(id_, &held);
            if (parent->children_->empty()) parent->children_ = nullptr;
        }
        parent_ = nullptr;
        domain_ = nullptr;
        throw;
    }
}

void EttScene::Dispose() {
    Entity::Dispose();
    Log::Info(vorn::Format("scene dispose: {0} {1} {2} {3} {4}", sceneType_, name_, id_, instanceId_, zone_));
}

std::string EttScene::ViewName() const { return vorn::Format("{0} ({1})", GetType()->Name(), sceneType_); }

vorn::Ref<EttScene> EntitySceneFactory::CreateScene(std::int64_t id, std::int64_t instanceId, int zone,
                                                    SceneType sceneType, std::string name, Entity* parent) {
    return vorn::MakeRef<EttScene>(id, instanceId, zone, sceneType, std::move(name), parent);
}

vorn::Ref<EttScene> EntitySceneFactory::CreateScene(int zone, SceneType sceneType, std::string name, Entity* parent) {
    IdGenerator* g = IdGenerator::Instance();
    if (g == nullptr) throw vorn::NullReferenceException("IdGenerator is not registered");
    std::int64_t instanceId = g->GenerateInstanceId();
    return vorn::MakeRef<EttScene>(zone, instanceId, zone, sceneType, std::move(name), parent);
}

int SceneHelper::DomainZone(const Entity& entity) {
    EttScene* s = DomainScene(entity);
    return s ? s->Zone() : 0;
}

EttScene* SceneHelper::DomainScene(const Entity& entity) { return dynamic_cast<EttScene*>(entity.Domain()); }

}  // namespace VornGame
