/*
 * Keeps one journal for the whole process, runs single tests in child processes, and carries a
 * package from loose files to an opened state. PrepareApp writes the content and its rules, then
 * has the packer build into the application folder; SetUp opens the result offline. A derived
 * fixture must therefore fill content and bundles beforehand, for instance in its constructor.
 * TearDown closes the World first, then the asset system, then the engine.
 */
#include "tests/services/ServicesTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "kernel/World.h"
#include "platform/assets/Hashing.h"
#include "services/AssetManager.h"
#include "tools/vorn-pack/PackBuilder.h"

extern char** environ;

namespace VornServicesTests {

namespace fs = std::filesystem;

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

void Note(const std::string& entry) { Journal().push_back(entry); }

ChildRun RunChildTest(const std::string& testName, const std::vector<std::string>& env,
                      const std::filesystem::path& outputFile) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=" + testName;
    const std::string out = outputFile.string();
    // The caller's entries come first because getenv returns the first match, so a variable given
    // in env beats an inherited one of the same name.
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    std::vector<char*> envp, argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    // Pointers are taken only once the list is complete, since growing it could move the strings.
    for (auto& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected, and truncation keeps an earlier run's text from being
    // read as this one's.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ChildRun run;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = "posix_spawn failed: " + std::to_string(spawned);
        return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        run.output = "waitpid failed";
        return run;
    }
    std::ifstream in(out);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    // An exit status of 0 is not enough: a filter that matches nothing, or a test that skips
    // itself, also exits with 0 but reports 0 tests passed.
    run.passed =
        WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.output.find("[  PASSED  ] 1 test") != std::string::npos;
    return run;
}

void PackageFixture::PrepareApp() {
    const fs::path dir = appDir.parent_path() / "content";
    for (const auto& [path, text] : content) {
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path, std::ios::binary) << text;
    }
    std::ofstream(dir / "package.json", std::ios::binary) << nlohmann::json({{"bundles", bundles}}).dump();
    vorn::pack::BuildOptions options;
    options.contentDir = dir;
    options.version = "1";
    options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
    options.builtinAppDir = appDir;
    vorn::pack::BuildPackage(options);
}

void PackageFixture::SetUp() {
    // The journal is static, so entries of an earlier test would otherwise still be there.
    Journal().clear();
    EngineFixture::SetUp();
    VornGame::World::AddSingleton<VornGame::Core::AssetManager>();
    vorn::assets::AssetSystem::Initialize(30);
    package = vorn::assets::AssetSystem::CreatePackage("DefaultPackage");
    vorn::assets::AssetSystem::SetDefaultPackage(package);
    auto init = package->InitializeAsync(vorn::assets::OfflinePlayModeParameters{});
    ASSERT_TRUE(StepUntil([&] { return init->IsDone(); }));
    ASSERT_EQ(init->Status(), vorn::assets::EOperationStatus::Succeed) << init->Error();
}

void PackageFixture::TearDown() {
    VornGame::World::Close();
    vorn::assets::AssetSystem::DestroyAll();
    EngineFixture::TearDown();
}

}  // namespace VornServicesTests
