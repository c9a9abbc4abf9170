#pragma once
// A container of UI objects with its controllers.

#include <string_view>
#include <vector>

#include "platform/ui/Controller.h"
#include "platform/ui/Object.h"

namespace vorn::ui {

class Component : public Object {
    VORN_CLASS(Component, Object)
public:
    int NumChildren() const { return static_cast<int>(children_.size()); }
    const std::vector<Ref<Object>>& Children() const { return children_; }

    // Adds on top; a child of another component moves here.
    void AddChild(Ref<Object> child);
    // index in [0, NumChildren()]; ArgumentOutOfRangeException otherwise.
    void AddChildAt(Ref<Object> child, int index);
    void RemoveChild(Object& child, bool dispose = false);
    void RemoveChildAt(int index, bool dispose = false);
    void RemoveChildren(bool dispose = false);
    Ref<Object> GetChildAt(int index) const;
    int GetChildIndex(const Object& child) const;  // -1 when not a child

    // The first direct child of that name, or none.
    Ref<Object> GetChild(std::string_view name) const;
    // The same, as T; none when missing or of another type.
    template <class T>
    Ref<T> GetChild(std::string_view name) const {
        return RefCast<T>(GetChild(name));
    }

    const std::vector<Ref<Controller>>& Controllers() const { return controllers_; }
    void AddController(Ref<Controller> c);
    Ref<Controller> GetController(std::string_view name) const;

    void Dispose() override;

protected:
    // After a child was added, moved or removed.
    virtual void ChildrenChanged() {}

private:
    std::vector<Ref<Object>> children_;
    std::vector<Ref<Controller>> controllers_;
};

}  // namespace vorn::ui
