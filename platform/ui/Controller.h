#pragma once
// A controller of a component: named pages, one selected. Children with a
// show gear are visible only on their pages.

#include <string>
#include <vector>

#include "platform/ui/EventListener.h"

namespace vorn::ui {

class Component;

class Controller : public RefCounted {
    VORN_CLASS(Controller, RefCounted)
public:
    Controller();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Component* Parent() const { return parent_; }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<std::string>& Pages() const { return pages_; }
    void SetPages(std::vector<std::string> pages);
    int PageIndex(std::string_view page) const;  // -1 when absent

    int SelectedIndex() const { return selected_; }
    // ArgumentOutOfRangeException outside [0, PageCount()); "onChanged" runs when it changes.
    void SetSelectedIndex(int index);
    std::string SelectedPage() const;
    void SetSelectedPage(std::string_view page);

    EventListener& onChanged() { return *onChanged_; }

private:
    friend class Component;
    std::string name_;
    Component* parent_ = nullptr;
    std::vector<std::string> pages_;
    int selected_ = 0;
    Ref<EventListener> onChanged_;
};

}  // namespace vorn::ui
