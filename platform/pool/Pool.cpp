#include "platform/pool/Pool.h"

namespace vorn::pool {

namespace {
bool initialized = false;
}

void PoolSystem::Initialize() { initialized = true; }
bool PoolSystem::IsInitialized() { return initialized; }

}  // namespace vorn::pool
