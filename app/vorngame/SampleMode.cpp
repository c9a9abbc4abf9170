/*
 * Runs a scene for a set number of fixed steps while replaying clicks and scrolls from a JSON
 * script, and prints the watched objects whenever their text changes. RunSample reads the options
 * and the script before the engine starts, so a mistake there ends the process early. It then
 * loads the modules, seeds the random numbers, loads the scene and hands over to Player, whose
 * loop applies the input due, steps the engine and prints. Signals only set a flag that this loop
 * reads, so an interrupted run still goes through the normal shutdown and clean-up.
 */
#include "app/vorngame/SampleMode.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/vorngame/UserError.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"
#include "platform/rt/Module.h"
#include "platform/rt/SafeText.h"
#include "platform/rt/Time.h"
#include "platform/task/Task.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/RectGeometry.h"
#include "platform/ugui/ScrollView.h"

namespace VornGame::Player {

namespace {

using namespace vorn::engine;
using vorn::Format;
using vorn::Ref;

// Atomic because the signal handler writes it while the frame loop reads it; the run ends before
// its next step.
std::atomic<bool> stopRequested{false};
// Set between the last frame and Engine::Quit; from then on the handler in RunSample drops
// cancellations without a warning.
bool quitting = false;
void OnSignal(int) { stopRequested = true; }

// 1 << 20 is 1,048,576 bytes (1 MiB); a file of exactly the limit is still accepted.
constexpr std::size_t kMaxScriptBytes = 1 << 20;
// 512 MiB, or 536,870,912 bytes, which fits the 32-bit unsigned value the shift is done in.
constexpr std::uintmax_t kMaxModuleBytes = 512u << 20;

// One scripted input. The amount in by has a meaning for Scroll alone and stays 0 for a click.
struct Action {
    int frame = 0;
    enum class Kind { Click, Scroll } kind = Kind::Click;
    std::string target;
    float by = 0;
};

// The values here are the defaults for keys the script leaves out: 600 frames of 1/60 s make a run
// of 10 seconds. An empty seed means that the random generator is not seeded at all, which differs
// from a seed of 0.
struct Script {
    float frameTime = 1.0f / 60.0f;
    int frames = 600;
    std::optional<int> seed;
    int every = 15;
    std::vector<std::string> texts, transforms, scrollViews;
    std::vector<Action> input;  // by frame
};

// An empty dataDir asks for a temporary folder and an empty scene for the first one of the build
// list; an empty scriptPath is refused by RunSample.
struct Options {
    std::string appDir = ".", dataDir, scriptPath, scene;
    std::vector<std::string> modules;
    bool pacing = true;
};

// Callers count on this not returning. std::exit does not unwind the stack, so no catch block
// around a caller sees the error.
[[noreturn]] void Fail(const std::string& message, int code = 2) {
    std::fprintf(stderr, "vorngame: %s\n", message.c_str());
    std::exit(code);
}

void Usage(std::FILE* out) {
    std::fputs(
        "usage: vorngame --script FILE [--app-dir DIR] [--module FILE]... [--scene NAME] [--data-dir DIR]\n"
        "                [--no-pacing]\n"
        "  --script FILE    the sample's input script (JSON: frameTime, frames, seed, every, print, input)\n"
        "  --app-dir DIR    the sample's application folder (default: .)\n"
        "  --module FILE    a code module to load from its bytes before the scene (repeatable)\n"
        "  --scene NAME     the scene to load (default: the first of the build list)\n"
        "  --data-dir DIR   persistent data folder (default: a temporary one, removed afterwards)\n"
        "  --no-pacing      step as fast as possible instead of in real time\n",
        out);
}

std::string ReadFile(const std::string& path, std::uintmax_t maxBytes, const char* what) {
    std::error_code ec;
    // The size is checked before anything is read, so a file over the limit is never loaded into
    // memory.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) Fail(Format("cannot read the {0} {1}: {2}", what, path, ec.message()));
    if (size > maxBytes) Fail(Format("the {0} {1} is larger than {2} bytes", what, path, maxBytes));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The test is on the input stream, which fails when the file could not be opened. An empty
    // file sets the fail bit of text instead, so it passes and gives an empty string.
    if (!in) Fail(Format("cannot read the {0} {1}", what, path));
    return text.str();
}

// A whole number in [min, max] from a member, `fallback` when there is none. Checked before any
// conversion: a number outside the target's range has no defined conversion.
int WholeMember(const nlohmann::json& doc, const char* key, int fallback, long long min, long long max) {
    auto it = doc.find(key);
    if (it == doc.end()) return fallback;
    bool whole = false;
    long long value = 0;
    // The JSON library counts unsigned numbers as integers too, so the second test leaves just the
    // signed ones for this branch.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        value = it->get<long long>();
        whole = true;
    } else if (it->is_number_unsigned()) {
        const auto u = it->get<unsigned long long>();
        // Compared as unsigned, since 18446744073709551615 would turn into -1 as a long long. The
        // cast of max needs a max that is not negative.
        whole = u <= static_cast<unsigned long long>(max);
        value = whole ? static_cast<long long>(u) : 0;
    } else if (it->is_number_float()) {
        const double d = it->get<double>();
        // 600.0 passes as a whole number and 600.5 does not. The range test comes before the
        // conversion below.
        whole =
            std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(min) && d <= static_cast<double>(max);
        value = whole ? static_cast<long long>(d) : 0;
    }
    // Other JSON types leave whole false and end here as well. "frames": 0 is whole but below its
    // minimum of 1, so it is refused too.
    if (!whole || value < min || value > max)
        throw vorn::FormatException(Format("{0} must be a whole number in {1}..{2}", key, min, max));
    // The cast loses nothing as long as callers pass a min and max within the int range.
    return static_cast<int>(value);
}

// A missing key gives an empty list, while an empty path is an error. Order and duplicates are
// kept, and Snapshot shows the objects in that order.
std::vector<std::string> Names(const nlohmann::json& print, const char* key) {
    std::vector<std::string> out;
    auto it = print.find(key);
    if (it == print.end()) return out;
    if (!it->is_array()) throw vorn::FormatException(Format("print.{0} must be a list of object paths", key));
    for (auto& name : *it) {
        if (!name.is_string() || name.get<std::string>().empty())
            throw vorn::FormatException(Format("print.{0} must hold object paths", key));
        out.push_back(name.get<std::string>());
    }
    return out;
}

// Fills a Script from the file or ends the process: each catch below passes its message to Fail,
// so the caller gets a fully checked script.
Script ReadScript(const std::string& path) {
    Script s;
    try {
        auto doc = vorn::ParseBoundedJson(ReadFile(path, kMaxScriptBytes, "script"), path, kMaxScriptBytes, 16);
        if (!doc.is_object()) throw vorn::FormatException("a script is a JSON object");
        if (auto frameTime = doc.find("frameTime"); frameTime != doc.end()) {
            // Checked as a double: one beyond the float range has no float.
            const double t = frameTime->is_number() ? frameTime->get<double>() : 0.0;
            // A value that is not a number was turned into 0 above and fails this same test.
            if (!(t > 0 && t <= 10)) throw vorn::FormatException("frameTime must lie in (0, 10] seconds");
            s.frameTime = static_cast<float>(t);
        }
        s.frames = WholeMember(doc, "frames", s.frames, 1, 10'000'000);
        // Set just when the key is there, so that RunSample can tell a missing seed from a seed of
        // 0.
        if (doc.contains("seed"))
            s.seed = WholeMember(doc, "seed", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        s.every = WholeMember(doc, "every", s.every, 1, std::numeric_limits<int>::max());
        if (auto print = doc.find("print"); print != doc.end()) {
            if (!print->is_object()) throw vorn::FormatException("print must be an object");
            s.texts = Names(*print, "texts");
            s.transforms = Names(*print, "transforms");
            s.scrollViews = Names(*print, "scrollViews");
        }
        if (auto input = doc.find("input"); input != doc.end()) {
            if (!input->is_array()) throw vorn::FormatException("input must be a list");
            for (std::size_t i = 0; i < input->size(); ++i) {
                const auto& item = (*input)[i];
                const std::string where = Format("input[{0}]", i);
                if (!item.is_object()) throw vorn::FormatException(where + " must be an object");
                Action a;
                a.frame = static_cast<int>(vorn::RequireUnsigned(item, "frame", path, where, 10'000'000));
                const bool click = item.contains("click"), scroll = item.contains("scroll");
                // The two flags are equal when both keys are present or both are missing; either
                // way the action would be unclear.
                if (click == scroll) throw vorn::FormatException(where + " needs one of click and scroll");
                a.kind = click ? Action::Kind::Click : Action::Kind::Scroll;
                a.target = vorn::RequireString(item, click ? "click" : "scroll", path, where);
                if (scroll) {
                    const auto& by = vorn::RequireMember(item, "by", path, where);
                    const double value = by.is_number() ? by.get<double>() : 0.0;
                    // Zero is a valid scroll, so the type needs its own test here, unlike
                    // frameTime, where 0 is out of range anyway.
                    if (!by.is_number() || !(std::fabs(value) <= std::numeric_limits<float>::max()))
                        throw vorn::FormatException(where + ".by must be a number in the float range");
                    a.by = static_cast<float>(value);
                }
                s.input.push_back(std::move(a));
            }
            // Player::Run walks the list once with a single index and needs ascending frames. The
            // stable sort keeps the file's order within a frame: 300, 200 a, 200 b becomes 200 a,
            // 200 b, 300.
            std::stable_sort(s.input.begin(), s.input.end(),
                             [](const Action& x, const Action& y) { return x.frame < y.frame; });
        }
    } catch (const nlohmann::json::exception& e) {
        Fail(Format("script {0}: {1}", path, e.what()));
    } catch (const vorn::Exception& e) {
        Fail(Format("script {0}: {1}", path, e.Message()));
    } catch (const std::exception& e) {
        Fail(Format("script {0}: {1}", path, e.what()));
    }
    return s;
}

Options ReadOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. Whatever follows is taken, even if it starts with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--script")
            o.scriptPath = value();
        else if (arg == "--app-dir")
            o.appDir = value();
        else if (arg == "--module")
            o.modules.push_back(value());
        else if (arg == "--scene")
            o.scene = value();
        else if (arg == "--data-dir")
            o.dataDir = value();
        else if (arg == "--no-pacing")
            o.pacing = false;
        else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            std::exit(0);
        } else {
            Fail(Format("unknown argument '{0}' for a sample run (vorngame --script FILE --help lists the options)",
                        std::string_view(argv[i])));
        }
    }
    return o;
}

