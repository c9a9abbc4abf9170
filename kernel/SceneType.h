#pragma once

#include <cstdint>

#include "platform/rt/Enum.h"

namespace VornGame {

// Kinds of scene. Only Process (the framework's own scene) and None (an event
// handler that serves every scene) mean anything to the framework.
enum class SceneType : std::int32_t {
    None = -1,
    Process = 0,
    Manager = 1,
    Realm = 2,
    Gate = 3,
    Http = 4,
    Location = 5,
    Map = 6,
    Router = 7,
    RouterManager = 8,
    Robot = 9,
    BenchmarkClient = 10,
    BenchmarkServer = 11,
    Benchmark = 12,
    Game = 13,
    Client = 31,
    Current = 34,
};
VORN_ENUM(SceneType, None, Process, Manager, Realm, Gate, Http, Location, Map, Router, RouterManager, Robot,
          BenchmarkClient, BenchmarkServer, Benchmark, Game, Client, Current)

}  // namespace VornGame
