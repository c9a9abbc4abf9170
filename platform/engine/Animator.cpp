/*
 * Runs small state machines that track, for each layer, a current state and the time spent in it.
 * An AnimatorController is the description, read from JSON and checked for consistency; an
 * Animator holds the playback position and the parameter values for one such controller.
 * SetRuntimeController checks and installs a controller, and Restart builds the playback data from
 * it. Enabled animators sit in a shared list, which AdvanceAnimators walks to add the elapsed time
 * and take transitions. SetBool only stores a value that the next Advance reads, while Play
 * changes the state at once.
 */
#include "platform/engine/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"

VORN_TYPE(vorn::engine::AnimatorController)
    .Field("parameters", &vorn::engine::AnimatorController::parameters)
    .Field("layers", &vorn::engine::AnimatorController::layers);
VORN_TYPE(vorn::engine::Animator)
    .Field("controller", &vorn::engine::Animator::controller)
    .Field("speed", &vorn::engine::Animator::speed)
    .Field("updateMode", &vorn::engine::Animator::updateMode);

namespace vorn::engine {
namespace {

using nlohmann::json;

void NeedObject(const json& j, const char* what) {
    if (!j.is_object()) throw FormatException(std::string(what) + " must be a JSON object");
}

// A null value counts as missing. A required key must be present, but an empty string satisfies
// it.
std::string String(const json& j, const char* key, bool required, const char* what) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required) throw FormatException(std::string(what) + " needs \"" + key + "\"");
        return {};
    }
    if (!it->is_string()) throw FormatException(std::string(what) + ": \"" + key + "\" must be a string");
    return it->get<std::string>();
}

// Only JSON true and false are accepted; 0, 1 or "true" in quotes throw and are not converted.
bool Bool(const json& j, const char* key, bool fallback, const char* what) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw FormatException(std::string(what) + ": \"" + key + "\" must be true or false");
    return it->get<bool>();
}

std::optional<float> Number(const json& j, const char* key, const char* what) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_number()) throw FormatException(std::string(what) + ": \"" + key + "\" must be a number");
    double d = it->get<double>();
    // NaN compares false with everything, so it needs the isfinite test. The 1e30 bound lies well
    // below float's maximum of about 3.4e38, so the cast below cannot overflow.
    if (!std::isfinite(d) || std::fabs(d) > 1e30)
        throw FormatException(std::string(what) + ": \"" + key + "\" is out of range");
    return static_cast<float>(d);
}

// Each item is converted by the from_json overload of T, which is found through T's namespace. A
// bad item throws, so no partly filled list is returned.
template <class T>
std::vector<T> List(const json& j, const char* key, const char* what) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_array()) throw FormatException(std::string(what) + ": \"" + key + "\" must be an array");
    std::vector<T> out;
    for (auto& item : *it) out.push_back(item.get<T>());
    return out;
}

// Enabled animators; one leaves when it is disabled or destroyed.
std::vector<Animator*>& EnabledAnimators() {
    // Never destroyed, so an Animator destroyed during program exit can still erase itself from
    // it.
    static auto* list = new std::vector<Animator*>();
    return *list;
}
const ResetHook resetAnimators([] { EnabledAnimators().clear(); });

}  // namespace

