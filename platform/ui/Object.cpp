/*
 * Holds the behaviour shared by UI objects, together with the callback side of EventListener.
 * Setters store plain values; visibility, centring and data text are worked out from them on each
 * call. Disposal detaches the object from its parent before marking it, after which TweenScale
 * throws while plain fields stay readable.
 */
#include "platform/ui/Object.h"

#include <algorithm>

#include "platform/ui/Component.h"
#include "platform/ui/Controller.h"
#include "platform/ui/EventListener.h"
#include "platform/ui/Root.h"
#include "platform/ui/Tween.h"

namespace vorn::ui {

EventListener::Token EventListener::Add(Callback0 cb) {
    // Wraps the callback so that both kinds are stored with one signature.
    return event_.Add([cb = std::move(cb)](EventContext&) { cb(); });
}

EventListener::Token EventListener::Add(Callback1 cb) { return event_.Add(std::move(cb)); }

EventListener::Token EventListener::Set(Callback0 cb) {
    event_.Clear();
    return Add(std::move(cb));
}

EventListener::Token EventListener::Set(Callback1 cb) {
    event_.Clear();
    return Add(std::move(cb));
}

void EventListener::Call() { Call(std::any()); }

void EventListener::Call(std::any data) {
    // One context on the stack is handed to the callbacks by reference, so a change made by one is
    // seen by the next, and none may keep its address.
    EventContext ctx{owner_, type_, std::move(data)};
    event_.Raise(ctx);
}

Object::Object() = default;
Object::~Object() = default;

void Object::CheckAlive() const {
    if (disposed_) throw MissingReferenceException("the UI object '" + name_ + "' has been disposed");
}

void Object::SetXY(float x, float y) {
    x_ = x;
    y_ = y;
}

void Object::SetSize(float w, float h) {
    width_ = w;
    height_ = h;
}

void Object::SetScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}

void Object::SetPivot(float px, float py) {
    pivotX_ = px;
    pivotY_ = py;
}

bool Object::InternalVisible() const {
    if (!visible_) return false;
    if (!gearController_) return true;
    int sel = gearController_->SelectedIndex();
    // With pages {0, 2} the object shows on pages 0 and 2. An empty list hides it on every page,
    // whereas no controller leaves the decision to the own flag.
    return std::find(gearPages_.begin(), gearPages_.end(), sel) != gearPages_.end();
}

void Object::SetShowGear(Ref<Controller> controller, std::vector<int> pages) {
    gearController_ = std::move(controller);
    gearPages_ = std::move(pages);
}

std::string Object::DataText() const {
    if (!data_.has_value()) return {};
    if (auto* s = std::any_cast<std::string>(&data_)) return *s;
    // any_cast needs the exact stored type, so literals are tested apart from std::string; a null
    // pointer reads as "".
    if (auto* s = std::any_cast<const char*>(&data_)) return *s ? *s : "";
    throw InvalidCastException("the user data of '" + name_ + "' is not text");
}

void Object::RemoveFromParent() {
    if (parent_) parent_->RemoveChild(*this);
}

void Object::Center() {
    float pw, ph;
    if (parent_) {
        pw = parent_->Width();
        ph = parent_->Height();
    } else {
        auto root = Root::Inst();
        pw = root->Width();
        ph = root->Height();
    }
    // A width of 200 in a parent of 800 gives x = 300. Scale and pivot are not taken into account.
    SetXY((pw - width_) / 2, (ph - height_) / 2);
}

void Object::MakeFullScreen() {
    auto root = Root::Inst();
    SetXY(0, 0);
    SetSize(root->Width(), root->Height());
}

Ref<Tweener> Object::TweenScale(glm::vec2 target, float duration, EaseType ease) {
    CheckAlive();
    auto t = MakeRef<Tweener>(Ref<Object>(this), glm::vec2(scaleX_, scaleY_), target, duration, ease);
    Tweener::Start(t);
    return t;
}

void Object::Dispose() {
    if (disposed_) return;
    // The parent may hold the last reference, so without this one RemoveFromParent could destroy
    // the object before the next lines run.
    Ref<Object> self(this);
    RemoveFromParent();
    disposed_ = true;
    gearController_ = nullptr;
}

const std::string& TextField::Font() const { return font_.empty() ? UIConfig::defaultFont : font_; }

}  // namespace vorn::ui
