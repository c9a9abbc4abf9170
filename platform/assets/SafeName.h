#pragma once
// Names and versions that arrive from outside (server answers, manifests, bundle tables) pass through
// these checks before they are joined to any path or used as a lookup key.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::assets {

enum class SafeNameKind {
    Segment,  // one path segment: versions, package names, file names
    Path,     // safe segments joined by '/': bundle names, asset locations
};

inline constexpr std::size_t MaxSegmentLength = 255;
inline constexpr std::size_t MaxPathLength = 1024;

// Why `name` is not safe, or nothing when it is. Rules: not empty; bounded length (a segment at most
// MaxSegmentLength bytes, a whole name at most MaxPathLength); no control characters, no backslash,
// no ':'; no ".." anywhere (so no parent segment in any spelling); for Path, '/' only between non-empty
// segments (no leading '/', no trailing '/', no "//"); no "." segment.
[[nodiscard]] std::optional<std::string> SafeNameError(std::string_view name, SafeNameKind kind = SafeNameKind::Path);

inline bool IsSafeName(std::string_view name, SafeNameKind kind = SafeNameKind::Path) {
    return !SafeNameError(name, kind).has_value();
}

// Throws vorn::ArgumentException "unsafe <what> \"<name>\": <reason>" when the name is not safe.
void CheckSafeName(std::string_view what, std::string_view name, SafeNameKind kind = SafeNameKind::Path);

// The one rule for bundle names, shared by the packer, the manifest, bundle files and the downloader: a
// bundle's file "<name>_<hash8>.bundle" is fetched as one segment of the delivery address, so the name is a
// safe segment (no '/') short enough for that file name to be one too.
inline constexpr std::size_t MaxBundleNameLength = MaxSegmentLength - 16;
std::optional<std::string> BundleNameError(std::string_view name);
// Throws vorn::ArgumentException "unsafe bundle name ..." when BundleNameError has a reason.
void CheckBundleName(std::string_view name);

// Path globs of build rules and test servers: '*' and '?' stay within a '/' segment, '**' spans segments
// ("a/**" matches everything below a, "**/x" matches x in any folder).
bool GlobMatch(std::string_view pattern, std::string_view path);

}  // namespace vorn::assets