void from_json(const json& j, AnimatorParameter& p) {
    NeedObject(j, "an animator parameter");
    p.name = String(j, "name", true, "an animator parameter");
    p.defaultValue = Bool(j, "default", false, "an animator parameter");
}
void from_json(const json& j, AnimatorCondition& c) {
    NeedObject(j, "a transition condition");
    c.parameter = String(j, "parameter", true, "a transition condition");
    c.value = Bool(j, "value", true, "a transition condition");
}
void from_json(const json& j, AnimatorTransition& t) {
    NeedObject(j, "a transition");
    t.from = String(j, "from", true, "a transition");
    t.to = String(j, "to", true, "a transition");
    t.conditions = List<AnimatorCondition>(j, "conditions", "a transition");
    // Stays unset when the key is missing, which differs from 0: Advance then skips the time test
    // altogether.
    t.exitTime = Number(j, "exitTime", "a transition");
}
void from_json(const json& j, AnimatorStateDescription& s) {
    NeedObject(j, "an animator state");
    s.name = String(j, "name", true, "an animator state");
    // Zero is allowed and makes a state that counts as finished from the start; see
    // NormalizedTime.
    s.length = Number(j, "length", "an animator state").value_or(1.0f);
    if (s.length < 0) throw FormatException("animator state '" + s.name + "': \"length\" cannot be negative");
    s.loop = Bool(j, "loop", false, "an animator state");
    // Unlike the length, the speed may be negative, and the state's time then runs backwards.
    s.speed = Number(j, "speed", "an animator state").value_or(1.0f);
}
void from_json(const json& j, AnimatorLayer& l) {
    NeedObject(j, "an animator layer");
    l.name = String(j, "name", false, "an animator layer");
    // May be left empty: Check accepts that, and Restart then keeps the initial index of
    // LayerState.
    l.defaultState = String(j, "defaultState", false, "an animator layer");
    l.states = List<AnimatorStateDescription>(j, "states", "an animator layer");
    l.transitions = List<AnimatorTransition>(j, "transitions", "an animator layer");
}

// The to_json overloads write the same keys that the from_json overloads read, so a key renamed on
// one side must be renamed on the other.
void to_json(json& j, const AnimatorParameter& p) { j = {{"name", p.name}, {"default", p.defaultValue}}; }
void to_json(json& j, const AnimatorCondition& c) { j = {{"parameter", c.parameter}, {"value", c.value}}; }
void to_json(json& j, const AnimatorTransition& t) {
    j = {{"from", t.from}, {"to", t.to}, {"conditions", t.conditions}};
    // Written only when set, so that reading it back gives an unset value again and not a number.
    if (t.exitTime) j["exitTime"] = *t.exitTime;
}
void to_json(json& j, const AnimatorStateDescription& s) {
    j = {{"name", s.name}, {"length", s.length}, {"loop", s.loop}, {"speed", s.speed}};
}
void to_json(json& j, const AnimatorLayer& l) {
    j = {{"name", l.name}, {"defaultState", l.defaultState}, {"states", l.states}, {"transitions", l.transitions}};
}

AnimatorController::AnimatorController() = default;
AnimatorController::~AnimatorController() = default;

// Playback relies on these rules: it indexes states without testing for an empty layer, and it
// finds transition targets and parameters by name. The first violation throws.
void AnimatorController::Check() const {
    auto fail = [&](const std::string& what) {
        throw FormatException("animator controller '" + Name() + "': " + what);
    };
    // Gathered before the layers, because the transition conditions below are looked up in it.
    std::set<std::string> params;
    for (auto& p : parameters)
        if (!params.insert(p.name).second) fail("parameter '" + p.name + "' is listed twice");
    for (size_t i = 0; i < layers.size(); ++i) {
        const AnimatorLayer& l = layers[i];
        std::string at = "layer " + std::to_string(i);
        if (l.states.empty()) fail(at + " has no states");
        // A new set for each layer: two layers may use the same state name, but a transition
        // cannot lead into another layer.
        std::set<std::string> states;
        for (auto& s : l.states)
            if (!states.insert(s.name).second) fail(at + ": state '" + s.name + "' is listed twice");
        if (!l.defaultState.empty() && !states.count(l.defaultState))
            fail(at + ": the default state '" + l.defaultState + "' is not one of its states");
        for (auto& t : l.transitions) {
            if (!states.count(t.from)) fail(at + ": a transition starts at '" + t.from + "', which is no state");
            if (!states.count(t.to)) fail(at + ": a transition leads to '" + t.to + "', which is no state");
            for (auto& c : t.conditions)
                if (!params.count(c.parameter))
                    fail(at + ": a transition tests '" + c.parameter + "', which is no parameter");
        }
    }
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
    // StringToHash never returns 0, so an info with hash 0 matches no name.
    return length >= 0 && shortNameHash != 0 && shortNameHash == Animator::StringToHash(name);
}

Animator::Animator() = default;
Animator::~Animator() { std::erase(EnabledAnimators(), this); }

int Animator::StringToHash(std::string_view name) {
    // FNV-1a; 0 is kept for "no state".
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    if (h == 0) h = 1;
    // Hashes from 2^31 up turn negative, so a negative hash is valid: "a" gives 0xE40C292C, which
    // is -468965076 as an int. Only 0 means that there is no state.
    return static_cast<int>(h);
}

