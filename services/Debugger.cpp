#include "services/Debugger.h"

#include "platform/engine/Application.h"
#include "platform/rt/Console.h"

namespace VornGame::Core {

namespace {

// The console shows a null message as "Null".
std::string TextOf(const vorn::FormatArg& message) {
    return message.GetKind() == vorn::FormatArg::Kind::Null ? std::string("Null") : message.Text();
}

}  // namespace

void Debugger::Log(const vorn::FormatArg& message, vorn::engine::Object* /*context*/) {
    if (!vorn::engine::Application::IsDevelopmentBuild()) return;
    vorn::engine::Console::Log(TextOf(message));
}

void Debugger::LogWarning(const vorn::FormatArg& message, vorn::engine::Object* /*context*/) {
    if (!vorn::engine::Application::IsDevelopmentBuild()) return;
    vorn::engine::Console::Warning(TextOf(message));
}

void Debugger::LogError(const vorn::FormatArg& message, vorn::engine::Object* /*context*/) {
    if (!vorn::engine::Application::IsDevelopmentBuild()) return;
    vorn::engine::Console::Error(TextOf(message));
}

}  // namespace VornGame::Core
