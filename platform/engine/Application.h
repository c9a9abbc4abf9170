#pragma once
// The running application and its screen. Values a device would report
// (platform, language, screen) start with defaults and can be set, so that
// tests and the player choose them.

#include <string>

#include "platform/engine/Rect.h"
#include "platform/rt/Enum.h"

namespace vorn::engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGLPlayer };
VORN_ENUM(RuntimePlatform, LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGLPlayer)

enum class SystemLanguage {
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    English,
    French,
    German,
    Italian,
    Japanese,
    Korean,
    Portuguese,
    Russian,
    Spanish,
    Unknown
};
VORN_ENUM(SystemLanguage, Chinese, ChineseSimplified, ChineseTraditional, English, French, German, Italian, Japanese,
          Korean, Portuguese, Russian, Spanish, Unknown)

class Application {
public:
    // From <app-dir>/app.json ("version"), else "1.0.0".
    static const std::string& Version();
    static void SetVersion(std::string version);
    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform p);
    // From the LANG environment variable at start, unless set.
    static SystemLanguage GetSystemLanguage();
    static void SetSystemLanguage(SystemLanguage language);

    // The application folder: built-in resources, scenes, built-in files.
    static const std::string& DataPath();
    // Files shipped with the application (the application folder itself).
    static const std::string& StreamingAssetsPath();
    // Writable per-user data (--data-dir).
    static const std::string& PersistentDataPath();
    static void SetPaths(std::string appDir, std::string dataDir);

    // Frames per second Engine::Run aims at; -1 (the default) means 60.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool RunInBackground();
    static void SetRunInBackground(bool value);

    static bool IsPlaying();
    // Asks the engine to quit after the current frame (Engine::Run).
    static void Quit();
    static bool IsQuitRequested();

    static bool IsEditor();
    static void SetIsEditor(bool value);
    static bool IsDevelopmentBuild();
    static void SetIsDevelopmentBuild(bool value);

    // Engine side.
    static void SetPlaying(bool playing);
    static void Reset();
};

class Screen {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    static int Width();
    static int Height();
    // Also resets the safe area to the whole screen.
    static void SetResolution(int width, int height);
    static Rect SafeArea();
    static void SetSafeArea(const Rect& area);
    static float Dpi();
    static void SetDpi(float dpi);
    // kNeverSleep, kSystemSetting or seconds.
    static int SleepTimeout();
    static void SetSleepTimeout(int value);

    static void Reset();
};

}  // namespace vorn::engine
