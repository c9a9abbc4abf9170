/*
 * Computes placements up the parent chain and edits the hierarchy that the chain forms. World
 * values are not cached: each query recurses to the root, so its cost grows with depth and a
 * change to a parent shows at once. SetParent and SetSiblingIndex work on the parent's child list
 * or, for a root, on the scene's root list. RectTransform overrides the local position with one
 * derived from its anchors and its parent's rectangle, which is why the shared code goes through
 * LocalPosition and SetLocalPosition.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/EngineInternal.h"
#include "platform/engine/Scene.h"
#include "platform/rt/Exception.h"

VORN_TYPE(vorn::engine::Transform);
VORN_TYPE(vorn::engine::RectTransform);

namespace vorn::engine {

Transform::Transform() = default;
Transform::~Transform() = default;

glm::vec3 Transform::LocalEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation_ = glm::quat(glm::radians(degrees)); }

glm::mat4 Transform::LocalMatrix() const {
    // Points are scaled first, then rotated, then translated. The virtual LocalPosition is used
    // because a RectTransform keeps only z in localPosition_.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), LocalPosition());
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    return parent_ ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}
glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorldMatrix()[3]); }
void Transform::SetPosition(const glm::vec3& world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

// Composed from quaternions rather than taken from the matrix, so scale in the chain cannot
// distort it.
glm::quat Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }
void Transform::SetRotation(const glm::quat& world) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * world : world);
}

// A plain product per axis that ignores rotation. Under a parent scaled (2, 1, 1), an unscaled
// child turned 90 degrees about z reports (2, 1, 1), though its own y axis is the stretched one.
glm::vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

Ref<Transform> Transform::Parent() const {
    ThrowIfDestroyed();
    return Ref<Transform>(parent_);
}

Ref<Transform> Transform::Root() const {
    ThrowIfDestroyed();
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return Ref<Transform>(const_cast<Transform*>(t));
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    // The walk starts at this transform, so it counts as its own child; SetParent relies on that
    // to refuse parenting to itself. A null ancestor gives false.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform::ParentFrame Transform::FrameOf(const Transform* parent) {
    if (!parent) return {};
    return {parent->LocalToWorldMatrix(), parent->Rotation(), parent->LossyScale()};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    ThrowIfDestroyed();
    if (parent == parent_) return;
    if (parent) {
        parent->ThrowIfDestroyed();
        if (parent->IsChildOf(this))
            throw InvalidOperationException("A transform cannot become a child of itself or of its descendant.");
    }
    // Both references keep the transform and its object alive while they are in neither the old
    // list nor the new one.
    Ref<Transform> self(this);
    SceneObject* obj = OwnerObject();
    Ref<SceneObject> holdObj(obj);
    // World placement is taken before parent_ changes, since a RectTransform's local position
    // depends on its current parent's rectangle.
    const ParentFrame before = FrameOf(parent_);
    const glm::vec3 wpos(before.matrix * glm::vec4(LocalPosition(), 1.0f));
    const glm::quat wrot = before.rotation * localRotation_;
    const glm::vec3 wscale = before.scale * localScale_;
    bool wasActive = obj->ActiveInHierarchy();
    // Read before unlinking: only roots keep a valid scene, so a child's scene has to be found
    // through its old parents.
    Scene* scene = EngineAccess::SceneOf(*obj);

    if (parent_) {
        EraseFromHierarchy(parent_->children_, this);
    } else if (scene) {
        EraseFromHierarchy(EngineAccess::Roots(*scene), obj);
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(self);
    } else {
        // A root again: it keeps the scene it was in.
        EngineAccess::SetSceneOfSubtree(*obj, scene);
        // An object without a scene, such as a template, becomes a root that is in no list.
        if (scene) EngineAccess::Roots(*scene).push_back(holdObj);
    }
    // Under a parent placed like the old one (pool holders, both at the origin) the local values already are
    // the answer; working them out again would only add rounding.
    if (const ParentFrame after = FrameOf(parent); worldPositionStays && !(after == before)) {
        SetLocalPosition(parent ? glm::vec3(glm::inverse(after.matrix) * glm::vec4(wpos, 1.0f)) : wpos);
        localRotation_ = glm::normalize(parent ? glm::inverse(after.rotation) * wrot : wrot);
        const glm::vec3 ps = after.scale;
        // World scale 6 under a parent scale of 2 becomes 3; under a zero scale there is nothing
        // to divide by, so the world value is stored as it is.
        for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0.0f ? wscale[i] / ps[i] : wscale[i];
    }
    // Compared last, so the object is already linked and placed when Wake or Sleep is called.
    bool nowActive = obj->ActiveInHierarchy();
    if (wasActive != nowActive) {
        if (nowActive)
            EngineAccess::Wake(*obj);
        else
            EngineAccess::Sleep(*obj);
    }
}

Ref<Transform> Transform::GetChild(int index) const {
    ThrowIfDestroyed();
    if (index < 0 || index >= ChildCount()) throw ArgumentOutOfRangeException("index");
    return children_[static_cast<size_t>(index)];
}

namespace {
template <class T, class List>
int IndexIn(const List& list, const T* item) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == item) return static_cast<int>(i);
    return -1;
}
template <class T, class List>
void MoveTo(List& list, const T* item, int index) {
    int from = IndexIn(list, item);
    if (from < 0) return;
    Ref<T> hold = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    // The index counts positions after the removal: moving A to 2 in A B C D gives B C A D.
    // Clamping is what lets SetAsLastSibling pass a huge index.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, hold);
}
}  // namespace

int Transform::GetSiblingIndex() const {
    ThrowIfDestroyed();
    if (parent_) return IndexIn(parent_->children_, this);
    Scene* s = EngineAccess::SceneOf(*OwnerObject());
    // A root without a scene reports 0, and SetSiblingIndex leaves it alone.
    return s ? IndexIn<SceneObject>(EngineAccess::Roots(*s), OwnerObject()) : 0;
}

void Transform::SetSiblingIndex(int index) {
    ThrowIfDestroyed();
    if (parent_) {
        MoveTo(parent_->children_, this, index);
    } else if (Scene* s = EngineAccess::SceneOf(*OwnerObject())) {
        MoveTo<SceneObject>(EngineAccess::Roots(*s), OwnerObject(), index);
    }
}

Ref<Transform> Transform::Find(std::string_view path) const {
    ThrowIfDestroyed();
    const Transform* t = this;
    // Each name is matched against direct children only, and the first match is taken without
    // backtracking: with two children named "Panel", "Panel/Title" searches just the first. An
    // empty path finds nothing, and "Panel/" finds the same as "Panel".
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (auto& c : t->children_)
            if (c->Name() == name) {
                next = c.Get();
                break;
            }
        if (!next) return {};
        t = next;
    }
    return t == this ? Ref<Transform>() : Ref<Transform>(const_cast<Transform*>(t));
}

void Transform::DestroyNow() {
    // A transform goes only once its object is no longer alive. Until then the request is refused
    // and its pending mark cleared.
    if (OwnerObject() && OwnerObject()->IsAlive()) {
        EngineAccess::DestroyPending(*this) = false;
        Console::Error("Destroying the transform of '" + Name() +
                       "' is not allowed; destroy the scene object instead.");
        return;
    }
    Component::DestroyNow();
}

void Transform::CopyLayoutFrom(const Transform& o) {
    localPosition_ = o.localPosition_;
    localRotation_ = o.localRotation_;
    localScale_ = o.localScale_;
}

RectTransform::RectTransform() = default;

void RectTransform::CopyLayoutFrom(const Transform& o) {
    // The base copy brings rotation, scale and the depth; x and y come from the anchored position
    // set below.
    Transform::CopyLayoutFrom(o);
    if (auto* r = dynamic_cast<const RectTransform*>(&o)) {
        anchorMin_ = r->anchorMin_;
        anchorMax_ = r->anchorMax_;
        pivot_ = r->pivot_;
        sizeDelta_ = r->sizeDelta_;
        anchored_ = r->anchored_;
    } else {
        SetLocalPosition(o.LocalPosition());  // a plain transform's place stays where it was
    }
}

// In a 200 by 100 parent with a centered pivot, anchors at (1, 1) put the reference at (100, 50),
// so an anchored position of (-10, -10) gives (90, 40).
glm::vec3 RectTransform::LocalPosition() const { return glm::vec3(AnchorReference() + anchored_, localPosition_.z); }

void RectTransform::SetLocalPosition(const glm::vec3& p) {
    anchored_ = glm::vec2(p) - AnchorReference();
    localPosition_.z = p.z;
}

Rect RectTransform::ParentRect() const {
    auto parent = dynamic_cast<const RectTransform*>(EngineAccess::ParentOf(*this));
    return parent ? parent->GetRect() : Rect{};
}

Rect RectTransform::GetRect() const {
    Rect pr = ParentRect();
    // Anchors 0 to 1 in a parent 200 wide with a size delta of -20 give 180; where both anchors
    // are equal, the size is the size delta alone.
    glm::vec2 size = glm::vec2(pr.width, pr.height) * (anchorMax_ - anchorMin_) + sizeDelta_;
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    // The pivot picks the point within the anchor span: anchors 0.2 and 0.6 with pivot 0.5 give
    // 0.4 of the parent.
    glm::vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return glm::vec2(pr.x, pr.y) + glm::vec2(pr.width, pr.height) * anchor;
}

void RectTransform::SetAnchoredPosition3D(const glm::vec3& v) {
    anchored_ = glm::vec2(v);
    localPosition_.z = v.z;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Rect pr = ParentRect();
    float parentSize = i == 0 ? pr.width : pr.height;
    // Solves the size formula of GetRect for the size delta: 150 in a parent of 200 with anchors 0
    // to 0.5 stores 50.
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
}

std::array<glm::vec3, 4> RectTransform::LocalCorners() const {
    Rect r = GetRect();
    return {glm::vec3(r.x, r.y, 0), glm::vec3(r.x, r.YMax(), 0), glm::vec3(r.XMax(), r.YMax(), 0),
            glm::vec3(r.XMax(), r.y, 0)};
}

std::array<glm::vec3, 4> RectTransform::WorldCorners() const {
    auto c = LocalCorners();
    // Built once for the four corners, because it walks the whole parent chain.
    glm::mat4 m = LocalToWorldMatrix();
    for (auto& p : c) p = glm::vec3(m * glm::vec4(p, 1.0f));
    return c;
}

}  // namespace vorn::engine
