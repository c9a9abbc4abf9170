#pragma once
// Animation state machines. Nothing is animated on screen: an animator keeps,
// per layer, the current state and its time, and follows transitions when
// their bool conditions hold. The controller is a settings asset:
//
//   Resources/UI/Popup.asset.json:
//   { "type": "vorn.engine.AnimatorController", "fields": {
//       "parameters": [ { "name": "IsOpen", "default": true } ],
//       "layers": [ { "name": "Base", "defaultState": "Open",
//                     "states": [ { "name": "Open", "length": 0.5 }, { "name": "Close", "length": 0.25 } ],
//                     "transitions": [ { "from": "Open", "to": "Close",
//                                        "conditions": [ { "parameter": "IsOpen", "value": false } ] } ] } ] } }
//
// A state has a length in seconds, a loop flag and a speed; a transition
// fires when all its conditions hold and, with an "exitTime", once the
// state's normalised time reached it. Every time the animator is enabled
// (its object activated again among them) each layer restarts in its default
// state (the first state unless named) and the parameters take their defaults.
// Animators advance once a frame after the frame routines, in game time
// (UnscaledTime: unscaled); the normalised time is time in state / length and
// keeps growing past 1 (a state of length 0 is at 1 at once).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Enum.h"

namespace vorn::engine {

struct AnimatorParameter {
    std::string name;
    bool defaultValue = false;  // "default" in JSON
};
struct AnimatorCondition {
    std::string parameter;
    bool value = true;
};
struct AnimatorTransition {
    std::string from, to;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;
};
struct AnimatorStateDescription {
    std::string name;
    float length = 1;
    bool loop = false;
    float speed = 1;
};
struct AnimatorLayer {
    std::string name;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorStateDescription> states;
    std::vector<AnimatorTransition> transitions;
};

// Each throws FormatException for a wrong shape or a number that is not finite.
void from_json(const nlohmann::json& j, AnimatorParameter& p);
void from_json(const nlohmann::json& j, AnimatorCondition& c);
void from_json(const nlohmann::json& j, AnimatorTransition& t);
void from_json(const nlohmann::json& j, AnimatorStateDescription& s);
void from_json(const nlohmann::json& j, AnimatorLayer& l);
void to_json(nlohmann::json& j, const AnimatorParameter& p);
void to_json(nlohmann::json& j, const AnimatorCondition& c);
void to_json(nlohmann::json& j, const AnimatorTransition& t);
void to_json(nlohmann::json& j, const AnimatorStateDescription& s);
void to_json(nlohmann::json& j, const AnimatorLayer& l);

class AnimatorController : public SettingsAsset {
    VORN_CLASS(AnimatorController, SettingsAsset)
public:
    AnimatorController();
    ~AnimatorController() override;

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // FormatException naming the controller for a layer without states, a
    // duplicate state or parameter, a default state or transition naming a
    // state the layer lacks, or a condition naming no parameter.
    void Check() const;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };
VORN_ENUM(AnimatorUpdateMode, Normal, UnscaledTime)

struct AnimatorStateInfo {
    int shortNameHash = 0;
    float normalizedTime = 0;
    float length = 0;
    float speed = 0;
    bool loop = false;

    bool IsName(std::string_view name) const;
};

class Animator : public Behaviour {
    VORN_CLASS(Animator, Behaviour)
public:
    Animator();
    ~Animator() override;

    // Resource path of the controller, loaded when the animator wakes.
    std::string controller;
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    // The hash that names states and parameters.
    static int StringToHash(std::string_view name);

    // None when there is none (also when the resource is missing or broken).
    Ref<AnimatorController> RuntimeController() const { return controller_; }
    // Checks the controller (FormatException) and restarts every layer.
    void SetRuntimeController(Ref<AnimatorController> c);
    int LayerCount() const;
    bool HasState(int layer, int stateHash) const;
    // The default info for a layer that does not exist.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    // An unknown parameter logs a warning; GetBool then answers false.
    bool GetBool(std::string_view name) const;
    bool GetBool(int hash) const;
    void SetBool(std::string_view name, bool value);
    void SetBool(int hash, bool value);

    // Jumps to a state of the layer (warning when there is none).
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);

    // Moves every layer on by dt seconds (the engine passes the frame time).
    void Advance(float dt);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct LayerState {
        int state = 0;
        float time = 0;
    };
    void Restart();
    int ParameterIndex(int hash) const;
    float NormalizedTime(const AnimatorStateDescription& s, float time) const;

    Ref<AnimatorController> controller_;
    std::vector<LayerState> layers_;
    std::vector<bool> values_;
};

namespace detail {
// Engine side: advances every enabled animator once (Engine::Step).
void AdvanceAnimators();
}  // namespace detail

}  // namespace vorn::engine
