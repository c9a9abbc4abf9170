/*
 * Keeps the process-wide state behind World in one lazily created State and runs the frame passes
 * over it. AddSingleton records an object by exact type and in order of addition, then places it
 * in a ring queue for each pass interface it implements. The update, late update and pause passes
 * share RunPass, which rotates its queue once and drops disposed entries on the way. Close
 * destroys singletons from the newest back, while ResetWorld also empties the queues and removes
 * the scene object.
 */
#include "kernel/World.h"

#include <cstddef>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/Log.h"
#include "kernel/SingletonDriver.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Type.h"

namespace VornGame {
namespace {

// A FIFO over one buffer: a pass rotates it in place (dequeue, enqueue at
// the back) without allocating.
template <class T>
class RingQueue {
public:
    std::size_t Count() const { return count_; }

    void Enqueue(T value) {
        // Growing first also guarantees a non-empty buffer, so the modulo below never divides by
        // zero. With 8 slots, head_ 6 and count_ 3, the value goes to slot (6 + 3) % 8 = 1.
        if (count_ == items_.size()) Grow();
        items_[(head_ + count_) % items_.size()].emplace(std::move(value));
        ++count_;
    }

    // The queue must not be empty. Resetting the slot destroys the moved-from value now instead of
    // when the slot is next overwritten.
    T Dequeue() {
        T value = std::move(*items_[head_]);
        items_[head_].reset();
        head_ = (head_ + 1) % items_.size();
        --count_;
        return value;
    }

