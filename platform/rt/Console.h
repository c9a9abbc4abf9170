#pragma once
// The engine console: log, warning, error and exception entries handed to
// every sink. With no sink installed, entries go to standard output.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rt/Enum.h"

namespace vorn::engine {

enum class LogType { Log, Warning, Error, Exception };
VORN_ENUM(LogType, Log, Warning, Error, Exception)

class Console {
public:
    using Sink = std::function<void(LogType, const std::string&)>;
    using SinkToken = std::uint64_t;

    static void Log(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Exception(const std::exception& e);
    static void Exception(std::exception_ptr e);

    static SinkToken AddSink(Sink sink);
    static void RemoveSink(SinkToken token);
};

// Where faults that nobody awaits end up (fire-and-forget without a hook).
void ReportUnhandledError(std::exception_ptr e);

// Text of a log type as a prefix, e.g. "Warning".
const char* LogTypeName(LogType t);

}  // namespace vorn::engine
