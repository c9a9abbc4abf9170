#pragma once
// Stops the engine's splash screen as soon as the application starts. The
// engine runs BeforeSplashScreen from its start-up hooks (registered when the
// loader library is loaded); the stop itself runs on the thread pool.

class SkipSplashLogo {
public:
    // Starts AsyncSkip on the thread pool and returns without waiting.
    static void BeforeSplashScreen();
    // Stops the splash screen at once (not the fade-out).
    static void AsyncSkip();
};
