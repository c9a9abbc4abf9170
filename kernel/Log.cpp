#include "kernel/Log.h"

#include "kernel/Logger.h"

// Logger skips its own frame and this one when it takes the caller's
// stack, so these calls must stay real frames: the empty asm after each
// call stops the compiler from turning it into a jump.
#define VORN_KEEP_FRAME() asm volatile("" ::: "memory")

namespace VornGame {

void Log::Trace(std::string_view msg) {
    if (auto* l = Logger::Instance()) l->Trace(msg);
    VORN_KEEP_FRAME();
}
void Log::Debug(std::string_view msg) {
    if (auto* l = Logger::Instance()) l->Debug(msg);
    VORN_KEEP_FRAME();
}
void Log::Info(std::string_view msg) {
    if (auto* l = Logger::Instance()) l->Info(msg);
    VORN_KEEP_FRAME();
}
void Log::TraceInfo(std::string_view msg) {
    if (auto* l = Logger::Instance()) l->Trace(msg);
    VORN_KEEP_FRAME();
}
void Log::Warning(std::string_view msg) {
    if (auto* l = Logger::Instance()) l->Warning(msg);
    VORN_KEEP_FRAME();
}
void Log::Error(std::string_view msg) {
    if (auto* l = Logger::Instance()) l->Error(msg);
    VORN_KEEP_FRAME();
}
void Log::Error(const std::exception& e) {
    if (auto* l = Logger::Instance()) l->Error(e);
    VORN_KEEP_FRAME();
}
void Log::Error(std::exception_ptr e) {
    if (auto* l = Logger::Instance()) l->Error(e);
    VORN_KEEP_FRAME();
}
void Log::Console(std::string_view message) {
    if (auto* l = Logger::Instance()) l->Console(message);
    VORN_KEEP_FRAME();
}

}  // namespace VornGame
