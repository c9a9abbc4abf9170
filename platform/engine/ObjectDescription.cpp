#include "platform/engine/ObjectDescription.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <typeinfo>

#include "platform/engine/EngineInternal.h"
#include "platform/engine/Scene.h"
#include "platform/rt/Exception.h"

namespace vorn::engine {

using nlohmann::json;

json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException("Could not open '" + path + "'.");
    in.seekg(0, std::ios::end);
    auto size = static_cast<std::streamoff>(in.tellg());
    if (size < 0) throw IOException("Could not read '" + path + "'.");
    if (static_cast<std::size_t>(size) > kMaxDescriptionBytes)
        throw FormatException("'" + path + "' is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes.");
    in.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), size)) throw IOException("Could not read '" + path + "'.");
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

const json* Member(const json& o, const char* key, json::value_t kind, const std::string& where) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    bool ok = it->type() == kind || (kind == json::value_t::number_float && it->is_number()) ||
              (kind == json::value_t::number_integer && it->is_number_integer());
    if (!ok) Fail(where, std::string("'") + key + "' has the wrong type");
    return &*it;
}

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
        if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
            Fail(where, std::string("'") + key + "' holds a number out of range");
        out[i] = static_cast<float>(d);
    }
    return out;
}

void ApplyFields(Component& c, const json& fields, const std::string& where) {
    const rt::Type* type = c.GetType();
    for (auto& [name, value] : fields.items()) {
        const rt::FieldInfo* f = type->GetField(name);
        if (!f) {
            Console::Warning(where + ": '" + type->FullName() + "' has no public field '" + name + "'; skipped.");
            continue;
        }
        try {
            f->SetValue(c, value);
        } catch (const std::exception& e) {
            Fail(where, "field '" + name + "' of '" + type->FullName() + "': " + e.what());
        }
    }
}

void Build(const json& d, SceneObject* parent, Ref<SceneObject>& out, const std::string& where, int depth, int& count) {
    if (!d.is_object()) Fail(where, "an object description must be a JSON object");
    if (depth > kMaxObjectDepth) Fail(where, "objects are nested deeper than " + std::to_string(kMaxObjectDepth));
    if (++count > kMaxObjectCount) Fail(where, "more than " + std::to_string(kMaxObjectCount) + " objects");

    std::string name = "SceneObject";
    if (auto* n = Member(d, "name", json::value_t::string, where)) name = n->get<std::string>();
    const json* rect = Member(d, "rectTransform", json::value_t::object, where);
    auto obj = EngineAccess::NewDormant(name, rect != nullptr);
    if (!out.Get()) out = obj;  // the caller can tear the partial tree down on failure
    std::string here = where + "/" + name;
    auto t = obj->GetTransform();
    if (parent) t->SetParent(parent->GetTransform().Get(), false);

    if (auto* a = Member(d, "active", json::value_t::boolean, here)) obj->SetActive(a->get<bool>());
    if (auto* l = Member(d, "layer", json::value_t::number_integer, here)) obj->SetLayer(l->get<int>());
    if (auto* g = Member(d, "tag", json::value_t::string, here)) obj->SetTag(g->get<std::string>());
    if (rect) {
        // Layout first: the transform's position below is then taken as it stands.
        auto* r = static_cast<RectTransform*>(t.Get());
        r->SetAnchorMin(Vec<2>(*rect, "anchorMin", r->AnchorMin(), here));
        r->SetAnchorMax(Vec<2>(*rect, "anchorMax", r->AnchorMax(), here));
        r->SetPivot(Vec<2>(*rect, "pivot", r->Pivot(), here));
        r->SetSizeDelta(Vec<2>(*rect, "sizeDelta", r->SizeDelta(), here));
    }
    if (auto* tr = Member(d, "transform", json::value_t::object, here)) {
        t->SetLocalPosition(Vec<3>(*tr, "position", glm::vec3(0.0f), here));
        if (tr->contains("euler")) {
            t->SetLocalEulerAngles(Vec<3>(*tr, "euler", glm::vec3(0.0f), here));
        } else {
            glm::vec4 q = Vec<4>(*tr, "rotation", glm::vec4(0, 0, 0, 1), here);
            t->SetLocalRotation(glm::quat(q.w, q.x, q.y, q.z));
        }
        t->SetLocalScale(Vec<3>(*tr, "scale", glm::vec3(1.0f), here));
    }
    if (rect && rect->contains("anchoredPosition")) {
        auto* r = static_cast<RectTransform*>(t.Get());
        r->SetAnchoredPosition(Vec<2>(*rect, "anchoredPosition", glm::vec2(0.0f), here));
    }

    if (auto* comps = Member(d, "components", json::value_t::array, here)) {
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
            if (!type->IsAssignableTo(rt::TypeOf<Component>()) || !type->CanCreate())
                Fail(at, "'" + type->FullName() + "' is not a component that can be created");
            auto c = obj->AddComponent(type);
            if (auto* f = Member(cd, "fields", json::value_t::object, at)) ApplyFields(*c, *f, at);
            if (auto* e = Member(cd, "enabled", json::value_t::boolean, at))
                if (auto* b = dynamic_cast<Behaviour*>(c.Get())) b->SetEnabled(e->get<bool>());
        }
    }
    if (auto* children = Member(d, "children", json::value_t::array, here)) {
        for (auto& cd : *children) {
            Ref<SceneObject> ignored;
            Build(cd, obj.Get(), ignored, here, depth + 1, count);
        }
    }
}

