#pragma once
// The bridge to the Android Java runtime: class handles, static fields, instance and static method calls with
// converted arguments. It exists only on Android; on this platform the installed bridge refuses every call
// (callers test the platform first) and tests install a RecordingBridge to see what would have been called.
// Every handle a call returns is released through the bridge; JavaClass and JavaObject do it on scope exit,
// also when a call throws. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/rt/Exception.h"

namespace vorn::java {

// A handle to a Java object or class; id 0 is null.
struct ObjectRef {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(ObjectRef, ObjectRef) = default;
};

// An argument or a result. monostate is Java null (and the result of a void call).
using Value = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, ObjectRef>;

// What a call is expected to return; the bridge looks the method up by name, argument types and this.
enum class ResultKind { Void, Bool, Int, Long, Float, Double, String, Object };

class IBridge {
public:
    virtual ~IBridge() = default;
    // A class handle by fully qualified name.
    virtual ObjectRef FindClass(const std::string& className) = 0;
    // The value of a static object field; a null handle when the field holds null.
    virtual ObjectRef GetStaticObjectField(ObjectRef cls, const std::string& field) = 0;
    virtual Value CallMethod(ObjectRef target, const std::string& method, ResultKind result,
                             const std::vector<Value>& args) = 0;
    virtual Value CallStaticMethod(ObjectRef cls, const std::string& method, ResultKind result,
                                   const std::vector<Value>& args) = 0;
    virtual void Release(ObjectRef ref) = 0;
};

// The installed bridge. The default refuses every call with InvalidOperationException.
IBridge& Bridge();
// Installs a bridge; null restores the default. Engine::Reset restores it too.
void SetBridge(std::shared_ptr<IBridge> bridge);

// C++ values to bridge values.
inline Value ToValue(std::nullptr_t) { return std::monostate{}; }
inline Value ToValue(bool v) { return v; }
inline Value ToValue(const char* v) { return v ? Value(std::string(v)) : Value(std::monostate{}); }
inline Value ToValue(std::string v) { return v; }
inline Value ToValue(ObjectRef v) { return v; }
inline Value ToValue(float v) { return v; }
inline Value ToValue(double v) { return v; }
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value ToValue(T v) {
    if constexpr (sizeof(T) <= 4 && (std::is_signed_v<T> || sizeof(T) < 4))
        return static_cast<std::int32_t>(v);
    else
        return static_cast<std::int64_t>(v);
}

template <class T>
constexpr ResultKind ResultKindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return ResultKind::Bool;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return ResultKind::Int;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return ResultKind::Long;
    else if constexpr (std::is_same_v<T, float>)
        return ResultKind::Float;
    else if constexpr (std::is_same_v<T, double>)
        return ResultKind::Double;
    else if constexpr (std::is_same_v<T, std::string>)
        return ResultKind::String;
    else if constexpr (std::is_same_v<T, ObjectRef>)
        return ResultKind::Object;
    else
        static_assert(sizeof(T) == 0, "no Java type for this result");
}

// A bridge result as T; InvalidCastException when the bridge answered another type. Null gives T{}.
template <class T>
T FromValue(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return T{};
    if (const T* p = std::get_if<T>(&v)) return *p;
    throw InvalidCastException("the Java result does not have the requested type");
}

// Owns one handle and releases it when it goes.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(ObjectRef ref) : ref_(ref) {}
    JavaObject(JavaObject&& o) noexcept : ref_(o.ref_) { o.ref_ = {}; }
    JavaObject& operator=(JavaObject&& o) noexcept;
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;
    ~JavaObject() { Dispose(); }

    ObjectRef Ref() const { return ref_; }
    explicit operator bool() const { return static_cast<bool>(ref_); }
    // Releases the handle now (once).
    void Dispose() noexcept;

    template <class... A>
    void Call(const std::string& method, A&&... args) const {
        Bridge().CallMethod(ref_, method, ResultKind::Void, {ToValue(std::forward<A>(args))...});
    }
    template <class T, class... A>
    T Call(const std::string& method, A&&... args) const {
        return FromValue<T>(Bridge().CallMethod(ref_, method, ResultKindOf<T>(), {ToValue(std::forward<A>(args))...}));
    }

private:
    ObjectRef ref_;
};

// A class handle by name.
class JavaClass : public JavaObject {
public:
    explicit JavaClass(const std::string& className) : JavaObject(Bridge().FindClass(className)) {}

    // A static object field as an owned handle (empty when the field holds null).
    JavaObject GetStatic(const std::string& field) const {
        return JavaObject(Bridge().GetStaticObjectField(Ref(), field));
    }
    template <class... A>
    void CallStatic(const std::string& method, A&&... args) const {
        Bridge().CallStaticMethod(Ref(), method, ResultKind::Void, {ToValue(std::forward<A>(args))...});
    }
    template <class T, class... A>
    T CallStatic(const std::string& method, A&&... args) const {
        return FromValue<T>(
            Bridge().CallStaticMethod(Ref(), method, ResultKindOf<T>(), {ToValue(std::forward<A>(args))...}));
    }
};

// A bridge for tests: knows the classes and static fields it is given, answers calls from a table, records
// every call in order and counts the handles still held.
class RecordingBridge : public IBridge {
public:
    struct Call {
        std::string op;      // "FindClass", "GetStatic", "Call", "CallStatic", "Release"
        std::string target;  // the class name or "<class>.<field>" the handle came from
        std::string name;    // method or field
        std::vector<Value> args;
        ResultKind result = ResultKind::Void;
    };

    // Classes that FindClass knows; others throw like a missing class.
    std::vector<std::string> classes;
    // "<class>.<field>" of static object fields that hold an object; others hold null.
    std::vector<std::string> objectFields;
    // Results by method name (calls of other methods answer null).
    std::map<std::string, Value> results;
    // Methods that throw when called.
    std::vector<std::string> failing;

    std::vector<Call> calls;

    // Handles handed out and not yet released.
    std::size_t LiveHandles() const { return live_.size(); }

    ObjectRef FindClass(const std::string& className) override;
    ObjectRef GetStaticObjectField(ObjectRef cls, const std::string& field) override;
    Value CallMethod(ObjectRef target, const std::string& method, ResultKind result,
                     const std::vector<Value>& args) override;
    Value CallStaticMethod(ObjectRef cls, const std::string& method, ResultKind result,
                           const std::vector<Value>& args) override;
    void Release(ObjectRef ref) override;

private:
    ObjectRef Hand(std::string origin);
    const std::string& Origin(ObjectRef ref) const;
    Value Answer(const std::string& method);

    std::map<std::uint64_t, std::string> live_;
    std::uint64_t next_ = 0;
};

}  // namespace vorn::java
