/*
 * Registers a small family of fixture types and checks what the runtime type system reports about
 * them: names, bases, attributes, fields as JSON, and static and instance methods. The classes
 * declare themselves with VORN_CLASS, and the VORN_TYPE chains at file scope add the attributes
 * and members that the tests look up by name. The order in those chains matters, since attributes
 * and fields are expected back in it. References inside fields need a ReferenceContext, which the
 * last test supplies.
 */
#include <gtest/gtest.h>

#include "platform/rt/Module.h"
#include "platform/rt/Type.h"

namespace Fixture {

enum class Mode { Off, On };
// Gives the enumerators their names, so a field of this type is read and written as text such as
// "On".
VORN_ENUM(Mode, Off, On)

class Marker : public vorn::rt::Attribute {
    // Keeps the default for repeats, so a Marker on a derived type hides the one on its base.
    VORN_CLASS(Marker, vorn::rt::Attribute)
    explicit Marker(int v = 0) : value(v) {}
    int value;
};
class Many : public vorn::rt::Attribute {
    VORN_CLASS(Many, vorn::rt::Attribute)
    explicit Many(int v = 0) : value(v) {}
    // Lets the values of base and derived type stand side by side: Square reports both 20 and 10.
    bool AllowMultiple() const override { return true; }
    int value;
};
class Private : public vorn::rt::Attribute {
    VORN_CLASS(Private, vorn::rt::Attribute)
    bool Inherited() const override { return false; }
};

// The pure virtual Area makes this type abstract: its Type object exists and can be looked up, but
// Create on it throws.
class Shape : public vorn::RefCounted {
    VORN_CLASS(Shape, vorn::RefCounted)
    // Held by reference in fields, as engine objects are.
    using FieldsByReference = void;
    virtual double Area() const = 0;
    std::string label = "shape";
};
class Square : public Shape {
    VORN_CLASS(Square, Shape)
    double Area() const override { return side * side; }
    void Grow() { side *= 2; }
    void Count() const { ++counted; }
    // Shared by all instances and not cleared between tests. The tests expect exactly 1 here and
    // in resets, so another test that invokes Count or Reset would upset them.
    static inline int counted = 0;
    double side = 2;
    Mode mode = Mode::Off;
    int count = 0;
    float weight = 0;
    static void Reset() { ++resets; }
    static inline int resets = 0;
};
// Holds a single reference and a list of references, the two field shapes that the reference test
// reads and writes.
class Shapes : public vorn::RefCounted {
    VORN_CLASS(Shapes, vorn::RefCounted)
    vorn::Ref<Square> best;
    std::vector<vorn::Ref<Shape>> all;
};
class Hidden : public vorn::RefCounted {
    VORN_CLASS(Hidden, vorn::RefCounted)
protected:
    // A protected constructor still allows the type to be registered, but CanCreate then answers
    // false.
    Hidden() = default;
};

}  // namespace Fixture

VORN_MODULE("Tests.Rt");
VORN_TYPE(Fixture::Marker);
VORN_TYPE(Fixture::Many);
VORN_TYPE(Fixture::Private);
VORN_TYPE(Fixture::Shape)
    .Attr<Fixture::Marker>(1)
    .Attr<Fixture::Many>(10)
    .Attr<Fixture::Private>()
    .Field("label", &Fixture::Shape::label);
// Many is put before Marker on purpose of order: GetAttributes lists a type's own attributes as
// they are chained here, not by name or class.
VORN_TYPE(Fixture::Square)
    .Attr<Fixture::Many>(20)
    .Attr<Fixture::Marker>(2)
    .Field("side", &Fixture::Square::side)
    .Field("mode", &Fixture::Square::mode)
    .Field("count", &Fixture::Square::count)
    .Field("weight", &Fixture::Square::weight)
    .Method("Reset", &Fixture::Square::Reset)
    .Method("Grow", &Fixture::Square::Grow)
    .Method("Count", &Fixture::Square::Count);
VORN_TYPE(Fixture::Shapes).Field("best", &Fixture::Shapes::best).Field("all", &Fixture::Shapes::all);
VORN_TYPE(Fixture::Hidden);

