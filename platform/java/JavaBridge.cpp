/*
 * Keeps one process-wide bridge to Java and supplies two implementations of it, one that refuses
 * calls and one that records them for tests. JavaObject and JavaClass fetch the installed bridge
 * anew for every call, so a handle is released through whichever bridge is installed at that
 * moment. In the recording bridge, each handle maps to the text it came from, and that text
 * becomes the target of later recorded calls.
 */
#include "platform/java/JavaBridge.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Engine.h"

namespace vorn::java {
namespace {

class UnavailableBridge : public IBridge {
    [[noreturn]] static void Refuse() {
        throw InvalidOperationException("the Java runtime is not available on this platform");
    }

public:
    ObjectRef FindClass(const std::string&) override { Refuse(); }
    ObjectRef GetStaticObjectField(ObjectRef, const std::string&) override { Refuse(); }
    Value CallMethod(ObjectRef, const std::string&, ResultKind, const std::vector<Value>&) override { Refuse(); }
    Value CallStaticMethod(ObjectRef, const std::string&, ResultKind, const std::vector<Value>&) override { Refuse(); }
    // Must stay harmless: a JavaObject that outlives a replaced bridge releases its handle here.
    void Release(ObjectRef) override {}
};

std::shared_ptr<IBridge>& Installed() {
    // A function-local static is built on first use, so static initialisers elsewhere may already
    // call it.
    static std::shared_ptr<IBridge> bridge = std::make_shared<UnavailableBridge>();
    return bridge;
}

const engine::ResetHook resetBridge([] { SetBridge(nullptr); });

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

IBridge& Bridge() { return *Installed(); }

void SetBridge(std::shared_ptr<IBridge> bridge) {
    // The slot never becomes null, which lets Bridge() dereference it unchecked. A replaced bridge
    // dies here if nobody else holds it, so don't keep references from Bridge() across this call.
    Installed() = bridge ? std::move(bridge) : std::make_shared<UnavailableBridge>();
}

JavaObject& JavaObject::operator=(JavaObject&& o) noexcept {
    // Without this test, a self-move would release the handle and lose it.
    if (this != &o) {
        Dispose();
        ref_ = o.ref_;
        o.ref_ = {};
    }
    return *this;
}

void JavaObject::Dispose() noexcept {
    if (!ref_) return;
    const ObjectRef r = ref_;
    // Cleared before the release, so a second Dispose or the destructor finds nothing to do.
    ref_ = {};
    try {
        Bridge().Release(r);
    } catch (...) {
        // A release that fails has nothing left to undo.
    }
}

ObjectRef RecordingBridge::Hand(std::string origin) {
    // Pre-increment makes the first id 1, because 0 means null. Ids are not reused after a
    // release.
    const ObjectRef r{++next_};
    live_.emplace(r.id, std::move(origin));
    return r;
}

const std::string& RecordingBridge::Origin(ObjectRef ref) const {
    auto it = live_.find(ref.id);
    if (it == live_.end()) throw InvalidOperationException("use of a Java handle that is not held");
    return it->second;
}

Value RecordingBridge::Answer(const std::string& method) {
    // A failing method throws even if it also has an entry in results.
    if (Contains(failing, method)) throw InvalidOperationException("java exception in " + method);
    auto it = results.find(method);
    return it == results.end() ? Value() : it->second;
}

ObjectRef RecordingBridge::FindClass(const std::string& className) {
    // Recorded before the lookup, so failed lookups show up in calls too.
    calls.push_back({"FindClass", className, className, {}, ResultKind::Object});
    if (!Contains(classes, className)) throw InvalidOperationException("java class not found: " + className);
    return Hand(className);
}

ObjectRef RecordingBridge::GetStaticObjectField(ObjectRef cls, const std::string& field) {
    const std::string owner = Origin(cls);
    calls.push_back({"GetStatic", owner, field, {}, ResultKind::Object});
    // With a handle from class "a.B" and field "c" the path is "a.B.c", which also becomes the new
    // handle's origin.
    const std::string path = owner + "." + field;
    return Contains(objectFields, path) ? Hand(path) : ObjectRef{};
}

Value RecordingBridge::CallMethod(ObjectRef target, const std::string& method, ResultKind result,
                                  const std::vector<Value>& args) {
    calls.push_back({"Call", Origin(target), method, args, result});
    return Answer(method);
}

Value RecordingBridge::CallStaticMethod(ObjectRef cls, const std::string& method, ResultKind result,
                                        const std::vector<Value>& args) {
    calls.push_back({"CallStatic", Origin(cls), method, args, result});
    return Answer(method);
}

void RecordingBridge::Release(ObjectRef ref) {
    // Origin throws for a handle that is not held, before anything is recorded or erased; Dispose
    // swallows that exception.
    calls.push_back({"Release", Origin(ref), {}, {}, ResultKind::Void});
    live_.erase(ref.id);
}

}  // namespace vorn::java