void Animator::Awake() {
    // A controller already set by code wins over the one named by the path.
    if (controller_.Get() || controller.empty()) return;
    try {
        auto c = Resources::Load<AnimatorController>(controller);
        if (!c) {
            Console::Warning("Animator of '" + Name() + "': no animator controller at '" + controller + "'.");
            return;
        }
        SetRuntimeController(c);
    } catch (...) {
        // A failed load or a controller refused by Check is logged here and does not escape. The
        // animator then stays without a controller, and Advance does nothing.
        Console::Exception(std::current_exception());
    }
}

void Animator::OnEnable() {
    // Enabling starts over: the current states, their times and any values given through SetBool
    // are lost.
    Restart();
    auto& list = EnabledAnimators();
    // A second entry would make this animator advance twice in one frame.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Animator::OnDisable() { std::erase(EnabledAnimators(), this); }

void Animator::SetRuntimeController(Ref<AnimatorController> c) {
    // Checked before anything is changed, so when this throws the old controller goes on playing
    // undisturbed. Null is accepted and removes the controller.
    if (c.Get()) c->Check();
    controller_ = std::move(c);
    Restart();
}

// Rebuilds layers_ and values_ so that entry i belongs to layer i and parameter i of the
// controller. The other methods index both sides with the same number, so this pairing must hold
// for as long as the controller is in use.
void Animator::Restart() {
    layers_.clear();
    values_.clear();
    if (!controller_) return;
    for (auto& l : controller_->layers) {
        LayerState s;
        if (!l.defaultState.empty())
            for (size_t i = 0; i < l.states.size(); ++i)
                if (l.states[i].name == l.defaultState) s.state = static_cast<int>(i);
        layers_.push_back(s);
    }
    for (auto& p : controller_->parameters) values_.push_back(p.defaultValue);
}

int Animator::LayerCount() const { return controller_ ? static_cast<int>(layers_.size()) : 0; }

bool Animator::HasState(int layer, int stateHash) const {
    if (!controller_ || layer < 0 || layer >= LayerCount()) return false;
    for (auto& s : controller_->layers[static_cast<size_t>(layer)].states)
        if (StringToHash(s.name) == stateHash) return true;
    return false;
}

float Animator::NormalizedTime(const AnimatorStateDescription& s, float time) const {
    // The result is neither wrapped nor clamped: 3 seconds in a 2-second state give 1.5, whether
    // it loops or not. A zero length would divide by zero, so such a state reports 1, as if played
    // through once.
    return s.length > 0 ? time / s.length : 1.0f;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    // An unknown layer or a missing controller gives a default info and no warning.
    if (!controller_ || layer < 0 || layer >= LayerCount()) return {};
    const LayerState& ls = layers_[static_cast<size_t>(layer)];
    const auto& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(ls.state)];
    // The reported speed is the product of the state's own speed and the animator's, the same
    // factor that Advance applies to the time step.
    return AnimatorStateInfo{StringToHash(s.name), NormalizedTime(s, ls.time), s.length, s.speed * speed, s.loop};
}

// Hashes the parameter names again on each call and returns the first match, so of two names with
// equal hashes only the earlier can be reached. -1 also covers a missing controller.
int Animator::ParameterIndex(int hash) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->parameters.size(); ++i)
        if (StringToHash(controller_->parameters[i].name) == hash) return static_cast<int>(i);
    return -1;
}

bool Animator::GetBool(std::string_view name) const {
    int i = ParameterIndex(StringToHash(name));
    if (i < 0) {
        Console::Warning("Animator of '" + Name() + "': parameter '" + std::string(name) + "' does not exist.");
        return false;
    }
    return values_[static_cast<size_t>(i)];
}

bool Animator::GetBool(int hash) const {
    int i = ParameterIndex(hash);
    if (i < 0) {
        Console::Warning("Animator of '" + Name() + "': parameter hash " + std::to_string(hash) + " does not exist.");
        return false;
    }
    return values_[static_cast<size_t>(i)];
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = ParameterIndex(StringToHash(name));
    if (i < 0) {
        Console::Warning("Animator of '" + Name() + "': parameter '" + std::string(name) + "' does not exist.");
        return;
    }
    // The value stays until it is set again or Restart brings back the default; taking a
    // transition does not reset it.
    values_[static_cast<size_t>(i)] = value;
}

