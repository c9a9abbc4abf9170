/*
 * Runs persistent calls and converts them to and from JSON, finding methods by name through the
 * target's type. Reading rejects an unknown method, while Invoke repeats the lookup and does
 * nothing when it fails.
 */
#include "platform/engine/ConfiguredEvent.h"

namespace vorn::engine {

void PersistentCall::Invoke() const {
    if (!target) return;
    if (const rt::MethodInfo* m = target->GetType()->GetMethod(method)) m->Invoke(*target);
}

void from_json(const nlohmann::json& j, PersistentCall& call) {
    if (!j.is_object()) throw FormatException("a persistent call must be an object with \"target\" and \"method\"");
    auto m = j.find("method");
    if (m == j.end() || !m->is_string()) throw FormatException("a persistent call needs a \"method\" name");
    Ref<Object> target;
    if (auto t = j.find("target"); t != j.end()) rt::FieldFromJson(*t, target);
    // With a missing or null target the name cannot be checked and is kept as read.
    if (target.Get() && !target->GetType()->GetMethod(m->get<std::string>()))
        throw FormatException("'" + target->GetType()->FullName() + "' has no public method '" + m->get<std::string>() +
                              "' taking no arguments");
    // Assigned after the checks, so a rejected description leaves the call unchanged.
    call.target = std::move(target);
    call.method = m->get<std::string>();
}

void to_json(nlohmann::json& j, const PersistentCall& call) {
    j = {{"target", rt::FieldToJson(call.target)}, {"method", call.method}};
}

}  // namespace vorn::engine
