/*
 * Turns JSON descriptions into trees of scene objects and back, and copies a tree by doing both.
 * Build walks a description depth first, creating objects, transforms and components and setting
 * plain fields at once. Fields that hold a reference wait in a ReferenceFixups list, since their
 * targets may not exist yet, and are set when the tree stands. SetPending does that under a
 * ReferenceContext, which decides what a reference means: a path for files, a table index for
 * copies. If anything throws, the partly built tree is destroyed and the exception goes on to the
 * caller.
 */
#include "platform/engine/ObjectDescription.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <typeinfo>

#include "platform/engine/EngineInternal.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Scene.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Exception.h"

namespace vorn::engine {

using nlohmann::json;

json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException("Could not open '" + path + "'.");
    // The size is measured first, so an oversized file is refused before memory is taken for it.
    in.seekg(0, std::ios::end);
    auto size = static_cast<std::streamoff>(in.tellg());
    // tellg gives -1 on failure, for example on a stream that cannot seek.
    if (size < 0) throw IOException("Could not read '" + path + "'.");
    if (static_cast<std::size_t>(size) > kMaxDescriptionBytes)
        throw FormatException("'" + path + "' is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes.");
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    // Fails when fewer bytes arrive than were measured, so a file that shrank meanwhile is
    // reported instead of parsed with a tail of zeros.
    if (!in.read(text.data(), size)) throw IOException("Could not read '" + path + "'.");
    // Bounded like any outside JSON: a file nested millions deep is refused before it is parsed.
    vorn::CheckJsonNesting(text, "'" + path + "'", kMaxJsonDepth);
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        throw FormatException("'" + path + "' is not valid JSON: " + e.what());
    }
}

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw FormatException(where + ": " + what);
}

// Gives null both for an absent member and for a JSON null, so callers keep their default in
// either case. A member of the wrong type throws. The result points into `o` and is valid only
// while `o` is unchanged.
const json* Member(const json& o, const char* key, json::value_t kind, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    // The parser picks the number type from the text: 5 is stored as unsigned and 1 is not a
    // float, so comparing types alone would refuse both where an integer or a float is wanted.
    bool ok = it->type() == kind || (kind == json::value_t::number_float && it->is_number()) ||
              (kind == json::value_t::number_integer && it->is_number_integer());
    if (!ok) Fail(where, std::string("'") + key + "' has the wrong type");
    return &*it;
}

// Reads exactly N numbers; the fallback stands in only for an absent or null member, not for a
// malformed one.
template <int N>
glm::vec<N, float> Vec(const json& o, const char* key, glm::vec<N, float> fallback, const std::string& where) {
    const json* v = Member(o, key, json::value_t::array, where);
    if (!v) return fallback;
    if (v->size() != N) Fail(where, std::string("'") + key + "' needs " + std::to_string(N) + " numbers");
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
        const json& n = (*v)[static_cast<size_t>(i)];
        if (!n.is_number()) Fail(where, std::string("'") + key + "' needs numbers");
        double d = n.get<double>();
        // The negated form also refuses NaN, which a description built in memory can hold.
        if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
            Fail(where, std::string("'") + key + "' holds a number out of range");
        out[i] = static_cast<float>(d);
    }
    return out;
}

// Sets only the fields the description names; the others keep the values the component already
// has. An unknown name is skipped with a warning, but a value that the field refuses ends the
// whole build.
void ApplyFields(Component& c, const json& fields, const std::string& where, ReferenceFixups& fixups) {
    const rt::Type* type = c.GetType();
    for (auto& [name, value] : fields.items()) {
        const rt::FieldInfo* f = type->GetField(name);
        if (!f) {
            Console::Warning(where + ": '" + type->FullName() + "' has no public field '" + name + "'; skipped.");
            continue;
        }
        if (rt::ContainsReference(value)) {
            // The entry holds a Ref to the component, and keeps `where` so that a failure later on
            // still names its place in the description.
            fixups.pending.push_back({Ref<Component>(&c), f, value, where});
            continue;
        }
        try {
            f->SetValue(c, value);
        } catch (const std::exception& e) {
            Fail(where, "field '" + name + "' of '" + type->FullName() + "': " + e.what());
        }
    }
}

