// The player: starts the engine on an application folder, loads the first
// scene of the build list and runs it until quit (or for --frames frames).
// While the patch window is up it prints a text frame of it whenever it
// changes; once the start-up sequence has handed over to the hot-update
// module (and, with --press-start, the window has closed) it quits after a
// few frames. A start that cannot succeed any more (the start-up sequence ended by an error, or a patch
// failure while no window can retry it) is reported on one line; with --require-start the player then
// exits, without it it stays as the finished steps left it.

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/vorngame/PatchWindowView.h"
#include "app/vorngame/SampleMode.h"
#include "app/vorngame/UserError.h"
#include "boot/Boot.h"
#include "boot/EventDefines.h"
#include "platform/bus/MessageBus.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameHooks.h"
#include "platform/engine/SceneManager.h"
#include "platform/http/Request.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Module.h"
#include "platform/task/Task.h"

VORN_MODULE("VornGame.Player");

namespace {

using namespace vorn::engine;

std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

void Usage(std::FILE* out) {
    std::fputs(
        "usage: vorngame [--app-dir DIR] [--data-dir DIR] [--frames N] [--auto-ok] [--press-start]\n"
        "                [--require-start]\n"
        "  --app-dir DIR    application folder: app.json, Scenes/, Resources/, BuiltinFiles/ (default: .)\n"
        "  --data-dir DIR   persistent data folder (default: $XDG_DATA_HOME/vorngame or ~/.local/share/vorngame)\n"
        "  --frames N       run at most N frames, then quit (default: run until quit)\n"
        "  --auto-ok        press OK on every message box of the patch window\n"
        "  --press-start    press the patch window's start button once it shows\n"
        "  --require-start  exit with 3 when the hot-update module was not started, at once when the\n"
        "                   start cannot succeed any more\n"
        "Once the hot-update module has started (and, with --press-start, the patch window has closed)\n"
        "the player runs a few more frames and quits.\n"
        "With --script FILE it runs a sample instead (vorngame --script FILE --help).\n",
        out);
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vorngame";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/vorngame";
    return "vorngame-data";
}

// A user's mistake before anything runs: one line on standard error.
int Refuse(const std::string& message, int code) {
    std::fprintf(stderr, "vorngame: %s\n", message.c_str());
    return code;
}

// What is wrong with the application folder for a start, or nothing.
std::string AppFolderProblem(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(dir, ec);
    if (!fs::exists(status)) return "the application folder " + dir.string() + " does not exist";
    if (!fs::is_directory(status)) return "the application folder " + dir.string() + " is not a folder";
    const fs::path app = dir / "app.json";
    const auto appStatus = fs::status(app, ec);
    if (!fs::exists(appStatus))
        return app.string() + " is missing: an application folder needs one that names its scenes";
    if (!fs::is_regular_file(appStatus)) return app.string() + " is not a file";
    return {};
}

// The last warning: the patch flow writes an operation's error text just before its failure message.
std::string lastWarning;

void PrintEntry(LogType type, const std::string& text) {
    if (type == LogType::Warning) lastWarning = text;
    if (type == LogType::Log)
        std::printf("%s\n", text.c_str());
    else
        std::printf("[%s] %s\n", LogTypeName(type), text.c_str());
    std::fflush(stdout);
}

// A start that cannot succeed any more: a run that needs the start ends now, an interactive one stays
// as the finished steps left it.
void EndedStart(const std::string& reason, bool requireStart) {
    Console::Error("start-up failed: " + reason);
    if (requireStart)
        Application::Quit();
    else
        Console::Log("The start-up cannot go on; the player runs until it is closed.");
}

}  // namespace

