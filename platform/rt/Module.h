#pragma once
// Code modules: each framework library and each module loaded from bytes
// lists the types it describes, in registration order.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/Type.h"

#define VORN_PP_STR2(x) #x
#define VORN_PP_STR(x) VORN_PP_STR2(x)

#ifndef VORN_ABI_VERSION
#define VORN_ABI_VERSION 1
#endif
// Hash of the framework's public headers, a string literal written by the
// build (platform/rt/CMakeLists.txt).
#include "vorn/AbiHash.h"
// What a module must have been built against to run in this process.
// clang-format off
#define VORN_ABI_STAMP                                                        \
    "abi=" VORN_PP_STR(VORN_ABI_VERSION) ";hash=" VORN_ABI_HASH               \
    ";cxx=" VORN_PP_STR(__cplusplus) ";gcc=" __VERSION__                      \
    ";libstdcxx=" VORN_PP_STR(__GLIBCXX__)
// clang-format on

namespace vorn::rt {

class Module {
public:
    Module(std::string name, std::string abiStamp) : name_(std::move(name)), abiStamp_(std::move(abiStamp)) {}
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& AbiStamp() const { return abiStamp_; }
    const std::vector<const Type*>& Types() const { return types_; }
    const Type* GetType(std::string_view fullName) const;

    void AddType(const Type* t) { types_.push_back(t); }

private:
    std::string name_;
    std::string abiStamp_;
    std::vector<const Type*> types_;
};

// Exported by every module (extern "C" vorn_module_descriptor).
struct ModuleDescriptor {
    unsigned magic;  // kModuleMagic
    const char* name;
    const char* abiStamp;
    Module* module;
};
inline constexpr unsigned kModuleMagic = 0x564d4f44;  // "VMOD"

// The stamp this process was built with.
const char* FrameworkAbiStamp();

// Creates (once per name) the module a library registers its types in.
Module& OpenModule(const char* name, const char* abiStamp);

// Every module in the order it was opened.
std::vector<const Module*> LoadedModules();
const Module* FindModule(std::string_view name);

// Reads the module stamp from an ELF image without loading it.
struct ModuleStamp {
    std::string name;
    std::string abiStamp;
};
// Throws BadImageFormatException when the image is not a module.
ModuleStamp ReadModuleStamp(std::span<const std::byte> image);

// Loads a module from its bytes: the stamp is checked first, then the bytes
// go into a sealed memory file that is opened with dlopen. The library is
// never closed and its file stays open. The same image again gives the module
// already loaded; another image of a loaded name (or one named like a library
// of the application) is refused with BadImageFormatException, before it is
// opened: each type is described once, by the first image, so the code of a
// second one could not be reached.
const Module& LoadModuleFromBytes(std::span<const std::byte> image);

}  // namespace vorn::rt

namespace vorn {
VORN_DECLARE_EXCEPTION(BadImageFormatException, Exception)
}

// Once per library (in one .cpp): names the module and exports its descriptor.
#define VORN_MODULE(NameLiteral)                                                                           \
    __attribute__((visibility("hidden"))) ::vorn::rt::Module& vorn_rt_this_module() {                      \
        static ::vorn::rt::Module& m = ::vorn::rt::OpenModule(NameLiteral, VORN_ABI_STAMP);                \
        return m;                                                                                          \
    }                                                                                                      \
    extern "C" __attribute__((visibility("default"), used)) const ::vorn::rt::ModuleDescriptor*            \
    vorn_module_descriptor() {                                                                             \
        static const ::vorn::rt::ModuleDescriptor d{::vorn::rt::kModuleMagic, NameLiteral, VORN_ABI_STAMP, \
                                                    &vorn_rt_this_module()};                               \
        return &d;                                                                                         \
    }                                                                                                      \
    __attribute__((section(".vorn_module"), used)) static const char vorn_module_stamp[] =                 \
        "VORNMOD1\n" NameLiteral "\n" VORN_ABI_STAMP "\n";                                                 \
    [[maybe_unused]] static const bool vorn_module_opened = (vorn_rt_this_module(), true)
