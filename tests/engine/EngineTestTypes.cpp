/*
 * Registers the suites' behaviours and settings with the type system and implements the probe that
 * turns engine callbacks into journal entries. AddProbe leaves a label in NextLabel, the
 * constructor takes it, and each callback appends to the one shared Journal, which Of filters by
 * label. The label has to be set before construction, since Awake can already run inside
 * AddComponent.
 */
#include "tests/engine/EngineTestTypes.h"

#include "platform/engine/Transform.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"

VORN_MODULE("Tests.Engine");

VORN_TYPE(EngineTests::Probe)
    .Field("label", &EngineTests::Probe::label)
    .Field("number", &EngineTests::Probe::number)
    .Field("throwIn", &EngineTests::Probe::throwIn);
VORN_TYPE(EngineTests::Linker)
    .Field("target", &EngineTests::Linker::target)
    .Field("probe", &EngineTests::Linker::probe)
    .Field("anchor", &EngineTests::Linker::anchor)
    .Field("probes", &EngineTests::Linker::probes)
    .Field("onFire", &EngineTests::Linker::onFire)
    .Method("Ping", &EngineTests::Linker::Ping);
VORN_TYPE(EngineTests::NeedsProbe)
    .Attr<vorn::engine::RequiredComponentAttribute>(vorn::rt::TypeOf<EngineTests::Probe>(),
                                                    vorn::rt::TypeOf<vorn::engine::RectTransform>());
VORN_TYPE(EngineTests::AbstractPart);
VORN_TYPE(EngineTests::NeedsAbstract)
    .Attr<vorn::engine::RequiredComponentAttribute>(vorn::rt::TypeOf<EngineTests::AbstractPart>());
VORN_TYPE(EngineTests::GameSettings)
    .Field("title", &EngineTests::GameSettings::title)
    .Field("volume", &EngineTests::GameSettings::volume)
    .Field("levels", &EngineTests::GameSettings::levels);

namespace EngineTests {

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

std::string& Probe::NextLabel() {
    static std::string next = "probe";
    return next;
}

// Taking the label also resets it to "probe", so a label set through NextLabel applies to one
// Probe only.
Probe::Probe() : label(std::exchange(NextLabel(), "probe")) {}

void Probe::Update() {
    Note("Update");
    if (onUpdate) onUpdate(*this);
}

void Probe::OnDestroy() {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
}

// The entry is written before the throw, so a failing callback still shows in the journal.
void Probe::Note(const std::string& what) {
    Journal().push_back(label + ":" + what);
    if (throwIn == what) throw vorn::InvalidOperationException(label + " fails in " + what);
}

std::vector<std::string> EngineTest::Of(const std::string& label) {
    std::vector<std::string> out;
    // The colon belongs to the prefix, so "p1" does not match "p10:Update".
    for (auto& e : Journal())
        if (e.rfind(label + ":", 0) == 0) out.push_back(e.substr(label.size() + 1));
    return out;
}

vorn::Ref<Probe> AddProbe(vorn::engine::SceneObject& obj, const std::string& label) {
    Probe::NextLabel() = label;
    return obj.AddComponent<Probe>();
}

}  // namespace EngineTests
