#pragma once
// Structured logging configured by an XML file. A configuration names
// targets (console, file, rotating file, each with a line pattern) and
// loggers (a name, a threshold, the targets they write to). Values of the
// form ${name} in a target's path or pattern are configuration variables,
// expanded when a logger is built, so variables may be set after the
// configuration is installed and before the first GetLogger.
//
//   <logging>
//     <targets>
//       <console name="out" stream="stdout" pattern="[%l] %n: %v"/>
//       <file name="main" path="${currentDir}/logs/game-${appIdFormat}.log"
//             truncate="false" pattern="%Y-%m-%d %H:%M:%S.%e [%l] %n: %v"/>
//       <rotatingFile name="roll" path="logs/roll.log" maxSize="1048576" maxFiles="5"/>
//     </targets>
//     <logger name="Game" level="debug">
//       <target ref="main"/>
//       <target ref="out"/>
//     </logger>
//     <root level="warn">
//       <target ref="out"/>
//     </root>
//   </logging>
//
// Elements and attributes:
//   console       name (required), stream = stdout | stderr (default stdout), pattern
//   file          name, path (required), truncate = true | false (default false), pattern
//   rotatingFile  name, path, maxSize (bytes, required), maxFiles (1..1000, required), pattern
//   logger        name (required, unique), level (default info); <target ref="..."/> children
//   root          level, targets: serves every name without a <logger> of its own
// Levels: trace, debug, info, warn, error, fatal, off (any letter case).
// Pattern flags: %Y %m %d %H %M %S %e (date, time, milliseconds),
// %l (level: trace debug info warn error fatal), %n (logger name), %v (message),
// %t (thread id), %% (a percent sign).
// Default pattern: "%Y-%m-%d %H:%M:%S.%e [%l] %n: %v". File targets create
// their folder and append unless truncate is set; every line is flushed.
// A name without a <logger> and no <root> gets a logger that writes nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/Format.h"

namespace vorn::logging {

enum class Level { Trace, Debug, Info, Warn, Error, Fatal, Off };

struct TargetConfig {
    enum class Kind { Console, File, RotatingFile };
    std::string name;
    Kind kind = Kind::Console;
    std::string pattern;    // unexpanded
    bool toStderr = false;  // console
    std::string path;       // file, rotating file; unexpanded
    bool truncate = false;  // file
    std::size_t maxSize = 0;
    std::size_t maxFiles = 0;
};

struct LoggerConfig {
    std::string name;
    Level level = Level::Info;
    std::vector<std::string> targets;
};

struct Configuration {
    std::string source;  // the file it came from, for error texts
    std::vector<TargetConfig> targets;
    std::vector<LoggerConfig> loggers;
    std::optional<LoggerConfig> root;

    // Reads and checks a configuration file. Throws IOException (with the
    // path) when it cannot be read and FormatException (with the path and
    // the place) when it is not a valid configuration.
    static Configuration Load(const std::string& path);
    // The same from text; `source` names it in error texts.
    static Configuration Parse(std::string_view xml, const std::string& source);
};

class Logger {
public:
    // A logger that writes nothing.
    Logger();

    const std::string& Name() const;
    Level GetLevel() const;
    bool IsEnabled(Level level) const;

    void Write(Level level, std::string_view message) const;
    // Composite format ("{0}", "{1:D2}"), formatted only when the level passes.
    void Write(Level level, std::string_view format, const FormatArgs& args) const;

    void Trace(std::string_view message) const { Write(Level::Trace, message); }
    void Debug(std::string_view message) const { Write(Level::Debug, message); }
    void Info(std::string_view message) const { Write(Level::Info, message); }
    void Warn(std::string_view message) const { Write(Level::Warn, message); }
    void Error(std::string_view message) const { Write(Level::Error, message); }
    void Fatal(std::string_view message) const { Write(Level::Fatal, message); }
    void Trace(std::string_view format, const FormatArgs& args) const { Write(Level::Trace, format, args); }
    void Debug(std::string_view format, const FormatArgs& args) const { Write(Level::Debug, format, args); }
    void Info(std::string_view format, const FormatArgs& args) const { Write(Level::Info, format, args); }
    void Warn(std::string_view format, const FormatArgs& args) const { Write(Level::Warn, format, args); }
    void Error(std::string_view format, const FormatArgs& args) const { Write(Level::Error, format, args); }
    void Fatal(std::string_view format, const FormatArgs& args) const { Write(Level::Fatal, format, args); }

    void Flush() const;

    struct State;
    explicit Logger(std::shared_ptr<const State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<const State> state_;
};

// Makes `config` the current configuration; loggers fetched afterwards use it.
void InstallConfiguration(Configuration config);
// Configuration::Load(path), then InstallConfiguration.
void Configure(const std::string& path);

// Variables referenced as ${name}. Setting one makes later GetLogger calls
// build their targets anew; loggers already fetched keep theirs.
void SetVariable(const std::string& name, std::string value);
std::optional<std::string> GetVariable(const std::string& name);

// The logger of that name under the current configuration (one per name
// until the configuration or a variable changes). Throws FormatException
// for an unknown ${variable} and IOException when a file cannot be opened.
Logger GetLogger(const std::string& name);

// Drops the configuration, the variables and every built logger.
void Reset();

// "trace", "debug", ...
const char* LevelName(Level level);

}  // namespace vorn::logging
