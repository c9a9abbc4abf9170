#pragma once
// The kernel's level filter: drops messages below LogLevel, appends the
// caller's stack to trace and error texts, formats composite messages and
// hands one finished text to the back-end.

#include <exception>
#include <string_view>

#include "kernel/ILog.h"
#include "kernel/Singleton.h"
#include "platform/rt/Format.h"

namespace VornGame {

class Logger : public Singleton<Logger> {
    VORN_CLASS(Logger, Singleton<Logger>)

public:
    // A message of level L passes when LogLevel <= L; errors and console lines always pass.
    int LogLevel = 0;

    void SetILog(vorn::Ref<ILog> value) { iLog = std::move(value); }

    // Passes at the debug level, not the trace level.
    void Trace(std::string_view msg);
    void Trace(std::string_view message, const vorn::FormatArgs& args);
    void Debug(std::string_view msg);
    void Debug(std::string_view message, const vorn::FormatArgs& args);
    void Info(std::string_view msg);
    void Info(std::string_view message, const vorn::FormatArgs& args);
    void TraceInfo(std::string_view msg);
    void Warning(std::string_view msg);
    void Warning(std::string_view message, const vorn::FormatArgs& args);
    void Error(std::string_view msg);
    void Error(std::string_view message, const vorn::FormatArgs& args);
    // The "StackTrace" data entry (when present), a line feed, then the exception's text.
    void Error(const std::exception& e);
    // For catch (...): std exceptions as above, anything else by its text.
    void Error(std::exception_ptr e);
    // Written as a line to standard output, then to the back-end's Debug.
    void Console(std::string_view message);
    void Console(std::string_view message, const vorn::FormatArgs& args);

private:
    static constexpr int TraceLevel = 1;
    static constexpr int DebugLevel = 2;
    static constexpr int InfoLevel = 3;
    static constexpr int WarningLevel = 4;

    bool CheckLogLevel(int level) const { return LogLevel <= level; }

    vorn::Ref<ILog> iLog;
};

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::Logger>;