// Builds one object, then its children by recursion. `count` runs through the whole tree, and
// through several trees when the caller shares it, while `depth` starts at 0 for the root and
// measures one branch. Both limits are checked before the object is created, so the recursion is
// bounded too.
void Build(const json& d, SceneObject* parent, Ref<SceneObject>& out, const std::string& where, int depth, int& count,
           ReferenceFixups& fixups) {
    if (!d.is_object()) Fail(where, "an object description must be a JSON object");
    if (depth > kMaxObjectDepth) Fail(where, "objects are nested deeper than " + std::to_string(kMaxObjectDepth));
    if (++count > kMaxObjectCount) Fail(where, "more than " + std::to_string(kMaxObjectCount) + " objects");

    std::string name = "SceneObject";
    if (auto* n = Member(d, "name", json::value_t::string, where)) name = n->get<std::string>();
    // Looked up before creation, because its presence decides that the object gets a
    // RectTransform. The static casts below rely on that.
    const json* rect = Member(d, "rectTransform", json::value_t::object, where);
    auto obj = EngineAccess::NewDormant(name, rect != nullptr);
    if (!out.Get()) out = obj;  // the caller can tear the partial tree down on failure
    std::string here = where + "/" + name;
    auto t = obj->GetTransform();
    if (parent) t->SetParent(parent->GetTransform().Get(), false);

    if (auto* a = Member(d, "active", json::value_t::boolean, here)) obj->SetActive(a->get<bool>());
    if (auto* l = Member(d, "layer", json::value_t::number_integer, here)) {
        // Compared as long long, because 4294967296 cut to an int would become 0 and pass as a
        // valid layer. Values beyond the long long range turn negative and are refused as well.
        if (!(l->get<long long>() >= 0 && l->get<long long>() < Layers::kCount))
            Fail(here, "'layer' must be from 0 to 31");
        obj->SetLayer(l->get<int>());
    }
    if (auto* g = Member(d, "tag", json::value_t::string, here)) obj->SetTag(g->get<std::string>());
    if (rect) {
        // Layout first: the transform's position below is then taken as it stands.
        auto* r = static_cast<RectTransform*>(t.Get());
        // The current values serve as fallbacks, so a partial description changes only what it
        // names.
        r->SetAnchorMin(Vec<2>(*rect, "anchorMin", r->AnchorMin(), here));
        r->SetAnchorMax(Vec<2>(*rect, "anchorMax", r->AnchorMax(), here));
        r->SetPivot(Vec<2>(*rect, "pivot", r->Pivot(), here));
        r->SetSizeDelta(Vec<2>(*rect, "sizeDelta", r->SizeDelta(), here));
    }
    if (auto* tr = Member(d, "transform", json::value_t::object, here)) {
        t->SetLocalPosition(Vec<3>(*tr, "position", glm::vec3(0.0f), here));
        // 'euler' takes precedence: a 'rotation' beside it is not read.
        if (tr->contains("euler")) {
            t->SetLocalEulerAngles(Vec<3>(*tr, "euler", glm::vec3(0.0f), here));
        } else {
            // The description holds x, y, z, w, but the glm::quat constructor takes w first.
            glm::vec4 q = Vec<4>(*tr, "rotation", glm::vec4(0, 0, 0, 1), here);
            t->SetLocalRotation(glm::quat(q.w, q.x, q.y, q.z));
        }
        t->SetLocalScale(Vec<3>(*tr, "scale", glm::vec3(1.0f), here));
    }
    // Applied after the anchors, the size and the local position, and only when present, so a
    // description without it leaves the position from the transform alone.
    if (rect && rect->contains("anchoredPosition")) {
        auto* r = static_cast<RectTransform*>(t.Get());
        r->SetAnchoredPosition(Vec<2>(*rect, "anchoredPosition", glm::vec2(0.0f), here));
    }

    if (auto* comps = Member(d, "components", json::value_t::array, here)) {
        // Components added for a requirement, until the list names them.
        std::vector<Ref<Component>> required;
        for (size_t i = 0; i < comps->size(); ++i) {
            const json& cd = (*comps)[i];
            std::string at = here + ".components[" + std::to_string(i) + "]";
            if (!cd.is_object()) Fail(at, "a component must be a JSON object");
            auto* tn = Member(cd, "type", json::value_t::string, at);
            if (!tn) Fail(at, "missing 'type'");
            const rt::Type* type = rt::FindType(tn->get<std::string>());
            if (!type) {
                Console::Warning(at + ": unknown component type '" + tn->get<std::string>() + "'; skipped.");
                continue;
            }
            // A type name that is unknown is skipped above with a warning; a known type that
            // cannot serve as a component is an error.
            if (!type->IsAssignableTo(rt::TypeOf<Component>()) || !type->CanCreate())
                Fail(at, "'" + type->FullName() + "' is not a component that can be created");
            Ref<Component> c;
            // An earlier entry may already have brought this component in as a requirement. If A
            // requires B, the list A, B configures the B that came with A instead of adding a
            // second one. A claimed component leaves `required`, so another B in the list adds its
            // own.
            auto claim = std::find_if(required.begin(), required.end(),
                                      [&](const Ref<Component>& r) { return r->GetType() == type; });
            if (claim != required.end()) {
                c = *claim;
                required.erase(claim);
            } else {
                // A copy, since AddComponent changes the list. Comparing the two afterwards shows
                // what was added besides the component asked for.
                auto before = EngineAccess::Components(*obj);
                try {
                    c = obj->AddComponent(type);
                } catch (const InvalidOperationException& e) {
                    // Rethrown as a format error, so that the message names the entry in the
                    // description.
                    Fail(at, e.Message());
                }
                for (auto& added : EngineAccess::Components(*obj))
                    if (added != c && std::find(before.begin(), before.end(), added) == before.end())
                        required.push_back(added);
            }
            if (auto* f = Member(cd, "fields", json::value_t::object, at)) ApplyFields(*c, *f, at, fixups);
            // The type of 'enabled' is checked for every component, but the value has an effect
            // only on behaviours.
            if (auto* e = Member(cd, "enabled", json::value_t::boolean, at))
                if (auto* b = dynamic_cast<Behaviour*>(c.Get())) b->SetEnabled(e->get<bool>());
        }
    }
    if (auto* children = Member(d, "children", json::value_t::array, here)) {
        for (auto& cd : *children) {
            // Only the root's handle is handed out; a child is reached through its parent as soon
            // as it is attached.
            Ref<SceneObject> ignored;
            Build(cd, obj.Get(), ignored, here, depth + 1, count, fixups);
        }
    }
}

