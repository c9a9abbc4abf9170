#pragma once
// A log back-end that records each call as (operation, text).

#include <string>
#include <utility>
#include <vector>

#include "kernel/ILog.h"

namespace KernelTests {

class RecordingLog : public VornGame::ILog {
public:
    std::vector<std::pair<std::string, std::string>> entries;

    void Trace(std::string_view m) override { Add("Trace", m); }
    void Warning(std::string_view m) override { Add("Warning", m); }
    void Info(std::string_view m) override { Add("Info", m); }
    void Debug(std::string_view m) override { Add("Debug", m); }
    void Error(std::string_view m) override { Add("Error", m); }
    // Logger never calls these; recorded apart so a test would see it.
    void Trace(std::string_view m, const vorn::FormatArgs&) override { Add("Trace+args", m); }
    void Warning(std::string_view m, const vorn::FormatArgs&) override { Add("Warning+args", m); }
    void Info(std::string_view m, const vorn::FormatArgs&) override { Add("Info+args", m); }
    void Debug(std::string_view m, const vorn::FormatArgs&) override { Add("Debug+args", m); }
    void Error(std::string_view m, const vorn::FormatArgs&) override { Add("Error+args", m); }

private:
    void Add(const char* op, std::string_view m) { entries.emplace_back(op, std::string(m)); }
};

}  // namespace KernelTests
