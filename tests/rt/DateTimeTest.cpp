// Dates, spans, zones and the two parses.

#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/rt/DateTime.h"
#include "platform/rt/Exception.h"
#include "tests/common/ScopedTimeZone.h"

namespace {

using vorn::DateTime;
using vorn::DateTimeKind;
using vorn::DateTimeStyles;
using vorn::DayOfWeek;
using vorn::TimeSpan;
using vorn::testing::ScopedTimeZone;

// In a POSIX rule the number counts hours west of Greenwich, so EST5 is UTC-5. Daylight time runs
// from the second Sunday in March to the first Sunday in November.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";  // POSIX rule: no zone files needed

// Left-out time fields mean midnight. The kind is passed explicitly so that conversions treat the
// value as an instant in UTC.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, DateTimeKind::Utc);
}

TEST(DateTime, CalendarFieldsAndKnownTicks) {
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    // There are 10,000 ticks in a millisecond, so adding 9,999 to the last millisecond of year
    // 9999 reaches the very last tick, and one more would leave the range.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).AddTicks(9999).Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(DateTime::MinValue().GetDayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime(1994, 11, 15).GetDayOfWeek(), DayOfWeek::Tuesday);
    EXPECT_EQ(DateTime(2024, 3, 3).GetDayOfWeek(), DayOfWeek::Sunday);
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366);
    EXPECT_EQ(DateTime(2023, 12, 31).DayOfYear(), 365);
    const DateTime t(2024, 2, 29, 13, 14, 15, 678);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    EXPECT_EQ(t.Hour(), 13);
    EXPECT_EQ(t.Minute(), 14);
    EXPECT_EQ(t.Second(), 15);
    EXPECT_EQ(t.Millisecond(), 678);
    EXPECT_EQ(t.Date(), DateTime(2024, 2, 29));
    // The arguments are days, hours, minutes, seconds and milliseconds, so the leading 0 is the
    // day count.
    EXPECT_EQ(t.TimeOfDay(), TimeSpan(0, 13, 14, 15, 678));
}

TEST(DateTime, EveryDayOfFourCenturiesRoundTrips) {
    // One full Gregorian cycle from 1601: fields, ticks and the weekday stay consistent day by day.
    DateTime d(1601, 1, 1);
    // Taken from the class once and then counted on by hand, so a later slip in the weekday shows
    // up as a difference from this counter.
    int weekday = static_cast<int>(d.GetDayOfWeek());
    // 400 years hold 400 * 365 = 146,000 days plus 97 leap days, since three of the 100 years
    // divisible by four are century years without one.
    for (int i = 0; i < 146097; ++i) {
        // Rebuilding the date from its own fields tests both directions at once: ticks to fields
        // and fields to ticks.
        const DateTime again(d.Year(), d.Month(), d.Day());
        ASSERT_EQ(again.Ticks(), d.Ticks()) << d.ToString();
        ASSERT_EQ(static_cast<int>(d.GetDayOfWeek()), weekday) << d.ToString();
        const DateTime next = d.AddDays(1);
        // This alone would accept a month that ends too early or too late; the end date checked
        // after the loop settles that the days add up.
        ASSERT_TRUE(next.Day() == d.Day() + 1 || next.Day() == 1) << d.ToString();
        d = next;
        weekday = (weekday + 1) % 7;
    }
    EXPECT_EQ(d, DateTime(2001, 1, 1));
}

