#pragma once
// Types the engine suites put on scene objects and in resources.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ConfiguredEvent.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SettingsAsset.h"
#include "tests/common/EngineFixture.h"

namespace EngineTests {

// "label:Callback" entries in call order.
std::vector<std::string>& Journal();

// Records every callback; throws from the one named by `throwIn`.
class Probe : public vorn::engine::Behaviour {
    VORN_CLASS(Probe, vorn::engine::Behaviour)
public:
    Probe();

    std::string label;
    int number = 0;
    std::string throwIn;
    // Test hooks (not fields).
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onDestroy;

    // The label the next Probe is made with (so Awake already records it).
    static std::string& NextLabel();

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override;
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }

private:
    void Note(const std::string& what);
};

// Holds references of every form; records what Awake saw.
class Linker : public vorn::engine::Behaviour {
    VORN_CLASS(Linker, vorn::engine::Behaviour)
public:
    vorn::Ref<vorn::engine::SceneObject> target;
    vorn::Ref<Probe> probe;
    vorn::Ref<vorn::engine::Transform> anchor;
    std::vector<vorn::Ref<Probe>> probes;
    vorn::engine::ConfiguredEvent<> onFire;
    std::string targetAtAwake;
    int pings = 0;
    void Ping() { ++pings; }

protected:
    void Awake() override { targetAtAwake = target ? target->Name() : "none"; }
};

// Requires a Probe and a RectTransform.
class NeedsProbe : public vorn::engine::Behaviour {
    VORN_CLASS(NeedsProbe, vorn::engine::Behaviour)
protected:
    void Awake() override { Journal().push_back("NeedsProbe:Awake"); }
};

class AbstractPart : public vorn::engine::Behaviour {
    VORN_CLASS(AbstractPart, vorn::engine::Behaviour)
    virtual void Do() = 0;
};

// Requires a type that cannot be created.
class NeedsAbstract : public vorn::engine::Behaviour {
    VORN_CLASS(NeedsAbstract, vorn::engine::Behaviour)
};

class GameSettings : public vorn::engine::SettingsAsset {
    VORN_CLASS(GameSettings, vorn::engine::SettingsAsset)
public:
    std::string title;
    float volume = 1.0f;
    std::vector<int> levels;
};

// Engine fixture that also clears the journal.
class EngineTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        Journal().clear();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        Journal().clear();
    }
    // Journal entries that start with the label.
    static std::vector<std::string> Of(const std::string& label);
};

vorn::Ref<Probe> AddProbe(vorn::engine::SceneObject& obj, const std::string& label);

}  // namespace EngineTests
