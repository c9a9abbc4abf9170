// The entity tree: creation forms, attachment rules and their texts, lookup,
// removal, disposal order, registration and pooling.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/EntitySceneFactory.h"
#include "kernel/SceneHelper.h"
#include "platform/rt/Exception.h"
#include "tests/kernel/KernelFixture.h"

using namespace VornGame;
using vorn::Ref;

namespace VornGame {
// Lists entities in an unattached entity's serialisable sets, as saved data read back would.
struct EntityTestAccess {
    // Listing accepts two entities with the same id or type. A clash is reported only when the
    // owner enters the tree, which the refused cases below depend on.
    static void List(Entity& owner, Entity& listed, bool asComponent) {
        if (asComponent)
            owner.AddToComponentsDB(listed);
        else
            owner.AddToChildrenDB(listed);
    }
};
}  // namespace VornGame

namespace VornKernelTests {

// --- types -------------------------------------------------------------------

class Node : public Entity, public IAwake, public IDestroy {
    VORN_CLASS(Node, Entity)
public:
    // Names the entity in the destroy trace. It is set after creation, and an untagged entity
    // traces as a bare "destroy:".
    std::string tag;
};
class NodeDestroy : public DestroySystem<Node> {
    VORN_CLASS(NodeDestroy, DestroySystem<Node>)
protected:
    void Destroy(Node& self) override { Trace().push_back("destroy:" + self.tag); }
};

// Shaped like Node but a separate type, because an owner holds one component per type and lookups
// go by type.
class Part : public Entity, public IAwake, public IDestroy {
    VORN_CLASS(Part, Entity)
public:
    std::string tag;
};
class PartDestroy : public DestroySystem<Part> {
    VORN_CLASS(PartDestroy, DestroySystem<Part>)
protected:
    void Destroy(Part& self) override { Trace().push_back("destroy:" + self.tag); }
};

// A system of a base entity class serves only that exact class.
class Animal : public Entity, public IAwake, public IUpdate {
    VORN_CLASS(Animal, Entity)
};
class Dog : public Animal {
    VORN_CLASS(Dog, Animal)
};
class AnimalAwake : public AwakeSystem<Animal> {
    VORN_CLASS(AnimalAwake, AwakeSystem<Animal>)
protected:
    // Records the runtime type rather than the class the system was written for, so a Dog served
    // by this system would show up as "awake:Dog".
    void Awake(Animal& self) override { Trace().push_back("awake:" + self.GetType()->Name()); }
};
class AnimalUpdate : public UpdateSystem<Animal> {
    VORN_CLASS(AnimalUpdate, UpdateSystem<Animal>)
protected:
    void Update(Animal& self) override { Trace().push_back("update:" + self.GetType()->Name()); }
};

// Awake systems are found by the caller's type arguments.
class Greeter : public Entity,
                public IAwake1<std::string>,
                public IAwake1<int>,
                public IAwake4<int, int, int, std::string> {
    VORN_CLASS(Greeter, Entity)
};
// Each Greeter system has its own argument list, and the prefix it traces tells which one was
// chosen.
class GreeterAwakeString : public AwakeSystem<Greeter, std::string> {
    VORN_CLASS(GreeterAwakeString, AwakeSystem<Greeter, std::string>)
protected:
    void Awake(Greeter&, std::string s) override { Trace().push_back("string:" + s); }
};
class GreeterAwakeInt : public AwakeSystem<Greeter, int> {
    VORN_CLASS(GreeterAwakeInt, AwakeSystem<Greeter, int>)
protected:
    void Awake(Greeter&, int i) override { Trace().push_back("int:" + std::to_string(i)); }
};
class GreeterAwake4 : public AwakeSystem<Greeter, int, int, int, std::string> {
    VORN_CLASS(GreeterAwake4, AwakeSystem<Greeter, int, int, int, std::string>)
protected:
    // The three numbers are summed and the text appended, so 1, 2, 3 and "!" trace as "four:6!"
    // and a lost argument would show.
    void Awake(Greeter&, int a, int b, int c, std::string d) override {
        Trace().push_back("four:" + std::to_string(a + b + c) + d);
    }
};

// Its get-component systems run when a component is fetched.
class Owner : public Entity, public IAwake, public IGetComponent, public IAddComponent {
    VORN_CLASS(Owner, Entity)
};
class OwnerGet : public GetComponentSystem<Owner> {
    VORN_CLASS(OwnerGet, GetComponentSystem<Owner>)
protected:
    // Runs only when a lookup finds something; a miss leaves no entry.
    void GetComponent(Owner&, Entity& c) override { Trace().push_back("get:" + c.GetType()->Name()); }
};
class OwnerAdd : public AddComponentSystem<Owner> {
    VORN_CLASS(OwnerAdd, AddComponentSystem<Owner>)
protected:
    void AddComponent(Owner&, Entity& c) override { Trace().push_back("add:" + c.GetType()->Name()); }
};

// Built directly (as if read back from saved data): deserialised once.
class Saved : public Entity, public IDeserialize {
    VORN_CLASS(Saved, Entity)
};
class SavedDeserialize : public DeserializeSystem<Saved> {
    VORN_CLASS(SavedDeserialize, DeserializeSystem<Saved>)
protected:
    // Adds one entry per run, so a second deserialisation would be visible in the trace.
    void Deserialize(Saved&) override { Trace().push_back("deserialize"); }
};

class Pooled : public Entity, public IAwake {
    VORN_CLASS(Pooled, Entity)
public:
    // No system here resets this field, so it shows whether a pooled object comes back with its
    // old contents.
    int payload = 0;
};

// Its destroy system tries to add a sibling to the parent that is being disposed.
class Clinger : public Entity, public IAwake, public IDestroy {
    VORN_CLASS(Clinger, Entity)
};
class ClingerDestroy : public DestroySystem<Clinger> {
    VORN_CLASS(ClingerDestroy, DestroySystem<Clinger>)
protected:
    // The entry comes first, so it proves the system ran even though the AddChild after it is
    // refused.
    void Destroy(Clinger& self) override {
        Trace().push_back("clinger destroy");
        self.Parent()->AddChild<Node>();
    }
};

// Listed by its parent among the serialisable children or components.
class Kept : public Entity, public IAwake, public ISerializeToEntity {
    VORN_CLASS(Kept, Entity)
};
// A second serialisable type, so that an owner can list two components without a type clash.
class AlsoKept : public Entity, public IAwake, public ISerializeToEntity {
    VORN_CLASS(AlsoKept, Entity)
};

VORN_TYPE(Kept);
VORN_TYPE(AlsoKept);
VORN_TYPE(Node);
VORN_TYPE(NodeDestroy);
VORN_TYPE(Part);
VORN_TYPE(PartDestroy);
VORN_TYPE(Animal);
VORN_TYPE(Dog);
VORN_TYPE(AnimalAwake);
VORN_TYPE(AnimalUpdate);
VORN_TYPE(Greeter);
VORN_TYPE(GreeterAwakeString);
VORN_TYPE(GreeterAwakeInt);
VORN_TYPE(GreeterAwake4);
VORN_TYPE(Owner);
VORN_TYPE(OwnerGet);
VORN_TYPE(OwnerAdd);
VORN_TYPE(Saved);
VORN_TYPE(SavedDeserialize);
VORN_TYPE(Pooled);
VORN_TYPE(Clinger);
VORN_TYPE(ClingerDestroy);

using EntityTree = KernelFixture;

// --- disposal ------------------------------------------------------------------

TEST_F(EntityTree, DisposeRunsChildrenThenComponentsThenOwnDestroySystems) {
    // The tree is parent with a child and a part, and the child in turn has a grandchild and a
    // part of its own: five entities in all.
    Ref<Node> parent = Scene().AddChild<Node>();
    parent->tag = "parent";
    Ref<Node> child = parent->AddChild<Node>();
    child->tag = "child";
    child->AddChild<Node>()->tag = "grandchild";
    child->AddComponent<Part>()->tag = "child part";
    parent->AddComponent<Part>()->tag = "part";
    // Saved before disposal, because a disposed entity no longer carries its instance id.
    std::int64_t parentId = parent->InstanceId();
    size_t registered = Root::Instance()->Count();

    parent->Dispose();

    // The order is depth first: the child's whole subtree finishes, its own destroy system
    // included, before the parent's component is touched.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"destroy:grandchild", "destroy:child part", "destroy:child",
                                                 "destroy:part", "destroy:parent"}));
    EXPECT_TRUE(parent->IsDisposed());
    EXPECT_TRUE(child->IsDisposed());
    EXPECT_EQ(parent->Parent(), nullptr);
    EXPECT_EQ(parent->Domain(), nullptr);
    EXPECT_EQ(Root::Instance()->Get(parentId), nullptr);
    // Five fewer: parent, child, grandchild and the two parts.
    EXPECT_EQ(Root::Instance()->Count(), registered - 5);
    EXPECT_EQ(Scene().GetChild<Node>(parent->Id()), nullptr);

    parent->Dispose();  // a second time: nothing
    EXPECT_EQ(Trace().size(), 5u);
}

