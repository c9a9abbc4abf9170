/*
 * Loads scenes by build index, at once or through a queue, and swaps the new scene in for the
 * active one. Both ways read the file into dormant objects first and then go through Activate,
 * which destroys the old roots, attaches the new ones and wakes them. One process-wide record
 * holds the build list, the active scene, the survivors' scene and the queue; the object
 * operations at the end place objects in these scenes.
 */
#include "platform/engine/SceneManager.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/ObjectDescription.h"
#include "platform/engine/SceneLoadHold.h"
#include "platform/rt/Exception.h"

namespace vorn::engine {
namespace {

struct SceneState {
    std::vector<std::string> buildList;
    Ref<Scene> active;
    Ref<Scene> survivors;
    std::deque<Ref<SceneLoadOperation>> loads;
};

// Never freed: objects released during static destruction may still ask.
SceneState& S() {
    static auto* s = new SceneState();
    return *s;
}

// The name becomes part of a file path, so separators and the two dot names are refused: "Level
// 1.2" passes, "a/b" does not.
bool IsSafeSceneName(std::string_view n) {
    if (n.empty() || n.size() > 128 || n == "." || n == "..") return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    });
}

void DestroyRoots(Scene& scene) {
    // A copy, because DestroyNow erases each root from the scene's own list while this loop runs.
    auto roots = EngineAccess::Roots(scene);
    for (auto& r : roots) EngineAccess::DestroyNow(*r);
}

void DestroyDormant(std::vector<Ref<SceneObject>>& roots) {
    for (auto& r : roots)
        if (r->IsAlive() && r->IsTemplate()) EngineAccess::DestroyNow(*r);
    roots.clear();
}

}  // namespace

// The registry's view of scenes.
namespace registry {
Scene* DefaultScene() {
    auto& s = S();
    // Made on demand, so that objects created before any load have a scene to join.
    if (!s.active.Get()) s.active = MakeRef<Scene>("Untitled", -1);
    return s.active.Get();
}
std::vector<Ref<Scene>> LoadedScenes() {
    std::vector<Ref<Scene>> out;
    if (S().active.Get()) out.push_back(S().active);
    if (S().survivors.Get()) out.push_back(S().survivors);
    return out;
}
Scene* SurvivorScene() {
    auto& s = S();
    if (!s.survivors.Get()) s.survivors = MakeRef<Scene>(SceneManager::kSurvivorSceneName, -1);
    return s.survivors.Get();
}
}  // namespace registry

SceneLoadOperation::SceneLoadOperation(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex) {}
// Roots that were read but not activated, as when Reset drops the queue, belong to no scene and
// are destroyed here.
SceneLoadOperation::~SceneLoadOperation() { DestroyDormant(roots_); }

const std::vector<std::string>& SceneManager::BuildList() { return S().buildList; }

void SceneManager::SetBuildList(std::vector<std::string> names) {
    // Every name is checked before the list is replaced, so one bad name leaves the old list in
    // force.
    for (auto& n : names)
        if (!IsSafeSceneName(n)) throw ArgumentException("'" + n + "' is not a valid scene name.");
    S().buildList = std::move(names);
}

int SceneManager::GetBuildIndex(std::string_view name) {
    auto& list = S().buildList;
    // With duplicate names the first index is returned.
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

Ref<Scene> SceneManager::GetActiveScene() { return Ref<Scene>(registry::DefaultScene()); }
std::vector<Ref<Scene>> SceneManager::GetLoadedScenes() { return registry::LoadedScenes(); }

Event<Scene&>& SceneManager::SceneLoaded() {
    static auto* e = new Event<Scene&>();
    return *e;
}

std::string SceneManager::ScenePath(const std::string& name) {
    return (std::filesystem::path(Application::DataPath()) / "Scenes" / (name + ".scene.json")).string();
}

std::vector<Ref<SceneObject>> SceneManager::ReadScene(const std::string& name) {
    std::string path = ScenePath(name);
    auto doc = ReadJsonFile(path);
    if (!doc.is_object()) throw FormatException(path + ": a scene file must be a JSON object");
    std::vector<Ref<SceneObject>> roots;
    auto it = doc.find("objects");
    if (it == doc.end()) return roots;
    if (!it->is_array()) throw FormatException(path + ": 'objects' must be an array");
    int count = 0;
    // Filled while the objects are built and resolved after the loop, when the objects of all
    // roots exist.
    ReferenceFixups fixups;
    try {
        for (size_t i = 0; i < it->size(); ++i)
            roots.push_back(
                BuildDormantObject((*it)[i], name + ".objects[" + std::to_string(i) + "]", &count, &fixups));
        ResolveReferences(fixups, roots);
    } catch (...) {
        // If the third object fails, the two already built must be destroyed before the error goes
        // on.
        DestroyDormant(roots);
        throw;
    }
    return roots;
}

Ref<Scene> SceneManager::Activate(const std::string& name, int buildIndex, std::vector<Ref<SceneObject>> roots) {
    auto& s = S();
    Ref<Scene> old = s.active;
    Ref<Scene> scene = MakeRef<Scene>(name, buildIndex, ScenePath(name));
    // New objects made while the old scene goes away belong to the new one.
    s.active = scene;
    if (old.Get()) {
        old->loaded_ = false;
        DestroyRoots(*old);
    }
    // All roots are attached before any is woken, so a callback in the first already sees the
    // others in the scene's root list.
    for (auto& r : roots) EngineAccess::Attach(*r, scene.Get(), nullptr);
    // Callbacks of an earlier root may have destroyed a later one.
    for (auto& r : roots)
        if (r->IsAlive()) EngineAccess::Awaken(*r);
    Guarded([&] { SceneLoaded().Raise(*scene); });
    return scene;
}

Ref<Scene> SceneManager::LoadScene(std::string_view name) {
    int index = GetBuildIndex(name);
    if (index < 0) {
        Console::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list.");
        return {};
    }
    return LoadScene(index);
}

Ref<Scene> SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings()) {
        Console::Error("Scene with build index " + std::to_string(buildIndex) +
                       " couldn't be loaded because it is not in the build list.");
        return {};
    }
    // A copy, because activation runs callbacks that may call SetBuildList while the name is still
    // held by reference.
    std::string name = S().buildList[static_cast<size_t>(buildIndex)];
    // The read finishes before Activate begins, so a file that throws leaves the active scene as
    // it was.
    return Activate(name, buildIndex, ReadScene(name));
}