TEST(DateTime, OutOfRangeThrows) {
    using Make = DateTime (*)();
    // Lambdas without captures convert to plain function pointers, so each value is built only
    // when called inside EXPECT_THROW. Among the less obvious cases, 1900 is no leap year because
    // it divides by 100 but not by 400, and adding INT64_MAX to the largest date would overflow a
    // plain signed sum before any range check could see it.
    const Make cases[] = {
        [] { return DateTime(0, 1, 1); },
        [] { return DateTime(10000, 1, 1); },
        [] { return DateTime(2023, 2, 29); },
        [] { return DateTime(1900, 2, 29); },
        [] { return DateTime(2024, 13, 1); },
        [] { return DateTime(2024, 4, 31); },
        [] { return DateTime(2024, 1, 1, 24, 0, 0); },
        [] { return DateTime(2024, 1, 1, 0, 60, 0); },
        [] { return DateTime(2024, 1, 1, 0, 0, 0, 1000); },
        [] { return DateTime(-1); },
        [] { return DateTime(DateTime::MaxTicks + 1); },
        [] { return DateTime::MaxValue().AddTicks(1); },
        [] { return DateTime::MinValue().AddSeconds(-0.001); },
        [] { return DateTime::MinValue().AddTicks(INT64_MIN); },
        [] { return DateTime::MaxValue().AddTicks(INT64_MAX); },
        [] { return DateTime(9999, 12, 1).AddMonths(1); },
        [] { return DateTime(1, 1, 1).AddYears(-1); },
        [] { return DateTime::UnixEpoch().AddDays(1e300); },
        [] { return DateTime::UnixEpoch().AddSeconds(std::nan("")); },
        [] { return DateTime::UnixEpoch() + TimeSpan::MaxValue(); },
        [] { return DateTime::UnixEpoch() + TimeSpan::FromDays(1e300); },
    };
    int i = 0;
    for (Make make : cases) EXPECT_THROW(make(), vorn::ArgumentOutOfRangeException) << "case " << i++;
    // The limits themselves are valid: adding nothing to the largest value must not trip the range
    // check.
    EXPECT_NO_THROW(DateTime::MaxValue().AddTicks(0));
    EXPECT_NO_THROW(DateTime(2024, 2, 29));
}