TEST_F(EntityTree, NewEntityCountsAsDisposedUntilAttached) {
    // MakeRef only builds the object. Without attachment it has no instance id, and that is what
    // IsDisposed reports.
    Ref<Saved> saved = vorn::MakeRef<Saved>();
    EXPECT_TRUE(saved->IsDisposed());
    // Unattached entities have instance id 0, so looking up 0 must not find one of them.
    EXPECT_EQ(Root::Instance()->Get(0), nullptr);
}

// --- dispatch keys -------------------------------------------------------------

TEST_F(EntityTree, SystemsOfABaseClassDoNotServeDerivedEntities) {
    Ref<Dog> dog = Scene().AddChild<Dog>();
    Ref<Animal> animal = Scene().AddChild<Animal>();
    // One update pass gives both entities the chance to run; only the Animal has systems that
    // match its exact class.
    Events().Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"awake:Animal", "update:Animal"}));
    // The Dog was not even queued for updates, although it inherits IUpdate from Animal.
    EXPECT_EQ(Events().QueueCount(InstanceQueueIndex::Update), 1u);
}

TEST_F(EntityTree, AwakeFormsRunTheSystemsOfTheNamedArgumentTypes) {
    // The argument type is named explicitly, so the literal becomes a std::string and finds the
    // string system instead of being looked up as a character pointer.
    Ref<Greeter> a = Scene().AddChild<Greeter, std::string>("hi");
    // The id comes first and the awake argument second: 77 is the child's id, and 5 reaches the
    // int system.
    Ref<Greeter> b = Scene().AddChildWithId<Greeter, int>(77, 5);
    Ref<Greeter> c = Scene().AddChild<Greeter, int, int, int, std::string>(1, 2, 3, "!");
    EXPECT_EQ(Trace(), (std::vector<std::string>{"string:hi", "int:5", "four:6!"}));
    EXPECT_EQ(b->Id(), 77);
    EXPECT_EQ(Scene().GetChild<Greeter>(77), b);
    EXPECT_EQ(Scene().GetChild<Node>(77), nullptr);  // not a Node
}

