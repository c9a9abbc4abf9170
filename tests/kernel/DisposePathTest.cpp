// Error and dispose paths that must neither free an object under construction
// nor read one that a system freed: refused scenes, and systems that dispose
// the entity whose operation is still running (run these under asan).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/EntitySceneFactory.h"
#include "kernel/IdStruct.h"
#include "platform/rt/Exception.h"
#include "tests/kernel/KernelFixture.h"

using namespace VornGame;
using vorn::Ref;

namespace VornKernelTests {

// Its destroy system disposes its parent.
class ParentKiller : public Entity, public IAwake, public IDestroy {
    VORN_CLASS(ParentKiller, Entity)
};
class ParentKillerDestroy : public DestroySystem<ParentKiller> {
    VORN_CLASS(ParentKillerDestroy, DestroySystem<ParentKiller>)
protected:
    // The trace entry is written before the parent is disposed, so it is recorded however that
    // disposal re-enters. The parent link is still set while a destroy system runs.
    void Destroy(ParentKiller& self) override {
        Trace().push_back("killer destroy");
        self.Parent()->Dispose();
    }
};

// As a component, its awake system disposes its owner.
class OwnerKiller : public Entity, public IAwake {
    VORN_CLASS(OwnerKiller, Entity)
};
class OwnerKillerAwake : public AwakeSystem<OwnerKiller> {
    VORN_CLASS(OwnerKillerAwake, AwakeSystem<OwnerKiller>)
protected:
    // The owner goes away while its AddComponent call is still on the stack, so that call has to
    // finish on an owner that is already disposed.
    void Awake(OwnerKiller& self) override { self.Parent()->Dispose(); }
};

// Its get-component systems dispose it.
class Fragile : public Entity, public IAwake, public IGetComponent, public IAddComponent {
    VORN_CLASS(Fragile, Entity)
};
class FragileGet : public GetComponentSystem<Fragile> {
    VORN_CLASS(FragileGet, GetComponentSystem<Fragile>)
protected:
    void GetComponent(Fragile& self, Entity&) override { self.Dispose(); }
};
// It has no systems of its own, so it can be a holder or a component without adding trace entries.
class Plain : public Entity, public IAwake {
    VORN_CLASS(Plain, Entity)
};
// Its add-component systems dispose it.
class Brittle : public Entity, public IAwake, public IAddComponent {
    VORN_CLASS(Brittle, Entity)
};
class BrittleAdd : public AddComponentSystem<Brittle> {
    VORN_CLASS(BrittleAdd, AddComponentSystem<Brittle>)
protected:
    void AddComponent(Brittle& self, Entity&) override { self.Dispose(); }
};

VORN_TYPE(ParentKiller);
VORN_TYPE(ParentKillerDestroy);
VORN_TYPE(OwnerKiller);
VORN_TYPE(OwnerKillerAwake);
VORN_TYPE(Fragile);
VORN_TYPE(FragileGet);
VORN_TYPE(Plain);
VORN_TYPE(Brittle);
VORN_TYPE(BrittleAdd);

using DisposePaths = KernelFixture;

// Builds the whole text expected from a duplicate map key; for key 9 it ends in "Key: 9".
std::string SameKey(std::int64_t key) {
    return "An item with the same key has already been added. Key: " + std::to_string(key);
}

TEST_F(DisposePaths, RefusedScenesFailWithTheMapErrorAndLeaveNothingBehind) {
    Ref<EttScene> first = EntitySceneFactory::CreateScene(9, SceneType::Game, "First", &Scene());
    // This id is already registered for the Process scene, so asking for it again must clash in
    // the registry, whichever parent is passed.
    const std::int64_t processInstance = Scene().InstanceId();
    struct Case {
        const char* name;
        std::function<void()> create;
        std::string message;
    };
    const Case cases[] = {
        {"instance id of the Process scene, no parent",
         [&] { EntitySceneFactory::CreateScene(77, processInstance, 1, SceneType::Game, "Clash", nullptr); },
         SameKey(processInstance)},
        {"instance id of the Process scene, under a parent",
         [&] { EntitySceneFactory::CreateScene(78, processInstance, 1, SceneType::Game, "Clash", &Scene()); },
         SameKey(processInstance)},
        {"second scene with the same Id under one parent",
         [&] { EntitySceneFactory::CreateScene(9, SceneType::Game, "Second", &Scene()); }, SameKey(9)},
    };
    // Counted after the first scene exists, so each refused creation must bring the registry back
    // to exactly this number.
    const size_t registered = Root::Instance()->Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here drops the lines of the setup and of earlier cases, so the empty "Info"
        // check covers this case alone.
        log->entries.clear();
        try {
            c.create();
            ADD_FAILURE() << "no error";
        } catch (const vorn::ArgumentException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Root::Instance()->Count(), registered);
        EXPECT_TRUE(Logged("Info").empty());  // no "scene create" line
    }
    // The refused scene with Id 9 must neither replace nor remove the one that already holds that
    // key.
    EXPECT_EQ(Scene().GetChild<EttScene>(9), first);

