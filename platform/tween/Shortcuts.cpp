/*
 * Builds and starts the tweens that move, scale, turn or fade something. Most public functions
 * pick a way to read and write one property and pass it to Start, StartBlendable or StartFloat,
 * which create the tween, set its target if there is one and register it; Path does the same steps
 * with its own tween type. In the tween classes Begin captures the starting state, Apply writes
 * the value for a given progress and Undo takes the change back. Begin has to run before the other
 * two.
 */
#include "platform/tween/Shortcuts.h"

#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "platform/rt/Exception.h"

namespace vorn::tween {
namespace {

template <class V>
V Lerp(const V& a, const V& b, float t) {
    return a + (b - a) * t;
}
// A plain overload beats the template for quaternions. slerp takes the shorter arc, so an end 270
// degrees away is reached by turning 90 degrees the other way.
glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) { return glm::slerp(a, b, t); }

template <class V>
V Offset(const V& start, const V& by) {
    return start + by;
}
// Rotations combine by multiplication, not addition; with `by` on the right, the offset turns
// about the axes of the start rotation.
glm::quat Offset(const glm::quat& start, const glm::quat& by) { return start * by; }

// From the start value read at the start to an end value (or start + offset when relative).
template <class V>
class ValueTween final : public PropertyTween {
public:
    ValueTween(std::function<V()> get, std::function<void(const V&)> set, V to, float duration)
        : PropertyTween(duration), get_(std::move(get)), set_(std::move(set)), to_(to) {}

protected:
    // The start is read here rather than in the constructor, so changes made before the tween
    // begins are respected. With a start of 5 and to_ = 3, a relative tween ends at 8 and an
    // absolute one at 3.
    void Begin() override {
        start_ = get_();
        end_ = IsRelative() ? Offset(start_, to_) : to_;
    }
    void Apply(float progress) override { set_(progress >= 1.0f ? end_ : Lerp(start_, end_, progress)); }
    // Writes the captured start back, which also discards whatever others did to the property
    // meanwhile; BlendableTween keeps such changes.
    void Undo() override { set_(start_); }

private:
    std::function<V()> get_;
    std::function<void(const V&)> set_;
    V to_, start_{}, end_{};
};

// Adds only the change of each step.
class BlendableTween final : public PropertyTween {
public:
    BlendableTween(std::function<glm::vec3()> get, std::function<void(const glm::vec3&)> set, glm::vec3 by,
                   float duration)
        : PropertyTween(duration), get_(std::move(get)), set_(std::move(set)), by_(by) {}

protected:
    void Begin() override { applied_ = glm::vec3(0.0f); }
    // Reads the current value each time and adds the difference to the last step. With by_ = 10,
    // progress 0.25 and then 0.5 add 2.5 each; falling progress gives a negative step. applied_
    // must be updated after the write, or the next step would add the same change again.
    void Apply(float progress) override {
        const glm::vec3 now = by_ * progress;
        set_(get_() + (now - applied_));
        applied_ = now;
    }
    void Undo() override {
        // Subtracts just this tween's share, then clears it so that a second Undo takes nothing
        // more away.
        set_(get_() - applied_);
        applied_ = glm::vec3(0.0f);
    }

private:
    std::function<glm::vec3()> get_;
    std::function<void(const glm::vec3&)> set_;
    glm::vec3 by_, applied_{0.0f};
};

class PathTween final : public PropertyTween {
public:
    // The throwaway curve has a single point and so measures nothing; it is built only so that
    // PathCurve can throw on a resolution below 1.
    PathTween(Ref<engine::Transform> target, std::vector<glm::vec3> waypoints, float duration, PathType type,
              int resolution)
        : PropertyTween(duration),
          target_(std::move(target)),
          waypoints_(std::move(waypoints)),
          type_(type),
          resolution_(resolution) {
        // Checked now rather than when the tween starts.
        PathCurve({glm::vec3(0.0f)}, type_, resolution_);
    }

protected:
    // The current position becomes the first point, so three waypoints make three stretches. With
    // no waypoints the curve has that one point, and At returns it for any progress.
    void Begin() override {
        start_ = target_->Position();
        std::vector<glm::vec3> all;
        all.reserve(waypoints_.size() + 1);
        all.push_back(start_);
        all.insert(all.end(), waypoints_.begin(), waypoints_.end());
        curve_.emplace(std::move(all), type_, resolution_);
    }
    // curve_ is empty until Begin has filled it, so it must not be dereferenced earlier.
    void Apply(float progress) override { target_->SetPosition(curve_->At(progress)); }
    void Undo() override { target_->SetPosition(start_); }

private:
    Ref<engine::Transform> target_;
    std::vector<glm::vec3> waypoints_;
    PathType type_;
    int resolution_;
    glm::vec3 start_{0.0f};
    std::optional<PathCurve> curve_;
};

template <class V>
Ref<PropertyTween> Start(engine::Transform& target, V (engine::Transform::*get)() const,
                         void (engine::Transform::*set)(const V&), V to, float duration) {
    // Both lambdas capture this reference, so the transform's memory lasts as long as the tween
    // can call them.
    Ref<engine::Transform> t(&target);
    Ref<PropertyTween> tween = MakeRef<ValueTween<V>>([t, get] { return (t.Get()->*get)(); },
                                                      [t, set](const V& v) { (t.Get()->*set)(v); }, to, duration);
    // Set before Register, so the tween already carries its target when it is registered.
    tween->SetTarget(static_cast<const RefCounted&>(target));
    Register(tween);
    return tween;
}

// `local` selects which position is both read and written; the pair must match, as each step adds
// to what it has just read.
Ref<PropertyTween> StartBlendable(engine::Transform& target, bool local, glm::vec3 by, float duration) {
    Ref<engine::Transform> t(&target);
    Ref<PropertyTween> tween =
        local ? MakeRef<BlendableTween>([t] { return t->LocalPosition(); },
                                        [t](const glm::vec3& v) { t->SetLocalPosition(v); }, by, duration)
              : MakeRef<BlendableTween>([t] { return t->Position(); }, [t](const glm::vec3& v) { t->SetPosition(v); },
                                        by, duration);
    tween->SetTarget(static_cast<const RefCounted&>(target));
    Register(tween);
    return tween;
}

// GLM builds a quaternion from Euler angles in radians, so (0, 90, 0) becomes a quarter turn about
// y.
glm::quat FromEuler(glm::vec3 degrees) { return glm::quat(glm::radians(degrees)); }

// Both functions are checked before anything is created, so a throw leaves no tween registered. No
// target is set here, as the accessor does not tell which object it belongs to.
Ref<PropertyTween> StartFloat(FloatAccessor accessor, float to, float duration) {
    if (!accessor.get || !accessor.set) throw ArgumentNullException("accessor");
    auto set = std::move(accessor.set);
    Ref<PropertyTween> tween = MakeRef<ValueTween<float>>(
        std::move(accessor.get), [set](const float& v) { set(v); }, to, duration);
    Register(tween);
    return tween;
}

}  // namespace