// --- attachment rules ----------------------------------------------------------

TEST_F(EntityTree, AttachmentFailuresCarryTheirTextsAndChangeNothing) {
    Ref<Node> inTree = Scene().AddChild<Node>();
    Ref<Node> loose = vorn::MakeRef<Node>();
    Ref<Node> other = vorn::MakeRef<Node>();
    // Gives both duplicate-component cases something to collide with.
    inTree->AddComponent<Part>();

    struct Case {
        const char* name;
        std::function<void()> act;
        std::string message;
    };
    // The cases share the same entities, so each refusal must leave them as they were or the next
    // case would start from a changed tree.
    const Case cases[] = {
        {"self", [&] { inTree->AddChild(*inTree); }, "cant set parent self: Node"},
        {"parent without domain", [&] { loose->AddChild(*other); },
         "cant set parent because parent domain is null: Node Node"},
        {"second component of a type", [&] { inTree->AddComponent<Part>(); },
         "entity already has component: VornKernelTests.Part"},
        {"component by runtime type", [&] { inTree->AddComponent(vorn::rt::TypeOf<Part>()); },
         "entity already has component: VornKernelTests.Part"},
    };
    size_t registered = Root::Instance()->Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Taken against the count after setup: no half-made Part from the duplicate cases may stay
    // registered.
    EXPECT_EQ(Root::Instance()->Count(), registered);
    EXPECT_EQ(other->Parent(), nullptr);
    EXPECT_FALSE(loose->Children().Contains(other->Id()));
    EXPECT_EQ(inTree->Parent(), &Scene());
}

