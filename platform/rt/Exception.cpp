/*
 * Captures stacks as raw addresses when an exception is made and turns them into text on request.
 * StackTrace and CaptureStackTrace both go through Resolve, which strips the capture's own frames
 * and serves frame text from one process-wide cache guarded by a mutex. ToString and ExceptionText
 * call each other, so a chain of inner exceptions is rendered recursively. The errno helper at the
 * end stands apart and shares no state with the rest.
 */
#include "platform/rt/Exception.h"

#include <cxxabi.h>
#include <backward.hpp>

#include <link.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace {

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

int CountLoadedObjects() {
    int n = 0;
    // The comma expression counts the object and then returns 0, because dl_iterate_phdr stops at
    // the first nonzero result.
    dl_iterate_phdr([](dl_phdr_info*, size_t, void* count) { return ++*static_cast<int*>(count), 0; }, &n);
    return n;
}

// Building a resolver reads every object's debug information, so one is kept
// and rebuilt only when the set of loaded objects changes.
struct CachedResolver {
    std::mutex mutex;
    std::unique_ptr<backward::TraceResolver> resolver;
    int objects = -1;
    // Resolving one frame walks debug information; a site that logs every
    // frame repeats the same addresses.
    struct Frame {
        std::string function, line;
    };
    // Keyed by return address. Resolve keeps pointers to these values while it inserts more, which
    // works because unordered_map never moves its elements on a rehash.
    std::unordered_map<void*, Frame> frames;
};

CachedResolver& Resolver() {
    static CachedResolver* r = new CachedResolver;  // outlives static destructors
    return *r;
}

// A frame of the capture itself: the tracing library, CaptureStackTrace, or
// the constructor of an exception class.
bool IsCaptureFrame(const std::string& fn) {
    if (fn.find("backward::") != std::string::npos) return true;
    if (fn.find("vorn::CaptureStackTrace") != std::string::npos) return true;
    // For "vorn::IOException::IOException(...)" the text before the parenthesis splits into ctor
    // "IOException" and owner "vorn::IOException". The owner's last part equals ctor and ends in
    // "Exception", so the frame is dropped.
    auto paren = fn.find('(');
    std::string name = fn.substr(0, paren);
    auto last = name.rfind("::");
    if (last == std::string::npos) return false;
    std::string ctor = name.substr(last + 2);
    std::string owner = name.substr(0, last);
    auto ownerLast = owner.rfind("::");
    std::string ownerName = ownerLast == std::string::npos ? owner : owner.substr(ownerLast + 2);
    return ctor == ownerName && ctor.size() >= 9 && ctor.compare(ctor.size() - 9, 9, "Exception") == 0;
}

std::string Resolve(const backward::StackTrace& st, int skip) {
    auto& cache = Resolver();
    // Held until the text is built, since the frame pointers collected below refer into the shared
    // cache.
    std::lock_guard lock(cache.mutex);
    int objects = CountLoadedObjects();
    if (!cache.resolver || cache.objects != objects) {
        cache.resolver = std::make_unique<backward::TraceResolver>();
        cache.objects = objects;
        // After a change in the loaded objects an address may belong to other code, so the cached
        // texts go together with the old resolver.
        cache.frames.clear();
        cache.resolver->load_stacktrace(st);
    }
    std::vector<const CachedResolver::Frame*> frames;
    frames.reserve(st.size());
    for (size_t i = 0; i < st.size(); ++i) {
        void* addr = st[i].addr;
        auto it = cache.frames.find(addr);
        if (it == cache.frames.end()) {
            auto t = cache.resolver->resolve(st[i]);
            it = cache.frames.emplace(addr, CachedResolver::Frame{t.object_function, FrameLine(t)}).first;
        }
        frames.push_back(&it->second);
    }
    // Capture frames are stripped only from the innermost end, and `skip` counts from there: with
    // three capture frames and skip 1, output starts at index 4. A negative skip counts as 0, and
    // one past the end gives an empty string.
    size_t first = 0;
    while (first < frames.size() && IsCaptureFrame(frames[first]->function)) ++first;
    first += static_cast<size_t>(skip > 0 ? skip : 0);
    std::string out;
    for (size_t i = first; i < frames.size(); ++i) {
        if (!out.empty()) out += '\n';
        out += frames[i]->line;
    }
    return out;
}

}  // namespace

Exception::Exception(const std::string& message, std::exception_ptr inner)
    : std::runtime_error(message), message_(message), inner_(std::move(inner)) {
    // Records at most 48 frames. The shared_ptr<const void> member keeps the right deleter and
    // lets copies of the exception share one capture.
    auto st = std::make_shared<backward::StackTrace>();
    st->load_here(48);
    frames_ = std::move(st);
}

// Leaves frames_ null, so StackTrace returns an empty string and ToString ends after the message.
Exception::Exception(NoStackTrace, const std::string& message) : std::runtime_error(message), message_(message) {}

std::string Exception::StackTrace() const {
    if (!frames_) return {};
    return Resolve(*static_cast<const backward::StackTrace*>(frames_.get()), 0);
}

std::string Exception::ToString() const {
    std::string s = KindName();
    if (!message_.empty()) s += ": " + message_;
    // The inner text carries its own stack, which therefore comes before the stack of this
    // exception.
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
    // __cxa_demangle allocates with malloc; the name has been copied into `kind` by now, and free
    // accepts the null of a failed demangling.
    std::free(name);
    return kind + ": " + e.what();
}

std::string ExceptionText(std::exception_ptr e) {
    if (!e) return {};
    // An exception_ptr can't be inspected directly, so it is rethrown and caught by type. The last
    // handler takes thrown values such as an int.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ExceptionText(ex);
    } catch (...) {
        return "unknown exception";
    }
}

std::string ExceptionMessage(std::exception_ptr e, std::string_view unknown) {
    // A null pointer gives an empty string, not `unknown`.
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return std::string(unknown);
    }
}

// noinline keeps a frame of its own for this function, which IsCaptureFrame then finds by name and
// drops before `skip` applies.
__attribute__((noinline)) std::string CaptureStackTrace(int skip) {
    backward::StackTrace st;
    st.load_here(64);
    return Resolve(st, skip);
}

namespace {

// strerror_r comes in two forms: the POSIX one fills the buffer and returns 0, the GNU one returns the
// text (which may be a constant of its own).
[[maybe_unused]] const char* StrerrorText(int rc, const char* buffer) { return rc == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* StrerrorText(const char* text, const char*) { return text; }

}  // namespace

std::string ErrnoText(int error) {
    char buffer[256] = {};
    // The return type of strerror_r selects the StrerrorText overload at compile time. A nonzero
    // POSIX result becomes null and ends in the "Unknown error" text.
    const char* text = StrerrorText(strerror_r(error, buffer, sizeof buffer), buffer);
    if (!text || !*text) return "Unknown error " + std::to_string(error);
    return text;
}

}  // namespace vorn
