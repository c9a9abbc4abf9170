#pragma once
// The exception family. Every exception captures the stack where it was
// made (unless made with NoStackTrace); the text is resolved only when asked
// for.

#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Selects the constructor that captures no stack: for exceptions that are
// control flow rather than faults (a cancellation thrown at a wait).
struct NoStackTrace {
    explicit NoStackTrace() = default;
};

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, std::exception_ptr inner = nullptr);
    Exception(NoStackTrace, const std::string& message);

    const std::string& Message() const noexcept { return message_; }
    std::exception_ptr InnerException() const noexcept { return inner_; }
    // Free-form data attached by callers ("StackTrace" among them).
    std::map<std::string, std::string>& Data() noexcept { return data_; }
    const std::map<std::string, std::string>& Data() const noexcept { return data_; }

    // Full name of the exception kind, e.g. "vorn.InvalidOperationException".
    virtual const char* KindName() const noexcept { return "vorn.Exception"; }
    // Stack captured at construction, one frame a line.
    std::string StackTrace() const;
    // "<kind>: <message>", the inner error after " ---> ", then the stack.
    std::string ToString() const;

private:
    std::string message_;
    std::exception_ptr inner_;
    std::map<std::string, std::string> data_;
    std::shared_ptr<const void> frames_;  // captured stack, resolved on demand
};

#define VORN_DECLARE_EXCEPTION(Name, BaseName)                                   \
    class Name : public BaseName {                                               \
    public:                                                                      \
        using BaseName::BaseName;                                                \
        const char* KindName() const noexcept override { return "vorn." #Name; } \
    };

VORN_DECLARE_EXCEPTION(ArgumentException, Exception)
VORN_DECLARE_EXCEPTION(ArgumentNullException, ArgumentException)
VORN_DECLARE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)
VORN_DECLARE_EXCEPTION(InvalidOperationException, Exception)
VORN_DECLARE_EXCEPTION(InvalidCastException, Exception)
VORN_DECLARE_EXCEPTION(KeyNotFoundException, Exception)
VORN_DECLARE_EXCEPTION(NotImplementedException, Exception)
VORN_DECLARE_EXCEPTION(NullReferenceException, Exception)
VORN_DECLARE_EXCEPTION(MissingReferenceException, Exception)
VORN_DECLARE_EXCEPTION(OperationCanceledException, Exception)
VORN_DECLARE_EXCEPTION(FormatException, Exception)
VORN_DECLARE_EXCEPTION(IOException, Exception)
VORN_DECLARE_EXCEPTION(TimeoutException, Exception)

// Text form of any caught exception: vorn exceptions give ToString(),
// others their what().
std::string ExceptionText(const std::exception& e);
std::string ExceptionText(std::exception_ptr e);
// Only the message (what()), without kind or stack; `unknown` for a thrown value of no standard kind.
std::string ExceptionMessage(std::exception_ptr e, std::string_view unknown = "unknown exception");

// The system's text for an errno value, e.g. "No such file or directory". Safe on any thread, unlike
// std::strerror, which may share one buffer between threads.
std::string ErrnoText(int error);

// Stack trace of the calling thread, skipping `skip` innermost frames
// (this function's own frame is never included), with file and line.
std::string CaptureStackTrace(int skip = 0);

}  // namespace vorn
