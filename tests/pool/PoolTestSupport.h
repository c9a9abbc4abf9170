#pragma once
// Fixture of the pooling tests: a content folder with templates packed into a real built-in package (or read
// loose in the editor simulation), the asset system and the pooling package on a stepping engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/assets/AssetSystem.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneManager.h"
#include "platform/pool/Pool.h"
#include "tests/assets/AssetTestSupport.h"
#include "tests/common/EngineFixture.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace PoolTests {

// What pooled copies went through, "<label>:<callback>" in order.
std::vector<std::string>& Journal();

// Records its wake-ups and where its object was when it woke.
class Marker : public vorn::engine::Behaviour {
    VORN_CLASS(Marker, vorn::engine::Behaviour)
public:
    std::string label;
    int value = 0;
    glm::vec3 enabledAt{0.0f};
    // Test hook (not a field): runs in OnDisable.
    std::function<void()> onDisable;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

inline constexpr const char* Coin = "Assets/Bundles/Pools/Coin.template.json";
inline constexpr const char* Enemy = "Assets/Bundles/Pools/Enemy.template.json";
inline constexpr const char* Note = "Assets/Bundles/Texts/note.txt";
inline constexpr const char* Far = "Assets/Bundles/Far/Boss.template.json";  // not built in

class PoolTest : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override;
    void SetUp() override;
    void TearDown() override;

    // Writes the content folder; `pools` replaces Pools/Coin.template.json when given.
    std::filesystem::path WriteContent(const std::string& coin = {});
    vorn::pack::BuildResult Pack(const std::filesystem::path& content);
    // Packs the content and initialises "DefaultPackage" offline from the built-in folder.
    vorn::Ref<vorn::assets::ResourcePackage> InitOffline();
    vorn::Ref<vorn::assets::ResourcePackage> InitSimulated();
    // Host mode on the built-in package, with a delivery address that is never reached.
    vorn::Ref<vorn::assets::ResourcePackage> InitHost();
    void Await(const vorn::Ref<vorn::assets::AssetOperation>& op, int maxFrames = 200);

    std::filesystem::path contentDir;
    vorn::assets::Ed25519KeyPair keys = vorn::assets::GenerateEd25519KeyPair();

private:
    // Creates "DefaultPackage", makes it the default and initialises it; the test fails when that fails.
    vorn::Ref<vorn::assets::ResourcePackage> InitDefaultPackage(const vorn::assets::InitializeParameters& parameters);
};

}  // namespace PoolTests
