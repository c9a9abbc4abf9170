// vorn-abi-meta: writes the metadata images of the framework libraries (their ABI stamps) for the content's
// metadata bundle: vorn_platform.meta.bytes, VornGame.Core.meta.bytes and VornGame.Loader.meta.bytes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "boot/AppUtils.h"
#include "platform/rt/HotUpdate.h"
#include "platform/rt/Module.h"

namespace {

// Rewrites a file only when its bytes change, so the content packer sees an unchanged bundle.
bool WriteIfChanged(const std::filesystem::path& file, const std::string& bytes) {
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return true;
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();  // a failed flush shows only here
    return static_cast<bool>(out);
}

constexpr const char* Usage = R"(usage: vorn-abi-meta OUTPUT
  Writes the metadata images of the framework this tool was built with into the folder OUTPUT (made when
  missing): vorn_platform.meta.bytes, VornGame.Core.meta.bytes and VornGame.Loader.meta.bytes. A file
  whose bytes are unchanged is left as it is. The build runs it for the content's Codes/Metadata/.
)";

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc != 2 || first.empty()) {
        std::fprintf(stderr, "vorn-abi-meta: expects one output folder (see vorn-abi-meta --help)\n");
        return 2;
    }
    // A folder name never starts with '-' here: a mistyped flag must not become one.
    if (first.starts_with("-")) {
        std::fprintf(stderr, "vorn-abi-meta: unknown option %s (see vorn-abi-meta --help)\n", first.c_str());
        return 2;
    }
    // Keeps the loader library (and through it the core library) loaded in this process.
    [[maybe_unused]] volatile auto keep = &VornGame::Loader::AppUtils::AppVersion;

    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "vorn-abi-meta: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    struct Library {
        const char* module;
        const char* file;
    };
    for (const Library& lib :
         {Library{"vorn.Platform", "vorn_platform.meta.bytes"}, Library{"VornGame.Core", "VornGame.Core.meta.bytes"},
          Library{"VornGame.Loader", "VornGame.Loader.meta.bytes"}}) {
        const vorn::rt::Module* module = vorn::rt::FindModule(lib.module);
        if (module == nullptr) {
            std::fprintf(stderr, "vorn-abi-meta: library %s is not loaded\n", lib.module);
            return 1;
        }
        if (!WriteIfChanged(dir / lib.file, vorn::rt::MakeMetadataImage(module->Name(), module->AbiStamp()))) {
            std::fprintf(stderr, "vorn-abi-meta: cannot write %s\n", (dir / lib.file).c_str());
            return 1;
        }
    }
    return 0;
}
