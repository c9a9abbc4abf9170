#pragma once
// An event configured in a scene or template: a list of persistent calls
// (target object + public instance method taking no arguments, from the type
// registry) read from the description, plus listeners added by code.
//
//   "onClick": [ { "target": { "$ref": "Dialog", "type": "Game.Popup" }, "method": "ClickClose" } ]
//
// Invoke runs the persistent calls in order (a destroyed or missing target is
// skipped), then the listeners in the order they were added, over a snapshot.
// An exception goes to the caller and ends the invocation. As a registered
// field it is emptied when its component is destroyed.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Object.h"
#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Type.h"

namespace vorn::engine {

struct PersistentCall {
    Ref<Object> target;
    std::string method;

    // Runs the call when the target is alive and has the method.
    void Invoke() const;
};

// Reads {"target": reference, "method": name}; FormatException when the target has no such method.
void from_json(const nlohmann::json& j, PersistentCall& call);
void to_json(nlohmann::json& j, const PersistentCall& call);

template <class... Args>
class ConfiguredEvent {
public:
    using Token = typename Event<Args...>::Token;

    Token AddListener(typename Event<Args...>::Handler handler) { return listeners_.Add(std::move(handler)); }
    void RemoveListener(Token token) { listeners_.Remove(token); }
    // A listener removed when the returned connection goes (keep it in the listener's owner).
    Connection Connect(typename Event<Args...>::Handler handler) { return listeners_.Connect(std::move(handler)); }
    // Removes the listeners added by code; the persistent calls stay.
    void RemoveAllListeners() { listeners_.Clear(); }
    std::size_t ListenerCount() const { return listeners_.Count(); }

    std::vector<PersistentCall>& PersistentCalls() { return calls_; }
    const std::vector<PersistentCall>& PersistentCalls() const { return calls_; }
    int GetPersistentEventCount() const { return static_cast<int>(calls_.size()); }

    // Drops the persistent calls and the listeners (the engine does so when the owner is destroyed).
    void ReleaseReferences() {
        calls_.clear();
        listeners_.Clear();
    }

    void Invoke(Args... args) const {
        auto calls = calls_;
        for (auto& c : calls) c.Invoke();
        listeners_.Raise(args...);
    }

    // The JSON form is the list of persistent calls.
    friend void to_json(nlohmann::json& j, const ConfiguredEvent& e) {
        j = nlohmann::json::array();
        for (auto& c : e.calls_) j.push_back(c);
    }
    friend void from_json(const nlohmann::json& j, ConfiguredEvent& e) {
        if (!j.is_array()) throw FormatException("an event needs an array of { \"target\", \"method\" }");
        std::vector<PersistentCall> calls;
        for (auto& item : j) calls.push_back(item.template get<PersistentCall>());
        e.calls_ = std::move(calls);
    }

private:
    std::vector<PersistentCall> calls_;
    Event<Args...> listeners_;
};

}  // namespace vorn::engine
