/*
 * Checks outside names against one set of rules and matches paths against globs. SafeNameError
 * does the scanning and returns the first broken rule; the bundle name check adds a tighter
 * length, and the Check functions turn a reason into an exception. GlobMatch stands apart and
 * works by recursion on the rest of pattern and path.
 */
#include "platform/assets/SafeName.h"

#include "platform/rt/Exception.h"

namespace vorn::assets {

std::optional<std::string> SafeNameError(std::string_view name, SafeNameKind kind) {
    if (name.empty()) return "empty";
    if (name.size() > (kind == SafeNameKind::Path ? MaxPathLength : MaxSegmentLength)) return "too long";
    // Refuses "a..b" too, not just a ".." segment.
    if (name.find("..") != std::string_view::npos) return "contains \"..\"";
    std::size_t segmentStart = 0;
    // Runs one step past the end, where a pretended '/' closes the last segment: "ab/c" is cut at
    // 2 and at 4.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        // Unsigned, so bytes from 0x80 up do not turn negative and count as control characters.
        const unsigned char c = end ? '/' : static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return "contains a control character";
        if (c == '\\') return "contains a backslash";
        if (c == ':') return "contains ':'";
        if (c != '/') continue;
        if (!end && kind == SafeNameKind::Segment) return "contains '/'";
        const std::string_view segment = name.substr(segmentStart, i - segmentStart);
        // An empty name has already returned, so i == 0 means a leading '/'.
        if (segment.empty()) return i == 0 ? "absolute path" : "empty segment";
        if (segment == ".") return "\".\" segment";
        if (segment.size() > MaxSegmentLength) return "segment too long";
        segmentStart = i + 1;
    }
    return std::nullopt;
}

void CheckSafeName(std::string_view what, std::string_view name, SafeNameKind kind) {
    if (auto error = SafeNameError(name, kind)) {
        // Cut and cleaned, so a hostile name can neither flood the message nor break its line.
        std::string shown(name.substr(0, 80));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        throw ArgumentException("unsafe " + std::string(what) + " \"" + shown + "\": " + *error);
    }
}

std::optional<std::string> BundleNameError(std::string_view name) {
    if (auto error = SafeNameError(name, SafeNameKind::Segment)) return error;
    // The suffix "_<hash8>.bundle" takes 1 + 8 + 7 = 16 bytes, so 239 is the longest name that
    // fits in 255.
    if (name.size() > MaxBundleNameLength) return "longer than " + std::to_string(MaxBundleNameLength);
    return std::nullopt;
}

void CheckBundleName(std::string_view name) {
    if (auto error = BundleNameError(name)) {
        std::string shown(name.substr(0, 80));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        throw ArgumentException("unsafe bundle name \"" + shown + "\": " + *error);
    }
}

bool GlobMatch(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return path.empty();
    if (pattern.starts_with("**")) {
        std::string_view rest = pattern.substr(2);
        if (rest.starts_with("/")) {
            rest.remove_prefix(1);
            if (GlobMatch(rest, path)) return true;
            for (std::size_t i = 0; i < path.size(); ++i)
                if (path[i] == '/' && GlobMatch(rest, path.substr(i + 1))) return true;
            return false;
        }
        for (std::size_t i = 0; i <= path.size(); ++i)
            if (GlobMatch(rest, path.substr(i))) return true;
        return false;
    }
    if (pattern[0] == '*') {
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (GlobMatch(pattern.substr(1), path.substr(i))) return true;
            // Stops at the '/', so "*.png" matches "a.png" but not "d/a.png".
            if (i < path.size() && path[i] == '/') break;
        }
        return false;
    }
    if (path.empty()) return false;
    // Takes one byte, so a multi-byte UTF-8 character needs several '?'.
    if (pattern[0] == '?') return path[0] != '/' && GlobMatch(pattern.substr(1), path.substr(1));
    return pattern[0] == path[0] && GlobMatch(pattern.substr(1), path.substr(1));
}

}  // namespace vorn::assets
