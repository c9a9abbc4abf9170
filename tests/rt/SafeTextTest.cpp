/*
 * Checks how control characters are made visible, first by calling EscapeControl directly and then
 * through a console sink, which receives the text already escaped. Newlines pass through by
 * default, and the console keeps them too.
 */
#include <gtest/gtest.h>

#include "platform/rt/Console.h"
#include "platform/rt/SafeText.h"

namespace {

TEST(SafeText, ControlsBecomeVisibleEscapesAndTextStaysAsItIs) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"资源更新已完成！", "资源更新已完成！"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"bell\a back\b cr\r del\x7f", "bell\\x07 back\\x08 cr\\x0d del\\x7f"},
        {"c1 \xc2\x9b csi", "c1 \\u009b csi"},
        {"lone \x9b byte and cut \xe8\xb5", "lone \\x9b byte and cut \\xe8\\xb5"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
    };
    for (const auto& c : cases) EXPECT_EQ(vorn::EscapeControl(c.in), c.out) << c.in;
    EXPECT_EQ(vorn::EscapeControl("a\nb", false), "a\\x0ab");
}

TEST(SafeText, TheConsoleEscapesWhatItIsGiven) {
    std::vector<std::string> seen;
    const auto token =
        vorn::engine::Console::AddSink([&](vorn::engine::LogType, const std::string& t) { seen.push_back(t); });
    vorn::engine::Console::Warning("version \"\x1b]0;title\x07\" is not valid\nsecond line");
    // Removed before the assertion below, which can return early while the sink still refers to
    // the local vector.
    vorn::engine::Console::RemoveSink(token);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "version \"\\x1b]0;title\\x07\" is not valid\nsecond line");
}

}  // namespace