TEST_F(EntityTree, SettingTheSameParentAgainLogsAndKeepsTheLinks) {
    Ref<Node> node = Scene().AddChild<Node>();
    Ref<Part> part = node->AddComponent<Part>();
    // Setting the same parent again is not an error for the caller: it is logged and the call
    // returns.
    Scene().AddChild(*node);
    // As a component the type check answers first.
    EXPECT_THROW(node->AddComponent(*part), vorn::Exception);
    // There is exactly one line, from the repeated AddChild; the repeated component was refused by
    // exception without logging.
    EXPECT_EQ(Logged("Error"), (std::vector<std::string>{"重复设置了Parent: Node parent: EttScene"}));
    EXPECT_EQ(node->Parent(), &Scene());
    EXPECT_EQ(Scene().GetChild<Node>(node->Id()), node);
}

TEST_F(EntityTree, MoveToAParentHoldingTheSameIdFailsBeforeDetaching) {
    Ref<Node> from = Scene().AddChild<Node>();
    Ref<Node> to = Scene().AddChild<Node>();
    // Ids need only be unique within one parent, so both parents can hold a child with id 5 until
    // one of them is moved.
    Ref<Node> moving = from->AddChildWithId<Node>(5);
    Ref<Node> resident = to->AddChildWithId<Node>(5);

    EXPECT_THROW(to->AddChild(*moving), vorn::ArgumentException);

    // Had the move detached first and checked afterwards, the entity would now belong to neither
    // parent.
    EXPECT_EQ(moving->Parent(), from.Get());
    EXPECT_EQ(from->GetChild<Node>(5), moving);
    EXPECT_EQ(to->GetChild<Node>(5), resident);
    EXPECT_FALSE(moving->IsDisposed());
}

TEST_F(EntityTree, AnEntityAddedToAParentBeingDisposedIsRefused) {
    Ref<Node> parent = Scene().AddChild<Node>();
    parent->AddChild<Clinger>();
    // Counts the parent and its Clinger, the two entities that the disposal should remove.
    size_t registered = Root::Instance()->Count();

    // Must return normally: the refusal inside the destroy system ends up in the log, not as an
    // exception from Dispose.
    parent->Dispose();

    EXPECT_EQ(Trace().front(), "clinger destroy");
    EXPECT_EQ(CountLogged("Error", "cant set parent because parent is disposed: Node Node"), 1);
    // Exactly two fewer, so the Node that the destroy system tried to add is not left registered.
    EXPECT_EQ(Root::Instance()->Count(), registered - 2);
}

// --- moves and domains ---------------------------------------------------------

