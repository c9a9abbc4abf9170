// uipkg-check FILE: validates a UI package description (or a string table)
// and prints its tree and the resources it asks its loader for.
// Exit status: 0 valid, 1 malformed (error with its element path), 2 usage or I/O error.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/ui/PackageDescription.h"
#include "platform/ui/UIPackage.h"

namespace ui = vorn::ui;

namespace {

// Printed whole for --help. The exit statuses listed here have to agree with the return values in
// main.
constexpr const char* Usage = R"(usage: uipkg-check FILE
  Validates FILE, a UI package description (.uipkg, <package> root) or a string table (<strings> root),
  and prints its tree and the resources the package asks its loader for (or the table's texts).
  Exit status: 0 valid, 1 malformed (the error names the element path), 2 usage or I/O error.
)";

}  // namespace

// Returns 2 while the file can't be used at all and 1 once its content is at fault, so a calling
// script can tell a bad path from a bad document.
int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::cout << Usage;
        return 0;
    }
    if (argc != 2 || first.empty()) {
        std::cerr << "usage: uipkg-check FILE (see uipkg-check --help)\n";
        return 2;
    }
    // Any name with a leading '-' is taken for a mistyped flag. A file really called "-a.uipkg"
    // can still be given as "./-a.uipkg".
    if (first.starts_with("-")) {
        std::cerr << "uipkg-check: unknown option " << first << " (see uipkg-check --help)\n";
        return 2;
    }
    const std::filesystem::path file = first;
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        std::cerr << "uipkg-check: " << file.string() << ": " << ec.message() << "\n";
        return 2;
    }
    // Compared before the buffer below is allocated, so an oversized file costs no memory. It
    // counts as malformed (1), not as an I/O error.
    if (size > ui::UILimits::kMaxDescriptionBytes) {
        std::cerr << "uipkg-check: " << file.string() << ": document of " << size << " bytes is larger than "
                  << ui::UILimits::kMaxDescriptionBytes << " bytes\n";
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank since its size was taken fails the read here. An empty file reads zero
    // bytes without error and goes on to the parser.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        std::cerr << "uipkg-check: " << file.string() << ": cannot read\n";
        return 2;
    }
    try {
        // The root element alone picks the parser: any root other than "strings" is handled as a
        // package description and judged by ParseDescription.
        if (ui::detail::RootElementName(bytes) == "strings") {
            auto table = ui::detail::ParseStringTable(bytes);
            std::cout << "strings branch=" << (table.branch.empty() ? "(any)" : table.branch)
                      << " count=" << table.texts.size() << "\n";
            for (auto& [key, text] : table.texts) std::cout << "  " << key << " = " << text << "\n";
            return 0;
        }
        auto desc = ui::detail::ParseDescription(bytes);
        std::cout << ui::detail::DumpDescription(desc);
        std::cout << "requests:\n";
        // The callback only prints each request and sets nothing on the item, so the resources
        // themselves needn't exist beside the checked file. An error thrown in here comes after
        // the tree has been printed, and still ends in status 1.
        ui::UIPackage::AddPackage(
            std::string_view(bytes), desc.name,
            [](const std::string& name, const std::string& ext, ui::AssetKind kind, ui::PackageItem& item) {
                std::cout << "  " << name << " " << ext << " " << vorn::rt::EnumName(kind) << " ("
                          << vorn::rt::EnumName(item.Type()) << " " << item.Name() << ")\n";
            });
        ui::UIPackage::RemoveAllPackages();
    } catch (const ui::PackageFormatError& e) {
        std::cerr << "uipkg-check: " << file.string() << ": " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
