#include "platform/engine/Engine.h"
#include "platform/engine/SplashScreen.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/FrameHooks.h"
#include "platform/engine/Gui.h"
#include "platform/engine/Input.h"
#include "platform/engine/Layers.h"
#include "platform/engine/ObjectDescription.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneManager.h"
#include "platform/rt/Exception.h"
#include "platform/rt/ResetHooks.h"
#include "platform/rt/Time.h"
#include "platform/task/PlayerLoop.h"

namespace vorn::engine {
namespace {

struct EngineState {
    bool started = false;
    bool quit = false;
    // Woken behaviours by creation (instance id); new ones wait in `joining`
    // so that passes never see the list change under them.
    std::vector<Ref<Behaviour>> behaviours;
    // One bit per entry of `behaviours`: runnable (EngineAccess::Runnable). The frame's passes look only at the
    // entries whose bit is set, so idle behaviours (a pool's parked copies) cost nothing a frame.
    std::vector<std::uint64_t> runnable;
    std::vector<Ref<Behaviour>> joining;
    std::vector<Ref<Object>> destroyQueue;
    bool behaviourDestroyed = false;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> passHooks;
};

// Never freed: objects released during static destruction may still ask.
EngineState& E() {
    static auto* e = new EngineState();
    return *e;
}

constexpr std::uint32_t kNoSlot = UINT32_MAX;

bool ByCreation(const Ref<Behaviour>& a, const Ref<Behaviour>& b) { return a->InstanceID() < b->InstanceID(); }

void SetBit(std::vector<std::uint64_t>& bits, std::size_t i, bool on) {
    const std::uint64_t mask = std::uint64_t{1} << (i % 64);
    if (on)
        bits[i / 64] |= mask;
    else
        bits[i / 64] &= ~mask;
}

// Places and bits of the entries from `from` on, after the list moved them.
void Reslot(std::size_t from) {
    auto& e = E();
    e.runnable.resize((e.behaviours.size() + 63) / 64);
    const std::size_t firstWord = from / 64;
    std::fill(e.runnable.begin() + static_cast<std::ptrdiff_t>(firstWord), e.runnable.end(), 0);
    for (std::size_t i = firstWord * 64; i < e.behaviours.size(); ++i) {
        Behaviour& b = *e.behaviours[i];
        if (i >= from) EngineAccess::Slot(b) = static_cast<std::uint32_t>(i);
        if (b.IsAlive() && EngineAccess::Runnable(b)) SetBit(e.runnable, i, true);
    }
}

void JoinBehaviours() {
    auto& e = E();
    if (e.joining.empty()) return;
    auto joining = std::move(e.joining);
    e.joining.clear();
    // Gone before they joined: the compaction may already have run.
    std::erase_if(joining, [](const Ref<Behaviour>& b) { return !b->IsAlive(); });
    if (joining.empty()) return;
    std::sort(joining.begin(), joining.end(), ByCreation);
    // Usually the newest: the merge and the new places touch only the end of the list.
    const auto first = std::upper_bound(e.behaviours.begin(), e.behaviours.end(), joining.front(), ByCreation);
    const auto from = static_cast<std::size_t>(first - e.behaviours.begin());
    auto mid = e.behaviours.insert(e.behaviours.end(), joining.begin(), joining.end());
    std::inplace_merge(e.behaviours.begin() + static_cast<std::ptrdiff_t>(from), mid, e.behaviours.end(), ByCreation);
    Reslot(from);
}

// The pass hooks around a pause or quit pass.
// Hooks registered meanwhile (a module loaded by a callback) join the next pass.
struct PassScope {
    std::size_t begun = 0;
    PassScope() {
        auto& hooks = E().passHooks;
        for (; begun < hooks.size(); ++begun) Guarded(hooks[begun].first);
    }
    ~PassScope() {
        auto& hooks = E().passHooks;
        for (std::size_t i = begun; i-- > 0;) Guarded(hooks[i].second);
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
};

// Every listed behaviour (pause, quit).
template <class F>
void ForEachBehaviour(F&& fn) {
    auto& list = E().behaviours;
    size_t n = list.size();
    // The list holds every entry until the compaction at the end of the frame, and the calls hold what they run
    // (EngineAccess::Call*), so a pass writes nothing to the behaviours it only looks at.
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Behaviour* b = list[i].Get();
        if (b->IsAlive()) fn(*b);
    }
}

// The listed behaviours whose bit is set, in creation order. The word is read again after each call: a callback
// may enable or disable any behaviour, and one after the cursor is then visited (or skipped) in this same pass,
// exactly as a walk over every entry would.
template <class F>
void ForEachRunnable(F&& fn) {
    auto& e = E();
    for (std::size_t w = 0; w < e.runnable.size(); ++w) {
        std::uint64_t bits = e.runnable[w];
        while (bits != 0) {
            const auto bit = static_cast<unsigned>(std::countr_zero(bits));
            const std::size_t i = w * 64 + bit;
            if (i >= e.behaviours.size()) return;
            Behaviour* b = e.behaviours[i].Get();
            if (b->IsAlive()) fn(*b);
            if (w >= e.runnable.size()) return;  // the engine was shut down from the callback
            bits = bit == 63 ? 0 : e.runnable[w] & (~std::uint64_t{0} << (bit + 1));
        }
    }
}

void ProcessDestroyQueue() {
    auto& q = E().destroyQueue;
    // Objects destroyed by OnDestroy handlers go in the same frame.
    for (int round = 0; round < 64 && !q.empty(); ++round) {
        auto batch = std::move(q);
        q.clear();
        for (auto& o : batch) {
            EngineAccess::DestroyPending(*o) = false;
            if (o->IsAlive()) EngineAccess::DestroyNow(*o);
        }
    }
}

// Only after a woken behaviour went: the walk over every behaviour is what costs.
void CompactBehaviours() {
    auto& e = E();
    if (!e.behaviourDestroyed) return;
    e.behaviourDestroyed = false;
    auto& list = e.behaviours;
    const auto first = std::find_if(list.begin(), list.end(), [](const Ref<Behaviour>& b) { return !b->IsAlive(); });
    if (first == list.end()) return;
    const auto from = static_cast<std::size_t>(first - list.begin());
    list.erase(std::remove_if(first, list.end(),
                              [](const Ref<Behaviour>& b) {
                                  if (b->IsAlive()) return false;
                                  EngineAccess::Slot(*b) = kNoSlot;
                                  return true;
                              }),
               list.end());
    Reslot(from);
}

void RunTiming(task::Timing t) {
    Guarded([&] { task::PlayerLoop::Run(t); });
}

void ReadAppFile(const std::string& appDir) {
    auto file = std::filesystem::path(appDir) / "app.json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    auto doc = ReadJsonFile(file.string());
    if (!doc.is_object()) throw FormatException(file.string() + ": must be a JSON object");
    try {
        if (auto v = doc.find("version"); v != doc.end()) Application::SetVersion(v->get<std::string>());
        if (auto s = doc.find("scenes"); s != doc.end()) SceneManager::SetBuildList(s->get<std::vector<std::string>>());
        if (auto d = doc.find("development"); d != doc.end()) Application::SetIsDevelopmentBuild(d->get<bool>());
        if (auto l = doc.find("layers"); l != doc.end()) Layers::ReadTable(*l, file.string());
    } catch (const nlohmann::json::exception& e) {
        throw FormatException(file.string() + ": " + e.what());
    }
}

}  // namespace

namespace registry {
void AddBehaviour(Behaviour* b) { E().joining.emplace_back(b); }
void NoteBehaviourDestroyed() { E().behaviourDestroyed = true; }
void NoteRunnable(Behaviour& b) {
    auto& e = E();
    const std::uint32_t slot = EngineAccess::Slot(b);
    // Not joined yet: its bit is set when it joins. A listed behaviour's slot is its place (kept by Reslot, and
    // cleared when it leaves the list), so the list itself is not read here.
    if (slot >= e.behaviours.size()) return;
    SetBit(e.runnable, slot, EngineAccess::Runnable(b));
}
void QueueDestroy(Object* o) { E().destroyQueue.emplace_back(o); }
}  // namespace registry

void Engine::Start(const EngineOptions& options) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.appDir, ec))
        throw IOException("The application folder '" + options.appDir + "' does not exist.");
    if (!options.dataDir.empty()) std::filesystem::create_directories(options.dataDir, ec);
    if (ec) throw IOException("Could not create the data folder '" + options.dataDir + "': " + ec.message());
    task::PlayerLoop::SetMainThread();
    Application::SetPaths(options.appDir, options.dataDir);
    ReadAppFile(options.appDir);
    StartupHooks::Run(StartupPhase::BeforeSplashScreen);
    SplashScreen::Begin();
    Application::SetPlaying(true);
    E().started = true;
    E().quit = false;
}