int main(int argc, char** argv) {
    if (VornGame::Player::IsSampleRun(argc, argv)) return VornGame::Player::RunSample(argc, argv);
    std::string appDir = ".", dataDir = DefaultDataDir();
    int frames = -1;
    bool requireStart = false;
    VornGame::Player::PatchWindowOptions windowOptions;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vorngame: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--app-dir") {
            appDir = value();
        } else if (arg == "--data-dir") {
            dataDir = value();
        } else if (arg == "--frames") {
            std::string_view v = value();
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), frames);
            if (ec != std::errc() || end != v.data() + v.size() || frames < 0) {
                std::fprintf(stderr, "vorngame: --frames needs a whole number >= 0, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--auto-ok") {
            windowOptions.autoOk = true;
        } else if (arg == "--press-start") {
            windowOptions.pressStart = true;
        } else if (arg == "--require-start") {
            requireStart = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "vorngame: unknown argument '%s' (vorngame --help lists the options)\n", argv[i]);
            return 2;
        }
    }

    std::filesystem::path appPath = std::filesystem::absolute(appDir).lexically_normal();
    if (!appPath.has_filename()) appPath = appPath.parent_path();  // "dir/" or "."
    if (const std::string problem = AppFolderProblem(appPath); !problem.empty()) return Refuse(problem, 1);

    Console::AddSink(&PrintEntry);
    VornGame::Player::PatchWindowView view(windowOptions);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    int rc = 0;
    try {
        Engine::Start({appPath.string(), std::filesystem::absolute(dataDir).string()});
    } catch (const std::exception&) {
        const auto error = std::current_exception();
        if (!VornGame::Player::IsUserError(error)) Console::Exception(error);
        Engine::Shutdown();
        return VornGame::Player::IsUserError(error) ? Refuse(VornGame::Player::ErrorText(error), 1) : 1;
    }
    try {
        FrameHooks::Add(FramePhase::EarlyUpdate, -100, [] {
            if (stopRequested) Application::Quit();
        });
        vorn::task::SetUnobservedExceptionHandler([requireStart](std::exception_ptr e) {
            if (e != VornGame::Loader::Boot::StartFailure()) {
                // Not the start-up sequence: it goes on (or has handed over) whatever this was.
                VornGame::Player::LogError(e);
                return;
            }
            // Nothing retries the sequence.
            EndedStart(VornGame::Player::ErrorText(e), requireStart);
        });
        // Only the patch window's message box retries a failed patch step: a failure while no window is
        // open can never be retried.
        std::string patchFailure;
        bool patchFailureReported = false;
        vorn::bus::ListenerGroup patchFailures;
        {
            using namespace VornGame::Loader;
            auto noted = [&patchFailure](std::string what) {
                return [&patchFailure, what](vorn::bus::Message&) {
                    patchFailure = what + (lastWarning.empty() ? std::string() : " (" + lastWarning + ")");
                };
            };
            patchFailures.AddListener<PatchEventDefine::InitializeFailed>(
                noted("the content package did not initialise"));
            patchFailures.AddListener<PatchEventDefine::PackageVersionUpdateFailed>(
                noted("the package version request failed"));
            patchFailures.AddListener<PatchEventDefine::PatchManifestUpdateFailed>(
                noted("the package manifest update failed"));
            patchFailures.AddListener<PatchEventDefine::WebFileDownloadFailed>([&patchFailure](vorn::bus::Message& m) {
                auto& failed = static_cast<PatchEventDefine::WebFileDownloadFailed&>(m);
                patchFailure = "the download of " + failed.FileName + " failed (" + failed.Error + ")";
            });
        }
        // A few frames after the hand-over let the module's first frames run.
        constexpr int kFramesAfterHandOver = 5;
        // The hooks run copies of their functions: the countdown lives here.
        int countdown = -1;
        FrameHooks::Add(FramePhase::LateUpdate, 1000,
                        [&view, &windowOptions, &countdown, &patchFailure, &patchFailureReported, requireStart] {
                            view.Frame();
                            // Judged once, on the frame after the failure: with a window, its box answers it.
                            if (!patchFailure.empty() && !patchFailureReported && !view.WindowOpen() &&
                                !VornGame::Loader::Boot::HandedOver()) {
                                patchFailureReported = true;
                                EndedStart(patchFailure + "; no patch window is open to retry it", requireStart);
                            }
                            patchFailure.clear();
                            if (countdown < 0 && VornGame::Loader::Boot::HandedOver() &&
                                (!windowOptions.pressStart || (view.StartPressed() && !view.WindowOpen())))
                                countdown = kFramesAfterHandOver;
                            if (countdown > 0 && --countdown == 0) Application::Quit();
                        });
        if (SceneManager::SceneCountInBuildSettings() == 0) {
            Console::Error("The build list is empty: " + (appPath / "app.json").string() + " names no scenes.");
            rc = 1;
        } else {
            SceneManager::LoadScene(0);
            Engine::Run(frames);
        }
    } catch (const std::exception&) {
        VornGame::Player::LogError(std::current_exception());
        rc = 1;
    }
    const bool started = VornGame::Loader::Boot::HandedOver();
    std::printf("hot-update module started: %s\n", started ? "yes" : "no");
    Engine::Shutdown();
    // The network thread ends before the statics it uses.
    vorn::http::Client::Shutdown();
    if (rc == 0 && requireStart && !started) rc = 3;
    return rc;
}