std::string MessageOf(std::exception_ptr e) { return vorn::ExceptionMessage(std::move(e), "an unknown error"); }

// "[  3.52s] " before every line the sample prints.
std::string Stamp() { return Format("[{0,7:F2}s] ", Time::UnscaledTime()); }

void PrintLine(std::string text) {
    // One line feed ends every entry; a text's own last ones would leave blank lines.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Shown texts can quote server answers: nothing that could drive the terminal gets through.
    std::fputs((Stamp() + vorn::EscapeControl(text) + "\n").c_str(), stdout);
    // Flushed line by line, so the output keeps up with the run when it goes to a pipe or a file.
    std::fflush(stdout);
}

void PrintEntry(LogType type, const std::string& text) {
    PrintLine(type == LogType::Log ? text : Format("[{0}] {1}", LogTypeName(type), text));
}

// At most `bytes` bytes, cut before a UTF-8 sequence, with "..." when cut.
std::string Shorten(std::string text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // Bytes of the form 10xxxxxx continue a character. With a limit of 40 and a three-byte
    // character at bytes 39 to 41, the cut moves back to 39. The dots are added on top of the
    // limit.
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// Two decimals also decide what counts as a change: a move from 1.001 to 1.002 gives the same
// text, so Run prints nothing for it.
std::string Vec(const glm::vec3& v) { return Format("({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z); }

// What a user would look at, one part per watched object.
std::string Snapshot(const Script& s) {
    // Objects are looked up afresh on each call, so they may appear or vanish during the run. A
    // missing one shows as "(none)" and is not counted as an error.
    std::vector<std::string> parts;
    for (auto& path : s.transforms) {
        auto obj = SceneObject::Find(path);
        if (!obj) {
            parts.push_back(path + " (none)");
            continue;
        }
        auto t = obj->GetTransform();
        std::string part = obj->Name() + " " + Vec(t->Position());
        if (t->LocalScale() != glm::vec3(1.0f)) part += " scale " + Vec(t->LocalScale());
        parts.push_back(std::move(part));
    }
    for (auto& path : s.texts) {
        auto obj = SceneObject::Find(path);
        auto text = obj ? obj->GetComponent<vorn::ugui::Text>() : Ref<vorn::ugui::Text>();
        parts.push_back(text ? Format("{0} \"{1}\"", obj->Name(), text->text) : path + " (none)");
    }
    for (auto& path : s.scrollViews) {
        auto obj = SceneObject::Find(path);
        auto view = obj ? obj->GetComponent<vorn::ugui::ScrollView>() : Ref<vorn::ugui::ScrollView>();
        if (!view) {
            parts.push_back(path + " (none)");
            continue;
        }
        std::string part = Format("{0} rows {1} live {2} first {3}", obj->Name(), view->RowCount(),
                                  view->LiveItemCount(), view->FirstRowInSight());
        // The texts of the item showing the first row in sight.
        if (auto item = view->ItemOf(view->FirstRowInSight())) {
            // Joins the texts under the item, so "Row 3" and "42" become "Row 3 | 42"; trailing
            // spaces and line feeds go before the cut to 40 bytes.
            std::string shown;
            for (auto& text : item->GetSceneObject()->GetComponentsInChildren<vorn::ugui::Text>()) {
                if (!shown.empty()) shown += " | ";
                shown += text->text;
            }
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
            part += " \"" + Shorten(shown, 40) + "\"";
        }
        parts.push_back(std::move(part));
    }
    std::string line;
    for (auto& p : parts) line += (line.empty() ? "" : "  |  ") + p;
    return line;
}

// The screen point over the middle of an object's rectangle.
std::optional<glm::vec2> ScreenCentre(SceneObject& obj) {
    auto rect = vorn::RefCast<RectTransform>(obj.GetTransform());
    if (!rect) return std::nullopt;
    auto corners = rect->WorldCorners();
    // Corners 0 and 2 lie opposite each other, so half their sum is the middle: (0, 0) and (200,
    // 100) give (100, 50).
    const glm::vec3 centre = (corners[0] + corners[2]) * 0.5f;
    auto canvas = obj.GetComponentInParent<vorn::ugui::Canvas>();
    const Camera* camera = canvas ? canvas->EventCamera() : nullptr;
    return vorn::ugui::RectGeometry::WorldToScreenPoint(camera, centre);
}

// Plays the script against the loaded scene. It expects a started engine with a scene and is meant
// for a single Run.
class Player {
public:
    Player(const Options& o, Script s) : options_(o), script_(std::move(s)) {}

    int Run() {
        std::size_t next = 0;
        const auto start = std::chrono::steady_clock::now();
        int frame = 0;
        std::string lastShown;
        for (; frame < script_.frames && !stopRequested && !Application::IsQuitRequested(); ++frame) {
            // The release comes before the step, so the engine sees the pointer held for exactly
            // the one step of the click.
            if (releaseAt_ == frame) Input::SetPointerHeld(false);
            bool acted = false;
            // Actions held back earlier are still due, hence <= and not ==. Of two clicks on frame
            // 200 the first presses at 200, the pointer is released at 201 and the second presses
            // at 202. Actions listed after a waiting click wait with it, which keeps their order.
            while (next < script_.input.size() && script_.input[next].frame <= frame) {
                // A click needs the pointer up: one that falls on a release waits a frame.
                if (script_.input[next].kind == Action::Kind::Click && releaseAt_ >= frame) break;
                Apply(script_.input[next], frame);
                acted = true;
                ++next;
            }
            Engine::Step(script_.frameTime);
            // With every at 15 the state is looked at on frames 0, 15, 30 and so on, on the last
            // planned frame, and right after any input so that its effect shows at once.
            if (acted || frame % script_.every == 0 || frame + 1 == script_.frames) {
                std::string shown = Snapshot(script_);
                if (!shown.empty() && shown != lastShown) PrintLine(shown);
                lastShown = std::move(shown);
            }
            // Each deadline is counted from the start of the run, not from the previous frame, so
            // small delays do not add up. At 1/60 s, frame 59 waits until 1 second after the
            // start; a late frame does not sleep.
            if (options_.pacing)
                std::this_thread::sleep_until(start +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(script_.frameTime) * (frame + 1)));
        }
        // After the loop frame equals the number of steps done, also when a signal or a quit
        // request ended it early.
        PrintLine(Format("sample done: {0} frames", frame));
        return errors_ == 0 ? 0 : 1;
    }

private:
    // Carries out one action before the step of its frame. A target that cannot be used is
    // reported through Error and the run goes on.
    void Apply(const Action& a, int frame) {
        auto obj = SceneObject::Find(a.target);
        if (!obj)
            return Error(
                Format("{0} {1}: no such active object", a.kind == Action::Kind::Click ? "click" : "scroll", a.target));
        if (a.kind == Action::Kind::Click) {
            auto point = ScreenCentre(*obj);
            if (!point) return Error("click " + a.target + ": not a rectangle of the UI");
            PrintLine("> click " + a.target);
            Input::SetPointerPosition(*point);
            Input::SetPointerHeld(true);
            // Run lifts the pointer when it reaches this frame and holds back further clicks until
            // after it.
            releaseAt_ = frame + 1;
            return;
        }
        auto view = obj->GetComponent<vorn::ugui::ScrollRect>();
        if (!view || !view->content) return Error("scroll " + a.target + ": not a scroll view with content");
        PrintLine(Format("> scroll {0} by {1}", a.target, a.by));
        auto list = vorn::RefCast<vorn::ugui::ScrollView>(view);
        // A ScrollView says its direction through its layout; a plain ScrollRect counts as
        // horizontal just when vertical is off. Scrolling by 2500 from 0 puts the content at x =
        // -2500 or y = 2500.
        const bool horizontal = list ? list->layout == vorn::ugui::ScrollLayout::Horizontal : !view->vertical;
        glm::vec2 p = view->content->AnchoredPosition();
        if (horizontal)
            p.x -= a.by;
        else
            p.y += a.by;
        // Movement left over from before is stopped first, so that it does not add to the scripted
        // distance.
        view->StopMovement();
        view->content->SetAnchoredPosition(p);
    }
    // The count makes Run return 1 at the end. Errors that reach the console by way of PrintEntry
    // do not add to it.
    void Error(const std::string& text) {
        ++errors_;
        std::fputs((Stamp() + "[Error] " + text + "\n").c_str(), stdout);
        std::fflush(stdout);
    }

    // A reference: the options must outlive the Player, as the local ones in RunSample do.
    const Options& options_;
    Script script_;
    // No frame has the number -1, so nothing is released or held back before the first click.
    int releaseAt_ = -1;
    int errors_ = 0;
};

}  // namespace

// Looks at each argument on its own, before any parsing; main uses the answer to choose which set
// of options applies.
bool IsSampleRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--script") return true;
    return false;
}