TEST_F(EntityTree, AMoveToAnotherSceneKeepsIdentityAndRewritesTheSubtreeDomain) {
    Ref<EttScene> game = EntitySceneFactory::CreateScene(5, SceneType::Game, "Game", &Scene());
    Ref<Node> holder = Scene().AddChild<Node>();
    Ref<Node> leaf = holder->AddChild<Node>();
    Ref<Part> part = leaf->AddComponent<Part>();
    // A scene below the holder stays the domain of its own subtree.
    Ref<EttScene> inner = EntitySceneFactory::CreateScene(7, SceneType::Map, "Inner", holder.Get());
    Ref<Node> innerLeaf = inner->AddChild<Node>();
    // Kept to show that a move does not register the entity afresh under a new instance id.
    std::int64_t instanceId = holder->InstanceId();

    game->AddChild(*holder);

    EXPECT_EQ(holder->InstanceId(), instanceId);
    EXPECT_EQ(Root::Instance()->Get(instanceId), holder.Get());
    EXPECT_EQ(holder->Domain(), game.Get());
    EXPECT_EQ(leaf->Domain(), game.Get());
    EXPECT_EQ(part->Domain(), game.Get());
    // The zone is read through the domain, so a component two levels below the moved entity now
    // reports the zone of the Game scene, 5.
    EXPECT_EQ(SceneHelper::DomainZone(*part), 5);
    // The rewrite stops at a scene, which is its own domain; going further would take innerLeaf
    // away from the scene it lives in.
    EXPECT_EQ(inner->Domain(), inner.Get());
    EXPECT_EQ(innerLeaf->Domain(), inner.Get());
    EXPECT_EQ(Scene().GetChild<Node>(holder->Id()), nullptr);
    EXPECT_TRUE(Trace().empty());  // no system runs on a move
}

TEST_F(EntityTree, DirectlyBuiltEntityIsRegisteredThenDeserialisedOnce) {
    Ref<Saved> saved = vorn::MakeRef<Saved>();
    saved->SetId(42);
    // This form attaches an entity that already exists. It gets its instance id here, and its
    // deserialise system runs instead of an awake system.
    Scene().AddChild(*saved);
    EXPECT_NE(saved->InstanceId(), 0);
    EXPECT_EQ(Root::Instance()->Get(saved->InstanceId()), saved.Get());
    Ref<Node> elsewhere = Scene().AddChild<Node>();
    // Going under a second parent uses the same AddChild form, so the single trace entry shows
    // that only the first entry into the tree deserialises.
    elsewhere->AddChild(*saved);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"deserialize"}));
    EXPECT_EQ(saved->Parent(), elsewhere.Get());
}

// An entity read back from saved data enters the tree with what its serialisable sets list: all of it, or,
// when any of it clashes (here or further down), nothing at all.
TEST_F(EntityTree, ASavedEntityEntersWithEverythingItListsOrNotAtAll) {
    using Listing = std::vector<std::pair<Ref<Entity>, bool>>;  // (entity, as component)
    // Each call builds a new unattached entity, so calling it twice with 4 gives two objects with
    // one id.
    auto kept = [](std::int64_t id) -> Ref<Entity> {
        Ref<Kept> e = vorn::MakeRef<Kept>();
        e->SetId(id);
        return e;
    };
    // Builds an entity whose own listing clashes. The two entries share both type and id, so they
    // collide by type as components and by id as children.
    auto clashing = [&](bool asComponent) {
        Ref<Entity> inner = kept(5);
        EntityTestAccess::List(*inner, *kept(1), asComponent);
        EntityTestAccess::List(*inner, *kept(1), asComponent);
        return inner;
    };
    struct Case {
        const char* name;
        std::function<Listing()> listing;
        bool enters;
    };
    const Case cases[] = {
        {"two components and two children",
         [&] {
             // Components must differ in type and children in id; this listing meets both rules,
             // so all four entities can enter.
             return Listing{{kept(1), true}, {vorn::MakeRef<AlsoKept>(), true}, {kept(2), false}, {kept(3), false}};
         },
         true},
        {"two components of one type",
         [&] {
             // Ids 1 and 2 differ, but both are Kept, and components are keyed by type.
             return Listing{{kept(1), true}, {vorn::MakeRef<AlsoKept>(), true}, {kept(2), true}};
         },
         false},
        {"two children of one id",
         [&] {
             return Listing{{kept(1), true}, {kept(4), false}, {kept(4), false}};
         },
         false},
        {"a clash in a listed child's own components",
         [&] {
             // The top level is fine here; the clash sits one level down and must still keep the
             // whole entity out.
             return Listing{{kept(1), true}, {clashing(true), false}};
         },
         false},
        {"a clash in a listed child's own children",
         [&] {
             return Listing{{kept(1), true}, {clashing(false), false}};
         },
         false},
    };
    std::int64_t id = 100;  // one per case: a case that fails leaves nothing in the way of the next
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t registered = Root::Instance()->Count();
        Ref<Saved> saved = vorn::MakeRef<Saved>();
        // The increment comes first, so the cases use ids 101, 102 and so on.
        saved->SetId(++id);
        // Built once and held for the whole case, so the listed entities can still be examined
        // after a refused entry.
        const Listing listing = c.listing();
        for (const auto& [e, asComponent] : listing) EntityTestAccess::List(*saved, *e, asComponent);

        if (!c.enters) {
            EXPECT_THROW(Scene().AddChild(*saved), vorn::ArgumentException);
            // The first listed component, kept(1), fits by itself, so an entry that stopped at the
            // clash without undoing would leave it attached or registered.
            EXPECT_EQ(saved->Domain(), nullptr);
            EXPECT_EQ(saved->InstanceId(), 0);
            EXPECT_EQ(saved->Parent(), nullptr);
            EXPECT_EQ(saved->ComponentCount(), 0u);
            EXPECT_EQ(Scene().GetChild<Saved>(id), nullptr);
            EXPECT_EQ(Root::Instance()->Count(), registered);
            // The listed entities must be untouched as well, not only the one that lists them.
            for (const auto& [e, asComponent] : listing) {
                EXPECT_EQ(e->Parent(), nullptr);
                EXPECT_EQ(e->Domain(), nullptr);
            }
            EXPECT_TRUE(Trace().empty()) << "not deserialised";
            continue;
        }
        Scene().AddChild(*saved);
        EXPECT_EQ(saved->Domain(), &Scene());
        EXPECT_EQ(saved->ComponentCount(), 2u);
        // The saved entity plus its listing: with four listed entities the count grows by five.
        EXPECT_EQ(Root::Instance()->Count(), registered + 1 + listing.size());
        for (const auto& [e, asComponent] : listing) {
            EXPECT_EQ(e->Parent(), saved.Get());
            EXPECT_EQ(e->Domain(), &Scene());
            EXPECT_NE(e->InstanceId(), 0);
        }
        // One entry for the whole group: the system belongs to Saved, and the Kept entities have
        // none.
        EXPECT_EQ(Trace(), (std::vector<std::string>{"deserialize"}));
        saved->Dispose();
        // Removes the "deserialize" entry, which would otherwise fail the empty-trace check of a
        // refused case that follows.
        Trace().clear();
    }
}

