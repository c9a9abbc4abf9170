#pragma once
// Position, rotation and scale of a scene object, relative to its parent,
// and the hierarchy itself: a transform owns its children in sibling order.

#include <array>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/HierarchyList.h"
#include "platform/engine/Rect.h"

namespace vorn::engine {

class Transform : public Component {
    VORN_CLASS(Transform, Component)
public:
    // Children in sibling order: objects parked under one holder (pools) come and go at both ends.
    using ChildList = HierarchyList<Transform>;

    Transform();
    ~Transform() override;

    virtual glm::vec3 LocalPosition() const { return localPosition_; }
    virtual void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    glm::quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
    // Degrees.
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; }

    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 LossyScale() const;
    // World directions of the local axes: +z forward, +y up, +x right.
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

    // None for a root.
    Ref<Transform> Parent() const;
    // Moves the object under `parent` (none: to the root of its scene) as the
    // last child. With `worldPositionStays` the world placement is kept.
    // Throws InvalidOperationException for a cycle.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true) {
        SetParent(parent.Get(), worldPositionStays);
    }
    Ref<Transform> Root() const;
    bool IsChildOf(const Transform* ancestor) const;

    int ChildCount() const { return static_cast<int>(children_.size()); }
    // Throws ArgumentOutOfRangeException.
    Ref<Transform> GetChild(int index) const;
    // Index among the parent's children (or among the scene's roots).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // A descendant by child name or by path of names ("Panel/Title"), or none.
    Ref<Transform> Find(std::string_view path) const;

protected:
    void DestroyNow() override;
    virtual void CopyLayoutFrom(const Transform& other);

    // The depth (z) of the local position; a RectTransform keeps only that part itself.
    glm::vec3 localPosition_{0.0f};

private:
    friend class SceneObject;
    friend struct EngineAccess;
    // World placement of a parent (none: the scene's origin).
    struct ParentFrame {
        glm::mat4 matrix{1.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        bool operator==(const ParentFrame&) const = default;
    };
    static ParentFrame FrameOf(const Transform* parent);
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    ChildList children_;
};

// A transform that lays out a rectangle inside its parent's rectangle:
// anchors (fractions of the parent rectangle), pivot (fraction of its own),
// size delta (size beyond the anchored span) and anchored position (pivot
// relative to the anchor reference point). The anchored position is what it
// keeps: the local position follows from it and the parent's rectangle, so a
// rectangle moves with its anchors when its parent is resized.
class RectTransform : public Transform {
    VORN_CLASS(RectTransform, Transform)
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform();

    glm::vec3 LocalPosition() const override;
    void SetLocalPosition(const glm::vec3& p) override;

    // Changing anchors or pivot keeps the anchored position.
    glm::vec2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(const glm::vec2& v) { anchorMin_ = v; }
    glm::vec2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(const glm::vec2& v) { anchorMax_ = v; }
    glm::vec2 Pivot() const { return pivot_; }
    void SetPivot(const glm::vec2& v) { pivot_ = v; }
    glm::vec2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(const glm::vec2& v) { sizeDelta_ = v; }
    glm::vec2 AnchoredPosition() const { return anchored_; }
    void SetAnchoredPosition(const glm::vec2& v) { anchored_ = v; }
    // The anchored position with the local depth (z).
    glm::vec3 AnchoredPosition3D() const { return glm::vec3(anchored_, localPosition_.z); }
    void SetAnchoredPosition3D(const glm::vec3& v);
    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Corners of the rectangle: bottom left, top left, top right, bottom right.
    std::array<glm::vec3, 4> LocalCorners() const;
    std::array<glm::vec3, 4> WorldCorners() const;

    // Own rectangle in local space (relative to the pivot).
    Rect GetRect() const;
    // Parent rectangle in the parent's local space; a zero rectangle at the
    // origin when the parent is not a RectTransform.
    Rect ParentRect() const;

protected:
    void CopyLayoutFrom(const Transform& other) override;

private:
    glm::vec2 AnchorReference() const;
    glm::vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f}, sizeDelta_{100.0f}, anchored_{0.0f};
};

}  // namespace vorn::engine
