/*
 * Turns console calls into one escaped text and hands it to the registered sinks, or to the
 * standard streams when there are none. The public calls, ReportUnhandledError included, end in
 * Emit, which reads the process-wide list that AddSink and RemoveSink change.
 */
#include "platform/rt/Console.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/rt/Exception.h"
#include "platform/rt/SafeText.h"

namespace vorn::engine {
namespace {

// The sink is held by shared_ptr so that the copy of the list in Emit keeps a running sink alive
// after RemoveSink has dropped its entry.
struct SinkEntry {
    Console::SinkToken token;
    std::shared_ptr<Console::Sink> sink;
};

// Made on first use, so logging from another file's static initialiser finds a constructed list.
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}

void Emit(LogType type, const std::string& raw) {
    // Messages quote outside text (server answers, file contents): nothing reaches a terminal or a log
    // file that could drive it.
    const std::string text = EscapeControl(raw);
    auto& sinks = Sinks();
    if (sinks.empty()) {
        std::FILE* out = type == LogType::Log ? stdout : stderr;
        if (type == LogType::Log)
            std::fprintf(out, "%s\n", text.c_str());
        else
            std::fprintf(out, "[%s] %s\n", LogTypeName(type), text.c_str());
        // Flushed at once, so the line is not lost in a buffer if the process then ends
        // abnormally.
        std::fflush(out);
        return;
    }
    // A sink may add or remove sinks while it runs.
    auto snapshot = sinks;
    // A sink removed during this loop still gets the current entry; one added gets entries from
    // the next Emit on.
    for (auto& e : snapshot) (*e.sink)(type, text);
}

}  // namespace

void Console::Log(std::string_view m) { Emit(LogType::Log, std::string(m)); }
void Console::Warning(std::string_view m) { Emit(LogType::Warning, std::string(m)); }
void Console::Error(std::string_view m) { Emit(LogType::Error, std::string(m)); }
void Console::Exception(const std::exception& e) { Emit(LogType::Exception, ExceptionText(e)); }
void Console::Exception(std::exception_ptr e) { Emit(LogType::Exception, ExceptionText(e)); }

Console::SinkToken Console::AddSink(Sink sink) {
    // Tokens start at 1 and are not reused, so 0 can stand for no sink.
    static SinkToken next = 0;
    Sinks().push_back({++next, std::make_shared<Sink>(std::move(sink))});
    return next;
}

void Console::RemoveSink(SinkToken token) {
    auto& sinks = Sinks();
    for (auto it = sinks.begin(); it != sinks.end(); ++it)
        if (it->token == token) {
            sinks.erase(it);
            return;
        }
}

void ReportUnhandledError(std::exception_ptr e) { Console::Exception(e); }

const char* LogTypeName(LogType t) {
    const char* name = rt::EnumCName(t);
    return name != nullptr ? name : "Log";
}

}  // namespace vorn::engine
