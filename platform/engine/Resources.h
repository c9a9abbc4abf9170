#pragma once
// Built-in resources, read from <app-dir>/Resources/ by path without
// extension ("GlobalSetting", "UI/Popup"):
//
//   <path>.asset.json     a settings asset:
//                         { "type": "VornGame.Loader.GlobalSetting", "fields": { "isEnglish": true } }
//   <path>.template.json  a scene-object template (an object description,
//                         see ObjectDescription.h); Instantiate makes live copies.
//
// A resource is read once and then answered from the cache. Its name is the
// last path segment unless the description names it.

#include <string_view>

#include "platform/engine/Object.h"
#include "platform/engine/SettingsAsset.h"

namespace vorn::engine {

class Resources {
public:
    // The resource at `path` if it is (or, for a component type, its template
    // carries) a `type`; null type means any. None when there is no such
    // resource. Throws ArgumentException for a path with empty, "." or ".."
    // segments, a backslash or a leading "/"; FormatException for a broken file.
    static Ref<Object> Load(std::string_view path, const rt::Type* type = nullptr);
    template <class T>
    static Ref<T> Load(std::string_view path) {
        return RefCast<T>(Load(path, rt::TypeOf<T>()));
    }
    // Drops the cache (templates are destroyed).
    static void UnloadAll();
};

}  // namespace vorn::engine
