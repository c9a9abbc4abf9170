#pragma once
// The hooks through which the asset system asks the application: remote addresses, reading of scrambled
// bundles, built-in and delivered file queries. The patch flow makes new ones for every initialisation.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "platform/assets/FileStream.h"
#include "platform/assets/Scramble.h"
#include "platform/assets/Services.h"
#include "platform/rt/Type.h"

namespace VornGame::Loader {

// Each file is fetched from a base address followed by "/" and the file name.
class RemoteServices : public vorn::assets::IRemoteServices {
    VORN_CLASS(RemoteServices, vorn::assets::IRemoteServices)
public:
    RemoteServices(std::string defaultHostServer, std::string fallbackHostServer);
    std::string GetRemoteMainURL(const std::string& fileName) override;
    std::string GetRemoteFallbackURL(const std::string& fileName) override;

private:
    std::string _defaultHostServer;
    std::string _fallbackHostServer;
};

// Bundles stored with an offset skip a fixed number of leading bytes; stream-scrambled ones are read
// through BundleStream. The key and the offset are those the content was built with.
class GameDecryptionServices : public vorn::assets::IDecryptionServices {
    VORN_CLASS(GameDecryptionServices, vorn::assets::IDecryptionServices)
public:
    GameDecryptionServices() = default;

    // The content keys setting: the packer's defaults unless the application sets others.
    static const vorn::assets::ContentKeys& ContentKeys();
    static void SetContentKeys(const vorn::assets::ContentKeys& keys);

    std::uint64_t LoadFromFileOffset(const vorn::assets::DecryptFileInfo& fileInfo) override;
    // Not supported: the content never needs it.
    vorn::assets::Bytes LoadFromMemory(const vorn::assets::DecryptFileInfo& fileInfo) override;
    std::unique_ptr<vorn::assets::FileStream> LoadFromStream(const vorn::assets::DecryptFileInfo& fileInfo) override;
    std::uint32_t GetManagedReadBufferSize() override;
};

// No file comes by another channel than the delivery server.
class DefaultDeliveryQueryServices : public vorn::assets::IDeliveryQueryServices {
    VORN_CLASS(DefaultDeliveryQueryServices, vorn::assets::IDeliveryQueryServices)
public:
    DefaultDeliveryQueryServices() = default;
    bool QueryDeliveryFiles(const std::string& packageName, const std::string& fileName) override;
    // Not supported.
    vorn::assets::DeliveryFileInfo GetDeliveryFileInfo(const std::string& packageName,
                                                       const std::string& fileName) override;
};

}  // namespace VornGame::Loader

// A bundle file whose reads undo the stream scramble: every byte read is XORed with KEY.
class BundleStream : public vorn::assets::FileStream {
public:
    // The scramble key of the content keys setting.
    static std::uint8_t KEY();

    BundleStream(const std::filesystem::path& path, vorn::assets::FileMode mode, vorn::assets::FileAccess access,
                 vorn::assets::FileShare share);
    BundleStream(const std::filesystem::path& path, vorn::assets::FileMode mode);

    // Reads as the file stream does, then unscrambles array[offset, offset + n) for the n bytes read;
    // bytes outside that range are left as they were.
    std::size_t Read(std::span<std::uint8_t> array, std::size_t offset, std::size_t count) override;

private:
    std::uint8_t key_;
};

// Whether a file is shipped inside the application: every file when GlobalSetting.useBuildinAssets is
// set, else the names of the built-in file list, read once per process.
class GameQueryServices : public vorn::assets::IBuildinQueryServices {
    VORN_CLASS(GameQueryServices, vorn::assets::IBuildinQueryServices)
public:
    GameQueryServices() = default;
    bool QueryStreamingAssets(const std::string& packageName, const std::string& fileName) override;
};
