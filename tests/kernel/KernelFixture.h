#pragma once
// The six kernel singletons by the one start-up of boot, the framework's and this test
// binary's types registered with EventSystem::Add, and a recording log.
// Types in the namespaces VornKernelTests::Faulty and VornKernelTests::Later
// are left out: the tests that need them register them themselves.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/EttScene.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/KernelStartup.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/engine/Engine.h"
#include "platform/rt/Module.h"
#include "tests/kernel/RecordingLog.h"

namespace VornKernelTests {

// What systems and handlers did, in order.
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}

inline bool InNamespace(const vorn::rt::Type* t, const std::string& ns) {
    return t->FullName().rfind(ns + ".", 0) == 0;
}

// The types of the named modules under their full names, in module order.
inline VornGame::EventSystem::TypeMap ModuleTypes(std::initializer_list<const char*> modules,
                                                  const std::function<bool(const vorn::rt::Type*)>& keep = {}) {
    VornGame::EventSystem::TypeMap map;
    for (const char* name : modules) {
        const vorn::rt::Module* m = vorn::rt::FindModule(name);
        if (m == nullptr) ADD_FAILURE() << "module not loaded: " << name;
        if (m == nullptr) continue;
        for (const vorn::rt::Type* t : m->Types()) {
            if (keep && !keep(t)) continue;
            if (auto it = map.find(t->FullName()); it != map.end())
                it.value() = t;
            else
                map.emplace(t->FullName(), t);
        }
    }
    return map;
}

inline bool RegularType(const vorn::rt::Type* t) {
    return !InNamespace(t, "VornKernelTests.Faulty") && !InNamespace(t, "VornKernelTests.Later");
}

class KernelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::engine::Engine::Reset();
        Trace().clear();
        log = vorn::MakeRef<KernelTests::RecordingLog>();
        VornGame::KernelStartup::AddSingletons(log);
        Events().Add(ModuleTypes({"VornGame.Core", "Tests.Kernel"}, RegularType));
        log->entries.clear();
    }
    void TearDown() override {
        vorn::engine::Engine::Reset();
        VornGame::TimeInfo::SetClock(nullptr);
    }

    static VornGame::EventSystem& Events() { return *VornGame::EventSystem::Instance(); }
    static VornGame::EttScene& Scene() { return *VornGame::Root::Instance()->Scene(); }
    static VornGame::ObjectPool& Pool() { return *VornGame::ObjectPool::Instance(); }

    // Texts logged through one back-end operation ("Error", "Info", ...),
    // each cut at its first line break (errors carry a stack trace).
    std::vector<std::string> Logged(const std::string& op) const {
        std::vector<std::string> out;
        for (const auto& [kind, text] : log->entries)
            if (kind == op) out.push_back(text.substr(0, text.find('\n')));
        return out;
    }
    int CountLogged(const std::string& op, const std::string& needle) const {
        int n = 0;
        for (const auto& [kind, text] : log->entries)
            if (kind == op && text.find(needle) != std::string::npos) ++n;
        return n;
    }

    vorn::Ref<KernelTests::RecordingLog> log;
};

}  // namespace VornKernelTests
