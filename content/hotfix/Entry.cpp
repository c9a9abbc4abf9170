#include "content/hotfix/Entry.h"

#include "boot/EventDefines.h"
#include "kernel/EttScene.h"
#include "kernel/Root.h"
#include "kernel/World.h"
#include "platform/rt/Console.h"
#include "platform/task/Delay.h"
#include "platform/task/Task.h"

namespace VornGame::Hotfix {

VORN_TYPE(Entry).Method("Start", &Entry::Start).Method("ShowPrivacyPolicy", &Entry::ShowPrivacyPolicy);
VORN_TYPE(GameWorld).Field("frames", &GameWorld::frames).Field("awakeCount", &GameWorld::awakeCount);
VORN_TYPE(Unit).Field("hp", &Unit::hp).Field("ticks", &Unit::ticks);
VORN_TYPE(UnitAwakeSystem);
VORN_TYPE(UnitUpdateSystem);

namespace {

// The game's scene "loads" over a few frames; the patch window follows it on its bar.
vorn::task::Task<> ReportSceneLoading() {
    for (int step = 0; step <= 4; ++step) {
        SceneEventDefine::LoadSceneProgressUpdate::SendEventMessage(static_cast<float>(step) * 0.25f);
        if (step < 4) co_await vorn::task::NextFrame();
    }
}

}  // namespace

void Entry::Start() {
    World::AddSingleton<GameWorld>();
    EttScene* scene = Root::Instance() ? Root::Instance()->Scene() : nullptr;
    if (scene == nullptr) throw vorn::NullReferenceException("Root.Scene is missing");
    for (int i = 0; i < UnitCount; ++i) scene->AddChild<Unit>();
    ReportSceneLoading().Forget();
    vorn::engine::Console::Log(StartedLine);
}

void Entry::ShowPrivacyPolicy() { vorn::engine::Console::Log(PrivacyLine); }

void GameWorld::Awake() { ++awakeCount; }

void GameWorld::Update() { ++frames; }

void UnitAwakeSystem::Awake(Unit& self) { self.hp = 100; }

void UnitUpdateSystem::Update(Unit& self) { ++self.ticks; }

}  // namespace VornGame::Hotfix
