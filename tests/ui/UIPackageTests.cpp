// Packages from description bytes: resource requests, created objects,
// string sources by branch, and malformed descriptions.

#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "platform/rt/Console.h"
#include "platform/ui/Component.h"
#include "platform/ui/PackageDescription.h"
#include "platform/ui/Widgets.h"
#include "tests/ui/UITestSupport.h"

namespace vorn::ui::testing {
namespace {

using ::testing::HasSubstr;

// Feeds package descriptions and string tables to the static UIPackage interface and checks what
// comes out: the loader requests collected in the fixture's requests vector, the objects built by
// CreateObject, and the errors for bad input. Tests on assets answer a recorded request by calling
// SetItemAsset on the item's owner, as a real loader would later. Registered packages, branch,
// string source and UIConfig are shared by the whole process, so the tests depend on UITest
// resetting them around each body. Asset is an empty counted object, which lets a test follow its
// release through RefCount and the releaser hook.
class Asset : public RefCounted {};

// The comparison is by index, so the order of requests is part of what is checked. The exact count
// also shows that an item can exist without a request: healthAdvice, the item behind image n71,
// has none.
TEST_F(UITest, AddPackageRequestsEachResourceOnceWithNameExtensionAndKind) {
    auto pkg = AddPatchWindow();
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->Name(), "PatchWindow");
    // One row per request. The requested name is the asset prefix, an underscore and the item
    // name, so item atlas0 under prefix PatchWindow is asked for as PatchWindow_atlas0.
    struct Expected {
        const char* name;
        const char* ext;
        AssetKind kind;
        const char* item;
    };
    const Expected expected[] = {{"PatchWindow_atlas0", ".png", AssetKind::Texture, "atlas0"},
                                 {"PatchWindow_logo", ".png", AssetKind::Texture, "logo"},
                                 {"PatchWindow_click", ".wav", AssetKind::AudioClip, "click"},
                                 {"PatchWindow_spinner", ".json", AssetKind::Skeleton, "spinner"}};
    // Must stop the test on a mismatch, because the loop runs over requests and indexes expected
    // with the same counter.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].name, expected[i].name);
        EXPECT_EQ(requests[i].extension, expected[i].ext);
        EXPECT_EQ(requests[i].kind, expected[i].kind);
        EXPECT_EQ(requests[i].item->Name(), expected[i].item);
        EXPECT_EQ(requests[i].item->Owner(), pkg.Get());
    }

    // Registering the same package again is answered by the registered one, with no new requests.
    auto again = UIPackage::AddPackage(ReadFixture("PatchWindow.uipkg"), "PatchWindow", Recorder());
    EXPECT_EQ(again, pkg);
    EXPECT_EQ(requests.size(), std::size(expected));
    EXPECT_EQ(UIPackage::GetByName("PatchWindow"), pkg);
    EXPECT_EQ(UIPackage::GetByName("Other"), nullptr);
}