namespace {

using vorn::rt::TypeOf;

TEST(Type, NamesBaseAndIdentity) {
    // Type objects are unique, so these tests compare their addresses; the C++ scope
    // Fixture::Square is written with a dot in the full name.
    const auto* t = TypeOf<Fixture::Square>();
    EXPECT_EQ(t->FullName(), "Fixture.Square");
    EXPECT_EQ(t->Name(), "Square");
    EXPECT_EQ(t->Namespace(), "Fixture");
    EXPECT_EQ(t->Base(), TypeOf<Fixture::Shape>());
    EXPECT_TRUE(t->IsSubclassOf(TypeOf<vorn::RefCounted>()));
    EXPECT_FALSE(TypeOf<Fixture::Shape>()->IsSubclassOf(t));
    EXPECT_TRUE(TypeOf<Fixture::Shape>()->IsAbstract());
    EXPECT_EQ(vorn::rt::FindType("Fixture.Square"), t);
    EXPECT_EQ(vorn::rt::FindModule("Tests.Rt")->GetType("Fixture.Square"), t);

    vorn::Ref<Fixture::Shape> s = vorn::MakeRef<Fixture::Square>();
    EXPECT_EQ(s->GetType(), t);  // the exact runtime type through a base reference
}

TEST(Type, CreateOnlyWithPublicParameterlessConstructor) {
    auto obj = TypeOf<Fixture::Square>()->Create();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->GetType(), TypeOf<Fixture::Square>());
    EXPECT_THROW(TypeOf<Fixture::Shape>()->Create(), vorn::InvalidOperationException);
    EXPECT_FALSE(TypeOf<Fixture::Hidden>()->CanCreate());
}

TEST(Type, AttributesOwnThenInherited) {
    auto all = TypeOf<Fixture::Square>()->GetAttributes(true);
    std::vector<std::string> got;
    for (auto& a : all) {
        std::string v = a->GetType()->Name();
        // RefCast gives an empty reference when the attribute is of another type, so at most one
        // of the two casts adds a number to the name.
        if (auto m = vorn::RefCast<Fixture::Marker>(a)) v += std::to_string(m->value);
        if (auto m = vorn::RefCast<Fixture::Many>(a)) v += std::to_string(m->value);
        got.push_back(v);
    }
    // Own in declaration order; the base's Marker is hidden by the own one,
    // Many allows multiples, Private is not inherited.
    EXPECT_EQ(got, (std::vector<std::string>{"Many20", "Marker2", "Many10"}));
    EXPECT_EQ(TypeOf<Fixture::Square>()->GetAttributes(false).size(), 2u);
    EXPECT_EQ(TypeOf<Fixture::Square>()->GetAttribute<Fixture::Marker>()->value, 2);
    // Asking for the common base Attribute matches every attribute type, so the count is the same
    // as for the unfiltered list above.
    EXPECT_EQ(TypeOf<Fixture::Square>()->GetAttributes(TypeOf<vorn::rt::Attribute>(), true).size(), 3u);
}

TEST(Type, FieldsAsJsonAndStaticMethods) {
    auto obj = TypeOf<Fixture::Square>()->Create();
    const auto* t = obj->GetType();
    std::vector<std::string> names;
    // The type's own fields come first in registration order, then those of the base, which is why
    // label is last.
    for (auto* f : t->Fields()) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"side", "mode", "count", "weight", "label"}));

    t->GetField("side")->SetValue(*obj, 3.0);
    t->GetField("mode")->SetValue(*obj, "On");
    t->GetField("label")->SetValue(*obj, "sq");
    // The cast is valid because Create on the Square type made this object.
    auto& sq = static_cast<Fixture::Square&>(*obj);
    EXPECT_DOUBLE_EQ(sq.Area(), 9.0);
    EXPECT_EQ(sq.mode, Fixture::Mode::On);
    EXPECT_EQ(t->GetField("mode")->GetValue(*obj), "On");
    EXPECT_EQ(t->GetField("label")->GetValue(*obj), "sq");
    // An enumerator name that the enum does not list throws instead of leaving some default
    // behind.
    EXPECT_THROW(t->GetField("mode")->SetValue(*obj, "Sideways"), vorn::FormatException);
    EXPECT_EQ(t->GetField("nope"), nullptr);

    // Numbers the field cannot hold are refused, not converted.
    const std::pair<const char*, double> outOfRange[] = {
        {"count", 1e300}, {"count", 2147483648.0}, {"count", -2147483649.0}, {"weight", 1e300}, {"weight", -1e39}};
    // 2147483648 is one above the largest int and -2147483649 one below the smallest, so the
    // limits are tested exactly; -1e39 is beyond the float range of about 3.4e38.
    for (auto [field, value] : outOfRange)
        EXPECT_THROW(t->GetField(field)->SetValue(*obj, value), vorn::FormatException) << field << " " << value;
    // The largest int itself must be accepted, and a double holds it exactly.
    t->GetField("count")->SetValue(*obj, 2147483647.0);
    t->GetField("weight")->SetValue(*obj, 0.5);
    EXPECT_EQ(sq.count, 2147483647);
    EXPECT_FLOAT_EQ(sq.weight, 0.5f);

    // The lookup gives a callable that compares equal to nullptr when no static method has that
    // name, so check it before calling.
    auto reset = t->GetStaticMethod("Reset");
    ASSERT_NE(reset, nullptr);
    reset();
    EXPECT_EQ(Fixture::Square::resets, 1);
    EXPECT_EQ(t->GetStaticMethod("Missing"), nullptr);
}

