/*
 * Turns an XML logging configuration into spdlog loggers that are built on demand and cached by
 * name. Parsing yields a plain Configuration; InstallConfiguration stores it in one process-wide
 * registry, and GetLogger builds sinks and logger state from it. One mutex guards the registry,
 * and the registry's own functions expect the caller to hold it. A new configuration or variable
 * clears both caches, while loggers already handed out keep their old state alive through shared
 * pointers. Writing takes no registry lock, since a Logger reads only its own constant state.
 */
#include "platform/logging/Logging.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/rt/Exception.h"

namespace vorn::logging {

// Filled by Registry::Build and shared as const afterwards. A changed configuration leads to a new
// State and never alters an existing one.
struct Logger::State {
    std::string name;
    Level level = Level::Off;
    std::shared_ptr<spdlog::logger> impl;  // null: writes nothing
};

namespace {

constexpr std::size_t kMaxConfigBytes = 1 << 20;
constexpr std::size_t kMaxRotatingFiles = 1000;
// Used when a target has no pattern attribute; an empty attribute counts as given and stays empty.
constexpr const char* kDefaultPattern = "%Y-%m-%d %H:%M:%S.%e [%l] %n: %v";

// Maps by name, so the two enums need not agree in their numbers. The return after the switch
// covers a value cast from outside the enum.
spdlog::level::level_enum ToSpd(Level l) {
    switch (l) {
        case Level::Trace:
            return spdlog::level::trace;
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Warn:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
        case Level::Fatal:
            return spdlog::level::critical;
        case Level::Off:
            return spdlog::level::off;
    }
    return spdlog::level::off;
}

// %l writes our level names ("warn", "fatal") instead of the library's.
class LevelFlag : public spdlog::custom_flag_formatter {
public:
    // The names match LevelName, so a level reads the same in the log as in the configuration.
    // Keep the two switches in step.
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name = "off";
        switch (msg.level) {
            case spdlog::level::trace:
                name = "trace";
                break;
            case spdlog::level::debug:
                name = "debug";
                break;
            case spdlog::level::info:
                name = "info";
                break;
            case spdlog::level::warn:
                name = "warn";
                break;
            case spdlog::level::err:
                name = "error";
                break;
            case spdlog::level::critical:
                name = "fatal";
                break;
            default:
                break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    // The pattern formatter clones its custom flags while it compiles a pattern, so the copy must
    // be a LevelFlag too.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes; hence the cast.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Error texts carry the file and the line of the offending element.
class Reader {
public:
    // Neither argument is copied: the text and the source name must outlive the Reader.
    Reader(std::string_view xml, const std::string& source) : xml_(xml), source_(source) {}

    // Being noreturn lets Bool and ParseLevel end in this call without returning a value.
    [[noreturn]] void Fail(const pugi::xml_node& node, const std::string& what) const {
        throw FormatException("logging configuration " + source_ + Where(node.offset_debug()) + ": " + what);
    }

    // Counts the newlines before the offset: with one newline ahead of it the result is ":2". A
    // negative offset means the position is unknown and adds nothing; the min keeps the range
    // inside the text.
    std::string Where(std::ptrdiff_t offset) const {
        if (offset < 0) return {};
        auto end = std::min(static_cast<std::size_t>(offset), xml_.size());
        auto line = 1 + std::count(xml_.begin(), xml_.begin() + static_cast<std::ptrdiff_t>(end), '\n');
        return ":" + std::to_string(line);
    }

    // An unlisted name is an error, so a misspelt attribute is reported instead of silently
    // leaving a default in force. Case matters: "Level" is refused where "level" is allowed.
    void OnlyAttributes(const pugi::xml_node& node, std::initializer_list<std::string_view> allowed) const {
        for (auto a : node.attributes()) {
            if (std::find(allowed.begin(), allowed.end(), std::string_view(a.name())) == allowed.end())
                Fail(node, std::string("unknown attribute '") + a.name() + "' on <" + node.name() + ">");
        }
    }

    // An empty value is treated like a missing attribute, so callers get at least one character.
    std::string Required(const pugi::xml_node& node, const char* attr) const {
        auto a = node.attribute(attr);
        if (!a || std::string_view(a.value()).empty())
            Fail(node, std::string("<") + node.name() + "> needs the attribute '" + attr + "'");
        return a.value();
    }

    // The fallback applies only when the attribute is absent. "True" is accepted, while "1" and an
    // empty value fail.
    bool Bool(const pugi::xml_node& node, const char* attr, bool fallback) const {
        auto a = node.attribute(attr);
        if (!a) return fallback;
        auto v = Lower(a.value());
        if (v == "true") return true;
        if (v == "false") return false;
        Fail(node, std::string("'") + attr + "' must be true or false, not '" + a.value() + "'");
    }

    std::size_t Count(const pugi::xml_node& node, const char* attr, std::size_t max) const {
        auto text = Required(node, attr);
        std::size_t v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars stops at the first non-digit, so the end check refuses "10MB"; a value too
        // large for size_t sets ec. With max 1000, "1000" passes and "1001" fails.
        if (ec != std::errc() || end != text.data() + text.size() || v == 0 || v > max)
            Fail(node, std::string("'") + attr + "' must be a whole number from 1 to " + std::to_string(max) +
                           ", not '" + text + "'");
        return v;
    }

    // Compares with LevelName, so the accepted spellings come from one place: "WARN" is lowered to
    // "warn" and matches. A missing attribute means info, but an empty one is an unknown level.
    Level ParseLevel(const pugi::xml_node& node) const {
        auto a = node.attribute("level");
        if (!a) return Level::Info;
        auto v = Lower(a.value());
        for (auto l : {Level::Trace, Level::Debug, Level::Info, Level::Warn, Level::Error, Level::Fatal, Level::Off})
            if (v == LevelName(l)) return l;
        Fail(node, std::string("unknown level '") + a.value() + "'");
    }

    // The element name picks the kind and, with it, the attributes allowed. Variables in path and
    // pattern stay unexpanded here; Registry::Sink resolves them.
    TargetConfig ParseTarget(const pugi::xml_node& node) const {
        TargetConfig t;
        std::string_view kind = node.name();
        t.name = Required(node, "name");
        t.pattern = node.attribute("pattern") ? node.attribute("pattern").value() : kDefaultPattern;
        if (kind == "console") {
            OnlyAttributes(node, {"name", "pattern", "stream"});
            t.kind = TargetConfig::Kind::Console;
            auto stream = Lower(node.attribute("stream") ? node.attribute("stream").value() : "stdout");
            if (stream != "stdout" && stream != "stderr")
                Fail(node, "'stream' must be stdout or stderr, not '" + stream + "'");
            t.toStderr = stream == "stderr";
        } else if (kind == "file") {
            OnlyAttributes(node, {"name", "pattern", "path", "truncate"});
            t.kind = TargetConfig::Kind::File;
            t.path = Required(node, "path");
            t.truncate = Bool(node, "truncate", false);
        } else if (kind == "rotatingFile") {
            OnlyAttributes(node, {"name", "pattern", "path", "maxSize", "maxFiles"});
            t.kind = TargetConfig::Kind::RotatingFile;
            t.path = Required(node, "path");
            t.maxSize = Count(node, "maxSize", SIZE_MAX);
            t.maxFiles = Count(node, "maxFiles", kMaxRotatingFiles);
        } else {
            Fail(node, "unknown target <" + std::string(kind) + ">");
        }
        return t;
    }

    // The root has no name, so l.name stays empty and a name attribute on it is refused. Target
    // references are only collected here; Read checks them.
    LoggerConfig ParseLogger(const pugi::xml_node& node, bool isRoot) const {
        LoggerConfig l;
        if (isRoot) {
            OnlyAttributes(node, {"level"});
        } else {
            OnlyAttributes(node, {"name", "level"});
            l.name = Required(node, "name");
        }
        l.level = ParseLevel(node);
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::string_view(child.name()) != "target")
                Fail(child, std::string("unknown element <") + child.name() + "> in <" + node.name() + ">");
            OnlyAttributes(child, {"ref"});
            l.targets.push_back(Required(child, "ref"));
        }
        return l;
    }

