#pragma once
// Log back-end over the XML-configured logging library, for game code that
// wants file logs. The configuration may use the variables ${appIdFormat}
// (the process number, six digits) and ${currentDir} (the working directory).

#include <string>

#include "kernel/ILog.h"
#include "platform/logging/Logging.h"
#include "platform/rt/Type.h"

namespace VornGame {

class ConfigFileLogger : public ILog {
    VORN_CLASS(ConfigFileLogger, ILog)

public:
    // Installs the configuration at configPath, sets the two variables, then
    // fetches the library logger `name`. Errors of the library reach the caller.
    ConfigFileLogger(const std::string& name, int process, const std::string& configPath);

    void Trace(std::string_view message) override;
    void Warning(std::string_view message) override;
    void Info(std::string_view message) override;
    void Debug(std::string_view message) override;
    void Error(std::string_view message) override;
    void Trace(std::string_view message, const vorn::FormatArgs& args) override;
    void Warning(std::string_view message, const vorn::FormatArgs& args) override;
    void Info(std::string_view message, const vorn::FormatArgs& args) override;
    void Debug(std::string_view message, const vorn::FormatArgs& args) override;
    void Error(std::string_view message, const vorn::FormatArgs& args) override;
    void Fatal(std::string_view message);
    void Fatal(std::string_view message, const vorn::FormatArgs& args);

private:
    vorn::logging::Logger logger;
};

}  // namespace VornGame
