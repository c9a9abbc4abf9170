#include "boot/SkipSplashLogo.h"

#include "platform/engine/SplashScreen.h"
#include "platform/task/ThreadPool.h"

VORN_STARTUP_HOOK(BeforeSplashScreen, SkipSplashLogo::BeforeSplashScreen);

void SkipSplashLogo::BeforeSplashScreen() {
    // A detached job: it never comes back to the main thread, so an engine reset or a process that ends
    // before the next frame leaves nothing waiting for it.
    vorn::task::PostToThreadPool([] { AsyncSkip(); });
}

void SkipSplashLogo::AsyncSkip() { vorn::engine::SplashScreen::Stop(vorn::engine::SplashStopBehavior::StopImmediate); }