// --- components ----------------------------------------------------------------

TEST_F(EntityTree, ComponentLookupAndRemovalRunTheOwnersSystems) {
    Ref<Owner> owner = Scene().AddChild<Owner>();
    owner->RemoveComponent<Part>();  // none held: nothing runs
    EXPECT_TRUE(Trace().empty());

    Ref<Part> part = owner->AddComponent<Part>();
    // A component takes over the id of its owner.
    EXPECT_EQ(part->Id(), owner->Id());
    EXPECT_EQ(owner->GetComponent<Part>(), part);
    EXPECT_EQ(owner->GetComponent<Node>(), nullptr);
    // Two lookups were made but only one "get" is traced, because the search for a Node found
    // nothing.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"add:Part", "get:Part"}));

    Trace().clear();
    part->Dispose();  // leaves its owner through the owner's lookup
    // Disposing the part directly runs its destroy system first, and only then does it leave the
    // owner. The tag was never set, hence the bare "destroy:".
    EXPECT_EQ(Trace(), (std::vector<std::string>{"destroy:", "get:Part"}));
    Trace().clear();
    EXPECT_EQ(owner->GetComponent<Part>(), nullptr);
    EXPECT_TRUE(Trace().empty());

    Ref<Part> second = owner->AddComponent<Part>();
    Trace().clear();
    owner->RemoveComponent<Part>();
    // Removal through the owner goes the other way round: the lookup runs its system first, then
    // the part is disposed.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"get:Part", "destroy:"}));
    EXPECT_TRUE(second->IsDisposed());
}