    // Works in two passes over one tree: the first fills the Configuration and the sets of names,
    // the second checks references. doc must live until the end, because the nodes given to Fail
    // point into it.
    Configuration Read() const {
        pugi::xml_document doc;
        // load_buffer parses a copy, so xml_ stays unchanged and Where can still count lines in
        // it.
        auto result = doc.load_buffer(xml_.data(), xml_.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result)
            throw FormatException("logging configuration " + source_ + Where(result.offset) +
                                  ": not well-formed XML: " + result.description());
        auto top = doc.document_element();
        if (std::string_view(top.name()) != "logging") Fail(top, "the top element must be <logging>");

        Configuration c;
        c.source = source_;
        // Declared outside the loop so that target names stay unique even across several targets
        // elements. Only the keys matter; emplace returns false in second for a name already
        // present.
        std::map<std::string, bool> targetNames, loggerNames;
        for (auto node : top.children()) {
            if (node.type() != pugi::node_element) continue;
            std::string_view name = node.name();
            if (name == "targets") {
                for (auto t : node.children()) {
                    if (t.type() != pugi::node_element) continue;
                    auto target = ParseTarget(t);
                    if (!targetNames.emplace(target.name, true).second)
                        Fail(t, "a second target named '" + target.name + "'");
                    c.targets.push_back(std::move(target));
                }
            } else if (name == "logger") {
                auto logger = ParseLogger(node, false);
                if (!loggerNames.emplace(logger.name, true).second)
                    Fail(node, "a second logger named '" + logger.name + "'");
                c.loggers.push_back(std::move(logger));
            } else if (name == "root") {
                if (c.root) Fail(node, "a second <root>");
                c.root = ParseLogger(node, true);
            } else {
                Fail(node, "unknown element <" + std::string(name) + ">");
            }
        }
        // References are checked once everything is read, so targets may follow loggers.
        auto check = [&](const LoggerConfig& l, const pugi::xml_node& where) {
            for (auto& ref : l.targets)
                if (!targetNames.count(ref)) Fail(where, "unknown target '" + ref + "'");
        };
        // A LoggerConfig holds no XML position, so each element is matched to its entry by name
        // again to give the error a line. Names are unique by now, so one entry fits.
        for (auto node : top.children("logger")) {
            auto name = node.attribute("name").value();
            for (auto& l : c.loggers)
                if (l.name == name) check(l, node);
        }
        if (c.root) check(*c.root, top.child("root"));
        return c;
    }

private:
    std::string_view xml_;
    const std::string& source_;
};

// The mutex covers all the fields. The functions here must not lock it themselves: their callers
// already hold it, and std::mutex cannot be locked twice by one thread.
struct Registry {
    std::mutex mutex;
    std::optional<Configuration> config;
    std::unordered_map<std::string, std::string> variables;
    // Built for the current configuration and variables.
    std::unordered_map<std::string, std::shared_ptr<spdlog::sinks::sink>> sinks;
    std::unordered_map<std::string, std::shared_ptr<const Logger::State>> loggers;

