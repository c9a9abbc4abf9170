/*
 * Runs the package builder on the fixture content and reads the result back as the runtime and the
 * verifier would, through the library and through the vorn-pack program. Built keeps what one
 * package needs across builds: a temporary folder, one key pair, and the delivery and app folders
 * beneath it. Successful builds are checked by loading, decoding and verifying their files.
 * Refused content is made by editing a copy of the fixture, so the fixture itself stays as it is,
 * and the error must name the cause.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/assets/BundleFile.h"
#include "platform/assets/PackageLayout.h"
#include "platform/rt/Exception.h"
#include "tests/assets/AssetTestSupport.h"
#include "tests/common/PngBuilder.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace vorn::pack {
namespace {

namespace fs = std::filesystem;
using assets::testing::TempDir;
using namespace vorn::assets;

// The key pair is made once per object, so repeated calls to Build sign with the same key and add
// to the same delivery folder.
struct Built {
    TempDir dir;
    Ed25519KeyPair keys = GenerateEd25519KeyPair();
    BuildResult result;

    // Gives the path without creating the folder, so a test can take a missing delivery folder as
    // proof that a build wrote nothing.
    fs::path Delivery() const { return dir / "cdn"; }
    fs::path App() const { return dir / "app"; }

    BuildResult Build(const fs::path& content, const std::string& version) {
        BuildOptions options;
        options.contentDir = content;
        options.version = version;
        options.privateKey = keys.privateKey;
        options.builtinAppDir = App();
        options.deliveryDir = Delivery();
        return BuildPackage(options);
    }
};

// Throws when the bundle is missing, so a wrong name fails the test instead of dereferencing null.
// The reference comes from the manifest's own lookup, so keep the manifest alive while using it.
const BundleInfo& BundleNamed(const Manifest& m, const std::string& name) {
    const BundleInfo* b = m.FindBundle(name);
    if (!b) throw std::runtime_error("no bundle " + name);
    return *b;
}

TEST(VornPack, BuildsTheFixtureIntoVerifiedDeliveryAndBuiltinFolders) {
    Built built;
    built.result = built.Build(assets::testing::FixtureContent(), "1.0.0");
    const Manifest& m = built.result.manifest;

    // What the runtime reads: signed manifest, version file, kinds and locations.
    const PackageFiles delivered = LoadVerifiedPackageFiles(built.Delivery(), "DefaultPackage", built.keys.publicKey);
    EXPECT_EQ(delivered.version, "1.0.0");
    // The manifest loaded from disk, written out again, must equal the text the builder reported,
    // so parsing loses nothing.
    EXPECT_EQ(delivered.manifest.ToJson(), built.result.manifestText);
    const AssetInfo* code = m.FindAsset("Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->name, "VornGame.Hotfix.dll");
    EXPECT_EQ(code->type, AssetKind::Bytes);
    EXPECT_EQ(code->bundle, "codes");
    // Both images are PNG files. Common.png has a Common.atlas.json beside it and becomes an
    // atlas, while Icon.png is a plain texture.
    EXPECT_EQ(m.FindAsset("Assets/Bundles/UI/Common.png")->type, AssetKind::SpriteAtlas);
    EXPECT_EQ(m.FindAsset("Assets/Bundles/UI/Icon.png")->type, AssetKind::Texture);
    EXPECT_EQ(m.FindAsset("Assets/Bundles/Audio/click.wav")->type, AssetKind::AudioClip);
    EXPECT_EQ(m.FindAsset("Assets/Bundles/Spine/hero.skel")->type, AssetKind::Skeleton);
    EXPECT_EQ(m.FindAsset("Assets/Bundles/UI/Main.uipkg")->type, AssetKind::UIPackage);
    EXPECT_EQ(m.FindAsset("Assets/Bundles/README.md"), nullptr);             // excluded
    EXPECT_EQ(m.FindAsset("Assets/Bundles/UI/Common.atlas.json"), nullptr);  // consumed by the atlas
    EXPECT_EQ(BundleNamed(m, "ui").dependencies, std::vector<std::string>{"settings"});

    // Stream-scrambled code bundle: the stored file is not plain, the decoded one holds the original bytes.
    const BundleInfo& codes = BundleNamed(m, "codes");
    EXPECT_EQ(codes.scramble, ScrambleMode::Stream);
    // Read without its scramble mode, the file must be refused rather than yield garbage; the next
    // read passes the mode taken from the manifest.
    EXPECT_THROW(BundleReader::FromFile(built.Delivery() / codes.file), FormatException);
    const BundleReader reader = BundleReader::FromFile(built.Delivery() / codes.file, codes.scramble);
    const auto payload = reader.Payload(*reader.FindByLocation(code->location));
    EXPECT_EQ(Bytes(payload.begin(), payload.end()),
              ReadFileBytes(assets::testing::FixtureContent() / "Codes/VornGame.Hotfix.dll.bytes"));

    const BundleInfo& settings = BundleNamed(m, "settings");
    const BundleReader settingsReader = BundleReader::FromFile(built.Delivery() / settings.file, settings.scramble);
    const BundleEntry* global = settingsReader.FindByName("GlobalSetting");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->settingsType, "VornGame.Loader.GlobalSetting");
    const auto fields = settingsReader.Payload(*global);
    // The payload of a settings asset is the JSON of its fields alone; the type name travels in
    // the bundle entry, as checked above.
    EXPECT_EQ(nlohmann::json::parse(fields.begin(), fields.end()).at("playMode"), 2);
    const BundleInfo& ui = BundleNamed(m, "ui");
    // The reader is a temporary that is gone after this statement, so the sprite list is copied
    // out by value; keeping the entry pointer would leave it dangling. The ui bundle opens without
    // a scramble mode, unlike codes.
    const auto sprites = BundleReader::FromFile(built.Delivery() / ui.file).FindByName("Common")->sprites;
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[1], (SpriteRect{"red_right", 4, 0, 4, 4}));

    // Built-in folder: only the bundles marked builtin, their list and the public key.
    const BuiltinLayout builtin = BuiltinLayout::For(built.App());
    EXPECT_EQ(ParseBuiltinFileList(ReadFileText(builtin.FileList())),
              (std::vector<std::string>{settings.file, ui.file}));
    EXPECT_TRUE(fs::exists(builtin.File(ui.file)));
    // The manifest lists codes, but its file exists in the delivery folder alone, so the built-in
    // folder holds part of the package.
    EXPECT_FALSE(fs::exists(builtin.File(codes.file)));
    EXPECT_EQ(LoadPublicKeyFile(builtin.PublicKey()), built.keys.publicKey);

    // No key file is named here, unlike for the delivery folder below, which is checked against
    // the public key stored in the built-in folder.
    VerifyOptions inBuiltin;
    inBuiltin.dir = builtin.root;
    EXPECT_TRUE(VerifyPackage(inBuiltin).empty());
    VerifyOptions delivery;
    delivery.dir = built.Delivery();
    delivery.publicKeyFile = builtin.PublicKey();
    EXPECT_TRUE(VerifyPackage(delivery).empty());

    // A damaged bundle and a foreign key are both caught.
    auto damaged = ReadFileBytes(built.Delivery() / ui.file);
    // Flips a single bit in the middle. The file keeps its length, so a check of the size would
    // not notice.
    damaged[damaged.size() / 2] ^= 0x40;
    assets::testing::WriteFile(built.Delivery() / ui.file, damaged);
    // Damage to a bundle comes back as an entry in the list, one per bad file here, so the other
    // bundles are still judged. A wrong key is different: it makes the call throw, as the last
    // check shows.
    const auto problems = VerifyPackage(delivery);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(ui.file), std::string::npos);
    WriteFileAtomic(built.dir / "other.pub", PublicKeyToPem(GenerateEd25519KeyPair().publicKey));
    delivery.publicKeyFile = built.dir / "other.pub";
    EXPECT_THROW(VerifyPackage(delivery), FormatException);
}

TEST(VornPack, UnchangedBundlesKeepTheirHashAcrossVersions) {
    TempDir content;
    fs::copy(assets::testing::FixtureContent(), content.Path(), fs::copy_options::recursive);
    // One object serves both builds. A second one would bring another key pair and another
    // delivery folder, and the two versions would not end up side by side.
    Built built;
    const Manifest first = built.Build(content.Path(), "1.0.0").manifest;
    assets::testing::WriteFile(content / "Texts/hello.txt", "changed text\n");
    const Manifest second = built.Build(content.Path(), "1.0.1").manifest;
    for (const BundleInfo& bundle : second.bundles) {
        // The edited text belongs to the settings bundle. The ui bundle depends on settings and
        // must still keep its hash, so a change does not spread to dependents.
        const bool changed = bundle.name == "settings";
        // Compares two booleans, so it fails both when an untouched bundle changes and when the
        // edited one does not.
        EXPECT_EQ(bundle.sha256 != BundleNamed(first, bundle.name).sha256, changed) << bundle.name;
    }
    // Both versions' package files sit side by side; the version file names the newest.
    EXPECT_EQ(ParseVersionText(ReadFileText(built.Delivery() / "DefaultPackage.version")), "1.0.1");
    EXPECT_TRUE(fs::exists(built.Delivery() / "DefaultPackage_1.0.0.manifest"));
}

TEST(VornPack, RefusesContentItCannotPlace) {
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"file in no bundle", [](const fs::path& d) { assets::testing::WriteFile(d / "Loose/x.txt", "x"); },
         "Loose/x.txt: matches no bundle"},
        {"unknown extension", [](const fs::path& d) { assets::testing::WriteFile(d / "Codes/x.exe", "x"); },
         "Codes/x.exe: no asset kind"},
        {"not a PNG", [](const fs::path& d) { assets::testing::WriteFile(d / "UI/Broken.png", "GIF89a"); },
         "UI/Broken.png: not a PNG"},
        {"sprite outside",
         [](const fs::path& d) {
             // The sprite spans 6 to 6 + 4 = 10 across. The fixture's red_right has the same
             // height and row and ends at 8, which is accepted, so the horizontal extent is what
             // is refused.
             assets::testing::WriteFile(d / "UI/Common.atlas.json",
                                        R"({"sprites":[{"name":"s","x":6,"y":0,"width":4,"height":4}]})");
         },
         "lies outside"},
        {"settings without type",
         [](const fs::path& d) { assets::testing::WriteFile(d / "Settings/Bad.asset", R"({"fields":{}})"); },
         "Settings/Bad.asset: settings asset: type is missing"},
        {"bad UI XML",
         [](const fs::path& d) { assets::testing::WriteFile(d / "UI/Bad.uipkg", "<package><x></package>"); },
         "UI/Bad.uipkg: bad XML"},
        {"unknown dependency",
         [](const fs::path& d) {
             std::string rules = ReadFileText(d / "package.json");
             // The 12 characters replaced are the text ["settings"] with its brackets and quotes.
             // If package.json no longer contains exactly that text, find returns npos and replace
             // throws std::out_of_range.
             rules.replace(rules.find("[\"settings\"]"), 12, "[\"ghost\"]");
             assets::testing::WriteFile(d / "package.json", rules);
         },
         "ghost"},
        {"bundle name with a folder",
         [](const fs::path& d) {
             std::string rules = ReadFileText(d / "package.json");
             // Replaces the 15 characters of "name": "audio", including the space after the colon,
             // so this depends on how package.json is formatted.
             rules.replace(rules.find("\"name\": \"audio\""), 15, "\"name\": \"sfx/audio\"");
             assets::testing::WriteFile(d / "package.json", rules);
         },
         "unsafe bundle name \"sfx/audio\""},
    };
    for (const auto& c : cases) {
        TempDir content;
        fs::copy(assets::testing::FixtureContent(), content.Path(), fs::copy_options::recursive);
        c.edit(content.Path());
        Built built;
        try {
            built.Build(content.Path(), "1.0.0");
            ADD_FAILURE() << c.label << ": built";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.label << ": " << e.Message();
        }
    }
    Built built;
    // The content is good here and the version alone is wrong. It becomes part of file names such
    // as DefaultPackage_1.0.0.manifest, so a path in it is refused.
    EXPECT_THROW(built.Build(assets::testing::FixtureContent(), "../1.0"), ArgumentException);
}

// Images whose later chunks claim more bytes than the file holds, as a texture, an atlas and a UI package's
// atlas: the build fails naming the file, through the library and the command line.
TEST(VornPack, RefusesImagesWhoseChunksRunPastTheFile) {
    // extra adds whatever makes the build treat the image as that kind of asset. It may be empty,
    // and calling an empty std::function throws, hence the test before the call.
    struct Placement {
        const char* label;
        const char* file;  // the image, inside the content folder
        std::function<void(const fs::path&)> extra;
    };
    const Placement placements[] = {
        {"texture", "UI/Broken.png", nullptr},
        {"sprite atlas", "UI/Common.png", nullptr},
        {"UI package atlas", "UI/Window_atlas0.png",
         [](const fs::path& d) {
             // The package is named Window and its atlas file atlas0.png, which the build finds on
             // disk as Window_atlas0.png, the image this case replaces.
             assets::testing::WriteFile(d / "UI/Window.uipkg", R"(<package format="1" name="Window">
  <items><atlas name="atlas0" file="atlas0.png"/><sprite name="bg" atlas="atlas0" rect="0,0,4,4"/></items>
</package>)");
         }},
    };
    const std::string tool = VORN_PACK_PATH;
    TempDir keys;
    ASSERT_EQ(assets::testing::Run({tool, "keygen", "--out", keys.Path().string()}), 0);
    // Two claimed lengths, 2147483632 and 1879048192 bytes, with three placements each make six
    // rounds. The key folder lies outside the loops, so one key serves them all.
    for (const std::uint32_t claimed : {0x7FFFFFF0u, 0x70000000u}) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(std::string(p.label) + ", second IDAT claims " + std::to_string(claimed) + " bytes");
            TempDir content;
            fs::copy(assets::testing::FixtureContent(), content.Path(), fs::copy_options::recursive);
            // Overwrites Common.png in the atlas case, where the sprite list beside it stays
            // valid; in the texture case it adds a new file.
            assets::testing::WriteFile(content / p.file, test::png::SecondIdatClaiming(claimed));
            if (p.extra) p.extra(content.Path());
            // Ties the decoder's reason to the path relative to the content folder, so both the
            // library and the program must report which image to repair.
            const std::string expected =
                std::string(p.file) +
                ": not a PNG image the player can load: PNG: a chunk runs past the end of the file";
            Built built;
            try {
                built.Build(content.Path(), "1.0.0");
                ADD_FAILURE() << "built";
            } catch (const Exception& e) {
                EXPECT_NE(e.Message().find(expected), std::string::npos) << e.Message();
            }
            // The images are checked before any output, so a failed build does not leave a
            // half-written package behind.
            EXPECT_FALSE(fs::exists(built.Delivery())) << "nothing is written";

            std::string output;
            EXPECT_EQ(assets::testing::Run(
                          {tool, "build", "--content", content.Path().string(), "--version", "1.0", "--key",
                           (keys / "content_signing.key").string(), "--delivery", (content / "cdn").string()},
                          &output, true),
                      1);
            EXPECT_NE(output.find(expected), std::string::npos) << output;
        }
    }
}

TEST(VornPack, CommandLineBuildsAndVerifies) {
    TempDir dir;
    const std::string tool = VORN_PACK_PATH;
    ASSERT_EQ(assets::testing::Run({tool, "keygen", "--out", (dir / "keys").string()}), 0);
    EXPECT_NE(assets::testing::Run({tool, "keygen", "--out", (dir / "keys").string()}), 0);  // no silent overwrite
    std::string output;
    // Builds with the key that keygen wrote first; the refused second run must have left it
    // usable. The bundle key given here has to be repeated when verifying.
    ASSERT_EQ(assets::testing::Run({tool, "build", "--content", assets::testing::FixtureContent().string(), "--version",
                                    "2.0", "--key", (dir / "keys/content_signing.key").string(), "--delivery",
                                    (dir / "cdn").string(), "--bundle-key", "90"},
                                   &output),
              0);
    // The progress line counts bundles, so the fixture gives four and audio comes last.
    EXPECT_NE(output.find("[4/4] bundle audio"), std::string::npos) << output;
    const std::string pub = (dir / "keys/ContentSigning.pub").string();
    EXPECT_EQ(assets::testing::Run({tool, "verify", (dir / "cdn").string(), "--pub", pub, "--bundle-key", "90"}), 0);
    // The key setting must match: with the default key the stream bundles do not read.
    EXPECT_EQ(assets::testing::Run({tool, "verify", (dir / "cdn").string(), "--pub", pub}), 1);
    EXPECT_EQ(assets::testing::Run({tool, "--help"}, &output), 0);
    EXPECT_NE(output.find("vorn-pack build"), std::string::npos);
}

}  // namespace
}  // namespace vorn::pack
