#pragma once
// Base of settings assets: objects whose registered public fields are filled from JSON (a built-in resource,
// see Resources.h, or an asset of a bundle).
//
// Besides plain values, a field may hold a registered nested record (a JSON object of its fields, see
// platform/rt/FieldJson.h) or a reference to an engine object, written as an object with one member:
//
//   {"resource": "Templates/Popup"}       a built-in resource by path (settings asset or template; a field of
//                                         a component type takes the template's component)
//   {"asset": "Assets/Bundles/UI/a.png"}  an asset by location, in the settings asset's own bundle or one of
//                                         its dependencies (only for settings assets loaded from a bundle)
//
// A reference that does not resolve fails the load, naming the field. What a settings asset references from
// another bundle stays loaded while the settings asset lives.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Object.h"

namespace vorn::engine {

class SettingsAsset : public Object {
    VORN_CLASS(SettingsAsset, Object)
public:
    SettingsAsset();
    ~SettingsAsset() override;

    // Keeps `holder` (a loaded bundle, say) until this asset is destroyed.
    void HoldWhileAlive(Ref<RefCounted> holder);

protected:
    void DestroyNow() override;

private:
    std::vector<Ref<RefCounted>> holds_;
};

struct SettingsReference {
    enum class Kind { Resource, Asset };
    Kind kind;
    std::string path;
};

// The reference a JSON value spells (one member, "resource" or "asset", with a string), or nothing.
std::optional<SettingsReference> ParseSettingsReference(const nlohmann::json& value);

// Resolves references while a settings asset is read; "resource" references go to the built-in resources,
// "asset" references to ResolveAsset, which by default refuses them.
class SettingsReferenceContext : public rt::ReferenceContext {
public:
    // `where` names the settings asset in warnings.
    explicit SettingsReferenceContext(std::string where) : where_(std::move(where)) {}
    Ref<RefCounted> Resolve(const nlohmann::json& reference, const rt::Type* expected) override;
    void UnknownField(const rt::Type& type, const std::string& name) override;

protected:
    virtual Ref<Object> ResolveAsset(const std::string& location, const rt::Type* expected);
    const std::string& Where() const { return where_; }

private:
    std::string where_;
};

}  // namespace vorn::engine
