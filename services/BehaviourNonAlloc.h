#pragma once
// A behaviour holding plain sub-components (IComponent) by type, one per type, and updating those that are
// AUpdate every frame in the order they were added. Adding or removing a sub-component while that pass runs
// is refused with InvalidOperationException; an error from one Update ends that frame's pass and goes to the
// engine. The pass allocates nothing.

#include <string>
#include <type_traits>

#include <tsl/ordered_map.h>

#include "platform/engine/Behaviour.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "services/ComponentNonAlloc.h"

namespace VornGame::Core {

class BehaviourNonAlloc : public vorn::engine::Behaviour {
    VORN_CLASS(BehaviourNonAlloc, vorn::engine::Behaviour)
public:
    struct Entry {
        vorn::Ref<vorn::RefCounted> object;
        IComponent* component = nullptr;
        AUpdate* update = nullptr;  // null when it is not updated
    };
    using Map = tsl::ordered_map<const vorn::rt::Type*, Entry>;

    // Sub-components by type, in the order of addition.
    const Map& components() const { return components_; }

    // "already has component: <full name of K>" when one of type K is there.
    template <class K>
    vorn::Ref<K> AddComponent();
    // The one of type K, or none.
    template <class K>
    vorn::Ref<K> GetChild() const;
    // Takes the one of type K out; none of its hooks runs and nothing is destroyed.
    template <class K>
    void RemoveComponent();

    const std::string& Name() const override;
    void SetName(std::string name) override;

protected:
    BehaviourNonAlloc() = default;
    void Update() override;

private:
    void CheckNotWalking() const;
    Map components_;
    bool walking_ = false;
    mutable std::string _cachedName;
};

template <class K>
vorn::Ref<K> BehaviourNonAlloc::AddComponent() {
    static_assert(std::is_base_of_v<IComponent, K> && std::is_base_of_v<vorn::RefCounted, K> &&
                      std::is_default_constructible_v<K>,
                  "a sub-component is a reference object that implements IComponent and has a default constructor");
    CheckNotWalking();
    const vorn::rt::Type* type = vorn::rt::TypeOf<K>();
    if (components_.find(type) != components_.end())
        throw vorn::InvalidOperationException("already has component: " + type->FullName());
    vorn::Ref<K> made = vorn::MakeRef<K>();
    AUpdate* update = nullptr;
    if constexpr (std::is_base_of_v<AUpdate, K>) update = made.Get();
    components_.emplace(type, Entry{made, made.Get(), update});
    made->SetParent(this);
    made->Awake();
    return made;
}

template <class K>
vorn::Ref<K> BehaviourNonAlloc::GetChild() const {
    auto it = components_.find(vorn::rt::TypeOf<K>());
    return it == components_.end() ? vorn::Ref<K>() : vorn::Ref<K>(static_cast<K*>(it->second.component));
}

template <class K>
void BehaviourNonAlloc::RemoveComponent() {
    CheckNotWalking();
    components_.erase(vorn::rt::TypeOf<K>());
}

}  // namespace VornGame::Core