json Vec(const float* v, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}

}  // namespace

Ref<SceneObject> BuildDormantObject(const json& d, const std::string& where, int* count) {
    int local = 0;
    int& n = count ? *count : local;
    Ref<SceneObject> root;
    try {
        Build(d, nullptr, root, where, 0, n);
    } catch (...) {
        if (root.Get()) EngineAccess::DestroyNow(*root);
        throw;
    }
    return root;
}

json DescribeObject(const SceneObject& obj) {
    json d = json::object();
    d["name"] = obj.Name();
    d["active"] = obj.ActiveSelf();
    d["layer"] = obj.Layer();
    d["tag"] = obj.Tag();
    auto t = obj.GetTransform();
    glm::vec3 p = t->LocalPosition(), s = t->LocalScale();
    glm::quat q = t->LocalRotation();
    float qv[4] = {q.x, q.y, q.z, q.w};
    d["transform"] = {{"position", Vec(&p.x, 3)}, {"rotation", Vec(qv, 4)}, {"scale", Vec(&s.x, 3)}};
    if (auto* r = dynamic_cast<const RectTransform*>(t.Get())) {
        glm::vec2 amin = r->AnchorMin(), amax = r->AnchorMax(), pv = r->Pivot(), sd = r->SizeDelta();
        d["rectTransform"] = {{"anchorMin", Vec(&amin.x, 2)},
                              {"anchorMax", Vec(&amax.x, 2)},
                              {"pivot", Vec(&pv.x, 2)},
                              {"sizeDelta", Vec(&sd.x, 2)}};
        // The position is already in the transform.
    }
    json comps = json::array();
    for (auto& c : EngineAccess::Components(obj)) {
        if (dynamic_cast<const Transform*>(c.Get())) continue;
        const rt::Type* type = c->GetType();
        const Component& component = *c;
        if (type->TypeInfo() != typeid(component) || !type->CanCreate()) {
            Console::Warning("'" + obj.Name() + "': a component of unregistered type " + typeid(component).name() +
                             " cannot be copied; skipped.");
            continue;
        }
        json cd = {{"type", type->FullName()}};
        if (auto* b = dynamic_cast<const Behaviour*>(c.Get())) cd["enabled"] = b->Enabled();
        json fields = json::object();
        for (const rt::FieldInfo* f : type->Fields()) {
            try {
                fields[f->name] = f->GetValue(*c);
            } catch (const std::exception&) {
                // Fields that do not convert to JSON (references) are not copied.
            }
        }
        if (!fields.empty()) cd["fields"] = std::move(fields);
        comps.push_back(std::move(cd));
    }
    if (!comps.empty()) d["components"] = std::move(comps);
    json children = json::array();
    for (auto& ct : EngineAccess::Children(*t))
        if (ct->OwnerObject()) children.push_back(DescribeObject(*ct->OwnerObject()));
    if (!children.empty()) d["children"] = std::move(children);
    return d;
}

}  // namespace vorn::engine
