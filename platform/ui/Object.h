#pragma once
// The base of every UI object and the simple leaf objects (graph, image,
// text field). Objects are reference objects: a component holds its
// children, a child links back to its parent with a plain pointer. A
// disposed object answers IsAlive() false, so its Ref compares equal to none.

#include <any>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/rt/Type.h"
#include "platform/ui/PackageItem.h"
#include "platform/ui/UITypes.h"

namespace vorn::ui {

class Component;
class Controller;
class PackageItem;
class Tweener;

class Object : public RefCounted {
    VORN_CLASS(Object, RefCounted)
public:
    Object();
    ~Object() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Name of the object in the engine's scene view (layers are named after their member).
    const std::string& SceneObjectName() const { return sceneObjectName_; }
    void SetSceneObjectName(std::string name) { sceneObjectName_ = std::move(name); }

    float X() const { return x_; }
    float Y() const { return y_; }
    void SetXY(float x, float y);
    float Width() const { return width_; }
    float Height() const { return height_; }
    virtual void SetSize(float w, float h);
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }
    void SetScale(float sx, float sy);
    // Normalised point the object scales about; (0, 0) is its top-left corner.
    float PivotX() const { return pivotX_; }
    float PivotY() const { return pivotY_; }
    void SetPivot(float px, float py);

    // Own visibility flag.
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    // Visible and shown by its controller gear, if it has one.
    bool InternalVisible() const;
    // Shown only on these pages of the controller (from show="controller:page,...").
    void SetShowGear(Ref<Controller> controller, std::vector<int> pages);
    Controller* ShowController() const { return gearController_.Get(); }

    // User data: absent, or what content or code put there (text from the description's data attribute).
    const std::any& Data() const { return data_; }
    void SetData(std::any data) { data_ = std::move(data); }
    // The user data as text: "" when absent; InvalidCastException for any other type.
    std::string DataText() const;

    // Text shown by the object: a text field's text, a button's title; "" for others.
    virtual std::string Text() const { return {}; }
    virtual void SetText(std::string) {}

    Component* Parent() const { return parent_; }
    void RemoveFromParent();
    // Centres the object in its parent (the root when it has none).
    void Center();
    // Sizes the object to the root's full size and puts it at the origin.
    void MakeFullScreen();

    // Tweens the scale to `target`, ticked every frame in unscaled time.
    Ref<Tweener> TweenScale(glm::vec2 target, float duration, EaseType ease = EaseType::QuadOut);

    // Removes the object from its parent and marks it disposed; children are
    // disposed with it. Plain fields stay readable.
    virtual void Dispose();
    bool IsDisposed() const { return disposed_; }
    bool IsAlive() const noexcept override { return !disposed_; }

protected:
    // Throws MissingReferenceException on a disposed object.
    void CheckAlive() const;

private:
    friend class Component;
    std::string name_;
    std::string sceneObjectName_;
    float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    float scaleX_ = 1, scaleY_ = 1, pivotX_ = 0, pivotY_ = 0;
    bool visible_ = true;
    bool disposed_ = false;
    std::any data_;
    Component* parent_ = nullptr;
    Ref<Controller> gearController_;
    std::vector<int> gearPages_;
};

// A shape (rectangle) with a fill colour.
class Graph : public Object {
    VORN_CLASS(Graph, Object)
public:
    const Color& FillColor() const { return color_; }
    void SetFillColor(Color c) { color_ = c; }

private:
    Color color_;
};

// Shows a sprite or texture item of a package.
class Image : public Object {
    VORN_CLASS(Image, Object)
public:
    PackageItem* Item() const { return item_.Get(); }
    void SetItem(Ref<PackageItem> item) { item_ = std::move(item); }

private:
    Ref<PackageItem> item_;
};

class TextField : public Object {
    VORN_CLASS(TextField, Object)
public:
    std::string Text() const override { return text_; }
    void SetText(std::string text) override { text_ = std::move(text); }
    // Own font, else the toolkit's default font.
    const std::string& Font() const;
    void SetFont(std::string font) { font_ = std::move(font); }

private:
    std::string text_;
    std::string font_;
};

}  // namespace vorn::ui