    // Drops only the registry's references; a sink used by a logger fetched earlier stays open
    // until the last such logger is gone.
    void Invalidate() {
        sinks.clear();
        loggers.clear();
    }

    // Copies the text before each ${, then the variable's value, and goes on behind the }. With
    // dir set to "logs", "${dir}/a.log" gives start 0, end 5, name "dir" and i 6, so the result is
    // "logs/a.log". Values are not scanned again, so a ${ inside one stays as text. The errors
    // read config->source, so a configuration must be installed.
    std::string Expand(const std::string& text, const std::string& what) const {
        std::string out;
        std::size_t i = 0;
        while (i < text.size()) {
            auto start = text.find("${", i);
            if (start == std::string::npos) {
                out.append(text, i, std::string::npos);
                break;
            }
            out.append(text, i, start - i);
            auto end = text.find('}', start + 2);
            if (end == std::string::npos)
                throw FormatException("logging configuration " + config->source + ": unclosed ${ in " + what);
            auto name = text.substr(start + 2, end - start - 2);
            auto it = variables.find(name);
            if (it == variables.end())
                throw FormatException("logging configuration " + config->source + ": unknown variable ${" + name +
                                      "} in " + what);
            out += it->second;
            i = end + 1;
        }
        return out;
    }

    // Gives one sink per target name, so loggers that refer to the same target share one open
    // file. The _mt sinks lock internally, which lets those loggers write from different threads.
    std::shared_ptr<spdlog::sinks::sink> Sink(const TargetConfig& t) {
        if (auto it = sinks.find(t.name); it != sinks.end()) return it->second;
        std::shared_ptr<spdlog::sinks::sink> sink;
        // Declared outside the try block so that the catch can name the expanded path.
        std::string path;
        try {
            switch (t.kind) {
                case TargetConfig::Kind::Console:
                    if (t.toStderr)
                        sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
                    else
                        sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
                    break;
                case TargetConfig::Kind::File:
                    path = Expand(t.path, "the path of target '" + t.name + "'");
                    sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, t.truncate);
                    break;
                case TargetConfig::Kind::RotatingFile:
                    path = Expand(t.path, "the path of target '" + t.name + "'");
                    sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, t.maxSize, t.maxFiles);
                    break;
            }
        } catch (const spdlog::spdlog_ex& e) {
            throw IOException("cannot open log file " + path + " (target '" + t.name + "'): " + e.what());
        }
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        // LevelFlag must be added before set_pattern, which compiles the pattern with the flags
        // known at that moment. Variables are expanded first, so a % flag inside a value takes
        // effect.
        formatter->add_flag<LevelFlag>('l').set_pattern(Expand(t.pattern, "the pattern of target '" + t.name + "'"));
        sink->set_formatter(std::move(formatter));
        // Reached only when nothing above threw, so a failed target is not cached and the next
        // GetLogger tries it again.
        sinks.emplace(t.name, sink);
        return sink;
    }

