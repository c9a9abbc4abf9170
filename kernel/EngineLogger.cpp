/*
 * Forwards log messages to the engine console with fewer levels than the log interface has: trace,
 * info and debug share Console::Log, while warnings and errors have their own calls. Overloads
 * with arguments build the full text with FormatList first. The class keeps no state of its own.
 */
#include "kernel/EngineLogger.h"

#include "platform/rt/Console.h"

namespace VornGame {

VORN_TYPE(EngineLogger);

using vorn::engine::Console;

void EngineLogger::Trace(std::string_view message) { Console::Log(message); }
void EngineLogger::Warning(std::string_view message) { Console::Warning(message); }
void EngineLogger::Info(std::string_view message) { Console::Log(message); }
void EngineLogger::Debug(std::string_view message) { Console::Log(message); }
void EngineLogger::Error(std::string_view message) { Console::Error(message); }

// The text is finished here, before the call, because the console is handed a single string.
void EngineLogger::Trace(std::string_view message, const vorn::FormatArgs& args) {
    Console::Log(vorn::FormatList(message, args));
}
void EngineLogger::Warning(std::string_view message, const vorn::FormatArgs& args) {
    Console::Warning(vorn::FormatList(message, args));
}
void EngineLogger::Info(std::string_view message, const vorn::FormatArgs& args) {
    Console::Log(vorn::FormatList(message, args));
}
void EngineLogger::Debug(std::string_view message, const vorn::FormatArgs& args) {
    Console::Log(vorn::FormatList(message, args));
}
void EngineLogger::Error(std::string_view message, const vorn::FormatArgs& args) {
    Console::Error(vorn::FormatList(message, args));
}

void EngineLogger::Error(const std::exception& e) { Console::Exception(e); }

}  // namespace VornGame
