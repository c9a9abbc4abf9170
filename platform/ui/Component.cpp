/*
 * Keeps an ordered child list in step with the children's parent links, and lets controllers
 * select one page by index. Adding or removing a child checks the arguments first, then updates
 * list and link, and calls ChildrenChanged last, so an override sees the finished state.
 * Controllers likewise store the new page before they call their listeners.
 */
#include "platform/ui/Component.h"

#include <algorithm>

namespace vorn::ui {

Controller::Controller() : onChanged_(MakeRef<EventListener>(nullptr, "onChanged")) {}

void Controller::SetPages(std::vector<std::string> pages) {
    pages_ = std::move(pages);
    // Keeps the index rather than the page name, and raises no event: with index 3 selected, a new
    // list of two pages selects 1.
    if (selected_ >= PageCount()) selected_ = pages_.empty() ? 0 : PageCount() - 1;
}

int Controller::PageIndex(std::string_view page) const {
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[static_cast<std::size_t>(i)] == page) return i;
    return -1;
}

void Controller::SetSelectedIndex(int index) {
    // With no pages every index is out of range, so this throws even for 0.
    if (index < 0 || index >= PageCount())
        throw ArgumentOutOfRangeException("page index " + std::to_string(index) + " of controller '" + name_ +
                                          "' with " + std::to_string(PageCount()) + " pages");
    if (index == selected_) return;
    selected_ = index;
    onChanged_->Call();
}

// Index 0 stays selected when there are no pages, hence the test before the access.
std::string Controller::SelectedPage() const {
    return selected_ < PageCount() ? pages_[static_cast<std::size_t>(selected_)] : std::string();
}

void Controller::SetSelectedPage(std::string_view page) {
    int i = PageIndex(page);
    if (i < 0) throw ArgumentException("controller '" + name_ + "' has no page '" + std::string(page) + "'");
    SetSelectedIndex(i);
}

void Component::AddChild(Ref<Object> child) {
    if (!child) throw ArgumentNullException("child");
    int n = NumChildren();
    // A child already here leaves its old place first, so the last valid index is one lower.
    if (child->Parent() == this) --n;
    AddChildAt(std::move(child), n);
}

void Component::AddChildAt(Ref<Object> child, int index) {
    CheckAlive();
    if (!child) throw ArgumentNullException("child");
    // Walks from this component up to the root; meeting the child on the way means that adding it
    // would close a loop.
    for (const Object* p = this; p; p = p->Parent())
        if (p == child.Get()) throw ArgumentException("a UI object cannot be added to itself or a child of its own");
    if (child->Parent() == this) {
        if (index < 0 || index >= NumChildren())
            throw ArgumentOutOfRangeException("child index " + std::to_string(index));
        auto it = std::find(children_.begin(), children_.end(), child);
        children_.erase(it);
        // The index counts positions after the erase: moving A to 2 in [A, B, C] gives [B, C, A].
        children_.insert(children_.begin() + index, child);
        ChildrenChanged();
        return;
    }
    if (index < 0 || index > NumChildren()) throw ArgumentOutOfRangeException("child index " + std::to_string(index));
    // Comes after the checks, so a rejected call leaves the child with its old parent.
    child->RemoveFromParent();
    child->parent_ = this;
    children_.insert(children_.begin() + index, std::move(child));
    ChildrenChanged();
}

// An object that is not a child here is ignored without an error.
void Component::RemoveChild(Object& child, bool dispose) {
    int i = GetChildIndex(child);
    if (i >= 0) RemoveChildAt(i, dispose);
}

void Component::RemoveChildAt(int index, bool dispose) {
    if (index < 0 || index >= NumChildren()) throw ArgumentOutOfRangeException("child index " + std::to_string(index));
    // This reference keeps the child alive after the list drops its own, for the calls below.
    Ref<Object> child = children_[static_cast<std::size_t>(index)];
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    ChildrenChanged();
    if (dispose) child->Dispose();
}

void Component::RemoveChildren(bool dispose) {
    while (!children_.empty()) RemoveChildAt(NumChildren() - 1, dispose);
}

Ref<Object> Component::GetChildAt(int index) const {
    if (index < 0 || index >= NumChildren()) throw ArgumentOutOfRangeException("child index " + std::to_string(index));
    return children_[static_cast<std::size_t>(index)];
}

int Component::GetChildIndex(const Object& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].Get() == &child) return static_cast<int>(i);
    return -1;
}

Ref<Object> Component::GetChild(std::string_view name) const {
    for (auto& c : children_)
        if (c->Name() == name) return c;
    return nullptr;
}

void Component::AddController(Ref<Controller> c) {
    if (!c) throw ArgumentNullException("controller");
    c->parent_ = this;
    controllers_.push_back(std::move(c));
}

Ref<Controller> Component::GetController(std::string_view name) const {
    for (auto& c : controllers_)
        if (c->Name() == name) return c;
    return nullptr;
}

void Component::Dispose() {
    if (IsDisposed()) return;
    // Keeps this object alive to the end of the call, even if a step below drops the last other
    // reference.
    Ref<Object> self(this);
    Object::Dispose();
    // Children go first from the list, then are disposed, so none sees a half-cleared parent.
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children) {
        c->parent_ = nullptr;
        c->Dispose();
    }
    // Controllers stay in the list but lose their parent link and listeners, so one still held
    // elsewhere does not point back at this component.
    for (auto& c : controllers_) {
        c->parent_ = nullptr;
        c->onChanged().Clear();
    }
}

}  // namespace vorn::ui
