/*
 * Filters messages by level, builds the final text and hands it to the back-end in iLog. Trace and
 * error messages get the caller's stack appended, while a logged exception brings the trace stored
 * in it, if any. Without a back-end the text is dropped, except that Console still prints to
 * stdout.
 */
#include "kernel/Logger.h"

#include <cstdio>

#include "platform/rt/Exception.h"

template class VornGame::Singleton<VornGame::Logger>;

namespace VornGame {

VORN_TYPE(Logger);

namespace {

// Each public operation captures the stack itself (kStackSkip frames: its
// own and the front's, Log), so the trace starts at the caller of Log.
constexpr int kStackSkip = 2;

// Writes by length, so embedded zero bytes are kept, and flushes so that the line does not wait in
// the stdio buffer.
void WriteStdout(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void Logger::Trace(std::string_view msg) {
    if (!CheckLogLevel(DebugLevel)) return;
    // The stack is taken here and not in a shared helper: one more frame in between would leave
    // the skip count short of the caller.
    auto text = vorn::Format("{0}\n{1}", msg, vorn::CaptureStackTrace(kStackSkip));
    if (iLog) iLog->Trace(text);
}

void Logger::Trace(std::string_view message, const vorn::FormatArgs& args) {
    if (!CheckLogLevel(TraceLevel)) return;
    auto text = vorn::Format("{0}\n{1}", vorn::FormatList(message, args), vorn::CaptureStackTrace(kStackSkip));
    if (iLog) iLog->Trace(text);
}

void Logger::Debug(std::string_view msg) {
    if (!CheckLogLevel(DebugLevel)) return;
    if (iLog) iLog->Debug(msg);
}

void Logger::Debug(std::string_view message, const vorn::FormatArgs& args) {
    // Tested before formatting, so a filtered message costs no text building.
    if (!CheckLogLevel(DebugLevel)) return;
    auto text = vorn::FormatList(message, args);
    if (iLog) iLog->Debug(text);
}

void Logger::Info(std::string_view msg) {
    if (!CheckLogLevel(InfoLevel)) return;
    if (iLog) iLog->Info(msg);
}

void Logger::Info(std::string_view message, const vorn::FormatArgs& args) {
    if (!CheckLogLevel(InfoLevel)) return;
    auto text = vorn::FormatList(message, args);
    if (iLog) iLog->Info(text);
}

void Logger::TraceInfo(std::string_view msg) {
    if (!CheckLogLevel(InfoLevel)) return;
    auto text = vorn::Format("{0}\n{1}", msg, vorn::CaptureStackTrace(kStackSkip));
    if (iLog) iLog->Trace(text);
}

void Logger::Warning(std::string_view msg) {
    if (!CheckLogLevel(WarningLevel)) return;
    if (iLog) iLog->Warning(msg);
}

void Logger::Warning(std::string_view message, const vorn::FormatArgs& args) {
    if (!CheckLogLevel(WarningLevel)) return;
    auto text = vorn::FormatList(message, args);
    if (iLog) iLog->Warning(text);
}

// Errors have no level test, so no log level can silence them.
void Logger::Error(std::string_view msg) {
    auto text = vorn::Format("{0}\n{1}", msg, vorn::CaptureStackTrace(kStackSkip));
    if (iLog) iLog->Error(text);
}

void Logger::Error(std::string_view message, const vorn::FormatArgs& args) {
    auto text = vorn::FormatList(message, args) + "\n" + vorn::CaptureStackTrace(kStackSkip);
    if (iLog) iLog->Error(text);
}

// Captures no stack, since that would show where the exception is logged, not where it arose. A
// vorn::Exception may carry a trace under "StackTrace", which is put before the exception text;
// without one the text goes out alone.
void Logger::Error(const std::exception& e) {
    const std::string* stored = nullptr;
    if (auto* ve = dynamic_cast<const vorn::Exception*>(&e)) {
        auto it = ve->Data().find("StackTrace");
        if (it != ve->Data().end()) stored = &it->second;
    }
    auto text = stored ? vorn::Format("{0}\n{1}", *stored, vorn::ExceptionText(e)) : vorn::ExceptionText(e);
    if (iLog) iLog->Error(text);
}

void Logger::Error(std::exception_ptr e) {
    if (!e) return;
    // Rethrowing recovers the type behind the pointer: std exceptions go to the overload above,
    // anything else is logged from the pointer's text.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Error(ex);
    } catch (...) {
        if (iLog) iLog->Error(vorn::ExceptionText(e));
    }
}

void Logger::Console(std::string_view message) {
    WriteStdout(std::string(message));
    // Goes straight to the back-end, so Console output is not subject to the log level.
    if (iLog) iLog->Debug(message);
}

void Logger::Console(std::string_view message, const vorn::FormatArgs& args) {
    auto text = vorn::FormatList(message, args);
    WriteStdout(text);
    if (iLog) iLog->Debug(text);
}

}  // namespace VornGame
