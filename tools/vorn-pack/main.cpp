// vorn-pack: builds, signs and checks content packages.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/assets/Hashing.h"
#include "platform/rt/Exception.h"
#include "tools/vorn-pack/PackBuilder.h"

namespace {

// Turns a command line into one call of the package functions and the outcome into an exit code.
// main copies the arguments into an Args cursor, takes the command word and hands the same cursor
// to that command's handler, which consumes the rest from left to right. The build and verify
// handlers fill an options struct, check that the required parts are there and only then start the
// work. Wrong input is reported by throwing, and main turns the exception into one line on stderr.
constexpr const char* Usage = R"(usage:
  vorn-pack build --content DIR --version V --key KEYFILE [--builtin APPDIR] [--delivery DIR]
                  [--resources DIR] [--file PATH=FILE]... [KEY OPTIONS]
      Builds the package described by DIR/package.json, signs its manifest with KEYFILE (Ed25519,
      PEM or 64 hex digits) and writes:
        --builtin APPDIR   APPDIR/BuiltinFiles/<package>/: package files, the bundles marked
                           "builtin", BuiltinFiles.json and ContentSigning.pub
        --delivery DIR     DIR/: <package>.version, <package>_V.manifest/.hash/.sig and every bundle
      --file PATH=FILE adds FILE as if it were DIR/PATH: the code files the build writes to
                         <build folder>/content/Codes/ (the module VornGame.Hotfix.dll.bytes and
                         Metadata/*.meta.bytes) go in this way, e.g.
                         --file Codes/VornGame.Hotfix.dll.bytes=build/default/content/Codes/VornGame.Hotfix.dll.bytes
                         A code module built for another framework ABI (compiler, headers) is refused.
      --resources DIR    the built-in resources that {"resource": path} references in settings
                         must name (default APPDIR/Resources); every reference must resolve.
  vorn-pack keygen --out DIR [--force]
      Writes DIR/content_signing.key (private, PEM, mode 0600) and DIR/ContentSigning.pub (PEM).
  vorn-pack verify DIR [--pub KEYFILE] [--package NAME] [KEY OPTIONS]
      Checks the manifest's hash and signature (against KEYFILE, default DIR/ContentSigning.pub)
      and every bundle the folder must hold. Exit code 0 when the folder is good, 1 otherwise.
      A delivery folder holds no key: give --pub (the ContentSigning.pub written by keygen).
  vorn-pack set-cdn APPDIR URL
      Points the application in APPDIR at the content server URL (e.g. http://127.0.0.1:9000; plain
      http only on loopback): rewrites APPDIR/Resources/GlobalSetting.asset.json with useLocalCdn off
      and cdnUrl URL. The delivery address is then URL/cdn/<channel>/<platform>/v<app version>.

KEY OPTIONS (must match the runtime's content keys):
  --keys FILE          JSON {"bundleKey": 0..255, "fileOffset": N}
  --bundle-key N       XOR key of "stream" bundles (default 167)
  --file-offset N      padding bytes of "offset" bundles (default 64)
)";

// Cursor over the arguments, passed by reference so that a handler and KeyOption advance the same
// position. `next` only moves forward, so each item is consumed once.
struct Args {
    std::vector<std::string> items;
    std::size_t next = 0;
    bool Done() const { return next >= items.size(); }
    // Does no bounds check: callers must have seen Done() return false first.
    const std::string& Take() { return items[next++]; }
    // Takes the next item whatever it looks like, so in "--out --force" the text "--force" becomes
    // the value of --out. Only the end of the list is an error.
    std::string Value(const std::string& flag) {
        if (Done()) throw vorn::ArgumentException(flag + " needs a value");
        return Take();
    }
};

// Parses the whole text as an unsigned number. Base 0 lets the prefix choose the base: "167" and
// "0xA7" both give 167, while a leading 0 means octal, so "010" gives 8.
std::uint64_t Number(const std::string& flag, const std::string& text) {
    std::size_t used = 0;
    unsigned long long value = 0;
    try {
        value = std::stoull(text, &used, 0);
    } catch (const std::exception&) {
        // Text without digits and values too large for the type both throw in stoull; zero here
        // sends them to the same error as below.
        used = 0;
    }
    // `used` counts the characters parsed. For "12abc" it is 2 while the size is 5, so trailing
    // text is refused instead of being dropped.
    if (used == 0 || used != text.size()) throw vorn::ArgumentException(flag + ": \"" + text + "\" is not a number");
    return value;
}

// Handles the key options; false when `flag` is not one of them.
bool KeyOption(const std::string& flag, Args& args, vorn::assets::ContentKeys& keys) {
    if (flag == "--keys") {
        // Assigns the whole struct, so options apply in order: a --bundle-key before --keys is
        // overwritten, one after it overrides the file.
        keys = vorn::assets::ContentKeys::LoadFile(args.Value(flag));
    } else if (flag == "--bundle-key") {
        const auto value = Number(flag, args.Value(flag));
        // The range check must come before the cast, which would keep only the low 8 bits and turn
        // 256 into 0.
        if (value > 255) throw vorn::ArgumentException("--bundle-key must be 0..255");
        keys.bundleKey = static_cast<std::uint8_t>(value);
    } else if (flag == "--file-offset") {
        const auto value = Number(flag, args.Value(flag));
        if (value > vorn::assets::ContentKeys::MaxFileOffset) throw vorn::ArgumentException("--file-offset too large");
        keys.fileOffset = value;
    } else {
        // Nothing has been consumed at this point, so the caller can still interpret `flag` in its
        // own way.
        return false;
    }
    return true;
}

// Also serves as the progress callback; std::endl flushes each line, so progress shows while a
// long build is still running.
void PrintLine(const std::string& line) { std::cout << line << std::endl; }

// <build folder>/content when this program runs from <build folder>/bin, where the build writes the code files.
std::filesystem::path BuiltCodeFilesDir() {
    // The error_code overloads report failure without throwing. Where /proc/self/exe can't be
    // read, the result is an empty path and the build still goes on.
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    // With the program at /b/bin/vorn-pack, the two parent_path() calls give /b and the result is
    // /b/content, returned only if it holds a Codes folder.
    const auto dir = exe.parent_path().parent_path() / "content";
    return std::filesystem::is_directory(dir / "Codes", error) ? dir : std::filesystem::path();
}

// Collects all options first, in any order, and checks for missing ones after the loop. A repeated
// single-value option keeps its last value.
int Build(Args& args) {
    vorn::pack::BuildOptions options;
    options.codeFilesDir = BuiltCodeFilesDir();
    std::string keyFile;
    while (!args.Done()) {
        const std::string flag = args.Take();
        if (flag == "--content")
            options.contentDir = args.Value(flag);
        else if (flag == "--version")
            options.version = args.Value(flag);
        else if (flag == "--key")
            keyFile = args.Value(flag);
        else if (flag == "--builtin")
            options.builtinAppDir = args.Value(flag);
        else if (flag == "--delivery")
            options.deliveryDir = args.Value(flag);
        else if (flag == "--resources")
            options.resourcesDir = args.Value(flag);
        else if (flag == "--file") {
            const std::string value = args.Value(flag);
            // Splits at the first '=', so FILE may contain further ones but PATH can't: "a=b=c"
            // adds the file "b=c" at path "a".
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) throw vorn::ArgumentException("--file expects PATH=FILE");
            // Keyed by PATH, so a second --file for the same path replaces the first.
            options.extraFiles[value.substr(0, eq)] = value.substr(eq + 1);
        } else if (!KeyOption(flag, args, options.keys))
            throw vorn::ArgumentException("unknown option " + flag);
    }
    if (options.contentDir.empty() || options.version.empty() || keyFile.empty())
        throw vorn::ArgumentException("build needs --content, --version and --key");
    if (options.builtinAppDir.empty() && options.deliveryDir.empty())
        throw vorn::ArgumentException("build needs --builtin or --delivery (or both)");
    // Read after the checks above, so an incomplete command line is reported before the key file
    // is touched.
    options.privateKey = vorn::assets::LoadPrivateKeyFile(keyFile);
    options.progress = PrintLine;
    const auto result = vorn::pack::BuildPackage(options);
    PrintLine("built " + result.manifest.package + " " + result.manifest.version + ": " +
              std::to_string(result.manifest.bundles.size()) + " bundles, " +
              std::to_string(result.manifest.assets.size()) + " assets");
    return 0;
}

int Keygen(Args& args) {
    std::string out;
    bool force = false;
    while (!args.Done()) {
        const std::string flag = args.Take();
        if (flag == "--out")
            out = args.Value(flag);
        else if (flag == "--force")
            force = true;
        else
            throw vorn::ArgumentException("unknown option " + flag);
    }
    if (out.empty()) throw vorn::ArgumentException("keygen needs --out DIR");
    vorn::pack::GenerateKeyFiles(out, force);
    PrintLine("wrote " + out + "/content_signing.key and " + out + "/ContentSigning.pub");
    return 0;
}

int SetCdn(Args& args) {
    std::vector<std::string> operands;
    while (!args.Done()) {
        const std::string item = args.Take();
        // A folder whose name starts with a dash has to be written as "./-name".
        if (item.starts_with("-")) throw vorn::ArgumentException("unknown option " + item);
        operands.push_back(item);
    }
    if (operands.size() != 2) throw vorn::ArgumentException("set-cdn needs APPDIR and URL");
    vorn::pack::SetDeliveryAddress(operands[0], operands[1]);
    PrintLine(operands[0] + " now fetches its content from " + operands[1]);
    return 0;
}

// The folder is the first item without a leading dash that is not an option's value. A second such
// item ends in the "unknown option" error, because options.dir is already set.
int Verify(Args& args) {
    vorn::pack::VerifyOptions options;
    while (!args.Done()) {
        const std::string flag = args.Take();
        if (flag == "--pub")
            options.publicKeyFile = args.Value(flag);
        else if (flag == "--package")
            options.package = args.Value(flag);
        else if (KeyOption(flag, args, options.keys))
            continue;
        else if (!flag.starts_with("-") && options.dir.empty())
            options.dir = flag;
        else
            throw vorn::ArgumentException("unknown option " + flag);
    }
    if (options.dir.empty()) throw vorn::ArgumentException("verify needs a folder");
    options.progress = PrintLine;
    const auto problems = vorn::pack::VerifyPackage(options);
    // Problems go to stderr and the summary to stdout, so the two can be redirected separately.
    for (const auto& problem : problems) std::cerr << "problem: " << problem << "\n";
    PrintLine(problems.empty() ? "package is good" : std::to_string(problems.size()) + " problem(s)");
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    for (int i = 1; i < argc; ++i) args.items.emplace_back(argv[i]);
    // Done() is tested first because items[0] doesn't exist when no arguments were given.
    if (args.Done() || args.items[0] == "--help" || args.items[0] == "-h" || args.items[0] == "help") {
        std::cout << Usage;
        // Nothing has been taken yet, so Done() is true only for an empty command line: that exits
        // with 2, a request for help with 0.
        return args.Done() ? 2 : 0;
    }
    const std::string command = args.Take();
    try {
        if (command == "build") return Build(args);
        if (command == "keygen") return Keygen(args);
        if (command == "verify") return Verify(args);
        if (command == "set-cdn") return SetCdn(args);
        std::cerr << "vorn-pack: unknown command " << command
                  << " (commands: build, keygen, verify, set-cdn; see vorn-pack --help)\n";
        return 2;
    } catch (const vorn::Exception& e) {
        std::cerr << "vorn-pack: " << e.Message() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "vorn-pack: " << e.what() << "\n";
    }
    // Both handlers end up here, so a bad option or a failed build exits with 1, as does a verify
    // that found problems. 2 is left for a missing or unknown command.
    return 1;
}