TEST_F(EntityTree, EmptiedMapsGoBackToThePool) {
    const vorn::rt::Type* mapType = vorn::rt::TypeOf<ChildrenMap>();
    Ref<Node> parent = Scene().AddChild<Node>();
    Ref<Node> child = parent->AddChild<Node>();
    // Counted while the parent holds a children map, so the difference below is that map coming
    // back.
    size_t pooled = Pool().Count(mapType);

    parent->RemoveChild(child->Id());

    EXPECT_TRUE(child->IsDisposed());
    // Removing the only child empties the map, and the parent returns it at once instead of
    // keeping it for later.
    EXPECT_EQ(Pool().Count(mapType), pooled + 1);
    // Even a plain read through Children() takes a map from the pool when the parent has none, so
    // reading changes the pool count.
    EXPECT_EQ(parent->Children().size(), 0u);  // fetched again from the pool
    EXPECT_EQ(Pool().Count(mapType), pooled);
    parent->RemoveChild(12345);  // absent: nothing
}

TEST_F(EntityTree, ComponentsMapHoldsEveryComponentOnceItIsRead) {
    const size_t registered = Root::Instance()->Count();
    Ref<Node> owner = Scene().AddChild<Node>();
    Ref<Part> part = owner->AddComponent<Part>();
    // The lookup must work before the map has been read as well as after.
    EXPECT_EQ(owner->GetComponent<Part>(), part);
    // Calling Components() changes how the owner stores its component, so the steps below run on
    // the map form, while those above did not.
    ComponentsMap& map = owner->Components();  // the one component moves into the map
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.Contains(vorn::rt::TypeOf<Part>()));

    Ref<Kept> kept = owner->AddComponent<Kept>();
    Ref<Kept> keptChild = owner->AddChild<Kept>();
    // Part and the Kept component; the Kept child does not count, although it has the same type.
    EXPECT_EQ(owner->ComponentCount(), 2u);
    owner->RemoveComponent<Part>();
    EXPECT_TRUE(part->IsDisposed());
    EXPECT_EQ(owner->GetComponent<Kept>(), kept);
    EXPECT_EQ(owner->GetComponent<Part>(), nullptr);

    // A serialisable child moves with its set; disposal empties everything.
    Ref<Node> other = Scene().AddChild<Node>();
    // After this move the child belongs to the other parent, and it is that parent's disposal
    // which ends it.
    other->AddChild(*keptChild);
    EXPECT_EQ(keptChild->Parent(), other.Get());
    owner->Dispose();
    other->Dispose();
    EXPECT_TRUE(kept->IsDisposed());
    EXPECT_TRUE(keptChild->IsDisposed());
    EXPECT_EQ(owner->ComponentCount(), 0u);
    // Both parents, the two components and the moved child are all gone from the registry.
    EXPECT_EQ(Root::Instance()->Count(), registered);
}

