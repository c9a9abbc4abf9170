/*
 * Sends log messages to the logging library through one logger fetched at construction. The
 * constructor prepares the library's configuration and variables first, and each method then hands
 * its message to the library method of the matching level. The overloads with arguments pass the
 * format string and the arguments on unformatted, so building the text is left to the library.
 */
#include "kernel/ConfigFileLogger.h"

#include <filesystem>

namespace VornGame {

VORN_TYPE(ConfigFileLogger);

ConfigFileLogger::ConfigFileLogger(const std::string& name, int process, const std::string& configPath) {
    vorn::logging::Configure(configPath);
    // Process 42 gives 000042.
    vorn::logging::SetVariable("appIdFormat", vorn::Format("{0:000000}", process));
    // The directory is read once here, so a later change of the working directory does not reach
    // the variable; current_path throws when it cannot be read.
    vorn::logging::SetVariable("currentDir", std::filesystem::current_path().string());
    logger = vorn::logging::GetLogger(name);
}

void ConfigFileLogger::Trace(std::string_view message) { logger.Trace(message); }
void ConfigFileLogger::Warning(std::string_view message) { logger.Warn(message); }
void ConfigFileLogger::Info(std::string_view message) { logger.Info(message); }
void ConfigFileLogger::Debug(std::string_view message) { logger.Debug(message); }
void ConfigFileLogger::Error(std::string_view message) { logger.Error(message); }
void ConfigFileLogger::Trace(std::string_view message, const vorn::FormatArgs& args) { logger.Trace(message, args); }
void ConfigFileLogger::Warning(std::string_view message, const vorn::FormatArgs& args) { logger.Warn(message, args); }
void ConfigFileLogger::Info(std::string_view message, const vorn::FormatArgs& args) { logger.Info(message, args); }
void ConfigFileLogger::Debug(std::string_view message, const vorn::FormatArgs& args) { logger.Debug(message, args); }
void ConfigFileLogger::Error(std::string_view message, const vorn::FormatArgs& args) { logger.Error(message, args); }
void ConfigFileLogger::Fatal(std::string_view message) { logger.Fatal(message); }
void ConfigFileLogger::Fatal(std::string_view message, const vorn::FormatArgs& args) { logger.Fatal(message, args); }

}  // namespace VornGame
