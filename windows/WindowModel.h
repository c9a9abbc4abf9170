#pragma once
// What the two window frameworks share: toolkit windows (PUI, PUIComponent, PUIEvent, PUIEventSystem) and
// retained-UI windows (UI, UIComponent, AUIEvent, UIEventComponent) follow one model, written once here.
//   - a registry of window events by type name, collected from the kernel's type registry;
//   - opening and closing through the registered event, every failure wrapped in a fixed prefix + the window
//     type name with the caught error inside (returned as a failed task, or thrown for a removal);
//   - the record of open windows by type name in a scene component;
//   - named child windows of a window;
//   - the public helper that opens, gets and closes windows of a scene.
// A window type W has `nameChildren` (ordered map name -> Ref<W>) and Name(); a scene component C has `UIs`
// (ordered map type name -> Ref<W>); an event E has OnCreate(Ref<C>, Layer) -> Task<Ref<W>> and OnRemove(C&).

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/task/Task.h"

namespace VornGame::Loader::detail {

template <class Event>
using WindowEventMap = tsl::ordered_map<std::string, vorn::Ref<Event>>;

[[noreturn]] inline void ThrowDuplicateKey(const std::string& key) {
    throw vorn::ArgumentException("An item with the same key has already been added. Key: " + key);
}
[[noreturn]] inline void ThrowMissingKey(const std::string& key) {
    throw vorn::KeyNotFoundException("The given key '" + key + "' was not present in the dictionary.");
}

// Clears `events`, then adds one instance of every class EventSystem lists under Attr that declares such an
// attribute itself (inherited ones do not count), under the first one's type name. A class that is not an
// Event registers none. ArgumentException when two classes name the same type (the collection stops there).
template <class Attr, class Event>
void CollectWindowEvents(WindowEventMap<Event>& events) {
    events.clear();
    EventSystem* eventSystem = EventSystem::Instance();
    if (eventSystem == nullptr) throw vorn::NullReferenceException("EventSystem is not added");
    for (const vorn::rt::Type* type : eventSystem->GetTypes(vorn::rt::TypeOf<Attr>())) {
        const Attr* first = nullptr;
        for (const auto& attribute : type->OwnAttributes()) {
            first = dynamic_cast<const Attr*>(attribute.Get());
            if (first != nullptr) break;
        }
        if (first == nullptr) continue;
        vorn::Ref<Event> event = vorn::RefCast<Event>(type->Create());
        if (!events.emplace(first->UIType(), event).second) ThrowDuplicateKey(first->UIType());
    }
}

// The registered event of a window type. KeyNotFoundException for an unknown type; NullReferenceException for
// no registry, or for a type whose class is not an event.
template <class Event>
vorn::Ref<Event> FindWindowEvent(const WindowEventMap<Event>* events, const std::string& uiType) {
    if (events == nullptr) throw vorn::NullReferenceException("no window event registry to look up " + uiType);
    auto it = events->find(uiType);
    if (it == events->end()) ThrowMissingKey(uiType);
    if (it->second.Get() == nullptr)
        throw vorn::NullReferenceException("the class registered for " + uiType + " is not a " +
                                           vorn::rt::TypeOf<Event>()->Name());
    return it->second;
}

// Builds a window through its event. Everything from the registry lookup to the end of the event's task is
// guarded: a failure fails the task with prefix + uiType and the caught error as inner error. The registry is
// only read before the first suspension.
template <class Window, class Event, class Component, class Layer>
vorn::task::Task<vorn::Ref<Window>> CreateThroughEvent(const WindowEventMap<Event>* events, std::string prefix,
                                                       vorn::Ref<Component> component, std::string uiType,
                                                       Layer uiLayer) {
    try {
        // The event stays alive while it builds, whatever happens to the registry.
        vorn::Ref<Event> event = FindWindowEvent(events, uiType);
        vorn::task::Task<vorn::Ref<Window>> building = event->OnCreate(std::move(component), uiLayer);
        vorn::Ref<Window> ui = co_await std::move(building);
        co_return ui;
    } catch (...) {
        throw vorn::Exception(prefix + uiType, std::current_exception());
    }
}

// Tears a window down through its event; a failure is thrown as prefix + uiType with the caught error inside.
template <class Event, class Component>
void RemoveThroughEvent(const WindowEventMap<Event>* events, const char* prefix, Component& component,
                        const std::string& uiType) {
    try {
        vorn::Ref<Event> event = FindWindowEvent(events, uiType);
        event->OnRemove(component);
    } catch (...) {
        throw vorn::Exception(prefix + uiType, std::current_exception());
    }
}

// Records a window the event built under its type. NullReferenceException without a component;
// ArgumentException when the type is open already, after disposing the second window when `disposeDuplicate`
// (a window that owns what it shows would otherwise be left with no owner to close it).
template <class Component, class Window>
void RecordWindow(Component* self, const std::string& uiType, const vorn::Ref<Window>& ui, bool disposeDuplicate) {
    if (self == nullptr) throw vorn::NullReferenceException("no component to record window " + uiType);
    auto [it, added] = self->UIs.emplace(uiType, ui);
    if (added) return;
    if (disposeDuplicate && ui.Get() != nullptr && it->second.Get() != ui.Get()) ui->Dispose();
    ThrowDuplicateKey(uiType);
}

// After the event's removal: the record goes, then the window is disposed. The event may have changed the
// record, so what is there now is taken.
template <class Component>
void ForgetWindow(Component& self, const std::string& uiType) {
    auto it = self.UIs.find(uiType);
    if (it == self.UIs.end()) return;
    auto ui = it->second;
    self.UIs.erase(it);
    if (ui.Get() != nullptr) ui->Dispose();
}

// Named child windows. Add: ArgumentException for a name registered already.
template <class Window>
void AddNamedChild(Window& self, Window& ui) {
    if (!self.nameChildren.emplace(ui.Name(), vorn::Ref<Window>(&ui)).second) ThrowDuplicateKey(ui.Name());
}
// Removes and disposes the named child; an unknown name does nothing.
template <class Window>
void RemoveNamedChild(Window& self, const std::string& name) {
    auto it = self.nameChildren.find(name);
    if (it == self.nameChildren.end()) return;
    vorn::Ref<Window> child = it->second;
    self.nameChildren.erase(it);
    child->Dispose();
}
// Disposes every named child (over a copy: disposal may change the map), then clears the map.
template <class Window>
void DisposeNamedChildren(Window& self) {
    std::vector<vorn::Ref<Window>> children;
    children.reserve(self.nameChildren.size());
    for (const auto& [name, child] : self.nameChildren) children.push_back(child);
    for (const auto& child : children)
        if (child.Get() != nullptr) child->Dispose();
    self.nameChildren.clear();
}

// The public window API over a scene's window component: open, get (opening when needed) and close windows by
// type name. Every failure comes back through the returned task. The scene is borrowed; each call holds it
// from its first line (tasks are eager) until it ends. System has Create(Ref<C>, type, layer), Remove(C&, type)
// and Get(C&, type).
template <class Component, class Window, class Layer, class System>
class WindowHelper {
public:
    WindowHelper() = delete;

