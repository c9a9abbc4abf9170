// A module loaded from bytes shares the framework's singleton records: one instance and one "created" flag
// per singleton type in the whole process.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/engine/Engine.h"
#include "platform/rt/Module.h"
#include "services/UpdateManager.h"
#include "tests/common/EngineFixture.h"

namespace VornServicesTests {
namespace {

using vorn::engine::Object;
using VornGame::Core::UpdateManager;

void CallModule(const char* method) {
    const vorn::rt::Type* type = vorn::rt::FindType("VornServicesTests.Module.ModuleCalls");
    ASSERT_NE(type, nullptr);
    type->GetStaticMethod(method)();
}

class ModuleSingletonTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        std::ifstream in(SERVICES_TEST_MODULE_PATH, std::ios::binary);
        std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::byte> bytes(chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
        ASSERT_EQ(vorn::rt::LoadModuleFromBytes(bytes).Name(), "Tests.ServicesModule");
    }
};

TEST_F(ModuleSingletonTest, AModuleAndTheFrameworkShareOneRecordPerSingletonType) {
    // Made by the module: the framework sees it.
    CallModule("TouchUpdateManager");
    ASSERT_EQ(Object::FindObjectsOfType<UpdateManager>().size(), 1u);
    EXPECT_EQ(UpdateManager::Instance().Get(), Object::FindObjectOfType<UpdateManager>().Get());

    // Destroyed: the flag the module's creation set keeps both sides from making another.
    Object::DestroyImmediate(UpdateManager::Instance()->GetSceneObject());
    EXPECT_FALSE(UpdateManager::Instance());
    CallModule("TouchUpdateManager");
    EXPECT_TRUE(Object::FindObjectsOfType<UpdateManager>().empty());

    // A reset returns the shared record to its start, as a fresh process has it.
    vorn::engine::Engine::Reset();
    vorn::engine::Engine::Start({appDir.string(), dataDir.string()});
    CallModule("TouchUpdateManager");
    EXPECT_EQ(Object::FindObjectsOfType<UpdateManager>().size(), 1u);
}

}  // namespace
}  // namespace VornServicesTests