// Many children: ids in runs move to pages, scattered ids stay in the table; both find, remove and
// dispose every child.
TEST_F(EntityTree, ManyChildrenAreFoundRemovedAndDisposedWhateverTheirIds) {
    struct Case {
        const char* name;
        // Receives the loop index so that a case can choose the id. The scattered case uses
        // 1000003 for index 0 and 2000006 for index 1, leaving wide gaps between neighbours.
        std::function<Ref<Node>(Node& parent, int i)> add;
        // The storage form expected after all the children are added. Every other check is the
        // same for both forms.
        bool paged;
    };
    const Case cases[] = {
        {"ids from the generator", [](Node& p, int) { return p.AddChild<Node>(); }, true},
        {"scattered ids", [](Node& p, int i) { return p.AddChildWithId<Node>(1000003LL * (i + 1)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t registered = Root::Instance()->Count();
        Ref<Node> parent = Scene().AddChild<Node>();
        std::vector<Ref<Node>> children;
        for (int i = 0; i < 1000; ++i) children.push_back(c.add(*parent, i));
        EXPECT_EQ(parent->Children().IsPaged(), c.paged);
        EXPECT_EQ(parent->Children().size(), 1000u);
        // Removes the children at even positions, 500 of 1000, so that holes are spread over the
        // whole range.
        for (int i = 0; i < 1000; i += 2) parent->RemoveChild(children[i]->Id());
        size_t seen = 0;
        // Walking the entries must skip the removed children, and each remaining key must still
        // match its entity's id.
        for (const auto& slot : parent->Children().Entries()) {
            EXPECT_EQ(slot.value->Id(), slot.key);
            ++seen;
        }
        EXPECT_EQ(seen, 500u);
        for (int i = 0; i < 1000; ++i) {
            // The vector's Refs keep removed children alive, so their state can be read after the
            // tree has dropped them.
            EXPECT_EQ(children[i]->IsDisposed(), i % 2 == 0);
            EXPECT_EQ(parent->GetChild<Node>(children[i]->Id()), i % 2 == 0 ? nullptr : children[i]);
        }
        parent->Dispose();
        for (const auto& child : children) EXPECT_TRUE(child->IsDisposed());
        EXPECT_EQ(Root::Instance()->Count(), registered);
    }
}

TEST_F(EntityTree, PooledEntityComesBackWithItsFieldsAndANewIdentity) {
    // The argument asks for a pooled entity, so Dispose hands the object back to the pool for
    // reuse.
    Ref<Pooled> first = Scene().AddChild<Pooled>(true);
    first->payload = 42;
    std::int64_t firstInstance = first->InstanceId();
    // Used only to compare addresses, to show that the second AddChild returns the same object.
    Pooled* raw = first.Get();
    first->Dispose();
    first = nullptr;  // the pool keeps it alive

    Ref<Pooled> again = Scene().AddChild<Pooled>(true);
    EXPECT_EQ(again.Get(), raw);
    // The old value survives reuse, so a pooled type has to set its own fields when it starts
    // again.
    EXPECT_EQ(again->payload, 42);
    // An instance id saved from the object's first life does not match its second.
    EXPECT_NE(again->InstanceId(), firstInstance);
    EXPECT_EQ(Scene().GetChild<Pooled>(again->Id()), again);
}

// --- scenes ----------------------------------------------------------------------

TEST_F(EntityTree, ProcessSceneAndSceneLifecycleLines) {
    EttScene& process = Scene();
    EXPECT_EQ(process.SceneType(), SceneType::Process);
    EXPECT_EQ(process.Name(), "Process");
    EXPECT_EQ(process.Zone(), 0);
    EXPECT_EQ(process.Id(), 0);
    // The Process scene is the top of the tree: it has no parent, yet it does have a domain, which
    // is itself.
    EXPECT_EQ(process.Parent(), nullptr);
    EXPECT_EQ(process.Domain(), &process);
    EXPECT_EQ(Root::Instance()->Get(process.InstanceId()), &process);

    Ref<EttScene> game = EntitySceneFactory::CreateScene(5, SceneType::Game, "Game", &process);
    // Read before disposal, because the dispose line prints 0 in the place of the instance id.
    std::string id = std::to_string(game->InstanceId());
    EXPECT_EQ(game->Id(), 5);
    EXPECT_EQ(process.GetChild<EttScene>(5), game);
    game->Dispose();
    // Unlike the destroy systems, which run once, a scene writes its dispose line on each call, so
    // two such lines are expected.
    game->Dispose();
    EXPECT_EQ(Logged("Info"),
              (std::vector<std::string>{"scene create: Game Game 5 " + id + " 5", "scene dispose: Game Game 5 0 5",
                                        "scene dispose: Game Game 5 0 5"}));
    // An entity without a domain reports zone 0 instead of failing.
    EXPECT_EQ(SceneHelper::DomainZone(*vorn::MakeRef<Node>()), 0);
}

TEST_F(EntityTree, RootCensusListsTypesWithMoreThanOneEntity) {
    for (int i = 0; i < 3; ++i) Scene().AddChild<Node>();
    Scene().AddChild<Pooled>();
    std::string census = Root::Instance()->ToString();
    // Three Nodes are listed, while the single Pooled entity is left out. The EttScene under the
    // missing parents is the Process scene, and no registered entity lacks a domain, so that
    // section stays empty.
    EXPECT_EQ(census, "not set parent type: \n\tEttScene\nnot set domain type: \nEntity Count: \n\tNode: 3\n");
}

}  // namespace VornKernelTests