    // Opens the window in the scene's component (none is handed on as none).
    static vorn::task::Task<vorn::Ref<Window>> Create(EttScene* scene, std::string uiType, Layer uiLayer) {
        vorn::Ref<EttScene> keep(scene);
        vorn::Ref<Component> component = ComponentOf(scene);
        vorn::Ref<Window> ui = co_await System::Create(component, uiType, uiLayer);
        co_return ui;
    }
    // Closes it; already complete (or already failed) when it returns.
    static vorn::task::Task<> Remove(EttScene* scene, std::string uiType) {
        try {
            vorn::Ref<Component> component = ComponentOf(scene);
            if (component.Get() == nullptr) throw vorn::NullReferenceException("the scene has no " + ComponentName());
            System::Remove(*component, uiType);
        } catch (...) {
            return vorn::task::Task<>::FromException(std::current_exception());
        }
        return vorn::task::Task<>::CompletedTask();
    }
    // The open window of the type (uiLayer ignored), else a new one.
    static vorn::task::Task<vorn::Ref<Window>> GetUI(EttScene* scene, std::string uiType, Layer uiLayer) {
        vorn::Ref<EttScene> keep(scene);
        vorn::Ref<Component> component = ComponentOf(scene);
        if (component.Get() == nullptr) throw vorn::NullReferenceException("the scene has no " + ComponentName());
        vorn::Ref<Window> open = System::Get(*component, uiType);
        if (open.Get() != nullptr) co_return open;
        vorn::Ref<Window> ui = co_await Create(scene, uiType, uiLayer);
        co_return ui;
    }
    // The window's entity component T, added (not from the pool) once when absent.
    template <class T>
    static vorn::task::Task<vorn::Ref<T>> GetUI(EttScene* scene, std::string uiType, Layer uiLayer) {
        vorn::Ref<EttScene> keep(scene);
        vorn::Ref<Window> ui = co_await GetUI(scene, uiType, uiLayer);
        if (ui.Get() == nullptr) throw vorn::NullReferenceException("no window of type " + uiType);
        vorn::Ref<T> component = ui->template GetComponent<T>();
        if (component.Get() == nullptr) component = ui->template AddComponent<T>();
        co_return component;
    }

private:
    static vorn::Ref<Component> ComponentOf(EttScene* scene) {
        if (scene == nullptr) throw vorn::NullReferenceException("no scene");
        return scene->template GetComponent<Component>();
    }
    static std::string ComponentName() { return vorn::rt::TypeOf<Component>()->Name(); }
};

}  // namespace VornGame::Loader::detail