// Reads n floats in a row. Callers pass the address of x and rely on glm storing the components
// next to each other.
json Vec(const float* v, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

}  // namespace

// With `fixups` the references are left for the caller to set, who may want to build more trees
// first. Without it they are resolved here, and paths can start only at the new root. Passing
// `count` lets several calls share one object limit.
Ref<SceneObject> BuildDormantObject(const json& d, const std::string& where, int* count, ReferenceFixups* fixups) {
    int local = 0;
    int& n = count ? *count : local;
    ReferenceFixups own;
    Ref<SceneObject> root;
    try {
        Build(d, nullptr, root, where, 0, n, fixups ? *fixups : own);
        if (!fixups) ResolveReferences(own, {root});
    } catch (...) {
        // Empty when the failure came before the first object was created.
        if (root.Get()) EngineAccess::DestroyNow(*root);
        throw;
    }
    return root;
}

namespace {

// The object or component a reference names on `obj`.
Ref<RefCounted> Pick(SceneObject& obj, const json& form, const rt::Type* expected, const std::string& path) {
    // A "type" in the reference wins. Otherwise the field's expected type is used if it is a
    // component type, and failing that the scene object itself is meant.
    const rt::Type* type = nullptr;
    if (auto t = form.find("type"); t != form.end() && !t->is_null()) {
        if (!t->is_string()) throw FormatException("the reference's \"type\" must be a type name");
        type = rt::FindType(t->get<std::string>());
        if (!type) throw FormatException("unknown type '" + t->get<std::string>() + "'");
    } else if (expected && expected->IsAssignableTo(rt::TypeOf<Component>())) {
        type = expected;
    }
    if (!type || type->IsAssignableTo(rt::TypeOf<SceneObject>())) return Ref<RefCounted>(&obj);
    if (!type->IsAssignableTo(rt::TypeOf<Component>()))
        throw FormatException("'" + type->FullName() + "' is not a scene object or component type");
    auto c = obj.GetComponent(type);
    if (!c.Get()) throw FormatException("'" + path + "' has no " + type->FullName());
    return c;
}

// References by path from the top-level objects of a file.
class PathReferences : public rt::ReferenceContext {
public:
    explicit PathReferences(const std::vector<Ref<SceneObject>>& tops) : tops_(tops) {}