TEST_F(UITest, ItemAssetsAreReleasedByModeWhenThePackageIsRemoved) {
    // With this off, each asset is released by the mode passed to SetItemAsset. The next test
    // leaves the setting at its reset value and sees None turned into Unload.
    UIConfig::unloadBundleOnRemove = false;
    std::vector<std::pair<RefCounted*, ReleaseMode>> released;
    // The hook holds a reference to a local and stays installed until the fixture resets UIConfig,
    // so the packages have to be gone before this body ends.
    UIConfig::assetReleaser = [&](RefCounted& a, ReleaseMode m) { released.emplace_back(&a, m); };
    auto pkg = AddPatchWindow();
    ASSERT_EQ(requests.size(), 4u);
    // Each local holds one reference. A count of 1 after the removal therefore proves that the
    // item gave its own reference back.
    auto atlas = MakeRef<Asset>(), logo = MakeRef<Asset>(), late = MakeRef<Asset>();
    // The loader answers asynchronously, through the item's owner.
    requests[0].item->Owner()->SetItemAsset(*requests[0].item, atlas, ReleaseMode::Unload);
    // Mode None means the item drops its reference without calling the releaser. That is why only
    // one release is recorded below although both counts return to 1.
    requests[1].item->Owner()->SetItemAsset(*requests[1].item, logo, ReleaseMode::None);
    EXPECT_EQ(requests[0].item->Asset(), atlas);
    EXPECT_EQ(requests[0].item->AssetReleaseMode(), ReleaseMode::Unload);

    // The recorded requests hold counted references to the items and pkg holds the package, so
    // both can still be questioned, and answered late, after the registry has let go.
    UIPackage::RemovePackage("PatchWindow");
    EXPECT_EQ(UIPackage::GetByName("PatchWindow"), nullptr);
    EXPECT_EQ(UIPackage::CreateObject("PatchWindow", "Main"), nullptr);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].first, atlas.Get());
    EXPECT_EQ(released[0].second, ReleaseMode::Unload);
    EXPECT_EQ(requests[0].item->Asset(), nullptr);
    EXPECT_EQ(atlas->RefCount(), 1);
    EXPECT_EQ(logo->RefCount(), 1);

    // A load that completes after the removal is released at once, not kept.
    requests[2].item->Owner()->SetItemAsset(*requests[2].item, late, ReleaseMode::Unload);
    EXPECT_EQ(requests[2].item->Asset(), nullptr);
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[1].first, late.Get());

    // Removing a name that is not registered is an error, unlike looking it up, which gives null.
    EXPECT_THROW(UIPackage::RemovePackage("PatchWindow"), ArgumentException);
    // This drops the last reference to the package. The item survives in requests and must then
    // report a null owner, so an item may not keep its package alive, and a loader that answers
    // very late has to check Owner().
    pkg = nullptr;
    EXPECT_EQ(requests[2].item->Owner(), nullptr);
}

TEST_F(UITest, RemovalUnloadsEveryAssetWhileTheToolkitOwnsTheBundle) {
    int unloads = 0;
    UIConfig::assetReleaser = [&](RefCounted&, ReleaseMode m) { unloads += m == ReleaseMode::Unload; };
    // The returned reference is dropped at once. The registry keeps the package alive, which is
    // what makes Owner() usable in the loop below.
    AddPatchWindow();
    // Every asset is handed over with None, yet four Unload releases are expected: the toolkit's
    // ownership of the bundle overrides the mode of the single item.
    for (auto& r : requests) r.item->Owner()->SetItemAsset(*r.item, MakeRef<Asset>(), ReleaseMode::None);
    UIPackage::RemovePackage("PatchWindow");
    EXPECT_EQ(unloads, 4);
}

// The loader throws for each of the four items. Four calls and four reports show that a fault is
// caught per item, and that AddPackage still returns a package.
TEST_F(UITest, LoaderFaultsBecomeUnhandledErrorsAndTheOtherItemsAreStillRequested) {
    std::vector<std::string> reports;
    auto sink = engine::Console::AddSink([&](engine::LogType t, const std::string& text) {
        // Other log types are ignored, so unrelated warnings cannot change the count.
        if (t == engine::LogType::Exception) reports.push_back(text);
    });
    int calls = 0;
    auto pkg = UIPackage::AddPackage(ReadFixture("PatchWindow.uipkg"), "PatchWindow",
                                     [&](const std::string&, const std::string&, AssetKind, PackageItem&) {
                                         ++calls;
                                         throw InvalidOperationException("loader broke");
                                     });
    // Removed before the first ASSERT, since a failed ASSERT returns early and would leave a sink
    // that writes to a destroyed vector.
    engine::Console::RemoveSink(sink);
    EXPECT_TRUE(pkg);
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_THAT(reports[0], HasSubstr("loader broke"));
}

