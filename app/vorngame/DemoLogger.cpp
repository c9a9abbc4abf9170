/*
 * Writes one console line from each of the three callbacks; the registration above them names the
 * message field, whose text Start appends to Name().
 */
#include "app/vorngame/DemoLogger.h"

#include "platform/rt/Console.h"
#include "platform/rt/Time.h"

VORN_TYPE(VornGame::Player::DemoLogger).Field("message", &VornGame::Player::DemoLogger::message);

namespace VornGame::Player {

using vorn::engine::Console;

void DemoLogger::Start() { Console::Log(Name() + ": " + message); }
void DemoLogger::Update() { Console::Log("frame " + std::to_string(vorn::engine::Time::FrameCount())); }
void DemoLogger::OnApplicationQuit() { Console::Log(Name() + ": quit"); }

}  // namespace VornGame::Player
