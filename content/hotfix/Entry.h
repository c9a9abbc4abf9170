#pragma once
// The sample game module's entry point and its small game: a singleton that
// counts frames and a few units under the Process scene, each woken and
// updated by its systems.

#include <cstdint>
#include <string>

#include "kernel/Entity.h"
#include "kernel/EntitySystems.h"
#include "kernel/Singleton.h"
#include "platform/rt/Type.h"

namespace VornGame::Hotfix {

class Entry : public vorn::RefCounted {
    VORN_CLASS(Entry, vorn::RefCounted)
public:
    // Called by the code loader once the module's types are registered.
    static void Start();
    // Called from the patch window's privacy button.
    static void ShowPrivacyPolicy();

    static constexpr const char* StartedLine = "VornGame.Hotfix started";
    static constexpr const char* PrivacyLine = "VornGame.Hotfix privacy policy";
    static constexpr int UnitCount = 3;
};

class GameWorld : public Singleton<GameWorld>, public ISingletonAwake, public ISingletonUpdate {
    VORN_CLASS(GameWorld, Singleton<GameWorld>)
public:
    void Awake() override;
    void Update() override;

    std::int64_t frames = 0;
    int awakeCount = 0;
};

class Unit : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Unit, Entity)
public:
    int hp = 0;
    std::int64_t ticks = 0;
};

class UnitAwakeSystem : public AwakeSystem<Unit> {
    VORN_CLASS(UnitAwakeSystem, AwakeSystem<Unit>)
protected:
    void Awake(Unit& self) override;
};

class UnitUpdateSystem : public UpdateSystem<Unit> {
    VORN_CLASS(UnitUpdateSystem, UpdateSystem<Unit>)
protected:
    void Update(Unit& self) override;
};

}  // namespace VornGame::Hotfix