    // The part before the first slash names a top-level object and the rest is looked up below it:
    // "Canvas/Panel/Title" takes the top object "Canvas" and finds "Panel/Title" from its
    // transform. Without a slash the top object itself is meant.
    Ref<RefCounted> Resolve(const json& form, const rt::Type* expected) override {
        auto r = form.find("$ref");
        if (r == form.end() || !r->is_string()) throw FormatException("a reference needs a \"$ref\" path");
        std::string path = r->get<std::string>();
        std::string_view rest = path;
        auto slash = rest.find('/');
        std::string_view top = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        for (auto& t : tops_) {
            if (!t.Get() || t->Name() != top) continue;
            SceneObject* found = t.Get();
            if (!rest.empty()) {
                auto ft = t->GetTransform()->Find(rest);
                // Several top objects may share a name, so one that lacks the rest of the path is
                // passed over. Once a path matches, though, a missing component is an error and
                // the search does not go on.
                if (!ft.Get()) continue;
                found = ft->OwnerObject();
            }
            return Pick(*found, form, expected, path);
        }
        throw FormatException("no object at '" + path + "'");
    }
    json Describe(const RefCounted&) override {
        throw InvalidOperationException("references are not written back to files");
    }

private:
    // Not a copy: the caller's list must outlive this context.
    const std::vector<Ref<SceneObject>>& tops_;
};

// References of a copy: written as indices into a table of the originals'
// targets, read back as the copies of targets inside the original.
class CopyReferences : public rt::ReferenceContext {
public:
    explicit CopyReferences(const SceneObject& original) : original_(original) {}
    // Must come between the two halves of a copy: Describe fills the table first, and Resolve then
    // reads the indices back. Without a copy set, Map finds nothing and Resolve would hand out the
    // original objects.
    void SetCopy(SceneObject& copy) { copy_ = &copy; }

    json Describe(const RefCounted& target) override {
        auto* o = dynamic_cast<const Object*>(&target);
        if (!o) throw InvalidOperationException("only engine objects can be referenced");
        // A target has one entry, so fields that point at the same object get the same index. The
        // Ref in the table also keeps the target's memory valid until Resolve looks at it.
        for (size_t i = 0; i < table_.size(); ++i)
            if (table_[i].Get() == o) return {{"$id", i}};
        table_.emplace_back(const_cast<Object*>(o));
        return {{"$id", table_.size() - 1}};
    }

