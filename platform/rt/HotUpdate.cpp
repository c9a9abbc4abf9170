#include "platform/rt/HotUpdate.h"

#include "platform/rt/ResetHooks.h"

#include <map>
#include <mutex>

namespace vorn::rt {
namespace {

constexpr std::string_view kMagic = "VORNMETA1";

struct Registry {
    std::mutex mutex;
    std::vector<MetadataImage> images;
};

Registry& R() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

bool SafeModuleName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// "k=v;k=v" → map; false for a malformed stamp.
bool ParseStamp(std::string_view stamp, std::map<std::string, std::string, std::less<>>& out) {
    while (!stamp.empty()) {
        const auto end = stamp.find(';');
        const std::string_view item = stamp.substr(0, end);
        const auto eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0) return false;
        out.emplace(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
        if (end == std::string_view::npos) break;
        stamp.remove_prefix(end + 1);
    }
    return true;
}

}  // namespace

MetadataImage ReadMetadataImage(std::span<const std::byte> image) {
    if (image.size() > MaxMetadataImageBytes) throw BadImageFormatException("metadata image is too large");
    const std::string_view text(reinterpret_cast<const char*>(image.data()), image.size());
    const auto a = text.find('\n');
    if (a == std::string_view::npos || text.substr(0, a) != kMagic)
        throw BadImageFormatException("not a metadata image");
    const auto b = text.find('\n', a + 1);
    const auto c = b == std::string_view::npos ? b : text.find('\n', b + 1);
    if (c == std::string_view::npos || c + 1 != text.size())
        throw BadImageFormatException("metadata image is truncated or has trailing bytes");
    MetadataImage out{std::string(text.substr(a + 1, b - a - 1)), std::string(text.substr(b + 1, c - b - 1))};
    if (!SafeModuleName(out.moduleName)) throw BadImageFormatException("metadata image names no valid module");
    for (char ch : out.abiStamp)
        if (static_cast<unsigned char>(ch) < 0x20) throw BadImageFormatException("metadata image stamp is not text");
    std::map<std::string, std::string, std::less<>> fields;
    if (out.abiStamp.empty() || !ParseStamp(out.abiStamp, fields))
        throw BadImageFormatException("metadata image stamp is malformed");
    return out;
}

std::string MakeMetadataImage(std::string_view moduleName, std::string_view abiStamp) {
    std::string out(kMagic);
    out.append("\n").append(moduleName).append("\n").append(abiStamp).append("\n");
    return out;
}

LoadImageErrorCode CompareAbiStamp(std::string_view abiStamp) {
    const std::string_view mine = FrameworkAbiStamp();
    if (abiStamp == mine) return LoadImageErrorCode::Ok;
    std::map<std::string, std::string, std::less<>> theirs, ours;
    if (!ParseStamp(abiStamp, theirs) || !ParseStamp(mine, ours)) return LoadImageErrorCode::BadImageFormat;
    auto differs = [&](const char* key) {
        auto t = theirs.find(key), o = ours.find(key);
        return (t == theirs.end()) != (o == ours.end()) || (t != theirs.end() && t->second != o->second);
    };
    // The ABI itself first: a stale header set is the usual cause, whatever the compiler.
    if (differs("abi") || differs("hash")) return LoadImageErrorCode::AbiMismatch;
    if (differs("cxx") || differs("gcc")) return LoadImageErrorCode::CompilerMismatch;
    if (differs("libstdcxx")) return LoadImageErrorCode::LibraryMismatch;
    return LoadImageErrorCode::AbiMismatch;  // some other field
}

LoadImageErrorCode LoadMetadataForAOTAssembly(std::span<const std::byte> image, HomologousImageMode mode) {
    MetadataImage meta;
    try {
        meta = ReadMetadataImage(image);
    } catch (const BadImageFormatException&) {
        return LoadImageErrorCode::BadImageFormat;
    }
    if (LoadImageErrorCode code = CompareAbiStamp(meta.abiStamp); code != LoadImageErrorCode::Ok) return code;
    const Module* loaded = FindModule(meta.moduleName);
    if (!loaded && mode == HomologousImageMode::Consistent) return LoadImageErrorCode::ModuleNotLoaded;
    if (loaded && loaded->AbiStamp() != meta.abiStamp) return LoadImageErrorCode::AbiMismatch;

    auto& r = R();
    std::lock_guard lock(r.mutex);
    for (auto& existing : r.images)
        if (existing.moduleName == meta.moduleName) {
            existing = std::move(meta);
            return LoadImageErrorCode::Ok;
        }
    r.images.push_back(std::move(meta));
    return LoadImageErrorCode::Ok;
}

std::vector<MetadataImage> RegisteredMetadataImages() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    return r.images;
}

namespace {
const ResetHook metadataImagesReset([] {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.images.clear();
});
}  // namespace

}  // namespace vorn::rt