    void Clear() {
        items_.clear();
        head_ = count_ = 0;
    }

private:
    void Grow() {
        std::vector<std::optional<T>> bigger(items_.empty() ? 8 : items_.size() * 2);
        // Unrolls the ring so that the oldest element lands in slot 0, which is why head_ restarts
        // at 0.
        for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move(items_[(head_ + i) % items_.size()]);
        items_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<std::optional<T>> items_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// A queued singleton: the reference that keeps it alive, its ISingleton
// face and the face of the pass's interface.
template <class I>
struct Queued {
    // The two raw pointers below point into this object, so they stay valid as long as the entry
    // exists.
    vorn::Ref<vorn::RefCounted> keep;
    ISingleton* singleton = nullptr;
    I* target = nullptr;
};

struct Held {
    vorn::Ref<vorn::RefCounted> keep;
    ISingleton* singleton = nullptr;
};

struct State {
    std::unordered_map<const vorn::rt::Type*, Held> singletonTypes;
    std::vector<Held> singletons;
    RingQueue<Queued<ISingletonUpdate>> updates;
    RingQueue<Queued<ISingletonLateUpdate>> lateUpdates;
    RingQueue<Queued<Core::ISingletonPause>> pauses;
    RingQueue<vorn::task::CompletionSource<>> frameFinishTask;
    bool isInitialize = false;
    vorn::Ref<vorn::engine::SceneObject> driver;
    vorn::Ref<SingletonDriver> behaviour;
};

State& S() {
    // Never destroyed: singletons must not be torn down by static destructors.
    static State* state = new State;
    return *state;
}

template <class I>
void Enqueue(RingQueue<Queued<I>>& queue, const Held& held) {
    if (auto* target = dynamic_cast<I*>(held.singleton)) queue.Enqueue({held.keep, held.singleton, target});
}

template <class I, class Call>
void RunPass(RingQueue<Queued<I>>& queue, Call call) {
    // The count is fixed here because entries go back into the same queue; a singleton added by a
    // call waits for the next pass.
    const std::size_t n = queue.Count();
    for (std::size_t i = 0; i < n; ++i) {
        Queued<I> entry = queue.Dequeue();
        // A disposed singleton leaves the queue here, as its entry is not put back.
        if (entry.singleton->IsDisposed()) continue;
        // Requeued before the call, so a singleton that throws is still visited in the next pass.
        queue.Enqueue(entry);
        try {
            call(*entry.target);
        } catch (const std::exception& e) {
            Log::Error(e);
        } catch (...) {
            Log::Error(std::current_exception());
        }
    }
}

}  // namespace

void World::Initialize() {
    auto& s = S();
    if (s.isInitialize) throw vorn::InvalidOperationException("World is initialized !");
    s.isInitialize = true;
    s.driver = vorn::MakeRef<vorn::engine::SceneObject>("[World]");
    s.behaviour = s.driver->AddComponent<SingletonDriver>();
    vorn::engine::Object::DontDestroyOnLoad(s.driver);
}

void World::AddSingleton(ISingleton* singleton) {
    if (singleton == nullptr) throw vorn::ArgumentNullException("singleton");
    auto& s = S();
    Held held{vorn::Ref<vorn::RefCounted>(&singleton->AsObject()), singleton};
    const vorn::RefCounted& object = *held.keep;
    // Typeid looks through the reference at the dynamic type, so a class and its subclass count as
    // two different singletons.
    const vorn::rt::Type* type = vorn::rt::InternType(typeid(object));
    if (s.singletonTypes.count(type)) throw vorn::InvalidOperationException("already exist singleton: " + type->Name());
    s.singletonTypes.emplace(type, held);
    s.singletons.push_back(held);

    singleton->Register();
    if (auto* awake = dynamic_cast<ISingletonAwake*>(singleton)) awake->Awake();

    // Queued only once Awake has returned; a singleton that Awake itself adds therefore comes
    // earlier in the passes.
    Enqueue(s.updates, held);
    Enqueue(s.lateUpdates, held);
    Enqueue(s.pauses, held);
}

void World::Update() {
    RunPass(S().updates, [](ISingletonUpdate& u) { u.Update(); });
}

void World::LateUpdate() {
    RunPass(S().lateUpdates, [](ISingletonLateUpdate& u) { u.LateUpdate(); });
}

void World::Pause(bool pauseStatus) {
    RunPass(S().pauses, [pauseStatus](Core::ISingletonPause& p) { p.Pause(pauseStatus); });
}

void World::Close() {
    auto& s = S();
    while (!s.singletons.empty()) {
        Held top = std::move(s.singletons.back());
        // Removed before Destroy, so if that throws, a further Close goes on with the next older
        // singleton. The pass queues are left alone; RunPass discards their disposed entries.
        s.singletons.pop_back();
        top.singleton->Destroy();
    }
    s.singletonTypes.clear();
}

vorn::task::Task<> World::WaitFrameFinish() {
    vorn::task::CompletionSource<> source;
    // The task must be taken before the source is moved into the queue.
    auto task = source.Task();
    S().frameFinishTask.Enqueue(std::move(source));
    return task;
}

void World::FrameFinishUpdate() {
    auto& queue = S().frameFinishTask;
    // The second condition ends the loop if a continuation empties the queue meanwhile.
    for (std::size_t n = queue.Count(); n > 0 && queue.Count() > 0; --n) {
        auto source = queue.Dequeue();
        source.TrySetResult();
    }
}

vorn::engine::SceneObject* World::Driver() { return S().driver.Get(); }

namespace {

void ResetWorld() {
    auto& s = S();
    while (!s.singletons.empty()) {
        Held top = std::move(s.singletons.back());
        s.singletons.pop_back();
        try {
            top.singleton->Destroy();
        } catch (...) {
        }
    }
    s.singletonTypes.clear();
    s.updates.Clear();
    s.lateUpdates.Clear();
    s.pauses.Clear();
    s.frameFinishTask.Clear();
    if (s.driver) vorn::engine::Object::DestroyImmediate(s.driver);
    s.driver = nullptr;
    s.behaviour = nullptr;
    s.isInitialize = false;
}

const vorn::engine::ResetHook worldReset(ResetWorld);

}  // namespace

}  // namespace VornGame