    // Looks for an entry with exactly this name, then falls back to the root. With only "Game" and
    // a root configured, "Net" gets the root's level and targets but keeps "Net" as the name that
    // %n prints.
    std::shared_ptr<const Logger::State> Build(const std::string& name) {
        auto state = std::make_shared<Logger::State>();
        state->name = name;
        const LoggerConfig* lc = nullptr;
        if (config) {
            for (auto& l : config->loggers)
                if (l.name == name) lc = &l;
            if (!lc && config->root) lc = &*config->root;
        }
        // impl is still null and level still Off, so IsEnabled is false for every level.
        if (!lc) return state;
        std::vector<std::shared_ptr<spdlog::sinks::sink>> list;
        // Sinks are created only for referenced targets, so a file target that no fetched logger
        // uses is never opened.
        for (auto& ref : lc->targets)
            for (auto& t : config->targets)
                if (t.name == ref) list.push_back(Sink(t));
        state->level = lc->level;
        state->impl = std::make_shared<spdlog::logger>(name, list.begin(), list.end());
        state->impl->set_level(ToSpd(lc->level));
        // trace is the lowest level, so every line triggers a flush.
        state->impl->flush_on(spdlog::level::trace);
        // A failing target must reach the caller, not spdlog's stderr handler.
        state->impl->set_error_handler([](const std::string& msg) { throw IOException("log write failed: " + msg); });
        return state;
    }
};

