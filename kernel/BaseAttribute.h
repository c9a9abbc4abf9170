#pragma once
// The attribute family of the kernel. EventSystem::Add indexes every class by
// the attributes derived from BaseAttribute that it carries (inherited ones
// included); the others are declarations for the authors of the classes.

#include <any>

#include "kernel/SceneType.h"
#include "platform/rt/Type.h"

namespace VornGame {

class BaseAttribute : public vorn::rt::Attribute {
    VORN_CLASS(BaseAttribute, vorn::rt::Attribute)
public:
    bool AllowMultiple() const override { return true; }
};

// Carried by the system bases and so inherited by every concrete system.
class ObjectSystemAttribute : public BaseAttribute {
    VORN_CLASS(ObjectSystemAttribute, BaseAttribute)
};

class EventAttribute : public BaseAttribute {
    VORN_CLASS(EventAttribute, BaseAttribute)
public:
    explicit EventAttribute(VornGame::SceneType sceneType) : sceneType_(sceneType) {}
    VornGame::SceneType SceneType() const { return sceneType_; }

private:
    VornGame::SceneType sceneType_;
};

class InvokeAttribute : public BaseAttribute {
    VORN_CLASS(InvokeAttribute, BaseAttribute)
public:
    explicit InvokeAttribute(int type) : type_(type) {}
    // The invoke id.
    int Type() const { return type_; }

private:
    int type_;
};

class EnableClassAttribute : public BaseAttribute {
    VORN_CLASS(EnableClassAttribute, BaseAttribute)
};

class ChildOfAttribute : public vorn::rt::Attribute {
    VORN_CLASS(ChildOfAttribute, vorn::rt::Attribute)
public:
    explicit ChildOfAttribute(const vorn::rt::Type* type = nullptr) : type(type) {}
    const vorn::rt::Type* type;
};

class ComponentOfAttribute : public vorn::rt::Attribute {
    VORN_CLASS(ComponentOfAttribute, vorn::rt::Attribute)
public:
    explicit ComponentOfAttribute(const vorn::rt::Type* type = nullptr) : Type(type) {}
    const vorn::rt::Type* Type;
};

class FriendOfAttribute : public vorn::rt::Attribute {
    VORN_CLASS(FriendOfAttribute, vorn::rt::Attribute)
public:
    explicit FriendOfAttribute(const vorn::rt::Type* type) : Type(type) {}
    bool Inherited() const override { return false; }
    bool AllowMultiple() const override { return true; }
    const vorn::rt::Type* Type;
};

class EnableMethodAttribute : public vorn::rt::Attribute {
    VORN_CLASS(EnableMethodAttribute, vorn::rt::Attribute)
public:
    bool Inherited() const override { return false; }
};

// Meant for methods and properties; C++ types can only carry it as a note.
class EnableAccessEntiyChildAttribute : public vorn::rt::Attribute {
    VORN_CLASS(EnableAccessEntiyChildAttribute, vorn::rt::Attribute)
};

// Meant for static fields.
class StaticFieldAttribute : public vorn::rt::Attribute {
    VORN_CLASS(StaticFieldAttribute, vorn::rt::Attribute)
public:
    StaticFieldAttribute() = default;
    explicit StaticFieldAttribute(std::any valueToAssign) : valueToAssign(std::move(valueToAssign)) {}
    explicit StaticFieldAttribute(bool assignNewTypeInstance) : assignNewTypeInstance(assignNewTypeInstance) {}
    const std::any valueToAssign;
    const bool assignNewTypeInstance = false;
};

class UniqueIdAttribute : public vorn::rt::Attribute {
    VORN_CLASS(UniqueIdAttribute, vorn::rt::Attribute)
public:
    UniqueIdAttribute(int min, int max) : Min(min), Max(max) {}
    bool Inherited() const override { return false; }
    int Min;
    int Max;
};

}  // namespace VornGame
