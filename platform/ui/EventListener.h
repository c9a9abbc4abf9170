#pragma once
// A named event of a UI object ("onClick", "onShown", ...) with its
// callbacks. Calling it runs the callbacks on a snapshot, so a callback may
// add or remove callbacks while it runs.

#include <any>
#include <functional>
#include <string>

#include "platform/rt/Event.h"
#include "platform/rt/Type.h"

namespace vorn::ui {

class Object;

struct EventContext {
    Object* sender = nullptr;
    std::string type;
    std::any data;
};

class EventListener : public RefCounted {
    VORN_CLASS(EventListener, RefCounted)
public:
    using Token = Event<EventContext&>::Token;
    using Callback0 = std::function<void()>;
    using Callback1 = std::function<void(EventContext&)>;

    // The owner is a back-link: the listener lives with its object.
    EventListener(Object* owner, std::string type) : owner_(owner), type_(std::move(type)) {}

    Object* Owner() const { return owner_; }
    const std::string& Type() const { return type_; }

    Token Add(Callback0 cb);
    Token Add(Callback1 cb);
    void Remove(Token token) { event_.Remove(token); }
    // A callback removed when the returned connection goes (keep it in the callback's owner).
    Connection Connect(Callback0 cb) {
        return event_.Connect([cb = std::move(cb)](EventContext&) { cb(); });
    }
    Connection Connect(Callback1 cb) { return event_.Connect(std::move(cb)); }
    // Replaces every callback by this one.
    Token Set(Callback0 cb);
    Token Set(Callback1 cb);
    void Clear() { event_.Clear(); }
    bool IsEmpty() const { return event_.Empty(); }
    std::size_t Count() const { return event_.Count(); }

    void Call();
    void Call(std::any data);

private:
    Object* owner_;
    std::string type_;
    Event<EventContext&> event_;
};

}  // namespace vorn::ui
