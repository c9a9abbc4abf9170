/*
 * Answers the asset system's questions: where a file is downloaded from, how a scrambled bundle is
 * read, and whether a file is shipped with the application. The content keys are one process-wide
 * value; GameDecryptionServices takes the file offset from it at each call, while a BundleStream
 * copies the key when it is constructed, so the keys have to be set before bundles are opened. The
 * built-in file list is process-wide too: the first query that needs it reads it, and later
 * queries use that result until a test reset.
 */
#include "boot/AssetServices.h"

#include <optional>
#include <unordered_set>

#include "boot/GlobalSetting.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/PlayModeImpl.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

namespace VornGame::Loader {

VORN_TYPE(RemoteServices);
VORN_TYPE(GameDecryptionServices);
VORN_TYPE(DefaultDeliveryQueryServices);

RemoteServices::RemoteServices(std::string defaultHostServer, std::string fallbackHostServer)
    : _defaultHostServer(std::move(defaultHostServer)), _fallbackHostServer(std::move(fallbackHostServer)) {}

std::string RemoteServices::GetRemoteMainURL(const std::string& fileName) {
    return _defaultHostServer + "/" + fileName;
}

std::string RemoteServices::GetRemoteFallbackURL(const std::string& fileName) {
    return _fallbackHostServer + "/" + fileName;
}

namespace {
// ContentKeys() returns a reference to this one object, so a reference taken earlier shows the
// values of a later SetContentKeys.
vorn::assets::ContentKeys& Keys() {
    static vorn::assets::ContentKeys keys;
    return keys;
}
}  // namespace

const vorn::assets::ContentKeys& GameDecryptionServices::ContentKeys() { return Keys(); }
void GameDecryptionServices::SetContentKeys(const vorn::assets::ContentKeys& keys) { Keys() = keys; }

// The file info is ignored: one offset holds for whichever bundle is asked about.
std::uint64_t GameDecryptionServices::LoadFromFileOffset(const vorn::assets::DecryptFileInfo&) {
    return Keys().fileOffset;
}

vorn::assets::Bytes GameDecryptionServices::LoadFromMemory(const vorn::assets::DecryptFileInfo&) {
    throw vorn::NotImplementedException("The method or operation is not implemented.");
}

std::unique_ptr<vorn::assets::FileStream> GameDecryptionServices::LoadFromStream(
    const vorn::assets::DecryptFileInfo& fileInfo) {
    return std::make_unique<BundleStream>(fileInfo.fileLoadPath, vorn::assets::FileMode::Open,
                                          vorn::assets::FileAccess::Read, vorn::assets::FileShare::Read);
}

std::uint32_t GameDecryptionServices::GetManagedReadBufferSize() { return 1024; }

// No file is claimed here, so GetDeliveryFileInfo has nothing to describe and throws if called.
bool DefaultDeliveryQueryServices::QueryDeliveryFiles(const std::string&, const std::string&) { return false; }

vorn::assets::DeliveryFileInfo DefaultDeliveryQueryServices::GetDeliveryFileInfo(const std::string&,
                                                                                 const std::string&) {
    throw vorn::NotImplementedException("The method or operation is not implemented.");
}

}  // namespace VornGame::Loader

std::uint8_t BundleStream::KEY() { return VornGame::Loader::GameDecryptionServices::ContentKeys().bundleKey; }

// key_ is fixed here; a later SetContentKeys does not change a stream that is already open.
BundleStream::BundleStream(const std::filesystem::path& path, vorn::assets::FileMode mode,
                           vorn::assets::FileAccess access, vorn::assets::FileShare share)
    : FileStream(path, mode, access, share), key_(KEY()) {}

BundleStream::BundleStream(const std::filesystem::path& path, vorn::assets::FileMode mode)
    : FileStream(path, mode), key_(KEY()) {}

std::size_t BundleStream::Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count) {
    const std::size_t n = FileStream::Read(array, offset, count);
    // n can be less than count: with offset 4, count 10 and n 6, only array[4] to array[9] are
    // changed. The key does not depend on the file position, so reads of any size and order decode
    // alike: stored 0x15 with key 0x40 gives 0x55.
    vorn::assets::XorWithKey(array.subspan(offset, n), key_);
    return n;
}

namespace {

// Built-in file lists bigger than this are not a list of names.
constexpr std::uint64_t MaxBuiltinFileListBytes = 16u << 20;

// No value means not read yet; an empty set means read, with no names found. The difference keeps
// a missing list from being looked up again at every query.
std::optional<std::unordered_set<std::string>>& BuiltinFiles() {
    static std::optional<std::unordered_set<std::string>> files;
    return files;
}

std::unordered_set<std::string> ReadBuiltinFileList() {
    std::filesystem::path appDir = vorn::assets::AssetSystemSettings::DefaultAppDirectory();
    if (appDir.empty()) appDir = vorn::engine::Application::StreamingAssetsPath();
    const auto file = vorn::assets::BuiltinLayout::For(appDir, vorn::assets::DefaultPackageName).FileList();
    std::unordered_set<std::string> names;
    std::error_code ec;
    // With ec, a failed check gives false instead of throwing. A missing list is a normal case,
    // returned as an empty set without a warning.
    if (!std::filesystem::is_regular_file(file, ec)) return names;
    try {
        for (auto& name : vorn::assets::ParseBuiltinFileList(vorn::assets::ReadFileText(file, MaxBuiltinFileListBytes)))
            names.insert(std::move(name));
    } catch (const std::exception& e) {
        vorn::engine::Console::Warning("the built-in file list is not readable: " + std::string(e.what()));
        // The list is used whole or not at all: names inserted before the failure are dropped.
        names.clear();
    }
    return names;
}

}  // namespace

VORN_TYPE(GameQueryServices);

bool GameQueryServices::QueryStreamingAssets(const std::string&, const std::string& fileName) {
    auto setting = VornGame::Loader::GlobalSetting::Instance();
    if (!setting) throw vorn::NullReferenceException("GlobalSetting is missing from the built-in resources");
    // Checked at each call and before the list, which is not read while the flag is set.
    if (setting->useBuildinAssets) return true;
    auto& files = BuiltinFiles();
    if (!files) files = ReadBuiltinFileList();
    // The package name plays no part, as the list is the default package's. The match is exact,
    // including case.
    return files->count(fileName) != 0;
}

// A test reset forgets the list read so far, so the next query reads it again.
const vorn::engine::ResetHook builtinFileListReset([] { BuiltinFiles().reset(); });
