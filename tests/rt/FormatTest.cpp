/*
 * Checks composite formatting against a table of expected texts and malformed formats against the
 * exception they raise, then nests one exception in another to check the text, data and stack
 * trace it carries.
 */
#include <gtest/gtest.h>

#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"

namespace {

// The value 9 cast to this type below has no name, so it is printed as a number.
enum class Color { Red = 1, Green = 2 };
VORN_ENUM(Color, Red, Green)

TEST(Format, CompositeFormats) {
    struct Case {
        std::string got, want;
    };
    // With F0 the exact half 2.5 goes to the even neighbour 2. In {{{0}}} the outer doubled braces
    // stand for literal ones around the argument.
    const Case cases[] = {
        {vorn::Format("{0}/{1}", 3, 10), "3/10"},
        {vorn::Format("{0:000000}", 42), "000042"},
        {vorn::Format("{0:D2}:{1:D2}", 5, 123), "05:123"},
        {vorn::Format("{0:D3}", -7), "-007"},
        {vorn::Format("{0:F2}MB", 1.005), "1.00MB"},  // 1.005 is below the half in binary
        {vorn::Format("{0:F2}", 2.5f), "2.50"},
        {vorn::Format("{0:F0}", 2.5), "2"},
        {vorn::Format("{0:0.00}", 3.14159), "3.14"},
        {vorn::Format("{0:0.##}", 3.1), "3.1"},
        {vorn::Format("{0:N0}", 1234567), "1,234,567"},
        {vorn::Format("{0:X4}", 255), "00FF"},
        {vorn::Format("{0} {1}", Color::Green, static_cast<Color>(9)), "Green 9"},
        {vorn::Format("{0} {1}", true, false), "True False"},
        {vorn::Format("{{{0}}}", "x"), "{x}"},
        {vorn::Format("[{0,4}][{0,-4}]", 7), "[   7][7   ]"},
        {vorn::Format("{0}", 0.1f), "0.1"},
        {vorn::Format("{0}", std::string()), ""},
        {vorn::Format("{1}{0}", "a", "b"), "ba"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, MalformedFormatsThrow) {
    // One argument is passed, so {1} is malformed only because its index is out of range.
    for (const char* f : {"{", "}", "{1}", "{a}", "{0:Q}", "{0,x}"})
        EXPECT_THROW(vorn::Format(f, 1), vorn::FormatException) << f;
}

TEST(Exception, CarriesInnerDataAndStack) {
    try {
        try {
            throw vorn::KeyNotFoundException("inner");
        } catch (...) {
            // The inner exception is picked up here because current_exception returns it only
            // while it is being handled.
            throw vorn::InvalidOperationException("outer", std::current_exception());
        }
    } catch (vorn::InvalidOperationException& e) {
        e.Data()["StackTrace"] = "kept";
        std::string text = e.ToString();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind("vorn.InvalidOperationException: outer ---> vorn.KeyNotFoundException: inner", 0), 0u)
            << text;
        EXPECT_NE(e.StackTrace().find("at "), std::string::npos);
        EXPECT_EQ(e.Data().at("StackTrace"), "kept");
    }
    EXPECT_NE(vorn::CaptureStackTrace().find("FormatTest.cpp"), std::string::npos);
}

}  // namespace
