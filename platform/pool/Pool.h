#pragma once
// The object-pooling package. Start-up initialises it once; spawners and
// pools build on it later.

namespace vorn::pool {

class PoolSystem {
public:
    // Idempotent.
    static void Initialize();
    static bool IsInitialized();
};

}  // namespace vorn::pool
