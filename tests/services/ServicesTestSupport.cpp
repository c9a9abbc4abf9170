#include "tests/services/ServicesTestSupport.h"

#include <fstream>

#include "kernel/World.h"
#include "platform/assets/Hashing.h"
#include "services/AssetManager.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace VornServicesTests {

namespace fs = std::filesystem;

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void Note(const std::string& entry) { Journal().push_back(entry); }

void PackageFixture::PrepareApp() {
    const fs::path dir = appDir.parent_path() / "content";
    for (const auto& [path, text] : content) {
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path, std::ios::binary) << text;
    }
    std::ofstream(dir / "package.json", std::ios::binary) << nlohmann::json({{"bundles", bundles}}).dump();
    vorn::pack::BuildOptions options;
    options.contentDir = dir;
    options.version = "1";
    options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
    options.builtinAppDir = appDir;
    vorn::pack::BuildPackage(options);
}

void PackageFixture::SetUp() {
    Journal().clear();
    EngineFixture::SetUp();
    VornGame::World::AddSingleton<VornGame::Core::AssetManager>();
    vorn::assets::AssetSystem::Initialize(30);
    package = vorn::assets::AssetSystem::CreatePackage("DefaultPackage");
    vorn::assets::AssetSystem::SetDefaultPackage(package);
    auto init = package->InitializeAsync(vorn::assets::OfflinePlayModeParameters{});
    ASSERT_TRUE(StepUntil([&] { return init->IsDone(); }));
    ASSERT_EQ(init->Status(), vorn::assets::EOperationStatus::Succeed) << init->Error();
}

void PackageFixture::TearDown() {
    VornGame::World::Close();
    vorn::assets::AssetSystem::DestroyAll();
    EngineFixture::TearDown();
}

}  // namespace VornServicesTests