TEST(DateTime, ArithmeticKeepsKindClampsMonthsAndRoundsToMilliseconds) {
    const DateTime jan31(2024, 1, 31, 10, 0, 0, DateTimeKind::Local);
    // February 2024 has no 31st, so the day is clamped to the 29th instead of running over into
    // March; the time of day is kept.
    EXPECT_EQ(jan31.AddMonths(1), DateTime(2024, 2, 29, 10, 0, 0));
    // Equality compares ticks and ignores the kind, as the line above shows by matching a local
    // value with one built without a kind. The kind therefore needs a check of its own.
    EXPECT_EQ(jan31.AddMonths(1).Kind(), DateTimeKind::Local);
    EXPECT_EQ(jan31.AddMonths(-2), DateTime(2023, 11, 30, 10, 0, 0));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
    // 1.0004 seconds are 1000.4 milliseconds and round down to 1000. The next case, 1000.5, rounds
    // up to 1001.
    EXPECT_EQ(DateTime(2024, 1, 1).AddSeconds(1.0004).Ticks() - DateTime(2024, 1, 1).Ticks(), 1000 * 10'000);
    EXPECT_EQ(DateTime(2024, 1, 1).AddSeconds(1.0005).Ticks() - DateTime(2024, 1, 1).Ticks(), 1001 * 10'000);
    // Half a millisecond rounds away from zero on the negative side too: -0.5 becomes -1, which
    // lands on the last millisecond of the year before.
    EXPECT_EQ(DateTime(2024, 1, 1).AddSeconds(-0.0005), DateTime(2023, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(DateTime(2024, 3, 1) - DateTime(2024, 2, 1), TimeSpan::FromDays(29));
    // The fraction is printed in ticks with seven digits, so 5 milliseconds appear as 0050000.
    EXPECT_EQ(TimeSpan(1, 2, 3, 4, 5).ToString(), "1.02:03:04.0050000");
    // 90 seconds are carried over into one minute and 30 seconds, and the sign stands once in
    // front of the whole text.
    EXPECT_EQ((-TimeSpan(0, 0, 90)).ToString(), "-00:01:30");
    EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(1.5).TotalSeconds(), 90.0);
    EXPECT_THROW(TimeSpan::MaxValue() + TimeSpan(1), vorn::ArgumentOutOfRangeException);
    // The smallest 64-bit value has no positive counterpart, so negating it has to be refused.
    EXPECT_THROW(-TimeSpan::MinValue(), vorn::ArgumentOutOfRangeException);
}

TEST(DateTime, LocalTimeUsesTheOffsetInForceAtThatInstant) {
    ScopedTimeZone zone(kNewYork);
    // The same UTC hour gives two local hours: 12 - 5 = 7 in winter and 12 - 4 = 8 in summer. The
    // offset must come from the date being converted, not from today.
    const DateTime winter = Utc(2024, 1, 15, 12).ToLocalTime();
    const DateTime summer = Utc(2024, 7, 15, 12).ToLocalTime();
    EXPECT_EQ(winter, DateTime(2024, 1, 15, 7, 0, 0));
    EXPECT_EQ(summer, DateTime(2024, 7, 15, 8, 0, 0));
    EXPECT_EQ(winter.Kind(), DateTimeKind::Local);
    EXPECT_EQ(winter.UtcOffset(), TimeSpan(-5, 0, 0));
    EXPECT_EQ(summer.UtcOffset(), TimeSpan(-4, 0, 0));
    EXPECT_EQ(summer.ToUniversalTime(), Utc(2024, 7, 15, 12));
    EXPECT_EQ(summer.ToUniversalTime().Kind(), DateTimeKind::Utc);
    // Either side of the spring change (2024-03-10 07:00 UTC).
    EXPECT_EQ(Utc(2024, 3, 10, 6, 59, 59).ToLocalTime(), DateTime(2024, 3, 10, 1, 59, 59));
    // One second after the case above, the wall clock goes from 01:59:59 straight to 03:00:00; the
    // local hour from two to three does not exist on that day.
    EXPECT_EQ(Utc(2024, 3, 10, 7, 0, 0).ToLocalTime(), DateTime(2024, 3, 10, 3, 0, 0));
    EXPECT_EQ(DateTime(2024, 3, 10, 3, 0, 0, DateTimeKind::Local).ToUniversalTime(), Utc(2024, 3, 10, 7));
    // A changed TZ is seen at once; conversions at the edges clamp.
    {
        // The POSIX sign is reversed, so CST-8 lies eight hours ahead of UTC.
        ScopedTimeZone shanghai("CST-8");
        EXPECT_EQ(Utc(2024, 7, 15, 12).ToLocalTime(), DateTime(2024, 7, 15, 20, 0, 0));
        // Eight hours more would pass the end of the range, and for the smallest value eight hours
        // less would pass its start. Both stay at the limit instead of throwing as the arithmetic
        // does.
        EXPECT_EQ(DateTime::MaxValue().ToLocalTime(), DateTime::MaxValue());
        EXPECT_EQ(DateTime::MinValue().ToUniversalTime(), DateTime::MinValue());
    }
    // The inner zone has gone out of scope, so New York time must be in force again.
    EXPECT_EQ(Utc(2024, 7, 15, 12).ToLocalTime(), summer);
}

TEST(DateTime, DeviceClockIsInjectable) {
    ScopedTimeZone zone("CST-8");
    // The clock is state shared by the whole process, so it stays replaced until it is set again
    // at the end of this test.
    DateTime::SetClock([] { return Utc(2024, 12, 31, 20, 30); });
    EXPECT_EQ(DateTime::UtcNow(), Utc(2024, 12, 31, 20, 30));
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    // 20:30 UTC plus eight hours is 04:30 on the next day, which here is also the next year. Today
    // must follow the local date, not the UTC one.
    EXPECT_EQ(DateTime::Now(), DateTime(2025, 1, 1, 4, 30, 0));
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::Today(), DateTime(2025, 1, 1));
    // Null brings back the real clock; without this, later tests would go on seeing the fixed
    // time.
    DateTime::SetClock(nullptr);
    EXPECT_GT(DateTime::UtcNow(), Utc(2024, 1, 1));
}

TEST(DateTime, ExactParseOfDateHeaders) {
    ScopedTimeZone zone("CST-8");
    // The first style reads a text without an offset as UTC, the second has the result returned as
    // UTC instead of local time.
    const auto toUtc = DateTimeStyles::AssumeUniversal | DateTimeStyles::AdjustToUniversal;
    // GMT is quoted and so is matched as plain letters; it tells the parser nothing about the
    // zone, which is why AssumeUniversal is needed.
    const char* gmt = "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    const char* zoned = "ddd, dd MMM yyyy HH':'mm':'ss zzz";
    const DateTime want = Utc(1994, 11, 15, 8, 12, 31);

    const DateTime a = DateTime::ParseExact("Tue, 15 Nov 1994 08:12:31 GMT", gmt, toUtc);
    EXPECT_EQ(a, want);
    EXPECT_EQ(a.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::ParseExact("tue, 15 nov 1994 08:12:31 gmt", gmt, toUtc), want);
    // 16:12:31 at +0800 is 08:12:31 UTC, the same instant as above. The zzz part takes the offset
    // with or without a colon.
    EXPECT_EQ(DateTime::ParseExact("Tue, 15 Nov 1994 16:12:31 +0800", zoned, toUtc), want);
    EXPECT_EQ(DateTime::ParseExact("Tue, 15 Nov 1994 16:12:31 +08:00", zoned, toUtc), want);
    EXPECT_EQ(DateTime::ParseExact("Tue, 15 Nov 1994 03:12:31 -0500", zoned, toUtc), want);
    // Without AdjustToUniversal an offset gives local time.
    const DateTime local = DateTime::ParseExact("Tue, 15 Nov 1994 08:12:31 +0000", zoned);
    EXPECT_EQ(local, DateTime(1994, 11, 15, 16, 12, 31));
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::ParseExact("2024-05-06 07:08:09.123", "yyyy-MM-dd HH:mm:ss.fff").Millisecond(), 123);
    // The single letters M, d and h accept one digit, and PM turns hour 7 into 19.
    EXPECT_EQ(DateTime::ParseExact("5/6/2024 7:08 PM", "M/d/yyyy h:mm tt"), DateTime(2024, 5, 6, 19, 8, 0));

    const char* bad[] = {
        "Wed, 15 Nov 1994 08:12:31 GMT",   // wrong day name
        "Tue, 15 Nov 1994 08:12:31 GMT ",  // trailing text
        "Tue, 15 Nov 1994 08:12 GMT",      // missing seconds
        "Tue, 5 Nov 1994 08:12:31 GMT",    // one-digit day for dd
        "Tue, 31 Nov 1994 08:12:31 GMT",   // no 31 November
        "Tue, 15 Xyz 1994 08:12:31 GMT",  "Tue, 15 Nov 1994 25:12:31 GMT", "",
    };
    // Both entry points must agree on each text: one throws, the other returns an empty result.
    for (const char* text : bad) {
        EXPECT_THROW(DateTime::ParseExact(text, gmt, toUtc), vorn::FormatException) << text;
        EXPECT_FALSE(DateTime::TryParseExact(text, gmt, toUtc)) << text;
    }
    EXPECT_THROW(DateTime::ParseExact("Tue, 15 Nov 1994 16:12:31 +1500", zoned), vorn::FormatException);
    EXPECT_THROW(DateTime::ParseExact("x", "yyyy-Q"), vorn::FormatException);
}

TEST(DateTime, GeneralParseAppliesZonesAndOffsets) {
    ScopedTimeZone zone("CST-8");
    struct Case {
        const char* text;
        // Texts without a zone use only the ticks of this value, as the clock reading expected
        // from the parse.
        DateTime utc;  // the instant, for texts with a zone
        bool zoned;
    };
    const DateTime noon = Utc(1994, 11, 15, 8, 12, 31);
    // The zoned texts spell one instant in several ways: 18:12:31 at +1000 and 03:12:31 at -0500
    // are both 08:12:31 UTC. Of nine fraction digits the first seven are kept and the rest is cut
    // off, not rounded: .123456789 gives 1234567 ticks.
    const Case cases[] = {
        {"Tue, 15 Nov 1994 08:12:31 GMT", noon, true},
        {"Tue, 15 Nov 1994 03:12:31 -0500", noon, true},
        {"Tue, 15 Nov 1994 18:12:31 +1000", noon, true},
        {"Tue, 15 Nov 1994 16:12:31 GMT+0800", noon, true},
        {"15 Nov 1994 08:12:31 UTC", noon, true},
        {"  Tuesday, 15 November 1994 08:12:31 Z  ", noon, true},
        {"1994-11-15T08:12:31Z", noon, true},
        {"1994-11-15T16:12:31+08:00", noon, true},
        {"1994-11-15T03:12:31-0500", noon, true},
        {"1994-11-15T10:12:31+02", noon, true},
        {"1994-11-15T08:12:31.5000000Z", noon.AddMilliseconds(500), true},
        {"1994-11-15T08:12:31.123456789Z", noon.AddTicks(1234567), true},
        {"1994-11-15 08:12:31", noon, false},
        {"1994/11/15 08:12:31", noon, false},
        {"1994-11-15 08:12", noon.AddSeconds(-31), false},
        {"1994-11-15", Utc(1994, 11, 15), false},
        {"1994-1-5", Utc(1994, 1, 5), false},
        {"15 Nov 1994 08:12:31", noon, false},
    };
    for (const Case& c : cases) {
        const DateTime got = DateTime::Parse(c.text);
        // A text with a zone comes back as local time, so it is converted before comparing. One
        // without a zone keeps its clock reading unchanged and has no kind.
        if (c.zoned) {
            EXPECT_EQ(got.Kind(), DateTimeKind::Local) << c.text;
            EXPECT_EQ(got.ToUniversalTime(), c.utc) << c.text;
        } else {
            EXPECT_EQ(got.Kind(), DateTimeKind::Unspecified) << c.text;
            EXPECT_EQ(got.Ticks(), c.utc.Ticks()) << c.text;
        }
    }
    // The last entry is well formed, but its offset moves it to 00:59:59 UTC on the first day of
    // year 10000, outside the range. That must surface as a format error, not as a range error.
    const char* bad[] = {"garbage",
                         "",
                         "   ",
                         "Mon, 15 Nov 1994 08:12:31 GMT",
                         "1994-13-01",
                         "1994-02-30",
                         "1994-11-15T08",
                         "1994-11-15T08:12:31+2500",
                         "15 Nov 94 08:12:31 GMT",
                         "1994-11-15T08:12:31Z junk",
                         "0000-01-01",
                         "9999-12-31T23:59:59-01:00"};
    for (const char* text : bad) {
        EXPECT_THROW(DateTime::Parse(text), vorn::FormatException) << text;
        EXPECT_FALSE(DateTime::TryParse(text)) << text;
    }
    // The extra zeros lengthen the seconds field to 302 digits, which must be refused as bad text.
    EXPECT_THROW(DateTime::Parse("2024-01-01T00:00:00" + std::string(300, '0') + "Z"), vorn::FormatException);
}

TEST(DateTime, TextFormsAndJsonRoundTripKeepKind) {
    ScopedTimeZone zone("CST-8");
    // The extra ticks fill all seven fraction digits, so a form that stops at milliseconds would
    // be caught.
    const DateTime utc = Utc(2024, 5, 6, 7, 8, 9).AddTicks(1234567);
    EXPECT_EQ(utc.ToString("o"), "2024-05-06T07:08:09.1234567Z");
    // The round-trip form carries the kind in its ending: Z for UTC, an offset for local time,
    // nothing when unspecified.
    EXPECT_EQ(utc.ToLocalTime().ToString("o"), "2024-05-06T15:08:09.1234567+08:00");
    EXPECT_EQ(DateTime(2024, 5, 6).ToString("o"), "2024-05-06T00:00:00.0000000");
    // This form always says GMT, so a local value is converted first: 15:08:09 is written as
    // 07:08:09.
    EXPECT_EQ(utc.ToLocalTime().ToString("r"), "Mon, 06 May 2024 07:08:09 GMT");
    EXPECT_EQ(utc.ToString(), "2024-05-06 07:08:09");
    EXPECT_EQ(utc.ToString("dddd d MMMM yy, h:mm tt"), "Monday 6 May 24, 7:08 AM");
    EXPECT_THROW(utc.ToString("Q"), vorn::FormatException);
    // One value of each kind. The equality check below would miss a lost kind, hence the second
    // comparison.
    for (const DateTime d : {utc, utc.ToLocalTime(), DateTime(2024, 5, 6, 7, 8, 9)}) {
        const nlohmann::json j = d;
        const DateTime back = j.get<DateTime>();
        EXPECT_EQ(back, d) << j.dump();
        EXPECT_EQ(back.Kind(), d.Kind()) << j.dump();
    }
    EXPECT_EQ(nlohmann::json(TimeSpan(5)).get<TimeSpan>(), TimeSpan(5));
    // A JSON number is reported with the library's own exception type, not with the one of the
    // JSON library.
    EXPECT_THROW(nlohmann::json(12).get<DateTime>(), vorn::FormatException);
}

}  // namespace
