/*
 * Keeps a copy of an object's name so that repeated reads return a reference to it instead of
 * asking the base class again. The behaviour variant also updates its sub-components, with a flag
 * that marks the walk so that changes to the collection can be refused meanwhile.
 */
#include "services/AssetNonAlloc.h"
#include "services/BehaviourNonAlloc.h"
#include "services/ComponentNonAlloc.h"

VORN_TYPE(AssetNonAlloc);

namespace VornGame::Core {

VORN_TYPE(ComponentNonAlloc);
VORN_TYPE(BehaviourNonAlloc);

namespace detail {
bool IsNullOrWhiteSpace(const std::string& s) noexcept {
    // An empty string counts as blank too, so a cache not yet filled is fetched on the first read.
    return s.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}
}  // namespace detail

const std::string& ComponentNonAlloc::Name() const {
    if (detail::IsNullOrWhiteSpace(_cachedName)) _cachedName = Object::Name();
    return _cachedName;
}

void ComponentNonAlloc::SetName(std::string name) {
    // Copied before the move below, which may leave name empty.
    _cachedName = name;
    Object::SetName(std::move(name));
}

const std::string& BehaviourNonAlloc::Name() const {
    if (detail::IsNullOrWhiteSpace(_cachedName)) _cachedName = Behaviour::Name();
    return _cachedName;
}

void BehaviourNonAlloc::SetName(std::string name) {
    _cachedName = name;
    Behaviour::SetName(std::move(name));
}

void BehaviourNonAlloc::CheckNotWalking() const {
    if (walking_)
        throw vorn::InvalidOperationException("the sub-components of " + Behaviour::Name() +
                                              " cannot change while they are being updated");
}

void BehaviourNonAlloc::Update() {
    // The destructor clears the flag even when a sub-component's Update throws; otherwise later
    // changes would stay refused.
    struct Walk {
        bool& flag;
        explicit Walk(bool& f) : flag(f) { flag = true; }
        ~Walk() { flag = false; }
    } walk(walking_);
    for (const auto& [type, entry] : components_)
        if (entry.update) entry.update->Update();
}

}  // namespace VornGame::Core

const std::string& AssetNonAlloc::Name() const {
    if (VornGame::Core::detail::IsNullOrWhiteSpace(_cachedName)) _cachedName = SettingsAsset::Name();
    return _cachedName;
}
