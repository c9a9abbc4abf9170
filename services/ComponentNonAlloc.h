#pragma once
// Plain sub-components held by a BehaviourNonAlloc, by type: IComponent is what the owner sees of them,
// AUpdate marks those it updates every frame, ComponentNonAlloc is a base for them (an engine object, not an
// engine component). The name caches of the three NonAlloc classes read the engine object's name once: a
// rename made on the engine object, bypassing SetName, is not seen once a name is cached (a name that is
// empty or only white space is never cached).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace VornGame::Core {

class IComponent {
public:
    virtual ~IComponent() = default;
    // The owning engine component.
    virtual vorn::engine::Component* Parent() const = 0;
    virtual void SetParent(vorn::engine::Component* parent) = 0;
    virtual void Awake() = 0;
};

class AUpdate {
public:
    virtual ~AUpdate() = default;
    virtual void Update() = 0;
};

namespace detail {
bool IsNullOrWhiteSpace(const std::string& s) noexcept;
}  // namespace detail

class ComponentNonAlloc : public vorn::engine::Object, public IComponent {
    VORN_CLASS(ComponentNonAlloc, vorn::engine::Object)
public:
    vorn::engine::Component* Parent() const final { return parent_; }
    void SetParent(vorn::engine::Component* parent) final { parent_ = parent; }
    void Awake() override {}

    const std::string& Name() const override;
    void SetName(std::string name) override;

protected:
    ComponentNonAlloc() = default;

private:
    mutable std::string _cachedName;
    // A back-link: the owner holds its sub-components.
    vorn::engine::Component* parent_ = nullptr;
};

}  // namespace VornGame::Core
