// A shared library loaded from its bytes, registered with a second
// EventSystem::Add: its systems and handlers join those of the first.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/kernel/KernelFixture.h"
#include "tests/kernel/module/KernelModuleApi.h"

using namespace VornGame;
using vorn::Ref;

namespace VornKernelTests {

class HostProbeHostUpdate : public UpdateSystem<HostProbe> {
    VORN_CLASS(HostProbeHostUpdate, UpdateSystem<HostProbe>)
protected:
    void Update(HostProbe& self) override { ++self.hostUpdates; }
};
VORN_TYPE(HostProbe);
VORN_TYPE(HostProbeHostUpdate);

std::vector<std::byte> ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
    return bytes;
}

using KernelModule = KernelFixture;

TEST_F(KernelModule, SystemsAndHandlersOfAModuleLoadedFromBytesJoinTheKernel) {
    std::vector<std::byte> bytes = ReadBytes(KERNEL_TEST_MODULE_PATH);
    ASSERT_FALSE(bytes.empty());
    const vorn::rt::Module& module = vorn::rt::LoadModuleFromBytes(bytes);
    ASSERT_EQ(module.Name(), "Tests.KernelModule");
    Events().Add(ModuleTypes({"Tests.KernelModule"}));

    // A host entity runs the host's system, then the module's.
    Ref<HostProbe> probe = Scene().AddChild<HostProbe>();
    Events().Update();
    EXPECT_EQ(probe->hostUpdates, 1);
    EXPECT_EQ(probe->moduleUpdates, 1);

    // The host publishes; the module's handler builds a module entity.
    EXPECT_TRUE(Events().PublishAsync(&Scene(), ModuleHello{4242}).IsCompletedSuccessfully());
    Ref<Entity> counter = Scene().GetChild<Entity>(4242);
    ASSERT_TRUE(counter);
    const vorn::rt::Type* counterType = Events().GetType("VornKernelTests.Module.ModuleCounter");
    EXPECT_EQ(counter->GetType(), counterType);
    EXPECT_EQ(counterType->GetField("count")->GetValue(*counter), 100);  // its awake system ran
    Events().Update();
    EXPECT_EQ(counterType->GetField("count")->GetValue(*counter), 101);
    EXPECT_EQ(probe->hostUpdates, 2);

    // The closed base both modules derive from carries its attribute once.
    const vorn::rt::Type* moduleSystem = Events().GetType("VornKernelTests.Module.HostProbeModuleUpdate");
    EXPECT_EQ(moduleSystem->GetAttributes<ObjectSystemAttribute>().size(), 1u);
    EXPECT_EQ(vorn::rt::TypeOf<UpdateSystem<HostProbe>>()->OwnAttributes().size(), 1u);
}

}  // namespace VornKernelTests
