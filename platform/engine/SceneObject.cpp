/*
 * Keeps a scene object's components, its place in the transform tree and its active state, and
 * takes the object down again. The transform is component 0 from construction on, and searches
 * rely on this to handle each object once. Waking and sleeping follow ActiveInHierarchy, which
 * combines an object's own flag with those of its ancestors. Callbacks may destroy objects or
 * change lists midway, hence the repeated checks, snapshots and self-references.
 */
#include "platform/engine/SceneObject.h"

#include <algorithm>

#include "platform/engine/EngineInternal.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Scene.h"
#include "platform/rt/Exception.h"

VORN_TYPE(vorn::engine::SceneObject);

namespace vorn::engine {

SceneObject::SceneObject() : SceneObject("SceneObject") {}
SceneObject::SceneObject(std::string name) : SceneObject(std::move(name), false) {}

SceneObject::SceneObject(std::string name, bool rectTransform) : Object(std::move(name)) {
    Init(rectTransform);
    if (Scene* s = registry::DefaultScene()) {
        scene_ = s;
        EngineAccess::Roots(*s).push_back(Ref<SceneObject>(this));
    }
}

SceneObject::SceneObject(std::string name, bool rectTransform, DormantTag) : Object(std::move(name)) {
    // A dormant object joins no scene here and counts as inactive until EngineAccess::Awaken
    // clears the flag.
    dormant_ = true;
    Init(rectTransform);
}

SceneObject::~SceneObject() = default;

void SceneObject::Init(bool rectTransform) {
    auto t = rectTransform ? Ref<Transform>(MakeRef<RectTransform>()) : MakeRef<Transform>();
    t->sceneObject_ = Ref<SceneObject>(this);
    // A plain pointer; the entry in components_ is what owns the transform.
    transform_ = t.Get();
    components_.push_back(t);
}

Ref<Transform> SceneObject::GetTransform() const {
    ThrowIfDestroyed();
    return Ref<Transform>(transform_);
}

bool SceneObject::ActiveInHierarchy() const {
    // Climbs to the root: one dead, dormant or switched-off ancestor makes the object inactive,
    // whatever its own flag says.
    for (const SceneObject* o = this; o;
         o = o->transform_ && o->transform_->parent_ ? o->transform_->parent_->sceneObject_.Get() : nullptr) {
        if (!o->IsAlive() || o->dormant_ || !o->activeSelf_) return false;
    }
    return true;
}

void SceneObject::SetActive(bool value) {
    ThrowIfDestroyed();
    if (activeSelf_ == value) return;
    // Keeps the object alive while Wake or Sleep runs callbacks.
    Ref<SceneObject> self(this);
    // Compared before and after the change: under an inactive parent both are false, so the flag
    // is stored but nothing wakes or sleeps.
    bool was = ActiveInHierarchy();
    activeSelf_ = value;
    bool now = ActiveInHierarchy();
    if (was == now) return;
    if (now)
        EngineAccess::Wake(*this);
    else
        EngineAccess::Sleep(*this);
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer >= Layers::kCount)
        throw ArgumentOutOfRangeException("A scene object's layer must be from 0 to 31, not " + std::to_string(layer) +
                                          ".");
    layer_ = layer;
}

Ref<Scene> SceneObject::GetScene() const {
    ThrowIfDestroyed();
    return Ref<Scene>(EngineAccess::SceneOf(*this));
}

// Gives the list itself, not a copy, so a caller must not add or remove components while looping
// over it.
const std::vector<Ref<Component>>& SceneObject::LiveComponents() const {
    ThrowIfDestroyed();
    return components_;
}

Ref<Component> SceneObject::AddComponent(const rt::Type* type) {
    ThrowIfDestroyed();
    if (!type) throw ArgumentNullException("type");
    if (!type->IsAssignableTo(rt::TypeOf<Component>()))
        throw ArgumentException("AddComponent: '" + type->FullName() + "' is not a component type");
    auto component = RefCast<Component>(type->Create());
    if (!component.Get()) throw ArgumentException("AddComponent: '" + type->FullName() + "' made no component");
    return AddComponentInstance(std::move(component));
}