    Ref<RefCounted> Resolve(const json& form, const rt::Type*) override {
        auto id = form.find("$id");
        if (id == form.end() || !id->is_number_unsigned() || id->get<size_t>() >= table_.size())
            throw FormatException("a reference of a copy names no object");
        Object* target = table_[id->get<size_t>()].Get();
        // A reference to a destroyed object becomes none in the copy.
        if (!target->IsAlive()) return {};
        if (auto* so = dynamic_cast<SceneObject*>(target)) {
            SceneObject* mapped = Map(*so);
            // A target outside the original has no counterpart, so the copy refers to the same
            // object as the original does.
            return Ref<RefCounted>(mapped ? mapped : so);
        }
        if (auto* c = dynamic_cast<Component*>(target); c && c->OwnerObject()) {
            SceneObject* mapped = Map(*c->OwnerObject());
            if (!mapped) return Ref<RefCounted>(c);
            // The same place among the components of its exact type.
            const std::type_info& exact = typeid(*static_cast<const Component*>(c));
            // Counts the components of the same type that stand before the target. With A, B, A, B
            // and the second B as target, nth is 1, and the loop below passes one B in the copy
            // before it returns the next. Types must match exactly, so derived classes are not
            // counted.
            int nth = 0;
            for (auto& other : EngineAccess::Components(*c->OwnerObject())) {
                const Component& o = *other;
                if (&o == c) break;
                if (typeid(o) == exact) ++nth;
            }
            for (auto& other : EngineAccess::Components(*mapped)) {
                const Component& o = *other;
                if (typeid(o) == exact && nth-- == 0) return Ref<RefCounted>(other.Get());
            }
            return {};  // the component was not copied
        }
        return Ref<RefCounted>(target);
    }

private:
    // The copy of an object inside the original, or null.
    SceneObject* Map(const SceneObject& obj) const {
        // Notes the sibling index at each step up to the original's root, then follows the indices
        // down the copy in reverse. For the second child of the root's first child the way up
        // notes 1, 0 and the way down reads 0, 1. The original itself leaves the list empty and
        // maps to the copy's root. This works only while children keep their order in the copy.
        std::vector<int> indices;
        const Transform* t = EngineAccess::TransformOf(obj);
        const Transform* top = EngineAccess::TransformOf(original_);
        while (t && t != top) {
            const Transform* p = EngineAccess::ParentOf(*t);
            // The top of the hierarchy was reached without meeting the original, so the object
            // lies outside it.
            if (!p) return nullptr;
            auto& siblings = EngineAccess::Children(*p);
            int i = 0;
            while (i < static_cast<int>(siblings.size()) && siblings[static_cast<size_t>(i)].Get() != t) ++i;
            indices.push_back(i);
            t = p;
        }
        if (!t || !copy_) return nullptr;
        const Transform* c = EngineAccess::TransformOf(*copy_);
        for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
            auto& children = EngineAccess::Children(*c);
            if (*it >= static_cast<int>(children.size())) return nullptr;
            c = children[static_cast<size_t>(*it)].Get();
        }
        return c->OwnerObject();
    }

    const SceneObject& original_;
    SceneObject* copy_ = nullptr;
    std::vector<Ref<Object>> table_;
};

// The caller opens a ReferenceContext::Scope first; the references inside the values are resolved
// through it.
void SetPending(ReferenceFixups& fixups) {
    // Moved out first, so the caller's list is empty even when a field throws, and no entry is set
    // twice.
    auto pending = std::move(fixups.pending);
    fixups.pending.clear();
    for (auto& p : pending) {
        try {
            p.field->SetValue(*p.component, p.value);
        } catch (const std::exception& e) {
            Fail(p.where, "field '" + p.field->name + "' of '" + p.component->GetType()->FullName() + "': " + e.what());
        }
    }
}

}  // namespace

// To be called once all the objects in `tops` are built, since a path may lead into any of them.
void ResolveReferences(ReferenceFixups& fixups, const std::vector<Ref<SceneObject>>& tops) {
    if (fixups.pending.empty()) return;
    PathReferences context(tops);
    rt::ReferenceContext::Scope scope(context);
    SetPending(fixups);
}