TEST_F(UITest, BuiltinPackagesAreReadBelowTheBuiltinRootOnly) {
    // The process id keeps test processes that run side by side out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("ui-builtin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "UI");
    std::filesystem::copy_file(FixturePath("PatchWindow.uipkg"), dir / "UI" / "PatchWindow.uipkg",
                               std::filesystem::copy_options::overwrite_existing);
    UIConfig::builtinRoot = dir;
    UIPackage::SetBuiltinResourceLoader(Recorder());
    auto pkg = UIPackage::AddPackage("UI/PatchWindow");
    // The recorder captures this fixture and Clean does not call this setter, so the loader has to
    // be taken out here, before the first ASSERT can return.
    UIPackage::SetBuiltinResourceLoader(nullptr);
    ASSERT_TRUE(pkg);
    // The prefix is the last part of the path only: UI/PatchWindow gives PatchWindow, and the
    // requests are named from that.
    EXPECT_EQ(pkg->AssetNamePrefix(), "PatchWindow");
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].name, "PatchWindow_atlas0");
    // A parent step, an absolute path, an empty segment and a backslash are refused as bad
    // arguments. A well-formed path with no file behind it is an IOException instead, so callers
    // can tell the two apart.
    for (const char* bad : {"../UI/PatchWindow", "/etc/passwd", "UI//PatchWindow", "UI\\PatchWindow"})
        EXPECT_THROW(UIPackage::AddPackage(std::string_view(bad)), ArgumentException) << bad;
    EXPECT_THROW(UIPackage::AddPackage(std::string_view("UI/Missing")), IOException);
    std::filesystem::remove_all(dir);
}

TEST_F(UITest, CreatedMainHasTheElementsThePatchWindowBindsTo) {
    auto main = CreateMain();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->Name(), "Main");
    EXPECT_EQ(main->Width(), 720);
    EXPECT_EQ(main->Height(), 1280);
    // The typed GetChild gives null when the name exists with another class, so these lines check
    // name and type together.
    EXPECT_TRUE(main->GetChild<Button>("n72"));
    EXPECT_TRUE(main->GetChild<Button>("btnPrivacyPolicy"));
    EXPECT_TRUE(main->GetChild<TextField>("tips"));
    EXPECT_TRUE(main->GetChild<TextField>("version"));
    EXPECT_TRUE(main->GetChild<ProgressBar>("processBar"));
    EXPECT_TRUE(main->GetChild<Image>("n71"));
    EXPECT_FALSE(main->GetChild<Button>("tips"));  // another type
    EXPECT_EQ(main->GetChild("missing"), nullptr);
    ASSERT_TRUE(main->GetController("channel"));
    EXPECT_EQ(main->GetController("channel")->Pages(), (std::vector<std::string>{"other", "wechat"}));
    ASSERT_TRUE(main->GetController("loading"));
    // Page indices start at 0. Index 1 is the page "loading", as the dump below prints it.
    EXPECT_EQ(main->GetController("loading")->SelectedIndex(), 1);

    auto box = RefCast<Component>(UIPackage::CreateObject("PatchWindow", "MessageBox"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->GetChild<TextField>("content"));
    auto ok = box->GetChild<Button>("button_ok");
    ASSERT_TRUE(ok);
    // A button has no text of its own here: Title() and the text of its child named "title" must
    // agree.
    EXPECT_EQ(ok->Title(), "OK");
    EXPECT_EQ(ok->GetChild("title")->Text(), "OK");

    // A referenced component brings its children and its size; the title comes from its "title" child.
    auto start = main->GetChild<Button>("n72");
    EXPECT_EQ(start->Width(), 240);
    EXPECT_EQ(start->Title(), "Start");
    EXPECT_EQ(main->GetChild<Image>("n71")->Item()->Name(), "healthAdvice");
    // Set after the tree was built, and still returned by Font(). The default font is therefore
    // looked up on reading, not copied at creation.
    UIConfig::defaultFont = "GameFontCN";
    EXPECT_EQ(main->GetChild<TextField>("tips")->Font(), "GameFontCN");

    // An unknown component and an unknown package both give null rather than an exception.
    EXPECT_EQ(UIPackage::CreateObject("PatchWindow", "Nope"), nullptr);
    EXPECT_EQ(UIPackage::CreateObject("Nope", "Main"), nullptr);
    // Each creation is a new tree.
    EXPECT_NE(UIPackage::CreateObject("PatchWindow", "Main"), main);

    // The dump indents by two spaces per level, so a child of Main starts with two and a child of
    // n72 with four. The expected strings include this indentation and the line ends.
    auto dump = Dump(main);
    EXPECT_THAT(dump, HasSubstr("Component \"Main\" visible=true xy=(0,0) size=(720,1280) scale=(1,1)\n"));
    EXPECT_THAT(dump, HasSubstr("  controller \"loading\" page=1(loading)\n"));
    EXPECT_THAT(dump, HasSubstr("  TextField \"tips\" visible=true xy=(60,1100) size=(600,40) scale=(1,1) "
                                "text=\"Loading...\"\n"));
    EXPECT_THAT(dump, HasSubstr("  ProgressBar \"processBar\" visible=true xy=(60,1150) size=(600,24) scale=(1,1) "
                                "value=0/100\n"));
    // n72 is invisible because it is shown on page "loaded" of the controller "loading", which
    // stands at page "loading" in a new tree.
    EXPECT_THAT(dump, HasSubstr("  Button \"n72\" visible=false xy=(240,1080) size=(240,88) scale=(1,1) "
                                "title=\"Start\"\n    Image \"icon\""));
}