Ref<Component> SceneObject::AddComponentInstance(Ref<Component> c) {
    ThrowIfDestroyed();
    if (!c.Get()) throw ArgumentNullException("component");
    if (c->sceneObject_.Get()) throw InvalidOperationException("The component is already attached to a scene object.");
    if (auto* t = dynamic_cast<Transform*>(c.Get())) {
        // One transform per object; a RectTransform takes the place of a plain one.
        if (dynamic_cast<RectTransform*>(t) && !dynamic_cast<RectTransform*>(transform_)) {
            ReplaceTransform(Ref<Transform>(t));
            return c;
        }
        // Any other transform is not attached; the caller gets the existing one instead.
        return Ref<Component>(transform_);
    }
    // Required components are attached first, so they are present when this component's own
    // callbacks run.
    AddRequiredFor(*c->GetType());
    ThrowIfDestroyed();  // a required component's callbacks may have destroyed the object
    c->sceneObject_ = Ref<SceneObject>(this);
    components_.push_back(c);
    if (auto* b = EngineAccess::AsBehaviour(c.Get()); b && ActiveInHierarchy()) {
        Ref<SceneObject> self(this);
        EngineAccess::WakeBehaviour(*b);
        // Asked again, since waking may have destroyed or disabled the behaviour or deactivated
        // the object.
        if (b->IsAlive() && b->Enabled() && ActiveInHierarchy()) EngineAccess::EnableBehaviour(*b);
    }
    return c;
}

void SceneObject::AddRequiredFor(const rt::Type& type) {
    for (auto& req : type.GetAttributes<RequiredComponentAttribute>(true))
        for (const rt::Type* t : req->types) {
            // Derived types count too, so a RectTransform meets a requirement for a Transform and
            // nothing is added.
            if (GetComponent(t).Get()) continue;
            if (!t->CanCreate() || !t->IsAssignableTo(rt::TypeOf<Component>()))
                throw InvalidOperationException("'" + type.FullName() + "' requires a '" + t->FullName() +
                                                "', which cannot be added.");
            AddComponent(t);
        }
}

// Puts the new transform exactly where the old one was: same parent, same position among the
// siblings, same children and the same slot in the component list. The old one ends up unlinked
// and dead.
void SceneObject::ReplaceTransform(Ref<Transform> r) {
    Ref<Transform> old(transform_);
    r->sceneObject_ = Ref<SceneObject>(this);
    r->parent_ = old->parent_;  // first: a rectangle's place depends on its parent
    r->CopyLayoutFrom(*old);
    if (auto* p = old->parent_)
        for (auto& child : p->children_)
            if (child == old) child = r;
    r->children_ = std::move(old->children_);
    old->children_.clear();
    old->parent_ = nullptr;
    // Parent links are plain pointers and would otherwise still point to the old transform.
    for (auto& child : r->children_) child->parent_ = r.Get();
    // Slot 0 must remain the transform, because Find and FindObjectsOfType compare against the
    // front component.
    components_[0] = r;
    transform_ = r.Get();
    old->MarkDead();
}

Ref<Component> SceneObject::GetComponent(const rt::Type* type) const {
    if (!type) throw ArgumentNullException("type");
    for (auto& c : LiveComponents())
        if (c->GetType()->IsAssignableTo(type)) return c;
    return {};
}

Ref<Component> SceneObject::GetComponentAtIndex(int index) const {
    auto& list = LiveComponents();
    if (index < 0 || index >= static_cast<int>(list.size())) throw ArgumentOutOfRangeException("index");
    return list[static_cast<size_t>(index)];
}

std::vector<Ref<Component>> SceneObject::GetComponents(const rt::Type* type) const {
    if (!type) throw ArgumentNullException("type");
    std::vector<Ref<Component>> out;
    for (auto& c : LiveComponents())
        if (c->GetType()->IsAssignableTo(type)) out.push_back(c);
    return out;
}