TEST(Type, InstanceMethodsAreFoundAlongTheBaseAndCheckTheObject) {
    auto obj = TypeOf<Fixture::Square>()->Create();
    auto& sq = static_cast<Fixture::Square&>(*obj);
    const auto* grow = TypeOf<Fixture::Square>()->GetMethod("Grow");
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->owner, TypeOf<Fixture::Square>());
    // Grow doubles the side from its initial 2 to 4.
    grow->Invoke(*obj);
    EXPECT_DOUBLE_EQ(sq.side, 4.0);
    TypeOf<Fixture::Square>()->GetMethod("Count")->Invoke(*obj);
    EXPECT_EQ(Fixture::Square::counted, 1);
    // Static methods are a separate table; the base lists none of the derived type's.
    EXPECT_EQ(TypeOf<Fixture::Square>()->GetMethod("Reset"), nullptr);
    EXPECT_EQ(TypeOf<Fixture::Shape>()->GetMethod("Grow"), nullptr);
    // Grow and Count; the static Reset is not counted.
    EXPECT_EQ(TypeOf<Fixture::Square>()->Methods().size(), 2u);
    auto other = vorn::MakeRef<Fixture::Shapes>();
    // Shapes is not a Square, so Invoke must refuse it before the member function runs on the
    // wrong kind of object.
    EXPECT_THROW(grow->Invoke(*other), vorn::InvalidCastException);
}

// A context that answers every "$ref" with one object, as a description reader would.
class OneObject : public vorn::rt::ReferenceContext {
public:
    explicit OneObject(vorn::Ref<vorn::RefCounted> o) : obj(std::move(o)) {}
    // Ignores both the reference and the expected type, so a wrong object gets through here and
    // the type check is left to the field's SetValue.
    vorn::Ref<vorn::RefCounted> Resolve(const nlohmann::json&, const vorn::rt::Type*) override { return obj; }
    nlohmann::json Describe(const vorn::RefCounted&) override { return {{"$ref", "it"}}; }
    vorn::Ref<vorn::RefCounted> obj;
};

TEST(Type, ReferenceFieldsNeedAContextAndTheRightType) {
    auto shapes = vorn::MakeRef<Fixture::Shapes>();
    const auto* best = TypeOf<Fixture::Shapes>()->GetField("best");
    const auto* all = TypeOf<Fixture::Shapes>()->GetField("all");
    const nlohmann::json ref = {{"$ref", "it"}};
    // Outside a description: null is fine, a reference form is refused, writing an object too.
    best->SetValue(*shapes, nullptr);
    EXPECT_THROW(best->SetValue(*shapes, ref), vorn::FormatException);
    // A bare string is not a reference form, even when it equals the name used inside one.
    EXPECT_THROW(best->SetValue(*shapes, "it"), vorn::FormatException);

    auto square = vorn::MakeRef<Fixture::Square>();
    {
        OneObject context(square);
        // The context is current only until this block ends. It is declared before the scope, so
        // it outlives it.
        vorn::rt::ReferenceContext::Scope scope(context);
        best->SetValue(*shapes, ref);
        // A null element stays in the list as an empty reference and keeps its position, both when
        // written and when read back.
        all->SetValue(*shapes, nlohmann::json::array({ref, nullptr}));
        EXPECT_EQ(best->GetValue(*shapes), ref);
        EXPECT_EQ(all->GetValue(*shapes), nlohmann::json::array({ref, nullptr}));
        // Swapped while the scope is active, so the next resolve returns an object of the wrong
        // type.
        context.obj = vorn::MakeRef<Fixture::Shapes>();  // not a Square
        EXPECT_THROW(best->SetValue(*shapes, ref), vorn::FormatException);
    }
    // The refused write above left the earlier value in place.
    EXPECT_EQ(shapes->best, square);
    ASSERT_EQ(shapes->all.size(), 2u);
    EXPECT_EQ(shapes->all[0], square);
    EXPECT_FALSE(shapes->all[1]);
    // Reading a field that holds an object needs a context to describe it, and the scope has
    // ended.
    EXPECT_THROW(best->GetValue(*shapes), vorn::InvalidOperationException);
    // The search goes through nested arrays and objects, but only a key counts: "$ref" as a plain
    // string value is not a reference.
    EXPECT_TRUE(vorn::rt::ContainsReference(nlohmann::json::parse(R"({"a": [1, {"b": {"$ref": "x"}}]})")));
    EXPECT_FALSE(vorn::rt::ContainsReference(nlohmann::json::parse(R"({"a": [1, {"b": "$ref"}]})")));
}

}  // namespace