Ref<PropertyTween> Move(engine::Transform& target, glm::vec3 to, float duration) {
    return Start<glm::vec3>(target, &engine::Transform::Position, &engine::Transform::SetPosition, to, duration);
}

Ref<PropertyTween> LocalMove(engine::Transform& target, glm::vec3 to, float duration) {
    return Start<glm::vec3>(target, &engine::Transform::LocalPosition, &engine::Transform::SetLocalPosition, to,
                            duration);
}

// A relative tween adds `to` to the scale instead of multiplying: 0.5 on a scale of 1 ends at 1.5.
Ref<PropertyTween> Scale(engine::Transform& target, glm::vec3 to, float duration) {
    return Start<glm::vec3>(target, &engine::Transform::LocalScale, &engine::Transform::SetLocalScale, to, duration);
}

Ref<PropertyTween> Scale(engine::Transform& target, float to, float duration) {
    return Scale(target, glm::vec3(to), duration);
}

// The angles become one quaternion up front, so whole extra turns are lost: 360 degrees about one
// axis ends where 0 does.
Ref<PropertyTween> Rotate(engine::Transform& target, glm::vec3 eulerDegrees, float duration) {
    return Start<glm::quat>(target, &engine::Transform::Rotation, &engine::Transform::SetRotation,
                            FromEuler(eulerDegrees), duration);
}

Ref<PropertyTween> LocalRotate(engine::Transform& target, glm::vec3 eulerDegrees, float duration) {
    return Start<glm::quat>(target, &engine::Transform::LocalRotation, &engine::Transform::SetLocalRotation,
                            FromEuler(eulerDegrees), duration);
}

Ref<PropertyTween> BlendableMoveBy(engine::Transform& target, glm::vec3 by, float duration) {
    return StartBlendable(target, false, by, duration);
}

Ref<PropertyTween> BlendableLocalMoveBy(engine::Transform& target, glm::vec3 by, float duration) {
    return StartBlendable(target, true, by, duration);
}

Ref<PropertyTween> Path(engine::Transform& target, std::vector<glm::vec3> waypoints, float duration, PathType type,
                        int resolution) {
    // The constructor throws on a bad resolution, before the tween can be registered.
    Ref<PropertyTween> tween =
        MakeRef<PathTween>(Ref<engine::Transform>(&target), std::move(waypoints), duration, type, resolution);
    tween->SetTarget(static_cast<const RefCounted&>(target));
    Register(tween);
    return tween;
}

// `to` is passed on as given, with no clamping to an alpha range.
Ref<PropertyTween> Fade(FloatAccessor alpha, float to, float duration) {
    return StartFloat(std::move(alpha), to, duration);
}

Ref<PropertyTween> To(FloatAccessor value, float to, float duration) {
    return StartFloat(std::move(value), to, duration);
}

}  // namespace vorn::tween
