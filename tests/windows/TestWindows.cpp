/*
 * Implements the window events that the toolkit tests open and close, and registers their types
 * with the names they answer to. An event's OnCreate logs itself, builds a view in the requested
 * layer and returns a PUI added under the component, or throws at a chosen point. OnRemove logs
 * too and disposes the view, while the PUI and its entry are left to the caller. The shared log is
 * how tests see which event ran and in what order.
 */
#include "tests/windows/TestWindows.h"

#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"
#include "platform/task/Delay.h"
#include "platform/ui/UIPackage.h"
#include "windows/PUIEventSystem.h"
#include "windows/PUIManager.h"

VORN_MODULE("Tests.Windows");

namespace WindowsTests {

using VornGame::Loader::PUIComponentSystem;
using VornGame::Loader::PUIEventAttribute;
using VornGame::Loader::PUIEventSystem;
using VornGame::Loader::PUIManager;

VORN_TYPE(TestWindowEvent).Attr<PUIEventAttribute>(std::string("TestWindow"));
VORN_TYPE(BareWindowEvent)
    .Attr<PUIEventAttribute>(std::string("Bare"))
    .Attr<PUIEventAttribute>(std::string("BareAlias"));
// Registered with no attribute of its own, so that the collection sees the type and has to pass
// over it.
VORN_TYPE(InheritedEvent);
VORN_TYPE(BrokenWindowEvent).Attr<PUIEventAttribute>(std::string("Broken"));
VORN_TYPE(NotAnEvent).Attr<PUIEventAttribute>(std::string("NotAnEvent"));
VORN_TYPE(WindowMarker);
VORN_TYPE(Later::DupA).Attr<PUIEventAttribute>(std::string("Dup"));
VORN_TYPE(Later::DupB).Attr<PUIEventAttribute>(std::string("Dup"));

std::vector<std::string>& Calls() {
    // Created at the first call and shared by all events, so tests must clear it between runs.
    static std::vector<std::string> calls;
    return calls;
}

vorn::task::Task<vorn::Ref<PUI>> TestWindowEvent::OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) {
    // Logged before anything can fail, so a failed open still leaves its entry. GetType gives the
    // runtime class, so a derived event would log its own name.
    Calls().push_back("create:" + GetType()->Name());
    // CreateObject below needs the package, so it is awaited first.
    co_await PUIManager::Instance()->AddPackageAsync("TestWindow");
    auto view = vorn::RefCast<vorn::ui::Component>(vorn::ui::UIPackage::CreateObject("TestWindow", "Main"));
    if (view.Get() == nullptr) throw vorn::NullReferenceException("TestWindow/Main");
    PUIEventSystem::Instance()->GetLayer(uiLayer)->AddChild(view);
    if (uiComponent.Get() == nullptr) throw vorn::NullReferenceException("no PUIComponent");
    co_return uiComponent->AddChild<PUI, std::string, vorn::Ref<vorn::ui::Component>>("TestWindow", view);
}

void TestWindowEvent::OnRemove(PUIComponent& uiComponent) {
    Calls().push_back("remove:" + GetType()->Name());
    // The window is looked up by name, so its entry must still exist while OnRemove runs.
    vorn::Ref<PUI> ui = PUIComponentSystem::Get(uiComponent, "TestWindow");
    ui->View()->RemoveFromParent();
    ui->View()->Dispose();
    // The package goes last, after the view built from it has been disposed.
    PUIManager::Instance()->RemovePackage("TestWindow");
}

vorn::task::Task<vorn::Ref<PUI>> BareWindowEvent::OnCreate(vorn::Ref<PUIComponent> uiComponent, PUILayer uiLayer) {
    Calls().push_back("create:" + GetType()->Name());
    auto view = vorn::MakeRef<vorn::ui::Component>();
    PUIEventSystem::Instance()->GetLayer(uiLayer)->AddChild(view);
    // A missing component fails here, inside the event.
    if (uiComponent.Get() == nullptr) throw vorn::NullReferenceException("no PUIComponent");
    co_return uiComponent->AddChild<PUI, std::string, vorn::Ref<vorn::ui::Component>>("Bare", view);
}

void BareWindowEvent::OnRemove(PUIComponent& uiComponent) {
    Calls().push_back("remove:" + GetType()->Name());
    // Thrown before the view is touched, so the window stays whole and can be removed later.
    if (failRemove) throw vorn::InvalidOperationException("cannot close");
    PUIComponentSystem::Get(uiComponent, "Bare")->View()->Dispose();
}

vorn::task::Task<vorn::Ref<PUI>> BrokenWindowEvent::OnCreate(vorn::Ref<PUIComponent>, PUILayer) {
    Calls().push_back("create:" + GetType()->Name());
    // The wait lets the caller receive an unfinished task; the error comes on a later frame.
    co_await vorn::task::NextFrame();
    throw vorn::InvalidOperationException("broken window");
}

}  // namespace WindowsTests
