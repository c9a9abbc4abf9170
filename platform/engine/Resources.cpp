/*
 * Turns a checked resource path into a live object, reading its JSON file on the first request and
 * keeping the result in a shared cache. Load picks the asset or template reader from the requested
 * type, and both go through Cached, which handles lookup, missing files and self-reference.
 * Reading can lead back into loading, so the set of keys being read matters as much as the cache
 * itself.
 */
#include "platform/engine/Resources.h"

#include <filesystem>
#include <map>
#include <set>

#include "platform/engine/Application.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/ObjectDescription.h"
#include "platform/rt/Exception.h"

namespace vorn::engine {
namespace {

std::map<std::string, Ref<Object>, std::less<>>& Cache() {
    // Allocated once and never freed, so the references are not released during static
    // destruction.
    static auto* cache = new std::map<std::string, Ref<Object>, std::less<>>();
    return *cache;
}

void CheckPath(std::string_view path) {
    if (path.empty() || path.size() > 256)
        throw ArgumentException("Invalid resource path '" + std::string(path) + "'.");
    if (path.front() == '/' || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        throw ArgumentException("Invalid resource path '" + std::string(path) + "'.");
    size_t start = 0;
    // The bound includes path.size() so that a trailing slash is caught: for "a/" the last round
    // starts at 2 and sees an empty segment.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view seg = path.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..")
            throw ArgumentException("Invalid resource path '" + std::string(path) + "'.");
        start = end + 1;
    }
}

std::string FileOf(std::string_view path, const char* extension) {
    return (std::filesystem::path(Application::DataPath()) / "Resources" / (std::string(path) + extension)).string();
}

std::string LastSegment(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Ref<Object> ReadAsset(std::string_view path, const std::string& file) {
    auto doc = ReadJsonFile(file);
    if (!doc.is_object()) throw FormatException(file + ": a settings asset must be a JSON object");
    auto typeIt = doc.find("type");
    if (typeIt == doc.end() || !typeIt->is_string()) throw FormatException(file + ": missing 'type'");
    const rt::Type* type = rt::FindType(typeIt->get<std::string>());
    if (!type) throw FormatException(file + ": unknown type '" + typeIt->get<std::string>() + "'");
    // The type name comes from the file, so it is checked before anything is created; the cast
    // below relies on it.
    if (!type->IsAssignableTo(rt::TypeOf<SettingsAsset>()) || !type->CanCreate())
        throw FormatException(file + ": '" + type->FullName() + "' is not a settings asset that can be created");
    auto asset = RefCast<Object>(type->Create());
    asset->SetName(LastSegment(path));
    if (auto f = doc.find("fields"); f != doc.end()) {
        if (!f->is_object()) throw FormatException(file + ": 'fields' must be an object");
        // Nested records and references ({"resource": path}) are read through the settings context.
        SettingsReferenceContext context(file);
        // The scope must be in place before ReadFields, because reference fields are resolved
        // through the installed context.
        rt::ReferenceScope scope(context);
        try {
            rt::ReadFields(*asset, type, *f);
        } catch (const std::exception& e) {
            // Wrapped again so that the message names the file, whatever kind of exception the
            // field reader threw.
            throw FormatException(file + ": " + e.what());
        }
    }
    return asset;
}

Ref<Object> ReadTemplate(std::string_view path, const std::string& file) {
    auto doc = ReadJsonFile(file);
    // Only a missing name is filled in. A document that is not an object goes on unchanged to
    // BuildDormantObject.
    if (doc.is_object() && !doc.contains("name")) doc["name"] = LastSegment(path);
    return BuildDormantObject(doc, file);
}

Ref<Object> Cached(std::string_view path, const char* extension,
                   Ref<Object> (*read)(std::string_view, const std::string&)) {
    // The extension is part of the key, so an asset and a template with the same path are separate
    // entries, such as ".asset.json:UI/Popup" and ".template.json:UI/Popup".
    std::string key = std::string(extension) + ":" + std::string(path);
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it != cache.end() && it->second->IsAlive()) return it->second;
    // Not read yet, or destroyed since: read the file again.
    std::string file = FileOf(path, extension);
    std::error_code ec;
    // A missing file gives an empty reference and is not cached, so a file added later is found by
    // the next call.
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    // A resource that references itself, directly or through others, would be read forever.
    static auto* reading = new std::set<std::string, std::less<>>();
    if (!reading->insert(key).second) throw FormatException(file + ": the resource references itself");
    Ref<Object> obj;
    try {
        obj = read(path, file);
    } catch (...) {
        // The key must leave the set on failure too, or every later attempt would be reported as a
        // self-reference.
        reading->erase(key);
        throw;
    }
    reading->erase(key);
    // Replaces the entry of a destroyed object, which a plain insert would leave in place. The key
    // is moved here, so this has to come after the erase above.
    cache.insert_or_assign(std::move(key), obj);
    return obj;
}

}  // namespace

Ref<Object> Resources::Load(std::string_view path, const rt::Type* type) {
    CheckPath(path);
    const rt::Type* asset = rt::TypeOf<SettingsAsset>();
    const rt::Type* object = rt::TypeOf<SceneObject>();
    const rt::Type* component = rt::TypeOf<Component>();
    bool any = !type || type == rt::TypeOf<Object>() || type == rt::TypeOf<RefCounted>();
    if (any || type->IsAssignableTo(asset)) {
        // With any type allowed the asset is tried first, so it wins over a template of the same
        // path. A request for a specific asset type ends here, even when the file holds another
        // type.
        auto a = Cached(path, ".asset.json", &ReadAsset);
        if (a && (any || a->GetType()->IsAssignableTo(type))) return a;
        if (!any) return {};
    }
    if (any || type->IsAssignableTo(object)) return Cached(path, ".template.json", &ReadTemplate);
    if (type->IsAssignableTo(component)) {
        // The component returned belongs to the cached template itself, not to a copy, so changes
        // to it show in later instances.
        auto t = RefCast<SceneObject>(Cached(path, ".template.json", &ReadTemplate));
        return t ? Ref<Object>(t->GetComponent(type)) : Ref<Object>();
    }
    return {};
}

void Resources::UnloadAll() {
    // The entries are moved out first, so a load triggered while objects are being destroyed fills
    // the new cache and does not disturb this loop. The clear is needed because a moved-from map
    // has no guaranteed content.
    auto cache = std::move(Cache());
    Cache().clear();
    for (auto& [key, obj] : cache)
        if (obj->IsAlive()) EngineAccess::DestroyNow(*obj);
}

}  // namespace vorn::engine