// Texts are taken from the table while an object is being created. The test therefore creates Main
// again after each change of branch or source instead of looking at the old tree.
TEST_F(UITest, StringSourceSetsTextsOfObjectsCreatedOnItsBranch) {
    AddPatchWindow();
    auto before = RefCast<Component>(UIPackage::CreateObject("PatchWindow", "Main"));
    UIPackage::SetBranch("en");
    UIPackage::SetStringsSource(XmlDocument::Parse(ReadFixture("strings_en.xml")));

    auto main = RefCast<Component>(UIPackage::CreateObject("PatchWindow", "Main"));
    EXPECT_EQ(main->GetChild("tips")->Text(), "Checking for updates");
    // The entry for a button reaches its "title" child, so both ways of reading the text give the
    // translated value.
    EXPECT_EQ(main->GetChild<Button>("n72")->Title(), "Play");
    EXPECT_EQ(main->GetChild<Button>("n72")->GetChild("title")->Text(), "Play");
    EXPECT_EQ(main->GetChild("version")->Text(), "v 0.0.0");  // no entry: the package's text
    auto box = RefCast<Component>(UIPackage::CreateObject("PatchWindow", "MessageBox"));
    EXPECT_EQ(box->GetChild("button_ok")->Text(), "Okay");
    // Objects created before keep their texts.
    EXPECT_EQ(before->GetChild("tips")->Text(), "Loading...");

    // Another branch does not take the "en" table.
    UIPackage::SetBranch("zh-CN");
    // The "en" table is still the installed source at this point, but its branch no longer
    // matches, so the text falls back to the one in the package.
    EXPECT_EQ(RefCast<Component>(UIPackage::CreateObject("PatchWindow", "Main"))->GetChild("tips")->Text(),
              "Loading...");
    UIPackage::SetStringsSource(XmlDocument::Parse(ReadFixture("strings_zh.xml")));
    EXPECT_EQ(RefCast<Component>(UIPackage::CreateObject("PatchWindow", "Main"))->GetChild("tips")->Text(),
              "正在检查更新");
}

// Malformed descriptions and string tables: the error names the element path.
struct MalformedCase {
    // Becomes the last part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    std::string doc;
    // True sends doc to SetStringsSource, false to AddPackage.
    bool strings;
    // Empty when the error concerns the document as a whole, such as truncated XML or too many
    // elements.
    std::string path;
    std::string reason;  // prefix of the reason
};

// The root's name never shows in an error path: elements below it start with "package/", not
// "package[P]/".
std::string Pkg(const std::string& body) { return "<package format=\"1\" name=\"P\">" + body + "</package>"; }

// Nested(2) gives Deep holding c0 holding c1. Closing tags are all alike, so their order does not
// matter.
std::string Nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<component name=\"c" + std::to_string(i) + "\">";
        close = "</component>" + close;
    }
    return Pkg("<component name=\"Deep\">" + open + close + "</component>");
}

// Path of the innermost element that may still have children.
std::string NestedLimitPath() {
    std::string p = "package/component[Deep]";
    // The start of the path already uses two levels, hence i + 2. With a limit of 32, i runs from
    // 0 to 29 and the path ends in c29 at level 32; c30 would be level 33, and the error is
    // reported on its parent.
    for (int i = 0; i + 2 < UILimits::kMaxDepth; ++i) p += "/component[c" + std::to_string(i) + "]";
    return p;
}

