// A tiny code module: one attribute, one class carrying it with a field and
// a static entry point that reports through the engine console.
#include "platform/rt/Console.h"
#include "platform/rt/Module.h"

namespace Sample {

class TagAttribute : public vorn::rt::Attribute {
    VORN_CLASS(TagAttribute, vorn::rt::Attribute)
    TagAttribute() = default;
    explicit TagAttribute(std::string t) : tag(std::move(t)) {}
    std::string tag;
};

class Greeter : public vorn::RefCounted {
    VORN_CLASS(Greeter, vorn::RefCounted)
    int count = 3;
    std::string greeting = "hello";
    static void Start() { vorn::engine::Console::Log("sample module started"); }
};

}  // namespace Sample

VORN_MODULE("Tests.SampleModule");
VORN_TYPE(Sample::TagAttribute).Field("tag", &Sample::TagAttribute::tag);
VORN_TYPE(Sample::Greeter)
    .Attr<Sample::TagAttribute>("first")
    .Field("count", &Sample::Greeter::count)
    .Field("greeting", &Sample::Greeter::greeting)
    .Method("Start", &Sample::Greeter::Start);
