/*
 * Implements copying and change notification for saved records, parenting of objects under the
 * data root, and the errors raised by the field receiver. One process-wide event serves all
 * records, so its subscribers are shared state that the reset hook clears. Clone copies through
 * the runtime type, which therefore has to match the object's real class.
 */
#include "services/DataBase.h"

#include <typeinfo>

#include "platform/engine/Engine.h"
#include "services/DataRoot.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::DataRoot>;

namespace VornGame::Core {

VORN_TYPE(DataBase);
VORN_TYPE(DataRoot);

namespace {
const vorn::engine::ResetHook resetEvent([] { DataBase::DataChangedEvent().Clear(); });
}

vorn::Event<DataBase&>& DataBase::DataChangedEvent() {
    // Created on first use, so static initialisation order does not matter, and never deleted, so
    // it stays usable while other statics are destroyed at exit.
    static auto* event = new vorn::Event<DataBase&>();
    return *event;
}

vorn::Ref<DataBase> DataBase::Clone() const {
    const vorn::rt::Type* type = GetType();
    // A class without its own VORN_CLASS would be copied as its base, losing its own fields.
    if (type->TypeInfo() != typeid(*this))
        throw vorn::InvalidOperationException(std::string("the record class ") + typeid(*this).name() +
                                              " has no runtime type of its own (VORN_CLASS)");
    return vorn::StaticRefCast<DataBase>(type->Copy(*this));
}

void DataRoot::AddData(vorn::engine::SceneObject* obj) {
    if (!obj) throw vorn::ArgumentNullException("obj");
    obj->GetTransform()->SetParent(GetTransform().Get(), true);
}

}  // namespace VornGame::Core

#include "services/DataBaseGUIReceiver.h"

namespace VornGame::Core::detail {

void ThrowNoField(const vorn::rt::Type* type, const std::string& name) {
    throw vorn::KeyNotFoundException("the record " + type->FullName() + " has no public field '" + name + "'");
}

void ThrowNotBound(const std::string& name) {
    throw vorn::InvalidOperationException("the receiver is not bound to a field (no field '" + name + "' was found)");
}

// The message names the JSON kind, not the value: text yields "string", and integers and fractions
// alike yield "number".
void ThrowValueCast(const nlohmann::json& value, const vorn::rt::Type* to) {
    throw vorn::InvalidCastException("Unable to cast a value of kind " + std::string(value.type_name()) + " to type '" +
                                     to->FullName() + "'.");
}

}  // namespace VornGame::Core::detail