namespace {
// Goes depth first, an object's components before its children, and returns true as soon as visit
// does, which ends the whole walk. Without includeInactive, an inactive object cuts off its entire
// subtree.
template <class Visit>
bool WalkDown(const SceneObject& o, bool includeInactive, const Visit& visit) {
    if (!includeInactive && !o.ActiveInHierarchy()) return false;
    for (auto& c : EngineAccess::Components(o))
        if (visit(c)) return true;
    // A snapshot, so that a visitor that changes the hierarchy does not disturb this loop.
    auto children = EngineAccess::ChildSnapshot(*EngineAccess::TransformOf(o));
    for (auto& t : children)
        if (t->OwnerObject() && WalkDown(*t->OwnerObject(), includeInactive, visit)) return true;
    return false;
}

SceneObject::Match ByType(const rt::Type* type) {
    return [type](const Component* c) { return c->GetType()->IsAssignableTo(type); };
}
}  // namespace

Ref<Component> SceneObject::GetComponentInChildren(const rt::Type* type, bool includeInactive) const {
    if (!type) throw ArgumentNullException("type");
    return GetComponentInChildren(type, includeInactive, ByType(type));
}

std::vector<Ref<Component>> SceneObject::GetComponentsInChildren(const rt::Type* type, bool includeInactive) const {
    if (!type) throw ArgumentNullException("type");
    return GetComponentsInChildren(type, includeInactive, ByType(type));
}

Ref<Component> SceneObject::GetComponentInParent(const rt::Type* type, bool includeInactive) const {
    if (!type) throw ArgumentNullException("type");
    return GetComponentInParent(type, includeInactive, ByType(type));
}

Ref<Component> SceneObject::GetComponentInChildren(const rt::Type*, bool includeInactive, Match match) const {
    ThrowIfDestroyed();
    Ref<Component> found;
    // The object itself is searched before its descendants, and returning true stops at the first
    // match.
    WalkDown(*this, includeInactive, [&](const Ref<Component>& c) {
        if (!match(c.Get())) return false;
        found = c;
        return true;
    });
    return found;
}

std::vector<Ref<Component>> SceneObject::GetComponentsInChildren(const rt::Type*, bool includeInactive,
                                                                 Match match) const {
    ThrowIfDestroyed();
    std::vector<Ref<Component>> out;
    WalkDown(*this, includeInactive, [&](const Ref<Component>& c) {
        if (match(c.Get())) out.push_back(c);
        return false;
    });
    return out;
}

Ref<Component> SceneObject::GetComponentInParent(const rt::Type*, bool includeInactive, Match match) const {
    ThrowIfDestroyed();
    for (const SceneObject* o = this; o;) {
        // An inactive object is passed over but the climb goes on, since its parent may be active.
        if (includeInactive || o->ActiveInHierarchy())
            for (auto& c : o->components_)
                if (match(c.Get())) return c;
        Transform* p = o->transform_->parent_;
        o = p ? p->OwnerObject() : nullptr;
    }
    return {};
}

// A path with a slash starts at a root: "A/B" takes a root named A and looks for B from there. A
// bare name is looked up at any depth. One leading slash is dropped, so "/A" acts like "A".
// Inactive objects are not found.
Ref<SceneObject> SceneObject::Find(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (auto& scene : registry::LoadedScenes()) {
        for (auto& root : EngineAccess::Roots(*scene)) {
            if (slash != std::string_view::npos) {
                if (root->Name() != rootName || !root->ActiveInHierarchy()) continue;
                auto t = root->transform_->Find(path.substr(slash + 1));
                if (t && t->OwnerObject()->ActiveInHierarchy()) return Ref<SceneObject>(t->OwnerObject());
                continue;
            }
            Ref<SceneObject> found;
            WalkDown(*root, false, [&](const Ref<Component>& c) {
                // The front component is the transform, so the name is tested once per object, not
                // once per component.
                if (c.Get() != EngineAccess::Components(*c->OwnerObject()).front().Get()) return false;
                if (c->OwnerObject()->Name() != path) return false;
                found = Ref<SceneObject>(c->OwnerObject());
                return true;
            });
            if (found) return found;
        }
    }
    return {};
}