// Created on the first call, so it does not depend on the order in which static objects are
// initialised.
Registry& Reg() {
    static Registry r;
    return r;
}

}  // namespace

// Checks the size before the parser runs, which also covers callers that pass text without going
// through Load.
Configuration Configuration::Parse(std::string_view xml, const std::string& source) {
    if (xml.size() > kMaxConfigBytes)
        throw FormatException("logging configuration " + source + ": larger than " + std::to_string(kMaxConfigBytes) +
                              " bytes");
    return Reader(xml, source).Read();
}

Configuration Configuration::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IOException("cannot read logging configuration " + path);
    std::string text;
    char buf[8192];
    // The last read usually fails with a short count, and the gcount test keeps that tail: a
    // 10000-byte file arrives as 8192 and then 1808 bytes.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so reading stops at most one block past the limit.
        if (text.size() > kMaxConfigBytes)
            throw FormatException("logging configuration " + path + ": larger than " + std::to_string(kMaxConfigBytes) +
                                  " bytes");
    }
    // Reaching the end sets eof and fail but not bad, so this catches only real read errors and
    // keeps partial text from being parsed.
    if (in.bad()) throw IOException("cannot read logging configuration " + path);
    return Parse(text, path);
}

void InstallConfiguration(Configuration config) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    // Replacing and invalidating under one lock keeps GetLogger from pairing the new configuration
    // with old sinks.
    r.config = std::move(config);
    r.Invalidate();
}

// Loading finishes before the registry is touched, so a load that throws leaves the current
// configuration in force.
void Configure(const std::string& path) { InstallConfiguration(Configuration::Load(path)); }

void SetVariable(const std::string& name, std::string value) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.variables[name] = std::move(value);
    r.Invalidate();
}

std::optional<std::string> GetVariable(const std::string& name) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.variables.find(name);
    if (it == r.variables.end()) return std::nullopt;
    return it->second;
}

// The lock is held through Build, so two threads asking for the same new name share one state. If
// Build throws, nothing is stored under the name.
Logger GetLogger(const std::string& name) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    if (auto it = r.loggers.find(name); it != r.loggers.end()) return Logger(it->second);
    auto state = r.Build(name);
    r.loggers.emplace(name, state);
    return Logger(std::move(state));
}

void Reset() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.config.reset();
    r.variables.clear();
    r.Invalidate();
}

// ParseLevel lowers its input before comparing, so these strings must stay in lower case.
const char* LevelName(Level level) {
    switch (level) {
        case Level::Trace:
            return "trace";
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warn:
            return "warn";
        case Level::Error:
            return "error";
        case Level::Fatal:
            return "fatal";
        case Level::Off:
            return "off";
    }
    return "off";
}

// Even an empty logger gets a State, so the accessors can follow state_ without a null check.
Logger::Logger() : state_(std::make_shared<State>()) {}

const std::string& Logger::Name() const { return state_->name; }
Level Logger::GetLevel() const { return state_->level; }

// Relies on the declared order of Level. With threshold Warn (3), Error (4) passes and Info (2)
// does not; threshold Off (6) lies above Fatal (5) and blocks everything. Off as a message level
// is excluded by name, since 6 would pass any threshold.
bool Logger::IsEnabled(Level level) const {
    return state_->impl && level != Level::Off && static_cast<int>(level) >= static_cast<int>(state_->level);
}

void Logger::Write(Level level, std::string_view message) const {
    if (!IsEnabled(level)) return;
    // The message is an argument of "{}", so braces inside it are printed as they stand.
    state_->impl->log(ToSpd(level), "{}", message);
}

void Logger::Write(Level level, std::string_view format, const FormatArgs& args) const {
    if (!IsEnabled(level)) return;
    state_->impl->log(ToSpd(level), "{}", FormatList(format, args));
}

void Logger::Flush() const {
    if (state_->impl) state_->impl->flush();
}

}  // namespace vorn::logging
