/*
 * Keeps the process-wide settings of the application and of its screen behind static accessors.
 * Two function-local statics, one for each half, are built with their defaults on first use, and
 * the accessors read or write their fields directly. Setters store what they are given without
 * checking it. Each Reset assigns a freshly built state, so it undoes the earlier setter calls of
 * its own half and leaves the other half alone.
 */
#include "platform/engine/Application.h"

#include <cstdlib>
#include <string_view>

namespace vorn::engine {
namespace {

// The first match wins, so the order of the tests matters. "zh_TW.UTF-8" gives ChineseTraditional,
// "de_AT.UTF-8" gives German and "nl_NL.UTF-8" falls through to Unknown.
SystemLanguage LanguageFromEnvironment() {
    const char* lang = std::getenv("LANG");
    // getenv returns null for an unset variable and a string_view must not be built from null; the
    // empty view ends as English below.
    std::string_view l = lang ? lang : "";
    // substr cuts the count to the length available, so a value shorter than the prefix just
    // compares unequal.
    auto starts = [&](std::string_view p) { return l.substr(0, p.size()) == p; };
    if (starts("zh_TW") || starts("zh_HK") || starts("zh_Hant")) return SystemLanguage::ChineseTraditional;
    if (starts("zh_CN") || starts("zh_SG") || starts("zh_Hans")) return SystemLanguage::ChineseSimplified;
    // Has to come after the two regional tests, since "zh_TW" starts with "zh" too.
    if (starts("zh")) return SystemLanguage::Chinese;
    static const struct {
        const char* prefix;
        SystemLanguage language;
    } table[] = {{"en", SystemLanguage::English},    {"fr", SystemLanguage::French},   {"de", SystemLanguage::German},
                 {"it", SystemLanguage::Italian},    {"ja", SystemLanguage::Japanese}, {"ko", SystemLanguage::Korean},
                 {"pt", SystemLanguage::Portuguese}, {"ru", SystemLanguage::Russian},  {"es", SystemLanguage::Spanish}};
    // Two letters decide, whatever the region or encoding: "pt_BR.UTF-8" is Portuguese.
    for (auto& e : table)
        if (starts(e.prefix)) return e.language;
    // C, POSIX or unset: the default locale of the player is English.
    return l.empty() || l == "C" || starts("C.") || l == "POSIX" ? SystemLanguage::English : SystemLanguage::Unknown;
}

struct AppState {
    std::string version = "1.0.0";
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    // Runs whenever an AppState is built, so Application::Reset reads LANG again and drops a
    // language that was set.
    SystemLanguage language = LanguageFromEnvironment();
    std::string dataPath, persistentDataPath;
    int targetFrameRate = -1;
    bool runInBackground = false, playing = false, quitRequested = false, editor = false, development = false;
};

AppState& A() {
    static AppState s;
    return s;
}

struct ScreenState {
    int width = 1080, height = 1920;
    Rect safeArea{0, 0, 1080, 1920};
    float dpi = 440;
    int sleepTimeout = Screen::kSystemSetting;
};

ScreenState& S() {
    static ScreenState s;
    return s;
}

}  // namespace

// The reference points into the shared state: after SetVersion or Reset, a caller that kept it
// sees the new text.
const std::string& Application::Version() { return A().version; }
void Application::SetVersion(std::string v) { A().version = std::move(v); }
RuntimePlatform Application::Platform() { return A().platform; }
void Application::SetPlatform(RuntimePlatform p) { A().platform = p; }
SystemLanguage Application::GetSystemLanguage() { return A().language; }
void Application::SetSystemLanguage(SystemLanguage l) { A().language = l; }
const std::string& Application::DataPath() { return A().dataPath; }
const std::string& Application::StreamingAssetsPath() { return A().dataPath; }
const std::string& Application::PersistentDataPath() { return A().persistentDataPath; }
void Application::SetPaths(std::string appDir, std::string dataDir) {
    A().dataPath = std::move(appDir);
    A().persistentDataPath = std::move(dataDir);
}
int Application::TargetFrameRate() { return A().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { A().targetFrameRate = fps; }
bool Application::RunInBackground() { return A().runInBackground; }
void Application::SetRunInBackground(bool v) { A().runInBackground = v; }
bool Application::IsPlaying() { return A().playing; }
void Application::SetPlaying(bool p) { A().playing = p; }
// Just raises a flag that the engine has to poll; it stays up until Reset.
void Application::Quit() { A().quitRequested = true; }
bool Application::IsQuitRequested() { return A().quitRequested; }
bool Application::IsEditor() { return A().editor; }
void Application::SetIsEditor(bool v) { A().editor = v; }
bool Application::IsDevelopmentBuild() { return A().development; }
void Application::SetIsDevelopmentBuild(bool v) { A().development = v; }
void Application::Reset() { A() = AppState{}; }

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }
void Screen::SetResolution(int w, int h) {
    S().width = w;
    S().height = h;
    // A custom safe area must therefore be set after the resolution: SetResolution(720, 1280)
    // leaves {0, 0, 720, 1280} whatever was there before.
    S().safeArea = Rect{0, 0, static_cast<float>(w), static_cast<float>(h)};
}
Rect Screen::SafeArea() { return S().safeArea; }
void Screen::SetSafeArea(const Rect& r) { S().safeArea = r; }
float Screen::Dpi() { return S().dpi; }
void Screen::SetDpi(float d) { S().dpi = d; }
int Screen::SleepTimeout() { return S().sleepTimeout; }
void Screen::SetSleepTimeout(int v) { S().sleepTimeout = v; }
void Screen::Reset() { S() = ScreenState{}; }

}  // namespace vorn::engine