int RunSample(int argc, char** argv) {
    Options options = ReadOptions(argc, argv);
    if (options.scriptPath.empty()) Fail("a sample run needs --script");
    Script script = ReadScript(options.scriptPath);

    // Stays empty when the user names a data folder, so the removal at the end touches just the
    // folder made up here. The process id keeps the folders of runs at the same time apart.
    std::filesystem::path scratch;
    if (options.dataDir.empty()) {
        std::error_code ec;
        scratch = std::filesystem::temp_directory_path(ec) / Format("vorngame-sample-{0}", static_cast<long>(getpid()));
        options.dataDir = scratch.string();
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Added before Engine::Start, so messages from the start are printed too.
    Console::AddSink(&PrintEntry);
    // Runs cut short by the end of the sample are no news; other cancellations get one line.
    vorn::task::SetUnobservedExceptionHandler([](std::exception_ptr e) {
        if (!vorn::task::IsCancellation(e))
            Console::Exception(e);
        else if (!quitting)
            Console::Warning("a forgotten task was canceled: " + MessageOf(e));
    });

    int rc = 0;
    try {
        Engine::Start(
            {std::filesystem::absolute(options.appDir).string(), std::filesystem::absolute(options.dataDir).string()});
        for (auto& path : options.modules) {
            const std::string bytes = ReadFile(path, kMaxModuleBytes, "module");
            const auto& module = vorn::rt::LoadModuleFromBytes(std::as_bytes(std::span(bytes.data(), bytes.size())));
            PrintLine(Format("module {0}: {1} types", module.Name(), module.Types().size()));
        }
        // Seeded before the scene loads, so that random numbers drawn while it loads repeat from
        // run to run as well.
        if (script.seed) Random::InitState(*script.seed);
        if (!options.scene.empty()) {
            SceneManager::LoadScene(options.scene);
        } else if (SceneManager::SceneCountInBuildSettings() > 0) {
            SceneManager::LoadScene(0);
        } else {
            // A FormatException counts as a user error, so LogError below words it as one line
            // without a stack.
            throw vorn::FormatException(
                "The build list is empty: " + (std::filesystem::absolute(options.appDir) / "app.json").string() +
                " names no scenes.");
        }
        PrintLine(Format("scene {0}, frame time {1:F4} s, {2} frames{3}", SceneManager::GetActiveScene()->Name(),
                         script.frameTime, script.frames, options.pacing ? "" : ", not paced"));
        rc = Player(options, std::move(script)).Run();
        quitting = true;
        Engine::Quit();
    } catch (const std::exception&) {
        // A user's mistake (a missing scene file, a bad module path) is one line; a fault keeps its stack.
        LogError(std::current_exception());
        rc = 1;
    }
    // Reached after a failure too. The engine shuts down before its data folder is removed.
    Engine::Shutdown();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return rc;
}

}  // namespace VornGame::Player
