/*
 * Tables drive the name and pattern checks: each row pairs an input with the expected verdict, and
 * one loop per table feeds the rows to IsSafeName or GlobMatch. The rows do not depend on each
 * other, and a failed one prints its input while the loop goes on. CheckSafeName, the form that
 * throws, is tested apart for the exact text of its message.
 */
#include <gtest/gtest.h>

#include "platform/assets/SafeName.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {
namespace {

struct NameCase {
    // A std::string rather than a C string, so that a row can hold a NUL in the middle.
    std::string name;
    SafeNameKind kind;
    bool safe;
};

TEST(SafeName, AcceptsOnlySafeSegmentsJoinedBySlash) {
    // The row with "a\0b" passes its length of 3, since a plain literal would end at the NUL and
    // test the good name "a". The length rows sit on the limit: MaxSegmentLength characters pass
    // and one more fails, also behind "x/".
    const std::vector<NameCase> cases = {
        {"codes", SafeNameKind::Segment, true},
        {"1.0.0", SafeNameKind::Segment, true},
        {"Assets/Bundles/Codes/VornGame.Hotfix.dll.bytes", SafeNameKind::Path, true},
        {"ui_a2bed10f.bundle", SafeNameKind::Path, true},
        {"a/b", SafeNameKind::Segment, false},
        {"", SafeNameKind::Path, false},
        {"/etc/passwd", SafeNameKind::Path, false},
        {"a//b", SafeNameKind::Path, false},
        {"a/", SafeNameKind::Path, false},
        {"..", SafeNameKind::Segment, false},
        {"../x", SafeNameKind::Path, false},
        {"a/../b", SafeNameKind::Path, false},
        {"../1.0", SafeNameKind::Segment, false},
        {"a..b", SafeNameKind::Path, false},
        {".", SafeNameKind::Segment, false},
        {"a/./b", SafeNameKind::Path, false},
        {"a\\b", SafeNameKind::Path, false},
        {"..\\x", SafeNameKind::Path, false},
        {std::string("a\0b", 3), SafeNameKind::Path, false},
        {"a\nb", SafeNameKind::Path, false},
        {"a\x7f", SafeNameKind::Path, false},
        {"C:x", SafeNameKind::Path, false},
        {std::string(MaxSegmentLength, 'a'), SafeNameKind::Segment, true},
        {std::string(MaxSegmentLength + 1, 'a'), SafeNameKind::Segment, false},
        {"x/" + std::string(MaxSegmentLength + 1, 'a'), SafeNameKind::Path, false},
        {std::string(MaxPathLength + 1, 'a').replace(100, 1, "/"), SafeNameKind::Path, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeName(c.name, c.kind), c.safe) << "name: " << c.name;
}

TEST(SafeName, CheckThrowsNamingTheFieldWithControlCharactersMasked) {
    try {
        CheckSafeName("bundle name", "../evil\n");
        FAIL() << "no exception";
    } catch (const ArgumentException& e) {
        // Both the ".." and the newline make this name unsafe. The message gives the ".." as its
        // reason and shows the newline as "?".
        EXPECT_EQ(e.Message(), "unsafe bundle name \"../evil?\": contains \"..\"");
    }
    EXPECT_NO_THROW(CheckSafeName("version", "1.2.0", SafeNameKind::Segment));
}

TEST(GlobMatch, StarStaysInSegmentDoubleStarSpans) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"Codes/**", "Codes/VornGame.Hotfix.dll.bytes", true},
        {"Codes/**", "Codes/a/b.bytes", true},
        {"Codes/*", "Codes/a/b.bytes", false},
        {"*.wav", "Audio/click.wav", false},
        {"**/*.wav", "Audio/click.wav", true},
        {"**/*.wav", "click.wav", true},
        {"/cdn/**.bundle", "/cdn/a/b/x.bundle", true},
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"**", "", true},
        {"Settings/*.asset", "Settings/GlobalSetting.asset", true},
    };
    for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

}  // namespace
}  // namespace vorn::assets
