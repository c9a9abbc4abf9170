/*
 * Runs the engine inside a test on temporary folders, under a clock that the test moves by hand.
 * SetUp attaches the log sink and the clock before it starts the engine, the stepping methods then
 * drive frames, and TearDown undoes it. The step-until methods go through Step, so the clock and
 * the engine advance together.
 */
#include "tests/common/EngineFixture.h"

#include <fstream>
#include <random>
#include <thread>

#include <unistd.h>

#include "platform/engine/Engine.h"
#include "platform/rt/Time.h"

namespace vorn::test {

void EngineFixture::SetUp() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("vorn-engine-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    appDir = root_ / "app";
    dataDir = root_ / "data";
    std::filesystem::create_directories(appDir);
    engine::Engine::Reset();
    // The sink is attached before PrepareApp and Start, so messages from startup reach logs too.
    sink_ = engine::Console::AddSink([this](engine::LogType t, const std::string& text) { logs.push_back({t, text}); });
    PrepareApp();
    realtime = 0;
    engine::Time::SetRealtimeClock([this] { return realtime; });
    engine::Engine::Start({appDir.string(), dataDir.string()});
}

void EngineFixture::TearDown() {
    // The engine is reset while the sink and the folders still exist, so what it logs or writes on
    // the way out has a place to go.
    engine::Engine::Reset();
    engine::Console::RemoveSink(sink_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void EngineFixture::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        realtime += dt;
        engine::Engine::Step(dt);
    }
}

bool EngineFixture::StepUntil(const std::function<bool()>& done, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(1, dt);
    }
    // The last frame may be the one that fulfils the condition, so it is checked once more; with
    // maxFrames 0 this is the only check.
    return done();
}

bool EngineFixture::StepUntilReal(const std::function<bool()>& done, float dt, double seconds,
                                  std::chrono::microseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Step(1, dt);
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        else
            std::this_thread::yield();
    }
    return true;
}

void EngineFixture::WriteAppFile(const std::string& relativePath, const std::string& text) {
    auto path = appDir / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> EngineFixture::Logs(engine::LogType type) const {
    std::vector<std::string> out;
    for (auto& e : logs)
        if (e.type == type) out.push_back(e.text);
    return out;
}

// Matches any part of an entry, case included; an empty text matches the first entry of the type.
bool EngineFixture::Logged(engine::LogType type, std::string_view text) const {
    for (auto& e : logs)
        if (e.type == type && e.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace vorn::test
