#include "platform/rt/Module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace vorn::rt {
namespace {

struct Modules {
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> list;
    std::vector<int> memfds;  // kept open for the life of the process
    // Name of each module loaded from bytes → the sealed file of its image.
    std::map<std::string, int, std::less<>> images;
    // One load from bytes at a time (a library's initialisers may load another).
    std::recursive_mutex loading;
};

Modules& M() {
    static Modules* m = new Modules;  // outlives every static destructor
    return *m;
}

template <class T>
T ReadAt(std::span<const std::byte> image, std::uint64_t offset) {
    if (offset > image.size() || image.size() - offset < sizeof(T))
        throw BadImageFormatException("module image is truncated");
    T v;
    std::memcpy(&v, image.data() + offset, sizeof(T));
    return v;
}

// Whether the sealed file holds exactly `image`.
bool SameImage(int fd, std::span<const std::byte> image) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != image.size()) return false;
    std::vector<std::byte> buffer(std::min<std::size_t>(image.size(), 1u << 16));
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n =
            ::pread(fd, buffer.data(), std::min(buffer.size(), image.size() - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (std::memcmp(buffer.data(), image.data() + done, static_cast<std::size_t>(n)) != 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const Type* Module::GetType(std::string_view fullName) const {
    for (const Type* t : types_)
        if (t->FullName() == fullName) return t;
    return nullptr;
}

const char* FrameworkAbiStamp() { return VORN_ABI_STAMP; }

Module& OpenModule(const char* name, const char* abiStamp) {
    auto& m = M();
    std::lock_guard lock(m.mutex);
    for (auto& mod : m.list)
        if (mod->Name() == name) return *mod;
    m.list.push_back(std::make_unique<Module>(name, abiStamp));
    return *m.list.back();
}

std::vector<const Module*> LoadedModules() {
    auto& m = M();
    std::lock_guard lock(m.mutex);
    std::vector<const Module*> out;
    for (auto& mod : m.list) out.push_back(mod.get());
    return out;
}

const Module* FindModule(std::string_view name) {
    auto& m = M();
    std::lock_guard lock(m.mutex);
    for (auto& mod : m.list)
        if (mod->Name() == name) return mod.get();
    return nullptr;
}

ModuleStamp ReadModuleStamp(std::span<const std::byte> image) {
    auto eh = ReadAt<Elf64_Ehdr>(image, 0);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        throw BadImageFormatException("not a 64-bit ELF image");
    if (eh.e_type != ET_DYN) throw BadImageFormatException("not a shared library");
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        throw BadImageFormatException("bad section table");
    auto section = [&](unsigned i) {
        return ReadAt<Elf64_Shdr>(image, eh.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr));
    };
    auto names = section(eh.e_shstrndx);
    if (names.sh_offset > image.size() || names.sh_size > image.size() - names.sh_offset)
        throw BadImageFormatException("bad section names");
    const char* base = reinterpret_cast<const char*>(image.data() + names.sh_offset);
    static constexpr char kName[] = ".vorn_module";
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        auto sh = section(i);
        if (sh.sh_name + sizeof(kName) > names.sh_size || std::memcmp(base + sh.sh_name, kName, sizeof(kName)) != 0)
            continue;
        if (sh.sh_offset > image.size() || sh.sh_size > image.size() - sh.sh_offset || sh.sh_size > 4096)
            throw BadImageFormatException("bad module stamp section");
        std::string text(reinterpret_cast<const char*>(image.data() + sh.sh_offset), sh.sh_size);
        // "VORNMOD1\n<name>\n<abi>\n"
        auto a = text.find('\n'), b = text.find('\n', a + 1), c = text.find('\n', b + 1);
        if (text.compare(0, a, "VORNMOD1") != 0 || b == std::string::npos || c == std::string::npos)
            throw BadImageFormatException("bad module stamp");
        return {text.substr(a + 1, b - a - 1), text.substr(b + 1, c - b - 1)};
    }
    throw BadImageFormatException("image carries no module stamp");
}

const Module& LoadModuleFromBytes(std::span<const std::byte> image) {
    ModuleStamp stamp = ReadModuleStamp(image);
    if (stamp.abiStamp != FrameworkAbiStamp())
        throw BadImageFormatException("module " + stamp.name + " was built for " + stamp.abiStamp +
                                      ", this framework is " + FrameworkAbiStamp());
    auto& m = M();
    std::lock_guard loading(m.loading);
    if (const Module* loaded = FindModule(stamp.name)) {
        // Types are described once, by the first image of a name: a second one could never be reached.
        int fd = -1;
        {
            std::lock_guard lock(m.mutex);
            if (auto it = m.images.find(stamp.name); it != m.images.end()) fd = it->second;
        }
        if (fd >= 0 && SameImage(fd, image)) return *loaded;
        throw BadImageFormatException("module " + stamp.name + " is loaded already" +
                                      (fd < 0 ? " as a library of the application" : " from another image") +
                                      "; a second image of one name cannot be loaded");
    }

    int fd = memfd_create(stamp.name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) throw IOException(std::string("memfd_create: ") + std::strerror(errno));
    size_t written = 0;
    while (written < image.size()) {
        ssize_t n = write(fd, image.data() + written, image.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = errno;
            close(fd);
            throw IOException(std::string("writing module image: ") + std::strerror(err));
        }
        written += static_cast<size_t>(n);
    }
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        int err = errno;
        close(fd);
        throw IOException(std::string("sealing module image: ") + std::strerror(err));
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        close(fd);
        throw BadImageFormatException("cannot load module " + stamp.name + ": " + (err ? err : "unknown error"));
    }
    {
        std::lock_guard lock(m.mutex);
        m.memfds.push_back(fd);
    }
    using DescriptorFn = const ModuleDescriptor* (*)();
    auto fn = reinterpret_cast<DescriptorFn>(dlsym(handle, "vorn_module_descriptor"));
    const ModuleDescriptor* d = fn ? fn() : nullptr;
    if (!d || d->magic != kModuleMagic || stamp.name != d->name || !d->module)
        throw BadImageFormatException("module " + stamp.name + " has no valid descriptor");
    {
        std::lock_guard lock(m.mutex);
        m.images.emplace(stamp.name, fd);
    }
    return *d->module;
}

}  // namespace vorn::rt
