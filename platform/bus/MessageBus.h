#pragma once
// Message bus: synchronous delivery on the main thread to the listeners of a
// message's exact runtime type, the last registered first. A send made by a
// listener is delivered completely before the outer delivery goes on. The bus
// keeps no queue: a message nobody listens to is dropped.
//
//   ListenerGroup group;                       // one per owner
//   group.AddListener<PatchDone>([](Message& m) { ... });
//   MessageBus::Send(MakeRef<PatchDone>());
//   group.RemoveAllListeners();                // also safe during a delivery

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace vorn::bus {

// Marker base of every message class.
class Message : public RefCounted {
    VORN_CLASS(Message, RefCounted)
};

using Listener = std::function<void(Message&)>;

class ListenerGroup {
public:
    ListenerGroup() = default;
    ListenerGroup(const ListenerGroup&) = delete;
    ListenerGroup& operator=(const ListenerGroup&) = delete;
    // Removes what is still registered, so a forgotten group never calls into a dead owner.
    ~ListenerGroup();

    template <class T>
    void AddListener(Listener listener) {
        AddListener(rt::TypeOf<T>(), std::move(listener));
    }
    // Listens to messages whose exact runtime type is `messageType`.
    void AddListener(const rt::Type* messageType, Listener listener);
    // A removed listener is not called again, not even by a delivery in progress.
    void RemoveAllListeners();
    std::size_t Count() const { return entries_.size(); }

    struct Entry;

private:
    std::vector<std::shared_ptr<Entry>> entries_;
};

class MessageBus {
public:
    // Returns after every listener has run; a listener's exception passes through.
    static void Send(Ref<Message> message);
    // Registered listeners of one exact message type (tests, diagnostics).
    static std::size_t ListenerCount(const rt::Type* messageType);
};

}  // namespace vorn::bus
