#include "platform/bus/MessageBus.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "platform/rt/Module.h"

VORN_TYPE(vorn::bus::Message);

namespace vorn::bus {

struct ListenerGroup::Entry {
    const rt::Type* type;
    Listener fn;
    bool removed = false;
};

namespace {

using EntryList = std::vector<std::shared_ptr<ListenerGroup::Entry>>;

// Never destroyed: groups owned by static objects may still unregister at exit.
std::unordered_map<const rt::Type*, EntryList>& Listeners() {
    static auto* map = new std::unordered_map<const rt::Type*, EntryList>();
    return *map;
}

}  // namespace

ListenerGroup::~ListenerGroup() { RemoveAllListeners(); }

void ListenerGroup::AddListener(const rt::Type* messageType, Listener listener) {
    if (!messageType) throw ArgumentNullException("messageType");
    if (!listener) throw ArgumentNullException("listener");
    auto entry = std::make_shared<Entry>(Entry{messageType, std::move(listener)});
    Listeners()[messageType].push_back(entry);
    entries_.push_back(std::move(entry));
}

void ListenerGroup::RemoveAllListeners() {
    auto& map = Listeners();
    for (auto& entry : entries_) {
        entry->removed = true;
        auto it = map.find(entry->type);
        if (it == map.end()) continue;
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        if (list.empty()) map.erase(it);
    }
    entries_.clear();
}

void MessageBus::Send(Ref<Message> message) {
    if (!message.Get()) throw ArgumentNullException("message");
    // typeid gives the exact dynamic type even for a class without VORN_CLASS.
    const Message& sent = *message.Get();
    const rt::Type* type = rt::InternType(typeid(sent));
    auto& map = Listeners();
    auto it = map.find(type);
    if (it == map.end()) return;
    // A snapshot: listeners added now wait for the next send, and removal only
    // flags entries, so nobody else in this delivery is skipped.
    EntryList snapshot = it->second;
    for (auto e = snapshot.rbegin(); e != snapshot.rend(); ++e) {
        if ((*e)->removed) continue;
        // Hold the callable: its group may remove it while it runs.
        auto entry = *e;
        entry->fn(*message);
    }
}

std::size_t MessageBus::ListenerCount(const rt::Type* messageType) {
    auto& map = Listeners();
    auto it = map.find(messageType);
    return it == map.end() ? 0 : it->second.size();
}

}  // namespace vorn::bus
