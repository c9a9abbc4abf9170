#pragma once
// What the kernel test binary and the module it loads from bytes share.

#include <cstdint>

#include "kernel/Entity.h"

namespace VornKernelTests {

// An entity type of the host; the host and the module both give it an update system.
class HostProbe : public VornGame::Entity, public VornGame::IAwake, public VornGame::IUpdate {
    VORN_CLASS(HostProbe, VornGame::Entity)
public:
    int hostUpdates = 0;
    int moduleUpdates = 0;
};

// Published by the host; the module's handler adds a ModuleCounter under this Id.
struct ModuleHello {
    std::int64_t childId = 0;
};

}  // namespace VornKernelTests
