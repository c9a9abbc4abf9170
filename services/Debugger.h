#pragma once
// The development log of the service layer and the loader: written to the
// engine console in development builds only, unfiltered by the kernel's level.

#include "platform/rt/Format.h"

namespace vorn::engine {
class Object;
}

namespace VornGame::Core {

class Debugger {
public:
    static void Log(const vorn::FormatArg& message, vorn::engine::Object* context = nullptr);
    static void LogWarning(const vorn::FormatArg& message, vorn::engine::Object* context = nullptr);
    static void LogError(const vorn::FormatArg& message, vorn::engine::Object* context = nullptr);
};

}  // namespace VornGame::Core
