#pragma once
// The back-end that Logger hands every finished text to.

#include <string_view>

#include "platform/rt/Format.h"
#include "platform/rt/Ref.h"

namespace VornGame {

class ILog : public vorn::RefCounted {
public:
    virtual void Trace(std::string_view message) = 0;
    virtual void Warning(std::string_view message) = 0;
    virtual void Info(std::string_view message) = 0;
    virtual void Debug(std::string_view message) = 0;
    virtual void Error(std::string_view message) = 0;
    // `message` is a composite format ("{0}", "{1}") over `args`.
    virtual void Trace(std::string_view message, const vorn::FormatArgs& args) = 0;
    virtual void Warning(std::string_view message, const vorn::FormatArgs& args) = 0;
    virtual void Info(std::string_view message, const vorn::FormatArgs& args) = 0;
    virtual void Debug(std::string_view message, const vorn::FormatArgs& args) = 0;
    virtual void Error(std::string_view message, const vorn::FormatArgs& args) = 0;
};

}  // namespace VornGame
