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
// and their registered public fields are set before they wake. An unknown
// component type or field is skipped with a warning; anything else malformed
// is a FormatException naming the place.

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

// A dormant object tree (no callbacks run, in no scene) from its description.
// `where` names the source in errors. `count` adds up objects across calls.
Ref<SceneObject> BuildDormantObject(const nlohmann::json& description, const std::string& where, int* count = nullptr);

// The description of an object tree (registered fields only). A field whose value throws
// InvalidCastException (it has no JSON form) is left out silently; any other failure is left out with a
// warning naming the object and the field.
nlohmann::json DescribeObject(const SceneObject& obj);

}  // namespace vorn::engine