    // A log back-end that fails on the "scene create" line fails the creation and leaves nothing behind.
    class FailingLog : public KernelTests::RecordingLog {
    public:
        // Makes the creation fail at its log line instead of at a map insert, which has to undo
        // just as much.
        void Info(std::string_view) override { throw vorn::IOException("log is full"); }
    };
    Logger::Instance()->SetILog(vorn::MakeRef<FailingLog>());
    EXPECT_THROW(EntitySceneFactory::CreateScene(79, SceneType::Game, "Unlogged", &Scene()), vorn::IOException);
    // The fixture's log goes back in before the remaining checks. EXPECT_THROW does not leave the
    // test on failure, so this line is reached either way.
    Logger::Instance()->SetILog(log);
    EXPECT_EQ(Root::Instance()->Count(), registered);
    EXPECT_FALSE(Scene().Children().Contains(79));
    EXPECT_FALSE(Scene().Children().Contains(77));
    EXPECT_FALSE(Scene().Children().Contains(78));
    // A cleanup that erased by key alone would have removed the Process scene's own entry after
    // the clash.
    EXPECT_EQ(Root::Instance()->Get(processInstance), &Scene());
    EXPECT_EQ(first->Parent(), &Scene());
}

// In each case nothing but the tree holds the entity whose operation is
// running when a system disposes it.
TEST_F(DisposePaths, SystemsThatDisposeTheRunningEntityLeaveNoDanglingRead) {
    struct Case {
        const char* name;
        std::function<void(Entity& holder)> act;
        // The number of "killer destroy" entries expected; a higher count in the trace means the
        // destroy system ran twice for one entity.
        int killerDestroys;
    };
    const Case cases[] = {
        {"child disposed directly, its destroy system disposes the parent",
         [](Entity& holder) {
             // The Ref keeps the child readable after its disposal, for the check below.
             Ref<ParentKiller> child = holder.AddChild<ParentKiller>();
             child->Dispose();
             EXPECT_TRUE(child->IsDisposed());
         },
         1},
        {"child removed by id, its destroy system disposes the parent",
         [](Entity& holder) {
             // The temporary Ref ends with this statement, so only the tree holds the child when
             // RemoveChild runs.
             const std::int64_t id = holder.AddChild<ParentKiller>()->Id();
             holder.RemoveChild(id);
         },
         1},
        {"component removed by type, its destroy system disposes the owner",
         [](Entity& holder) {
             holder.AddComponent<ParentKiller>();
             holder.RemoveComponent<ParentKiller>();
         },
         1},
        {"component whose awake system disposes the owner",
         [](Entity& holder) {
             // AddComponent still returns the component, although its awake system has already
             // disposed it along with the owner.
             Ref<OwnerKiller> c = holder.AddComponent<OwnerKiller>();
             EXPECT_TRUE(c->IsDisposed());
         },
         0},
        {"parent disposed, its child's destroy system disposes it again",
         [](Entity& holder) {
             holder.AddChild<ParentKiller>();
             // Dispose is entered again from inside itself through the child's destroy system, yet
             // the trace must show one run only.
             holder.Dispose();
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace().clear();
        const size_t registered = Root::Instance()->Count();
        Entity* holder = Scene().AddChild<Plain>().Get();  // held by the tree only
        // Copied now because the act may free the holder; after it the raw pointer must not be
        // read.
        const std::int64_t holderId = holder->Id();
        c.act(*holder);
        // The constructor repeats the text: 1 gives one entry, 0 gives an empty list.
        EXPECT_EQ(Trace(), std::vector<std::string>(c.killerDestroys, "killer destroy"));
        EXPECT_EQ(Scene().GetChild<Plain>(holderId), nullptr);
        EXPECT_EQ(Root::Instance()->Count(), registered);
    }
}

TEST_F(DisposePaths, OwnerSystemsThatDisposeTheOwnerDuringAComponentOperation) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"get-component system during RemoveComponent<K>",
         [] {
             Entity* owner = Scene().AddChild<Fragile>().Get();
             // Fragile has no add-component system, so it survives this call and is disposed only
             // by the lookup inside the removal that follows.
             owner->AddComponent<Plain>();
             owner->RemoveComponent<Plain>();
         }},
        {"get-component system during RemoveComponent(instance)",
         [] {
             Entity* owner = Scene().AddChild<Fragile>().Get();
             Ref<Plain> part = owner->AddComponent<Plain>();
             // The owner pointer is not used after this call, since the get-component system has
             // disposed the owner; the Ref keeps the part alive for the check.
             owner->RemoveComponent(*part);
             EXPECT_TRUE(part->IsDisposed());
         }},
        {"add-component system during AddComponent<K>",
         [] {
             Entity* owner = Scene().AddChild<Brittle>().Get();
             // The add-component system disposes the owner and the new part with it, so the
             // returned Ref refers to a disposed entity.
             Ref<Plain> part = owner->AddComponent<Plain>();
             EXPECT_TRUE(part->IsDisposed());
         }},
        {"add-component system during AddComponent(entity)",
         [] {
             Entity* owner = Scene().AddChild<Brittle>().Get();
             Ref<Plain> loose = vorn::MakeRef<Plain>();
             // The same disposal, but for an entity built by the caller, whose own Ref outlives
             // the owner.
             owner->AddComponent(*loose);
             EXPECT_TRUE(loose->IsDisposed());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t registered = Root::Instance()->Count();
        c.act();
        // Owner and part must both be unregistered, so the count returns to its value before the
        // case.
        EXPECT_EQ(Root::Instance()->Count(), registered);
    }
}

TEST(IdStructText, UnitIdReadsItsPackedFieldsByValue) {
    // The text shows 1, 7 and 100 from these arguments; the first, 5, does not appear in it.
    const UnitIdStruct unit(5, 1, 100, 7);
    EXPECT_EQ(unit.ToString(), "ProcessMode: 1, value: 7 time: 100");
    // Packs the fields into one integer and unpacks them again, then compares the texts.
    EXPECT_EQ(UnitIdStruct(unit.ToLong()).ToString(), unit.ToString());
}

}  // namespace VornKernelTests
