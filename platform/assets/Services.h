#pragma once
// The hooks through which the asset system asks the application for decisions. The application implements
// them and hands new instances to each package initialisation; the package owns them from then on.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/assets/FileStream.h"
#include "platform/assets/Hashing.h"
#include "platform/rt/Ref.h"

namespace vorn::assets {

// Where a file of the package lives on the delivery server.
class IRemoteServices : public RefCounted {
public:
    virtual std::string GetRemoteMainURL(const std::string& fileName) = 0;
    virtual std::string GetRemoteFallbackURL(const std::string& fileName) = 0;
};

// What the decryption hook is told about the bundle being read.
struct DecryptFileInfo {
    std::string bundleName;
    // A readable path holding exactly the stored (still scrambled) bundle bytes, already checked against
    // the manifest's size and SHA-256.
    std::string fileLoadPath;
};

// How a scrambled bundle is read. The form is chosen by the bundle's scramble mode in the manifest:
// "stream" reads through LoadFromStream in buffers of GetManagedReadBufferSize bytes, each read from
// offset 0 of the buffer and consumed whole; "offset" skips LoadFromFileOffset leading bytes. The content
// never needs LoadFromMemory.
class IDecryptionServices : public RefCounted {
public:
    virtual std::uint64_t LoadFromFileOffset(const DecryptFileInfo& fileInfo) = 0;
    virtual Bytes LoadFromMemory(const DecryptFileInfo& fileInfo) = 0;
    virtual std::unique_ptr<FileStream> LoadFromStream(const DecryptFileInfo& fileInfo) = 0;
    virtual std::uint32_t GetManagedReadBufferSize() = 0;
};

// Whether a file (a bundle file name of the manifest) is shipped in the built-in folder.
class IBuildinQueryServices : public RefCounted {
public:
    virtual bool QueryStreamingAssets(const std::string& packageName, const std::string& fileName) = 0;
};

struct DeliveryFileInfo {
    std::string deliveryFilePath;
    std::uint64_t deliveryFileOffset = 0;  // leading bytes before the stored bundle
};

// Whether a file comes by another channel than the delivery server, and where it is then.
class IDeliveryQueryServices : public RefCounted {
public:
    virtual bool QueryDeliveryFiles(const std::string& packageName, const std::string& fileName) = 0;
    virtual DeliveryFileInfo GetDeliveryFileInfo(const std::string& packageName, const std::string& fileName) = 0;
};

}  // namespace vorn::assets