std::string Explosive() {
    // Five levels of ten references each: 11111 objects from a few lines.
    std::string body;
    // An object counts itself plus its expanded children: C4 is 1 + 10 = 11, C3 is 1 + 10 * 11 =
    // 111, C2 is 1111 and C1 is 11111. C1 is thus the first to pass 10000 counting from the
    // bottom, which is why the error names it and not C0.
    for (int level = 0; level < 5; ++level) {
        body += "<component name=\"C" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) {
            // Levels 0 to 3 refer to the next component. The last holds plain graphs, so the chain
            // ends without a cycle and only the object limit can trip.
            if (level < 4)
                body += "<component name=\"k" + std::to_string(i) + "\" src=\"C" + std::to_string(level + 1) + "\"/>";
            else
                body += "<graph name=\"g" + std::to_string(i) + "\"/>";
        }
        body += "</component>";
    }
    return Pkg(body);
}

std::string ManyElements() {
    std::string body = "<component name=\"Wide\">";
    // The graphs alone exceed the limit of 20000, whether or not the two enclosing elements are
    // counted.
    for (int i = 0; i < 20001; ++i) body += "<graph name=\"g\"/>";
    return Pkg(body + "</component>");
}

// Building on UITest gives each case an empty registry and an empty request list, which the checks
// after the catch rely on.
class Malformed : public UITest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(Malformed, ThrowsPackageFormatErrorWithElementPath) {
    const auto& c = GetParam();
    try {
        if (c.strings)
            UIPackage::SetStringsSource(XmlDocument::Parse(c.doc));
        else
            UIPackage::AddPackage(c.doc, "P", Recorder());
        // FAIL records the failure and returns, it does not throw. An exception of another type
        // passes the catch and is reported by gtest as a failure.
        FAIL() << "no error";
    } catch (const PackageFormatError& e) {
        EXPECT_EQ(e.Path(), c.path);
        // Only the prefix is compared because some reasons end in details such as an offset. A
        // reason shorter than the prefix fails too.
        EXPECT_EQ(e.Reason().substr(0, c.reason.size()), c.reason) << e.Reason();
        // For example "package/component[C]/text: missing name"; with an empty path there is no
        // colon in front.
        EXPECT_EQ(std::string(e.what()), c.path.empty() ? e.Reason() : c.path + ": " + e.Reason());
    }
    // A description is accepted or refused as a whole: no package is registered and no resource
    // requested before the error.
    EXPECT_TRUE(UIPackage::GetPackages().empty());
    EXPECT_TRUE(requests.empty());
    // The same input gives the same error without registering anything.
    if (!c.strings) {
        EXPECT_THROW(DumpPackage(c.doc), PackageFormatError);
    }
}

