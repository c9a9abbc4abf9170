/*
 * Checks manifest parsing, writing and lookup in memory, without touching a file. SampleManifest
 * builds one small valid manifest; the tests parse its JSON text back and compare, or damage one
 * spot and expect Manifest::Parse to throw a FormatException. Where an input could fail for an
 * unrelated reason, the message is checked too. Code that edits the lists directly calls Reindex
 * before going on.
 */
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/assets/Manifest.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

// Both are 64 lowercase hex digits, the form the parser accepts. Their first eight digits go into
// the file names: shared_aaaaaaaa.bundle and codes_01234567.bundle.
const std::string HashA = std::string(64, 'a');
const std::string HashB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The two bundles differ in size, hash, scramble mode and dependencies, so a mix-up between
// entries shows. Keep the order: the tests address bundles and assets by index. File names come
// from BundleFileName because parsing refuses a name that does not match the hash.
Manifest SampleManifest() {
    Manifest m;
    m.package = "DefaultPackage";
    m.version = "1.2.0";
    m.bundles.push_back({"shared", BundleFileName("shared", HashA), 10, HashA, ScrambleMode::Offset, {}});
    m.bundles.push_back({"codes", BundleFileName("codes", HashB), 2000, HashB, ScrambleMode::Stream, {"shared"}});
    m.assets.push_back(
        {"Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes", "VornGame.Hotfix.dll", AssetKind::Bytes, "codes"});
    m.assets.push_back({"Assets/Bundles/Shared/GlobalSetting.asset", "GlobalSetting", AssetKind::Settings, "shared"});
    m.assets.push_back({"Assets/Bundles/Shared/Icon.png", "Icon", AssetKind::Texture, "shared"});
    m.Reindex();
    return m;
}

TEST(Manifest, RoundTripKeepsEveryFieldAndLooksUp) {
    const Manifest parsed = Manifest::Parse(SampleManifest().ToJson());
    EXPECT_EQ(parsed.package, "DefaultPackage");
    EXPECT_EQ(parsed.version, "1.2.0");
    ASSERT_EQ(parsed.bundles.size(), 2u);
    const BundleInfo& codes = parsed.bundles[1];
    EXPECT_EQ(codes.file, "codes_01234567.bundle");
    EXPECT_EQ(codes.size, 2000u);
    EXPECT_EQ(codes.sha256, HashB);
    EXPECT_EQ(codes.scramble, ScrambleMode::Stream);
    EXPECT_EQ(codes.dependencies, std::vector<std::string>{"shared"});
    EXPECT_EQ(parsed.bundles[0].scramble, ScrambleMode::Offset);

    ASSERT_NE(parsed.FindAsset("Assets/Bundles/Shared/GlobalSetting.asset"), nullptr);
    EXPECT_EQ(parsed.FindAsset("Assets/Bundles/Shared/GlobalSetting.asset")->type, AssetKind::Settings);
    // Compares addresses: the result must be the very element of parsed.bundles, not an equal
    // copy.
    EXPECT_EQ(parsed.BundleOfAsset("Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes"), &parsed.bundles[1]);
    EXPECT_EQ(parsed.FindAsset("Assets/Nope"), nullptr);
    EXPECT_EQ(parsed.AssetsOfBundle("shared").size(), 2u);
    // Dependencies come before the bundle that needs them, so a caller can load the chain front to
    // back.
    const auto chain = parsed.BundleWithDependencies("codes");
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->name, "shared");
    EXPECT_EQ(chain[1]->name, "codes");
    // Comparing the whole text also covers values not checked above, such as the size of the
    // shared bundle.
    EXPECT_EQ(parsed.ToJson(), SampleManifest().ToJson());
}

TEST(Manifest, DependencyCycleIsWalkedOnce) {
    Manifest m = SampleManifest();
    // Now codes needs shared and shared needs codes. Such a loop still parses, unlike a bundle
    // that names itself, so the walk has to remember what it has visited and return each of the
    // two once.
    m.bundles[0].dependencies = {"codes"};
    m.Reindex();
    const Manifest parsed = Manifest::Parse(m.ToJson());
    EXPECT_EQ(parsed.BundleWithDependencies("codes").size(), 2u);
}