// Describes the original and builds a new tree from the result. One context serves both halves,
// because the indices written into the description mean nothing without its table.
Ref<SceneObject> CopyDormantObject(const SceneObject& original) {
    CopyReferences context(original);
    json description;
    {
        // Closed before the build starts; references are needed again only when the copy exists.
        rt::ReferenceContext::Scope scope(context);
        description = DescribeObject(original);
    }
    ReferenceFixups fixups;
    // Handing over `fixups` keeps the build from resolving the references itself, which it would
    // do as paths. The copy is held to the same depth and object limits as any description, with
    // its count starting at 0.
    auto copy = BuildDormantObject(description, original.Name(), nullptr, &fixups);
    try {
        context.SetCopy(*copy);
        rt::ReferenceContext::Scope scope(context);
        SetPending(fixups);
    } catch (...) {
        // The build has already returned, so its own clean-up no longer covers the tree.
        EngineAccess::DestroyNow(*copy);
        throw;
    }
    return copy;
}

// Writes an object and, by recursion, its children in the form that Build reads. What cannot be
// written is left out with a warning or silently, so a copy may hold less than its original.
json DescribeObject(const SceneObject& obj) {
    json d = json::object();
    d["name"] = obj.Name();
    d["active"] = obj.ActiveSelf();
    d["layer"] = obj.Layer();
    d["tag"] = obj.Tag();
    auto t = obj.GetTransform();
    glm::vec3 p = t->LocalPosition(), s = t->LocalScale();
    glm::quat q = t->LocalRotation();
    // In the order x, y, z, w that Build expects for 'rotation'.
    float qv[4] = {q.x, q.y, q.z, q.w};
    d["transform"] = {{"position", Vec(&p.x, 3)}, {"rotation", Vec(qv, 4)}, {"scale", Vec(&s.x, 3)}};
    // Writing this member is what makes Build give the new object a RectTransform again.
    if (auto* r = dynamic_cast<const RectTransform*>(t.Get())) {
        glm::vec2 amin = r->AnchorMin(), amax = r->AnchorMax(), pv = r->Pivot(), sd = r->SizeDelta(),
                  ap = r->AnchoredPosition();
        d["rectTransform"] = {{"anchorMin", Vec(&amin.x, 2)},
                              {"anchorMax", Vec(&amax.x, 2)},
                              {"pivot", Vec(&pv.x, 2)},
                              {"sizeDelta", Vec(&sd.x, 2)},
                              {"anchoredPosition", Vec(&ap.x, 2)}};
    }
    json comps = json::array();
    for (auto& c : EngineAccess::Components(obj)) {
        // Already written above, and a new object gets its transform on creation.
        if (dynamic_cast<const Transform*>(c.Get())) continue;
        const rt::Type* type = c->GetType();
        const Component& component = *c;
        // If GetType() names another class than the object's real one, building from that name
        // would make a component of the wrong type.
        if (type->TypeInfo() != typeid(component) || !type->CanCreate()) {
            Console::Warning("'" + obj.Name() + "': a component of unregistered type " + typeid(component).name() +
                             " cannot be copied; skipped.");
            continue;
        }
        json cd = {{"type", type->FullName()}};
        if (auto* b = dynamic_cast<const Behaviour*>(c.Get())) cd["enabled"] = b->Enabled();
        json fields = json::object();
        for (const rt::FieldInfo* f : type->Fields()) {
            // Caught field by field, so one that cannot be written does not cost the component its
            // other fields.
            try {
                fields[f->name] = f->GetValue(*c);
            } catch (const NotImplementedException&) {
                // Fields that do not convert to JSON (references) are not copied.
            } catch (const std::exception& e) {
                Console::Warning("'" + obj.Name() + "': field '" + f->name + "' of '" + type->FullName() +
                                 "' is not copied: " + e.what());
            }
        }
        if (!fields.empty()) cd["fields"] = std::move(fields);
        comps.push_back(std::move(cd));
    }
    if (!comps.empty()) d["components"] = std::move(comps);
    json children = json::array();
    // Children are written in sibling order, which the index paths in CopyReferences depend on.
    for (auto& ct : EngineAccess::Children(*t))
        if (ct->OwnerObject()) children.push_back(DescribeObject(*ct->OwnerObject()));
    if (!children.empty()) d["children"] = std::move(children);
    return d;
}

}  // namespace vorn::engine