bool Engine::IsStarted() { return E().started; }

void Engine::Step(float dt) {
    // 1. time (and the pointer as set since the last frame)
    Time::BeginFrame(dt);
    Input::BeginFrame();
    // 2. early update
    Guarded([] { FrameHooks::Run(FramePhase::EarlyUpdate); });
    Guarded([] { task::PlayerLoop::DrainInbox(); });
    RunTiming(task::Timing::EarlyUpdate);
    Guarded([] { SceneManager::AdvanceLoads(); });
    // 3. start-up of behaviours woken since the last frame
    JoinBehaviours();
    ForEachRunnable([](Behaviour& b) {
        if (EngineAccess::Started(b) || !b.IsActiveAndEnabled()) return;
        EngineAccess::Started(b) = true;
        EngineAccess::CallStart(b);
    });
    // 4. update
    ForEachRunnable([](Behaviour& b) {
        if (EngineAccess::Started(b) && b.IsActiveAndEnabled()) EngineAccess::CallUpdate(b);
    });
    Guarded([] { FrameHooks::Run(FramePhase::Update); });
    RunTiming(task::Timing::Update);
    detail::RunRoutines();
    Guarded([] { detail::AdvanceAnimators(); });
    // 5. late update
    ForEachRunnable([](Behaviour& b) {
        if (EngineAccess::Started(b) && b.IsActiveAndEnabled()) EngineAccess::CallLateUpdate(b);
    });
    Guarded([] { FrameHooks::Run(FramePhase::LateUpdate); });
    RunTiming(task::Timing::LateUpdate);
    // the immediate-mode GUI pass
    Gui::BeginPass();
    ForEachRunnable([](Behaviour& b) {
        if (EngineAccess::Started(b) && b.IsActiveAndEnabled()) EngineAccess::CallGui(b);
    });
    Gui::EndPass();
    // 6. end of frame
    RunTiming(task::Timing::EndOfFrame);
    ProcessDestroyQueue();
    CompactBehaviours();
}