void Animator::SetBool(int hash, bool value) {
    int i = ParameterIndex(hash);
    if (i < 0) {
        Console::Warning("Animator of '" + Name() + "': parameter hash " + std::to_string(hash) + " does not exist.");
        return;
    }
    values_[static_cast<size_t>(i)] = value;
}

// Jumps straight to a state without looking at transitions or conditions. A missing controller, a
// bad layer and an unknown state all end in the same warning and leave playback as it was.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (controller_ && layer >= 0 && layer < LayerCount()) {
        auto& states = controller_->layers[static_cast<size_t>(layer)].states;
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].name == state) {
                // Converts the fraction into seconds: 0.25 of a 2-second state starts at 0.5. A
                // zero-length state starts at 0 whatever the fraction.
                layers_[static_cast<size_t>(layer)] =
                    LayerState{static_cast<int>(i), normalizedTime * states[i].length};
                return;
            }
    }
    Console::Warning("Animator of '" + Name() + "': layer " + std::to_string(layer) + " has no state '" +
                     std::string(state) + "'.");
}

// Moves each layer on by dt and then takes at most one transition in it. The order in the
// transition list is the priority, since the first one that qualifies wins.
void Animator::Advance(float dt) {
    if (!controller_) return;
    for (size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorLayer& layer = controller_->layers[li];
        LayerState& ls = layers_[li];
        const auto& state = layer.states[static_cast<size_t>(ls.state)];
        // Time is added before the transitions are tested, so an exit time reached in this step
        // counts at once. With dt 0.5 and both speeds 1, a 2-second state reaches 0.75 after three
        // steps.
        ls.time += dt * speed * state.speed;
        float normalized = NormalizedTime(state, ls.time);
        for (auto& t : layer.transitions) {
            if (t.from != state.name) continue;
            // Because the normalized time keeps growing, an exit time of 1.5 waits until the
            // middle of the second pass. A zero-length state always stands at 1, so an exit time
            // up to 1 passes on the first step.
            if (t.exitTime && normalized < *t.exitTime) continue;
            // all_of is true for an empty list, so a transition without conditions depends on its
            // exit time alone, and without that it is taken on the next step.
            bool holds = std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorCondition& c) {
                int i = ParameterIndex(StringToHash(c.parameter));
                // A parameter that cannot be found makes the condition fail, whichever value it
                // asks for.
                return i >= 0 && values_[static_cast<size_t>(i)] == c.value;
            });
            if (!holds) continue;
            // The new state starts at time 0 and any time beyond the exit point is dropped. A
            // transition back to the same state restarts it.
            for (size_t si = 0; si < layer.states.size(); ++si)
                if (layer.states[si].name == t.to) ls = LayerState{static_cast<int>(si), 0};
            // Needed because state and normalized still describe the state just left. A chain from
            // A over B to C therefore takes at least two steps.
            break;
        }
    }
}

void detail::AdvanceAnimators() {
    auto& list = EnabledAnimators();
    if (list.empty()) return;
    // Kept between frames, so a steady frame allocates nothing (advancing runs no user code).
    static std::vector<Ref<Animator>> snapshot;
    snapshot.clear();
    // The Ref copies hold the animators for the length of the loop, while the list itself has only
    // raw pointers.
    for (Animator* a : list) snapshot.emplace_back(a);
    // Sorting by instance ID makes the order independent of the order in which the animators were
    // enabled.
    std::sort(snapshot.begin(), snapshot.end(),
              [](const Ref<Animator>& a, const Ref<Animator>& b) { return a->InstanceID() < b->InstanceID(); });
    for (auto& a : snapshot)
        if (a->IsActiveAndEnabled())
            a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDeltaTime()
                                                                         : Time::DeltaTime());
    // Gives up the references so that the static vector does not keep animators alive between
    // frames. Its capacity remains for the next frame.
    snapshot.clear();
}

}  // namespace vorn::engine
