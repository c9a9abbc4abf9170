#pragma once
// The kernel's static log front. Every call goes to the registered Logger;
// with no Logger registered (before World adds it or after it closed) the
// call does nothing.

#include <exception>
#include <string_view>

namespace VornGame {

class Log {
public:
    Log() = delete;

    static void Trace(std::string_view msg);
    static void Debug(std::string_view msg);
    static void Info(std::string_view msg);
    // Goes to Logger::Trace, so it passes at the debug level.
    static void TraceInfo(std::string_view msg);
    static void Warning(std::string_view msg);
    static void Error(std::string_view msg);
    static void Error(const std::exception& e);
    // For catch (...) in guarded loops.
    static void Error(std::exception_ptr e);
    static void Console(std::string_view message);
};

}  // namespace VornGame