TEST(Manifest, RejectsMalformedInputNamingTheField) {
    using Edit = std::function<void(nlohmann::json&)>;
    struct Case {
        const char* label;
        Edit edit;
        const char* message;  // substring of the error
    };
    // The order of checks matters for some cases: copying bundle 0 over bundle 1 also leaves the
    // first asset pointing at a missing codes bundle, yet the duplicate is what must be reported.
    const Case cases[] = {
        {"top level array", [](auto& j) { j = nlohmann::json::array(); }, "not an object"},
        {"format 2", [](auto& j) { j["format"] = 2; }, "format"},
        {"no version", [](auto& j) { j.erase("version"); }, "version is missing"},
        {"version with ../", [](auto& j) { j["version"] = "../1.0"; }, "version: unsafe"},
        {"version with /", [](auto& j) { j["version"] = "1/0"; }, "version: unsafe"},
        {"version too long", [](auto& j) { j["version"] = std::string(65, '1'); }, "version is too long"},
        {"number version", [](auto& j) { j["version"] = 1; }, "version is not a string"},
        {"bundles not array", [](auto& j) { j["bundles"] = "x"; }, "bundles is not an array"},
        {"traversal bundle name", [](auto& j) { j["bundles"][0]["name"] = "../../etc"; }, "bundles[0].name: unsafe"},
        // The file of such a bundle could never be fetched as one segment of the delivery address.
        {"bundle name with a folder",
         [](nlohmann::json& j) {
             // The file is rebuilt from the new name and the bundle's own hash, so the two still
             // match and the name is the one thing left to refuse.
             j["bundles"][1]["name"] = "ui/shared";
             j["bundles"][1]["file"] = BundleFileName("ui/shared", j["bundles"][1]["sha256"].get<std::string>());
         },
         "bundles[1].name: unsafe bundle name"},
        {"absolute bundle file", [](auto& j) { j["bundles"][0]["file"] = "/tmp/x.bundle"; }, "bundles[0].file: unsafe"},
        {"file not matching hash", [](auto& j) { j["bundles"][0]["file"] = "shared_bbbbbbbb.bundle"; },
         "does not match"},
        {"no sha256", [](auto& j) { j["bundles"][1].erase("sha256"); }, "bundles[1].sha256 is missing"},
        {"uppercase sha256", [](auto& j) { j["bundles"][0]["sha256"] = std::string(64, 'A'); }, "sha256 is not"},
        {"negative size", [](auto& j) { j["bundles"][0]["size"] = -1; }, "size is not an unsigned"},
        {"unknown scramble", [](auto& j) { j["bundles"][0]["scramble"] = "rot13"; }, "scramble \"rot13\""},
        {"unknown dependency", [](auto& j) { j["bundles"][1]["dependencies"] = {"ghost"}; }, "depends on \"ghost\""},
        {"self dependency", [](auto& j) { j["bundles"][0]["dependencies"] = {"shared"}; }, "depends on \"shared\""},
        {"duplicate bundle", [](auto& j) { j["bundles"][1] = j["bundles"][0]; }, "appears twice"},
        {"duplicate location", [](auto& j) { j["assets"][1]["location"] = j["assets"][0]["location"]; },
         "appears twice"},
        {"traversal location", [](auto& j) { j["assets"][0]["location"] = "Assets/../../x"; }, "location: unsafe"},
        {"unknown type", [](auto& j) { j["assets"][0]["type"] = "movie"; }, "type \"movie\""},
        {"asset of no bundle", [](auto& j) { j["assets"][0]["bundle"] = "ghost"; }, "is not a bundle"},
        {"deep nesting",
         [](auto& j) {
             nlohmann::json deep = 1;
             // Ends with 50 arrays around the number, 51 levels counting the top-level object.
             for (int i = 0; i < 50; ++i) deep = nlohmann::json::array({deep});
             j["extra"] = deep;
         },
         "nested deeper"},
    };
    const nlohmann::json valid = nlohmann::json::parse(SampleManifest().ToJson());
    for (const auto& c : cases) {
        nlohmann::json j = valid;
        c.edit(j);
        try {
            Manifest::Parse(j.dump());
            // Records the failure and goes on to the next case. An exception of another type is
            // not caught here and ends the test.
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const FormatException& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.label << ": " << e.Message();
        }
    }
}

TEST(Manifest, RejectsBadJsonAndOversizeText) {
    EXPECT_THROW(Manifest::Parse("{\"format\": 1, \"package\": "), FormatException);
    EXPECT_THROW(Manifest::Parse(""), FormatException);
    std::string huge = SampleManifest().ToJson();
    // The padding goes in right after the opening brace as one more string member, so the text
    // stays well-formed and its size is the reason to refuse it. The value alone is
    // MaxManifestBytes long, which puts the total above that whatever the sample adds.
    huge.insert(1, "\"pad\": \"" + std::string(MaxManifestBytes, ' ') + "\",");
    try {
        Manifest::Parse(huge);
        FAIL() << "oversize manifest accepted";
    } catch (const FormatException& e) {
        EXPECT_NE(e.Message().find("limit"), std::string::npos) << e.Message();
    }
}

}  // namespace
}  // namespace vorn::assets
