/*
 * Runs the logging library end to end: each test writes an XML configuration into its own
 * temporary folder, installs or loads it, and checks either the text of the log files or the
 * exception raised. Configure takes the configuration, SetVariable fills the ${...} parts of
 * target paths, and GetLogger builds a logger from both, so the order of these calls decides which
 * file is written. The error tests follow the same stages: a bad document fails at loading, while
 * an unknown variable or a file that cannot be opened fails in GetLogger. Settings are
 * process-wide, so the fixture calls Reset before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/logging/Logging.h"
#include "platform/rt/Exception.h"

namespace fs = std::filesystem;
using namespace vorn::logging;

namespace {

// A file that cannot be opened gives an empty string, so a log that was not written shows up as a
// text mismatch. The tests read while their loggers are still alive, so lines must have reached
// the file by the time a log call returns.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vorn-logging-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer it is given, which is why the template is
        // a mutable string and dir is taken from it only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        Reset();
    }
    void TearDown() override {
        Reset();  // closes the files before they go
        fs::remove_all(dir);
    }

    // The path is the same for each call, so a second configuration in one test replaces the first
    // on disk.
    std::string WriteConfig(const std::string& xml) {
        auto path = (dir / "logging.xml").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the caller loads it.
        std::ofstream(path) << xml;
        return path;
    }

    fs::path dir;
};

// The level "debug" drops only the Trace call, leaving five lines. The logs folder does not exist
// beforehand, so the target has to create it. {1:D2} pads 3 to "03".
TEST_F(LoggingTest, FileTargetExpandsVariablesSetAfterInstallAndFiltersByLevel) {
    Configure(WriteConfig(R"(<logging>
  <logger name="Game" level="debug"><target ref="main"/></logger>
  <targets>
    <file name="main" path=")" +
                          dir.string() + R"(/logs/game-${appIdFormat}.log" pattern="%l|%n|%v"/>
  </targets>
</logging>)"));
    // Comes after Configure and before GetLogger: the path is expanded when the logger is built,
    // here to game-000042.log.
    SetVariable("appIdFormat", "000042");

    auto log = GetLogger("Game");
    log.Trace("dropped");
    log.Debug("d");
    log.Info("player {0} has {1:D2} lives", {"ann", 3});
    log.Warn("w");
    log.Error("e");
    log.Fatal("f");

    EXPECT_EQ(ReadFile(dir / "logs" / "game-000042.log"),
              "debug|Game|d\ninfo|Game|player ann has 03 lives\nwarn|Game|w\nerror|Game|e\nfatal|Game|f\n");
    EXPECT_FALSE(log.IsEnabled(Level::Trace));
}

TEST_F(LoggingTest, NamesWithoutLoggerUseRootOrWriteNothing) {
    // Builds the same file target with or without a <root>, so the two halves of the test differ
    // in nothing else.
    auto xml = [&](bool withRoot) {
        return R"(<logging><targets><file name="f" path=")" + (dir / "root.log").string() +
               R"(" pattern="%n:%v"/></targets>)" + (withRoot ? R"(<root level="warn"><target ref="f"/></root>)" : "") +
               "</logging>";
    };
    Configure(WriteConfig(xml(false)));
    auto silent = GetLogger("Other");
    silent.Error("nowhere");
    // With neither a matching logger nor a root there is no target, and even the highest level
    // reports itself as disabled.
    EXPECT_FALSE(silent.IsEnabled(Level::Fatal));

    Configure(WriteConfig(xml(true)));
    // Asks again after the second Configure, so that the logger is built from the configuration
    // with the root. The root's level "warn" drops the Info line, and %n prints the requested name
    // "Other".
    auto other = GetLogger("Other");
    other.Info("below root level");
    other.Warn("kept");
    EXPECT_EQ(ReadFile(dir / "root.log"), "Other:kept\n");
}

// A logger keeps the targets it was built with. The first one goes on writing to one.log although
// id is already "two" when it logs, and asking for "A" again does not hand back the old targets.
TEST_F(LoggingTest, ChangedVariableBuildsNewTargetsForLaterLoggers) {
    Configure(
        WriteConfig(R"(<logging><targets><file name="f" path=")" + dir.string() +
                    R"(/${id}.log" pattern="%v"/></targets><root level="trace"><target ref="f"/></root></logging>)"));
    SetVariable("id", "one");
    auto first = GetLogger("A");
    SetVariable("id", "two");
    auto second = GetLogger("A");
    first.Info("1");
    second.Info("2");
    EXPECT_EQ(ReadFile(dir / "one.log"), "1\n");
    EXPECT_EQ(ReadFile(dir / "two.log"), "2\n");
    EXPECT_EQ(GetVariable("id"), "two");
}

TEST_F(LoggingTest, RotatingFileRollsOverAtMaxSize) {
    Configure(WriteConfig(R"(<logging><targets><rotatingFile name="r" path=")" + (dir / "roll.log").string() +
                          R"(" maxSize="64" maxFiles="2" pattern="%v"/></targets>
  <root level="info"><target ref="r"/></root></logging>)"));
    auto log = GetLogger("R");
    // {0:00} gives two digits, so each line is 14 characters plus a newline, 15 bytes. Four lines
    // take 60 bytes and a fifth would make 75, over the limit of 64, so ten lines must roll over
    // and the newest stays in roll.log.
    for (int i = 0; i < 10; ++i) log.Info("line number {0:00}", {i});
    EXPECT_TRUE(fs::exists(dir / "roll.1.log"));
    EXPECT_LE(fs::file_size(dir / "roll.log"), 64u);
    EXPECT_NE(ReadFile(dir / "roll.log").find("line number 09"), std::string::npos);
}

TEST_F(LoggingTest, UnknownVariableFailsWhenTheLoggerIsBuilt) {
    // Stands outside the try block: installing a path with an unknown variable has to succeed, as
    // the variable might still be set before a logger is built.
    Configure(WriteConfig(R"(<logging><targets><file name="f" path="${nope}/x.log"/></targets>
  <root><target ref="f"/></root></logging>)"));
    try {
        GetLogger("X");
        FAIL() << "expected FormatException";
    } catch (const vorn::FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("${nope}"), std::string::npos) << e.what();
    }
}

TEST_F(LoggingTest, UnopenableFileIsAnIOExceptionNamingThePath) {
    // A regular file in place of the parent folder makes opening fail whatever the user's
    // permissions are, so the test also holds when run as root.
    std::ofstream(dir / "plain") << "x";  // a file where a folder is needed
    Configure(WriteConfig(R"(<logging><targets><file name="f" path=")" + (dir / "plain" / "x.log").string() +
                          R"("/></targets><root><target ref="f"/></root></logging>)"));
    try {
        GetLogger("X");
        FAIL() << "expected IOException";
    } catch (const vorn::IOException& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "plain" / "x.log").string()), std::string::npos) << e.what();
    }
}

// A file that is absent is told apart from one with bad content: IOException here, FormatException
// in the tests below.
TEST_F(LoggingTest, MissingFileIsAnIOExceptionNamingThePath) {
    auto path = (dir / "absent.xml").string();
    try {
        Configure(path);
        FAIL() << "expected IOException";
    } catch (const vorn::IOException& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// Each document has one fault, and the message must hold both the path and the listed reason as
// substrings. No logger is built here, so the faults, including a reference to a missing target,
// have to be found while loading.
TEST_F(LoggingTest, BadConfigurationsAreFormatErrorsWithPathAndReason) {
    struct Case {
        const char* xml;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"<logging><targets>", "not well-formed"},
        {"<config/>", "top element must be <logging>"},
        {"<logging><loggers/></logging>", "unknown element <loggers>"},
        {"<logging><targets><socket name='s'/></targets></logging>", "unknown target <socket>"},
        {"<logging><targets><file name='f'/></targets></logging>", "needs the attribute 'path'"},
        {"<logging><targets><console name='c' colour='red'/></targets></logging>", "unknown attribute 'colour'"},
        {"<logging><targets><console name='c' stream='tty'/></targets></logging>", "stdout or stderr"},
        {"<logging><targets><console name='c'/><console name='c'/></targets></logging>", "second target named 'c'"},
        {"<logging><logger name='a' level='loud'/></logging>", "unknown level 'loud'"},
        {"<logging><logger name='a'/><logger name='a'/></logging>", "second logger named 'a'"},
        {"<logging><logger name='a'><target ref='missing'/></logger></logging>", "unknown target 'missing'"},
        {"<logging><root/><root/></logging>", "second <root>"},
        {"<logging><targets><rotatingFile name='r' path='r.log' maxSize='10' maxFiles='0'/></targets></logging>",
         "'maxFiles' must be a whole number"},
        {"<logging><targets><rotatingFile name='r' path='r.log' maxSize='-1' maxFiles='2'/></targets></logging>",
         "'maxSize' must be a whole number"},
        {"<logging><targets><file name='f' path='f.log' truncate='yes'/></targets></logging>", "true or false"},
    };
    for (const auto& c : cases) {
        auto path = WriteConfig(c.xml);
        try {
            Configuration::Load(path);
            // ADD_FAILURE rather than FAIL, which would return from the test and leave the
            // remaining cases unchecked.
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const vorn::FormatException& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(path), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << c.xml << " -> " << what;
        }
    }
}

TEST_F(LoggingTest, ErrorsNameTheLineOfTheElement) {
    auto path = WriteConfig("<logging>\n  <targets>\n    <file name='f'/>\n  </targets>\n</logging>\n");
    try {
        Configuration::Load(path);
        FAIL();
    } catch (const vorn::FormatException& e) {
        EXPECT_NE(std::string(e.what()).find(path + ":3:"), std::string::npos) << e.what();
    }
}

TEST_F(LoggingTest, OversizedConfigurationIsRefused) {
    // 2 << 20 is 2,097,152 spaces, 2 MiB. The document is well-formed XML, so its size is what
    // gets it refused.
    auto path = WriteConfig("<logging>" + std::string(2 << 20, ' ') + "</logging>");
    EXPECT_THROW(Configuration::Load(path), vorn::FormatException);
}

}  // namespace