Ref<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    int index = GetBuildIndex(name);
    if (index < 0) {
        Console::Error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list.");
        return {};
    }
    return LoadSceneAsync(index);
}

Ref<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCountInBuildSettings()) {
        Console::Error("Scene with build index " + std::to_string(buildIndex) +
                       " couldn't be loaded because it is not in the build list.");
        return {};
    }
    auto op = MakeRef<SceneLoadOperation>(S().buildList[static_cast<size_t>(buildIndex)], buildIndex);
    S().loads.push_back(op);
    return op;
}

// Works on the front load only. With no hold and activation allowed, the read, the step to 0.9 and
// the activation all happen in one call. Otherwise the load stays at the front, is looked at again
// in the next call and keeps later loads waiting.
void SceneManager::AdvanceLoads() {
    auto& loads = S().loads;
    if (loads.empty()) return;
    Ref<SceneLoadOperation> op = loads.front();
    if (!op->read_) {
        op->read_ = true;
        try {
            op->roots_ = ReadScene(op->name_);
        } catch (...) {
            loads.pop_front();
            Console::Exception(std::current_exception());
            // A failed load also completes, with no scene set, so code waiting for the operation
            // can go on.
            op->Complete();
            return;
        }
    }
    if (auto held = SceneLoadHold::Held()) {
        op->SetProgress(std::max(op->Progress(), *held));
        return;
    }
    op->SetProgress(0.9f);
    if (!op->allowSceneActivation_) return;
    // Taken off first: callbacks during Activate may change the queue, and the front could then be
    // another load.
    loads.pop_front();
    op->scene_ = Activate(op->name_, op->buildIndex_, std::move(op->roots_));
    op->roots_.clear();
    op->Complete();
}

void SceneManager::DestroyAllObjects() {
    for (auto& scene : registry::LoadedScenes()) DestroyRoots(*scene);
}

void SceneManager::Reset() {
    auto& s = S();
    auto loads = std::move(s.loads);
    s.loads.clear();
    loads.clear();
    // Objects go before the scenes are released, since DestroyNow still uses an object's scene to
    // leave its root list.
    DestroyAllObjects();
    s.active = nullptr;
    s.survivors = nullptr;
    s.buildList.clear();
    SceneLoaded().Clear();
}

// Object operations that place objects in scenes.

void Object::DontDestroyOnLoad(Object* obj) {
    if (!obj) return;
    obj->ThrowIfDestroyed();
    SceneObject* o = dynamic_cast<SceneObject*>(obj);
    if (!o)
        if (auto* c = dynamic_cast<Component*>(obj)) o = c->OwnerObject();
    if (!o || o->IsTemplate()) return;
    // Scene lists hold only roots, so for a child the whole tree it belongs to is moved.
    SceneObject* root = o->GetTransform()->Root()->OwnerObject();
    Scene* target = registry::SurvivorScene();
    Scene* from = EngineAccess::SceneOf(*root);
    if (from == target) return;
    // Keeps the root alive between leaving one list and joining the other, and is the value to
    // remove.
    Ref<SceneObject> hold(root);
    if (from) {
        auto& roots = EngineAccess::Roots(*from);
        roots.erase(std::remove(roots.begin(), roots.end(), hold), roots.end());
    }
    EngineAccess::Roots(*target).push_back(hold);
    EngineAccess::SetSceneOfSubtree(*root, target);
}

bool SceneObject::SurvivesSceneChanges() const {
    Scene* scene = EngineAccess::SceneOf(*this);
    // Without the null test, an object in no scene would match a survivors' scene that was not
    // made yet.
    return scene && S().survivors.Get() == scene;
}

Ref<SceneObject> Object::Instantiate(SceneObject* original, Transform* parent) {
    if (!original) throw ArgumentNullException("original");
    original->ThrowIfDestroyed();
    if (parent) parent->ThrowIfDestroyed();
    auto copy = CopyDormantObject(*original);
    // Renamed while still dormant, so wake callbacks already see the new name: "Tree" becomes
    // "Tree(Clone)".
    copy->SetName(original->Name() + "(Clone)");
    EngineAccess::Place(*copy, parent ? nullptr : registry::DefaultScene(), parent);
    return copy;
}

Ref<SceneObject> Object::Instantiate(const Ref<SceneObject>& original, Transform* parent) {
    return Instantiate(original.Get(), parent);
}

}  // namespace vorn::engine
