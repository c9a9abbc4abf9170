#pragma once
// The hot-update runtime's metadata images: the ABI stamp of a framework
// library (module name, ABI version and header hash, compiler and standard
// library versions) as a small file that ships in the content. Registering an
// image checks it against this process before any code module is loaded; the
// answer is a result code, never an exception.
//
// Image bytes (UTF-8, at most MaxMetadataImageBytes):
//   "VORNMETA1\n" <module name> "\n" <ABI stamp, as VORN_ABI_STAMP> "\n"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/Enum.h"
#include "platform/rt/Module.h"

namespace vorn::rt {

// Consistent: the library must be loaded here with exactly this stamp.
// SuperSet: the library need not be loaded; the stamp must match this process.
enum class HomologousImageMode { Consistent, SuperSet };
VORN_ENUM(HomologousImageMode, Consistent, SuperSet)

enum class LoadImageErrorCode {
    Ok = 0,
    BadImageFormat,    // not a metadata image, or malformed
    AbiMismatch,       // other ABI version or header hash
    CompilerMismatch,  // other compiler or language level
    LibraryMismatch,   // other standard library
    ModuleNotLoaded,   // Consistent mode: no library of that name in the process
};
VORN_ENUM(LoadImageErrorCode, Ok, BadImageFormat, AbiMismatch, CompilerMismatch, LibraryMismatch, ModuleNotLoaded)

inline constexpr std::size_t MaxMetadataImageBytes = 4096;

struct MetadataImage {
    std::string moduleName;
    std::string abiStamp;
};

// Throws BadImageFormatException with what is wrong.
MetadataImage ReadMetadataImage(std::span<const std::byte> image);
// The image of a library stamp (what the content build ships).
std::string MakeMetadataImage(std::string_view moduleName, std::string_view abiStamp);

// How `abiStamp` differs from this process's stamp (Ok when equal).
LoadImageErrorCode CompareAbiStamp(std::string_view abiStamp);

// Checks the image and, when it is accepted, records it (a later image of the
// same module replaces the earlier one). Thread-safe.
LoadImageErrorCode LoadMetadataForAOTAssembly(std::span<const std::byte> image, HomologousImageMode mode);

// Accepted images in the order they were first registered; a test reset
// (Engine::Reset) forgets them.
std::vector<MetadataImage> RegisteredMetadataImages();

}  // namespace vorn::rt
