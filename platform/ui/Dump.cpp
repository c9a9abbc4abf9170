/*
 * Renders live UI objects and package descriptions as indented text. The live path walks depth
 * first from the given object: each line has type, name and geometry, then suffixes that appear
 * when they apply, and a component's controllers and children follow on deeper lines. Package
 * dumps go through detail::DumpDescription and show the parsed description, not created objects.
 */
#include <fmt/format.h>

#include "platform/ui/Component.h"
#include "platform/ui/Loader.h"
#include "platform/ui/PackageDescription.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/Window.h"

namespace vorn::ui {

namespace {

using detail::Quoted;

std::string TypeName(const Object& o) {
    if (auto* t = o.GetType()) return t->Name();
    return "Object";
}

void DumpObject(std::string& out, const Object& o, int indent) {
    // At indent 1 the pad is 2 spaces, and controller and child lines below it both start at 4.
    std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    out += fmt::format("{}{} {} visible={} xy=({},{}) size=({},{}) scale=({},{})", pad, TypeName(o), Quoted(o.Name()),
                       o.InternalVisible(), o.X(), o.Y(), o.Width(), o.Height(), o.ScaleX(), o.ScaleY());
    if (o.PivotX() != 0 || o.PivotY() != 0) out += fmt::format(" pivot=({},{})", o.PivotX(), o.PivotY());
    if (o.IsDisposed()) out += " disposed";
    // These casts stand alone rather than in an else chain, so an object that matches several
    // types gets every matching suffix.
    if (auto* t = dynamic_cast<const TextField*>(&o)) out += " text=" + Quoted(t->Text());
    if (auto* b = dynamic_cast<const Button*>(&o)) out += " title=" + Quoted(b->Title());
    if (auto* p = dynamic_cast<const ProgressBar*>(&o)) out += fmt::format(" value={}/{}", p->Value(), p->Max());
    if (auto* i = dynamic_cast<const Image*>(&o); i && i->Item()) out += " src=" + i->Item()->Name();
    if (auto* l = dynamic_cast<const Loader*>(&o)) {
        out += " url=" + Quoted(l->Url());
        if (l->CurrentTexture()) out += " loaded";
        if (l->LoadFailed()) out += " failed";
    }
    if (auto* w = dynamic_cast<const Window*>(&o); w && w->Modal()) out += " modal";
    out += "\n";
    if (auto* c = dynamic_cast<const Component*>(&o)) {
        for (auto& ctrl : c->Controllers())
            out += fmt::format("{}  controller {} page={}({})\n", pad, Quoted(ctrl->Name()), ctrl->SelectedIndex(),
                               ctrl->SelectedPage());
        for (auto& child : c->Children()) DumpObject(out, *child, indent + 1);
    }
}

}  // namespace

std::string Dump(const Object& obj) {
    std::string out;
    DumpObject(out, obj, 0);
    return out;
}

// Tests Get() because a Ref to a disposed object compares equal to none, while DumpObject can
// still print it with its disposed mark.
std::string Dump(const Ref<Object>& obj) { return obj.Get() ? Dump(*obj) : std::string("none\n"); }

std::string DumpPackage(std::string_view description) {
    return detail::DumpDescription(detail::ParseDescription(description));
}

std::string DumpPackage(const UIPackage& pkg) { return detail::DumpDescription(pkg.Description()); }

}  // namespace vorn::ui
