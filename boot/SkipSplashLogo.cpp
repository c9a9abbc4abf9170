#include "boot/SkipSplashLogo.h"

#include "platform/engine/SplashScreen.h"
#include "platform/task/ThreadPool.h"

VORN_STARTUP_HOOK(BeforeSplashScreen, SkipSplashLogo::BeforeSplashScreen);

void SkipSplashLogo::BeforeSplashScreen() {
    vorn::task::RunOnThreadPool([] { AsyncSkip(); }).Forget();
}

void SkipSplashLogo::AsyncSkip() { vorn::engine::SplashScreen::Stop(vorn::engine::SplashStopBehavior::StopImmediate); }
