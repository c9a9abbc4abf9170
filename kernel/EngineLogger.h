/*
 * Declares a stateless log back-end that implements the log interface with a plain and a formatted
 * overload per level, plus an error overload that takes an exception.
 */
#pragma once
// Log back-end writing to the engine console.

#include <exception>

#include "kernel/ILog.h"
#include "platform/rt/Type.h"

namespace VornGame {

class EngineLogger : public ILog {
    VORN_CLASS(EngineLogger, ILog)

public:
    void Trace(std::string_view message) override;
    void Warning(std::string_view message) override;
    void Info(std::string_view message) override;
    void Debug(std::string_view message) override;
    void Error(std::string_view message) override;
    // In these overloads the message is a format string filled from args; the plain ones above
    // pass it on unchanged.
    void Trace(std::string_view message, const vorn::FormatArgs& args) override;
    void Warning(std::string_view message, const vorn::FormatArgs& args) override;
    void Info(std::string_view message, const vorn::FormatArgs& args) override;
    void Debug(std::string_view message, const vorn::FormatArgs& args) override;
    void Error(std::string_view message, const vorn::FormatArgs& args) override;
    // An exception entry on the console.
    void Error(const std::exception& e);
};

}  // namespace VornGame
