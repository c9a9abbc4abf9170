#include "platform/rt/Exception.h"

#include <backward.hpp>
#include <cxxabi.h>

#include <sstream>

namespace vorn {
namespace {

// The exception constructor's own frame.
constexpr int kOwnFrames = 1;

std::string FrameLine(const backward::ResolvedTrace& t) {
    std::ostringstream os;
    os << "  at " << (t.object_function.empty() ? "??" : t.object_function);
    if (!t.source.filename.empty()) {
        os << " in " << t.source.filename << ":" << t.source.line;
    } else if (!t.object_filename.empty()) {
        os << " in " << t.object_filename;
    }
    return os.str();
}

std::string Resolve(const backward::StackTrace& st, int skip) {
    backward::TraceResolver resolver;
    resolver.load_stacktrace(st);
    std::string out;
    for (size_t i = static_cast<size_t>(skip); i < st.size(); ++i) {
        auto t = resolver.resolve(st[i]);
        if (!out.empty()) out += '\n';
        out += FrameLine(t);
    }
    return out;
}

}  // namespace

Exception::Exception(const std::string& message, std::exception_ptr inner)
    : std::runtime_error(message), message_(message), inner_(std::move(inner)) {
    auto st = std::make_shared<backward::StackTrace>();
    st->load_here(48);
    st->skip_n_firsts(kOwnFrames);
    frames_ = std::move(st);
}

std::string Exception::StackTrace() const {
    if (!frames_) return {};
    return Resolve(*static_cast<const backward::StackTrace*>(frames_.get()), 0);
}

std::string Exception::ToString() const {
    std::string s = KindName();
    if (!message_.empty()) s += ": " + message_;
    if (inner_) s += " ---> " + ExceptionText(inner_);
    auto stack = StackTrace();
    if (!stack.empty()) s += "\n" + stack;
    return s;
}

std::string ExceptionText(const std::exception& e) {
    if (auto* v = dynamic_cast<const Exception*>(&e)) return v->ToString();
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string kind = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    return kind + ": " + e.what();
}

std::string ExceptionText(std::exception_ptr e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ExceptionText(ex);
    } catch (...) {
        return "unknown exception";
    }
}

__attribute__((noinline)) std::string CaptureStackTrace(int skip) {
    backward::StackTrace st;
    st.load_here(64);
    // This function's own frame.
    st.skip_n_firsts(1 + (skip > 0 ? skip : 0));
    return Resolve(st, 0);
}

}  // namespace vorn
