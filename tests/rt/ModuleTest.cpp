/*
 * Loads the sample module from an in-memory image and checks three outcomes: a first load that
 * registers its types, a repeat load that returns the same module, and images that are refused.
 * Loaded modules stay registered for the whole process, so the tests share that state; each one
 * works in any order because loading identical bytes again is harmless. The image path comes from
 * the build through SAMPLE_MODULE_PATH.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/rt/Console.h"
#include "platform/rt/Module.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a wrong path first shows as
// an empty image.
std::vector<std::byte> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

TEST(Module, LoadsFromBytesWithSharedTypeIdentity) {
    auto bytes = ReadFile(SAMPLE_MODULE_PATH);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(vorn::rt::ReadModuleStamp(bytes).name, "Tests.SampleModule");

    const auto& m = vorn::rt::LoadModuleFromBytes(bytes);
    EXPECT_EQ(m.Name(), "Tests.SampleModule");
    EXPECT_EQ(vorn::rt::FindModule("Tests.SampleModule"), &m);
    ASSERT_EQ(m.Types().size(), 2u);

    const auto* greeter = m.GetType("Sample.Greeter");
    ASSERT_NE(greeter, nullptr);
    // Comparing pointers shows that the module's base is the very type object this program uses,
    // not a second copy with the same name.
    EXPECT_EQ(greeter->Base(), vorn::rt::TypeOf<vorn::RefCounted>());
    EXPECT_EQ(m.GetType("Sample.TagAttribute")->Base(), vorn::rt::TypeOf<vorn::rt::Attribute>());

    auto obj = vorn::rt::FindType("Sample.Greeter")->Create();
    EXPECT_EQ(obj->GetType(), greeter);
    // 3 is the member's initial value in Greeter, so this reads the state of a freshly created
    // object.
    EXPECT_EQ(greeter->GetField("count")->GetValue(*obj), 3);
    auto attrs = greeter->GetAttributes(true);
    ASSERT_EQ(attrs.size(), 1u);
    EXPECT_EQ(attrs[0]->GetType()->GetField("tag")->GetValue(*attrs[0]), "first");

    std::vector<std::string> lines;
    auto sink =
        vorn::engine::Console::AddSink([&](vorn::engine::LogType, const std::string& s) { lines.push_back(s); });
    greeter->GetStaticMethod("Start")();
    // The sink writes to the local vector by reference, so it must be gone before that vector is.
    vorn::engine::Console::RemoveSink(sink);
    EXPECT_EQ(lines, std::vector<std::string>{"sample module started"});

    // Loading the same module again gives the one already loaded.
    EXPECT_EQ(&vorn::rt::LoadModuleFromBytes(bytes), &m);
}

// A loaded module's types are described by its first image: another image of that name would run none of its
// own code, so it is refused rather than answered with the module already there.
TEST(Module, AnotherImageOfALoadedNameIsRefused) {
    auto bytes = ReadFile(SAMPLE_MODULE_PATH);
    const auto& m = vorn::rt::LoadModuleFromBytes(bytes);
    auto other = bytes;
    // One trailing byte leaves the stamp readable and the name unchanged, so only the content
    // differs from the loaded image.
    other.push_back(std::byte{0});
    EXPECT_EQ(vorn::rt::ReadModuleStamp(other).name, "Tests.SampleModule");
    try {
        vorn::rt::LoadModuleFromBytes(other);
        ADD_FAILURE() << "a second image of Tests.SampleModule was accepted";
    } catch (const vorn::BadImageFormatException& e) {
        EXPECT_NE(std::string(e.what()).find("Tests.SampleModule is loaded already"), std::string::npos) << e.what();
    }
    EXPECT_EQ(&vorn::rt::LoadModuleFromBytes(bytes), &m);  // the same image again is the module
}

TEST(Module, RejectsImagesThatAreNotModulesOfThisFramework) {
    auto bytes = ReadFile(SAMPLE_MODULE_PATH);
    // Change the ABI stamp inside the image: it must be refused before loading.
    auto find = [&](auto from, std::string_view needle) {
        // A needle that is missing gives the end, and a search that starts at the end gives the
        // end again; the single check after the nested call therefore covers both needles.
        return std::search(from, bytes.end(), reinterpret_cast<const std::byte*>(needle.data()),
                           reinterpret_cast<const std::byte*>(needle.data() + needle.size()));
    };
    auto it = find(find(bytes.begin(), "VORNMOD1"), "abi=");
    ASSERT_NE(it, bytes.end());
    *(it + 4) = std::byte{'9'};
    EXPECT_THROW(vorn::rt::LoadModuleFromBytes(bytes), vorn::BadImageFormatException);

    std::vector<std::byte> garbage(64, std::byte{0x42});
    EXPECT_THROW(vorn::rt::LoadModuleFromBytes(garbage), vorn::BadImageFormatException);
    // Needs an image of at least 100 bytes, else the end iterator would lie outside the vector.
    std::vector<std::byte> truncated(bytes.begin(), bytes.begin() + 100);
    EXPECT_THROW(vorn::rt::LoadModuleFromBytes(truncated), vorn::BadImageFormatException);
}

}  // namespace