std::vector<Ref<Object>> Object::FindObjectsOfType(const rt::Type* type, bool includeInactive) {
    if (!type) throw ArgumentNullException("type");
    bool objects = type->IsAssignableTo(rt::TypeOf<SceneObject>());
    std::vector<Ref<Object>> out;
    for (auto& scene : registry::LoadedScenes()) {
        auto roots = EngineAccess::Roots(*scene);
        for (auto& root : roots)
            WalkDown(*root, includeInactive, [&](const Ref<Component>& c) {
                if (objects) {
                    // The transform comes first: visit each object once.
                    if (c.Get() == EngineAccess::Components(*c->OwnerObject()).front().Get() &&
                        c->OwnerObject()->GetType()->IsAssignableTo(type))
                        out.emplace_back(c->OwnerObject());
                } else if (c->GetType()->IsAssignableTo(type)) {
                    out.push_back(c);
                }
                return false;
            });
    }
    return out;
}

// Sleeps the object, calls the destroy callbacks, destroys the children, unlinks the object and
// only then marks it dead and raises the events. It is therefore still alive and linked while its
// own and its children's destroy callbacks run.
void SceneObject::DestroyNow() {
    // The flag makes a second call from one of the callbacks below return at once.
    if (!IsAlive() || destroying_) return;
    // Leaving the parent or the root list may drop the last other reference while this still runs.
    Ref<SceneObject> self(this);
    destroying_ = true;
    if (ActiveInHierarchy()) EngineAccess::Sleep(*this);
    auto comps = EngineAccess::ComponentSnapshot(*this);
    for (auto& c : comps)
        if (auto* b = EngineAccess::AsBehaviour(c.Get()); b && b->IsAlive()) {
            detail::StopRoutinesOf(b);
            // A behaviour that was not awoken gets no destroy callback and is not reported to the
            // registry.
            if (!EngineAccess::Awoken(*b)) continue;
            Guarded([&] { EngineAccess::CallDestroy(*b); });
            registry::NoteBehaviourDestroyed();
        }
    // Each child erases itself from this transform's list as it goes, hence the snapshot.
    auto children = EngineAccess::ChildSnapshot(*transform_);
    for (auto& t : children)
        if (auto* child = t->OwnerObject()) child->DestroyNow();
    // A child is listed by its parent and a root by its scene, so just one list is edited.
    if (Transform* p = transform_->parent_) {
        EraseFromHierarchy(p->children_, transform_);
        transform_->parent_ = nullptr;
    } else if (scene_) {
        EraseFromHierarchy(EngineAccess::Roots(*scene_), this);
    }
    // Marked before the events are raised, so that their handlers find the object already
    // destroyed.
    MarkDead();
    auto owned = std::move(components_);
    components_.clear();
    for (auto& c : owned) {
        if (!c->IsAlive()) continue;
        EngineAccess::MarkDead(*c);
        Guarded([&] { c->onDestroyed_.Raise(); });
    }
    // A separate pass, so that references are released only after every component was marked dead
    // and its event raised.
    for (auto& c : owned) EngineAccess::ReleaseReferences(*c);
    // Children still listed are being destroyed further up the stack (one of them destroyed this object
    // from its callbacks): their parent transform may go with this object.
    for (auto& t : transform_->children_) t->parent_ = nullptr;
    transform_->children_.clear();
    // The local list owns the transform and goes when this returns, so the plain pointer must be
    // cleared.
    transform_ = nullptr;
    scene_ = nullptr;
    Guarded([&] { onDestroyed_.Raise(); });
}

}  // namespace vorn::engine
