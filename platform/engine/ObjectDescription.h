#pragma once
// Scene objects as JSON, the form used by scene files and templates:
//
//   {
//     "name": "Canvas", "active": true, "layer": 5, "tag": "Untagged",
//     "transform": { "position": [0, 0, 0], "rotation": [0, 0, 0, 1],   // quaternion x, y, z, w
//                    "euler": [0, 90, 0], "scale": [1, 1, 1] },          // euler: degrees, instead of rotation
//     "rectTransform": { "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//                        "sizeDelta": [0, 0], "anchoredPosition": [0, 0] },  // makes it a RectTransform
//     "components": [ { "type": "VornGame.Loader.Boot", "enabled": true, "fields": { "name": value } } ],
//     "children": [ { ... } ]
//   }
//
// Every member is optional. Components are created by full runtime type name
// and their registered public fields are set before they wake. A component
// listed after one that required it (RequiredComponentAttribute) takes the
// place of the one added for the requirement. An unknown component type or
// field is skipped with a warning; anything else malformed is a
// FormatException naming the place.
//
// A field holding object references (rt/ObjectReference.h) names its object
// by a path from the top of the file: the first segment is a top-level object
// (a root of the scene, the template's root), the rest are child names
// ("Canvas/Panel/Title"); "type" picks a component of that object, and without
// it a field of a component type takes the object's first component of that
// type. Reference fields are set once every object of the file exists, still
// before anything wakes; a path that names nothing is a FormatException
// naming the place.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/SceneObject.h"

namespace vorn::engine {

inline constexpr int kMaxObjectDepth = 64;
inline constexpr int kMaxObjectCount = 100000;
inline constexpr std::size_t kMaxDescriptionBytes = 16u << 20;
// Each object level takes two levels of JSON (object, children), and field values nest a little.
inline constexpr int kMaxJsonDepth = 2 * kMaxObjectDepth + 32;

// Reads a JSON file of at most kMaxDescriptionBytes nested at most kMaxJsonDepth deep (scenes, settings
// assets, templates, app.json); IOException when it cannot be read, FormatException when it is not such JSON.
nlohmann::json ReadJsonFile(const std::string& path);

// Reference fields waiting for the rest of their file.
struct ReferenceFixups {
    struct Pending {
        Ref<Component> component;
        const rt::FieldInfo* field;
        nlohmann::json value;
        std::string where;
    };
    std::vector<Pending> pending;
};

// A dormant object tree (no callbacks run, in no scene) from its description.
// `where` names the source in errors. `count` adds up objects across calls.
// Reference fields go to `fixups` when given (several top-level objects, as
// in a scene), else they are resolved within this tree before returning.
Ref<SceneObject> BuildDormantObject(const nlohmann::json& description, const std::string& where, int* count = nullptr,
                                    ReferenceFixups* fixups = nullptr);
// Sets the waiting fields, with paths starting at the top-level objects `tops`.
void ResolveReferences(ReferenceFixups& fixups, const std::vector<Ref<SceneObject>>& tops);

// The description of an object tree (registered fields only; reference
// fields only while a reference context is installed). A field whose value throws NotImplementedException
// (it has no JSON form) is left out silently; any other failure is left out with a warning naming the
// object and the field.
nlohmann::json DescribeObject(const SceneObject& obj);

// A dormant copy of a live object or template: references to objects inside
// the original lead to their copies, others to the same objects.
Ref<SceneObject> CopyDormantObject(const SceneObject& original);

}  // namespace vorn::engine