int Engine::Run(int maxFrames) {
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    auto last = Clock::now();
    while (!Application::IsQuitRequested() && (maxFrames < 0 || frames < maxFrames)) {
        int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
        auto period = std::chrono::duration<double>(1.0 / fps);
        auto start = Clock::now();
        float dt =
            frames == 0 ? static_cast<float>(period.count()) : std::chrono::duration<float>(start - last).count();
        last = start;
        Step(dt);
        ++frames;
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period));
    }
    Quit();
    return frames;
}

void Engine::Pause(bool paused) {
    JoinBehaviours();
    PassScope pass;
    ForEachBehaviour([paused](Behaviour& b) {
        if (EngineAccess::Awoken(b)) EngineAccess::CallPause(b, paused);
    });
}

void Engine::Quit() {
    auto& e = E();
    if (e.quit) return;
    e.quit = true;
    JoinBehaviours();
    {
        PassScope pass;
        ForEachBehaviour([](Behaviour& b) {
            if (EngineAccess::Awoken(b)) EngineAccess::CallQuit(b);
        });
    }
    SceneManager::DestroyAllObjects();
    ProcessDestroyQueue();
    CompactBehaviours();
    Application::SetPlaying(false);
}

void Engine::Shutdown() {
    auto& e = E();
    SceneManager::Reset();
    ProcessDestroyQueue();
    Resources::UnloadAll();
    detail::ClearRoutines();
    for (auto& b : e.behaviours) EngineAccess::Slot(*b) = kNoSlot;
    e.behaviours.clear();
    e.runnable.clear();
    e.joining.clear();
    e.destroyQueue.clear();
    e.behaviourDestroyed = false;
    e.started = false;
    e.quit = false;
    Application::SetPlaying(false);
}

void Engine::AddResetHook(std::function<void()> hook) { rt::AddResetHook(std::move(hook)); }

void Engine::AddPassHook(std::function<void()> begin, std::function<void()> end) {
    E().passHooks.emplace_back(std::move(begin), std::move(end));
}

void Engine::Reset() {
    rt::RunResetHooks();
    Shutdown();
    Time::Reset();
    task::PlayerLoop::Clear();
    Application::Reset();
    Screen::Reset();
    SplashScreen::Reset();
    Layers::Reset();
    Input::Reset();
    Physics::Reset();
    Gui::Reset();
}

}  // namespace vorn::engine
