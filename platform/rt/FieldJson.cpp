/*
 * Copies registered fields between objects and JSON by looking them up in the Type. Setting a
 * field that holds a record can re-enter ReadFields, so a per-thread stack of field names grows by
 * one for each level. The innermost failure is wrapped once with the full dotted path, and outer
 * levels rethrow it as it is.
 */
#include "platform/rt/FieldJson.h"

#include <vector>

namespace vorn::rt {
namespace {

// Borrowed pointers: each name must outlive the PathSegment that pushed it.
thread_local std::vector<const std::string*> fieldPath;

// A failure already named by its field path; outer records pass it on unchanged.
class FieldError : public FormatException {
public:
    using FormatException::FormatException;
};

struct PathSegment {
    explicit PathSegment(const std::string& name) { fieldPath.push_back(&name); }
    ~PathSegment() { fieldPath.pop_back(); }
    PathSegment(const PathSegment&) = delete;
    PathSegment& operator=(const PathSegment&) = delete;
};

}  // namespace

std::string CurrentFieldPath() {
    std::string path;
    for (const std::string* segment : fieldPath) {
        if (!path.empty()) path += '.';
        path += *segment;
    }
    return path;
}

// Fields without a member in `json` keep their values. Nothing is rolled back on failure, so
// fields set before the failing one stay changed.
void ReadFields(RefCounted& object, const Type* type, const nlohmann::json& json) {
    if (!json.is_object())
        throw FormatException("a " + type->FullName() + " must be a JSON object, not " + json.type_name());
    if (!type->IsRegistered())
        throw FormatException(type->FullName() + " is not a registered type, so its fields cannot be read");
    for (auto it = json.begin(); it != json.end(); ++it) {
        const FieldInfo* field = type->GetField(it.key());
        if (!field) {
            if (ReferenceContext* context = ReferenceContext::Current()) context->UnknownField(*type, it.key());
            continue;
        }
        // Declared outside the try block so that the name is still on the path when the handler
        // below builds its message.
        PathSegment segment(field->name);
        try {
            field->SetValue(object, it.value());
        } catch (const FieldError&) {
            // Without this handler a nested error would gain a prefix at each level, as in "field
            // 'a': field 'a.b': ...".
            throw;
        } catch (const std::exception& e) {
            throw FieldError("field '" + CurrentFieldPath() + "': " + e.what(), std::current_exception());
        }
    }
}

nlohmann::json WriteFields(const RefCounted& object, const Type* type) {
    // Starts as an object so that a type without fields gives {} and not null.
    nlohmann::json out = nlohmann::json::object();
    for (const FieldInfo* field : type->Fields()) out[field->name] = field->GetValue(object);
    return out;
}

namespace detail {

Ref<RefCounted> ReadReference(const nlohmann::json& json, const Type* expected) {
    Ref<RefCounted> object = ResolveReference(json, expected);
    // The Ref serializer dereferences the result when its type is wrong, so an empty one must not
    // leave here.
    if (!object.Get()) throw FormatException("the reference " + json.dump() + " resolved to nothing");
    return object;
}

nlohmann::json WriteReference(const RefCounted& object) { return DescribeReference(&object); }

void ThrowNotCreatable(const Type* type) {
    throw FormatException("a record of class " + type->FullName() + " cannot be created");
}

void ThrowWrongReference(const RefCounted& object, const Type* expected) {
    throw FormatException("the reference names a " + object.GetType()->FullName() + ", not a " + expected->FullName());
}

}  // namespace detail
}  // namespace vorn::rt
