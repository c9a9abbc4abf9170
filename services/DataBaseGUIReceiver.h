#pragma once
// A UI component bound by name to one public field of a record: it refreshes (OnValueChanged) once when
// enabled and then whenever its own record announces a change, while autoChange is set.

#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Type.h"
#include "services/DataBase.h"
#include "services/SingletonBase.h"

namespace VornGame::Core {

namespace detail {
[[noreturn]] void ThrowNoField(const vorn::rt::Type* type, const std::string& name);
[[noreturn]] void ThrowNotBound(const std::string& name);
[[noreturn]] void ThrowValueCast(const nlohmann::json& value, const vorn::rt::Type* to);
template <class>
inline constexpr bool IsOptional = false;
template <class U>
inline constexpr bool IsOptional<std::optional<U>> = true;
template <class>
inline constexpr bool IsRef = false;
template <class U>
inline constexpr bool IsRef<vorn::Ref<U>> = true;
}  // namespace detail

template <class T>
class DataBaseGUIReceiver : public vorn::engine::Behaviour {
    VORN_CLASS(DataBaseGUIReceiver, vorn::engine::Behaviour)
public:
    // The bound field's name (exact, case-sensitive).
    std::string dataFieldName;
    bool autoChange = true;

protected:
    DataBaseGUIReceiver() { (void)detail::DescribedBase<DataBaseGUIReceiver>::described; }

    // The record shown.
    virtual vorn::Ref<T> GetData() = 0;
    virtual void OnAwake() {}
    virtual void OnEnableProc() {}
    virtual void OnDisableProc() {}
    // The refresh.
    virtual void OnValueChanged() {}

    // The bound field of the record GetData() gives now, as its JSON value.
    nlohmann::json GetValue();
    // The same value as a TD with a strict cast: null stays none (for Ref and optional), a value of another
    // kind is InvalidCastException.
    template <class TD>
    TD GetValue();

    void Awake() final;
    void OnEnable() final;
    void OnDisable() final;

private:
    const vorn::rt::FieldInfo* _fieldInfo = nullptr;
    vorn::Connection changed_;  // while enabled
};

template <class T>
void DataBaseGUIReceiver<T>::Awake() {
    vorn::Ref<T> record = GetData();
    if (!record) throw vorn::NullReferenceException("DataBaseGUIReceiver: GetData() gave no record");
    const vorn::rt::Type* type = record->GetType();
    _fieldInfo = type->GetField(dataFieldName);
    if (!_fieldInfo) detail::ThrowNoField(type, dataFieldName);
    OnAwake();
}

template <class T>
void DataBaseGUIReceiver<T>::OnEnable() {
    changed_ = DataBase::DataChangedEvent().Connect([this](DataBase& db) {
        if (autoChange && &db == static_cast<DataBase*>(GetData().Get())) OnValueChanged();
    });
    OnValueChanged();
    OnEnableProc();
}

template <class T>
void DataBaseGUIReceiver<T>::OnDisable() {
    changed_.Disconnect();
    OnDisableProc();
}

template <class T>
nlohmann::json DataBaseGUIReceiver<T>::GetValue() {
    if (!_fieldInfo) detail::ThrowNotBound(dataFieldName);
    vorn::Ref<T> record = GetData();
    if (!record) throw vorn::NullReferenceException("DataBaseGUIReceiver: GetData() gave no record");
    return _fieldInfo->GetValue(*record);
}

template <class T>
template <class TD>
TD DataBaseGUIReceiver<T>::GetValue() {
    const nlohmann::json value = GetValue();
    if (value.is_null()) {
        if constexpr (detail::IsOptional<TD> || detail::IsRef<TD>) return TD{};
        detail::ThrowValueCast(value, vorn::rt::TypeOf<TD>());
    }
    bool same = false;
    if constexpr (std::is_same_v<TD, bool>)
        same = value.is_boolean();
    else if constexpr (std::is_integral_v<TD>)
        same = value.is_number_integer() &&
               (value.is_number_unsigned()
                    ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<TD>::max())
                    : value.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<TD>::lowest()) &&
                          value.get<std::int64_t>() <= static_cast<std::int64_t>(std::numeric_limits<TD>::max()));
    else if constexpr (std::is_floating_point_v<TD>)
        same = value.is_number_float();
    else if constexpr (std::is_same_v<TD, std::string>)
        same = value.is_string();
    else
        same = true;  // structured values convert below, or fail as a cast
    if (!same) detail::ThrowValueCast(value, vorn::rt::TypeOf<TD>());
    try {
        return value.get<TD>();
    } catch (const std::exception&) {
        detail::ThrowValueCast(value, vorn::rt::TypeOf<TD>());
    }
}

}  // namespace VornGame::Core
