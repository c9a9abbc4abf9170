/*
 * Turns the one-member JSON references found in settings data into loaded engine objects, and lets
 * a settings asset keep other objects alive as long as itself. Resolve parses the reference, then
 * goes to Resources::Load or to the virtual ResolveAsset; one that is malformed or not found ends
 * in a FormatException. An unknown field costs only a console warning.
 */
#include "platform/engine/SettingsAsset.h"

#include "platform/engine/Resources.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

VORN_TYPE(vorn::engine::SettingsAsset);

namespace vorn::engine {

SettingsAsset::SettingsAsset() = default;
SettingsAsset::~SettingsAsset() = default;

void SettingsAsset::HoldWhileAlive(Ref<RefCounted> holder) {
    // A null holder is dropped, so holds_ contains no empty references; the same holder passed
    // twice is held twice.
    if (holder.Get()) holds_.push_back(std::move(holder));
}

void SettingsAsset::DestroyNow() {
    // Moving the holders into a local releases them when this method returns, after
    // Object::DestroyNow, so what they keep loaded is still there during the base teardown.
    auto holds = std::move(holds_);
    holds_.clear();
    Object::DestroyNow();
}

std::optional<SettingsReference> ParseSettingsReference(const nlohmann::json& value) {
    // The object test must come first: a plain string or number also reports size 1, and key() on
    // its iterator would throw.
    if (!value.is_object() || value.size() != 1) return std::nullopt;
    auto it = value.begin();
    if (!it.value().is_string()) return std::nullopt;
    if (it.key() == "resource")
        return SettingsReference{SettingsReference::Kind::Resource, it.value().get<std::string>()};
    if (it.key() == "asset") return SettingsReference{SettingsReference::Kind::Asset, it.value().get<std::string>()};
    return std::nullopt;
}

Ref<RefCounted> SettingsReferenceContext::Resolve(const nlohmann::json& reference, const rt::Type* expected) {
    auto ref = ParseSettingsReference(reference);
    if (!ref)
        throw FormatException("a reference must be {\"resource\": path} or {\"asset\": location}, not " +
                              reference.dump());
    if (ref->kind == SettingsReference::Kind::Asset) return ResolveAsset(ref->path, expected);
    Ref<Object> found = Resources::Load(ref->path, expected);
    if (!found) {
        // The second, untyped lookup only picks the message: wrong type or no such path.
        if (Ref<Object> other = Resources::Load(ref->path))
            throw FormatException("the built-in resource \"" + ref->path + "\" is a " + other->GetType()->Name() +
                                  ", not a " + expected->Name());
        throw FormatException("there is no built-in resource \"" + ref->path + "\"");
    }
    return found;
}

void SettingsReferenceContext::UnknownField(const rt::Type& type, const std::string& name) {
    Console::Warning(where_ + ": '" + type.FullName() + "' has no public field '" + name + "'; skipped.");
}

Ref<Object> SettingsReferenceContext::ResolveAsset(const std::string& location, const rt::Type*) {
    throw FormatException("the asset reference \"" + location +
                          "\" can only be resolved in a settings asset loaded from a bundle");
}

}  // namespace vorn::engine