// gtest evaluates this table while registering tests, before any SetUp, so rows may not depend on
// fixture state. A cycle is reported on the reference that closes it: A uses B, and the button in
// B that refers back to A is named. TooLarge fills the whole byte limit with spaces, so the
// enclosing package tags push it over.
INSTANTIATE_TEST_SUITE_P(
    Table, Malformed,
    ::testing::Values(
        MalformedCase{"BadNumber", ReadFixture("bad_number.uipkg"), false,
                      "package/component[PatchWindow]/button[start]", "bad number 'x'"},
        MalformedCase{"ReferenceCycle", ReadFixture("cycle.uipkg"), false, "package/component[B]/button[a]",
                      "reference cycle A -> B -> A"},
        MalformedCase{"SelfReference", Pkg("<component name=\"A\"><component name=\"me\" src=\"A\"/></component>"),
                      false, "package/component[A]/component[me]", "reference cycle A -> A"},
        MalformedCase{"Truncated", ReadFixture("truncated.uipkg"), false, "", "malformed XML at offset"},
        MalformedCase{"UnknownElement", Pkg("<component name=\"C\"><slider name=\"s\"/></component>"), false,
                      "package/component[C]/slider[s]", "unknown element 'slider'"},
        MalformedCase{"UnknownTopElement", Pkg("<window name=\"W\"/>"), false, "package/window[W]",
                      "unknown element 'window'"},
        MalformedCase{"UnknownAttribute", Pkg("<component name=\"C\"><text name=\"t\" colour=\"red\"/></component>"),
                      false, "package/component[C]/text[t]", "unknown attribute 'colour'"},
        MalformedCase{"MissingChildName", Pkg("<component name=\"C\"><text xy=\"1,2\"/></component>"), false,
                      "package/component[C]/text", "missing name"},
        MalformedCase{"MissingPackageName", "<package format=\"1\"/>", false, "package", "missing name"},
        MalformedCase{"WrongRoot", "<pkg name=\"P\"/>", false, "pkg", "root element is not 'package'"},
        MalformedCase{"UnsupportedFormat", "<package format=\"2\" name=\"P\"/>", false, "package",
                      "unsupported format '2'"},
        MalformedCase{"PairWithOneNumber", Pkg("<component name=\"C\"><graph name=\"g\" size=\"5\"/></component>"),
                      false, "package/component[C]/graph[g]", "expected 2 numbers in '5'"},
        MalformedCase{"InfiniteNumber", Pkg("<component name=\"C\"><graph name=\"g\" xy=\"inf,0\"/></component>"),
                      false, "package/component[C]/graph[g]", "bad number 'inf'"},
        MalformedCase{"BadBoolean", Pkg("<component name=\"C\"><graph name=\"g\" visible=\"yes\"/></component>"), false,
                      "package/component[C]/graph[g]", "bad boolean 'yes'"},
        MalformedCase{"UnknownReference", Pkg("<component name=\"C\"><button name=\"b\" src=\"Nope\"/></component>"),
                      false, "package/component[C]/button[b]", "unknown component 'Nope'"},
        MalformedCase{"UnknownController", Pkg("<component name=\"C\"><graph name=\"g\" show=\"c:p\"/></component>"),
                      false, "package/component[C]/graph[g]", "unknown controller 'c'"},
        MalformedCase{"UnknownPage",
                      Pkg("<component name=\"C\"><controller name=\"c\" pages=\"a,b\"/>"
                          "<graph name=\"g\" show=\"c:a,z\"/></component>"),
                      false, "package/component[C]/graph[g]", "unknown page 'z' of controller 'c'"},
        MalformedCase{"SelectedOutOfRange",
                      Pkg("<component name=\"C\"><controller name=\"c\" pages=\"a,b\" selected=\"2\"/></component>"),
                      false, "package/component[C]/controller[c]", "selected page out of range '2'"},
        MalformedCase{"UnsafeItemFile", Pkg("<items><texture name=\"t\" file=\"../t.png\"/></items>"), false,
                      "package/items/texture[t]", "bad file '../t.png'"},
        MalformedCase{"SpriteOfNoAtlas", Pkg("<items><sprite name=\"s\" atlas=\"a\"/></items>"), false,
                      "package/items/sprite[s]", "unknown atlas 'a'"},
        MalformedCase{"ImageOfNoItem", Pkg("<component name=\"C\"><image name=\"i\" src=\"x\"/></component>"), false,
                      "package/component[C]/image[i]", "unknown image item 'x'"},
        MalformedCase{"DuplicateComponent", Pkg("<component name=\"C\"/><component name=\"C\"/>"), false,
                      "package/component[C]", "duplicate component 'C'"},
        MalformedCase{"TooDeep", Nested(40), false, NestedLimitPath(), "nested deeper than 32 levels"},
        MalformedCase{"TooManyObjectsWhenExpanded", Explosive(), false, "package/component[C1]",
                      "more than 10000 objects when created"},
        MalformedCase{"TooManyElements", ManyElements(), false, "", "more than 20000 elements"},
        MalformedCase{"TooLarge", Pkg(std::string(UILimits::kMaxDescriptionBytes, ' ')), false, "", "document of "},
        MalformedCase{"StringsUnknownElement", "<strings branch=\"en\"><text key=\"k\">x</text></strings>", true,
                      "strings/text[k]", "unknown element 'text'"},
        MalformedCase{"StringsMissingKey", "<strings><string>x</string></strings>", true, "strings/string",
                      "missing key"},
        MalformedCase{"StringsWrongRoot", "<table/>", true, "table", "root element is not 'strings'"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vorn::ui::testing
