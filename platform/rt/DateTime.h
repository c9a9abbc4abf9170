#pragma once
// Dates and spans of time in 100 ns ticks. A DateTime counts ticks since 0001-01-01 00:00:00 of the
// proleptic Gregorian calendar, up to 9999-12-31 23:59:59.9999999, and knows whether it is local time, UTC
// or unspecified. Arithmetic that would leave that range throws ArgumentOutOfRangeException. Local time
// follows the C library's zone (TZ), with the offset in force at each instant.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rt/Enum.h"

namespace vorn {

enum class DateTimeKind { Unspecified, Utc, Local };
VORN_ENUM(DateTimeKind, Unspecified, Utc, Local)

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
VORN_ENUM(DayOfWeek, Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday)

// How a parse treats zones. Flags combine with |.
enum class DateTimeStyles : unsigned {
    None = 0,
    // The result is UTC (kind Utc) instead of local time.
    AdjustToUniversal = 1,
    // A text without a zone is local time.
    AssumeLocal = 2,
    // A text without a zone is UTC.
    AssumeUniversal = 4,
    // Keep the zone as written: "Z" gives kind Utc, an offset gives local time, nothing gives Unspecified.
    RoundtripKind = 8,
};
constexpr DateTimeStyles operator|(DateTimeStyles a, DateTimeStyles b) {
    return static_cast<DateTimeStyles>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasStyle(DateTimeStyles s, DateTimeStyles flag) {
    return (static_cast<unsigned>(s) & static_cast<unsigned>(flag)) != 0;
}

class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 600'000'000;
    static constexpr std::int64_t TicksPerHour = 36'000'000'000;
    static constexpr std::int64_t TicksPerDay = 864'000'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
    // Throws ArgumentOutOfRangeException when the total does not fit.
    TimeSpan(int hours, int minutes, int seconds);
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    static constexpr TimeSpan Zero() { return TimeSpan(); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }

    // Rounded to the nearest millisecond; out of range or NaN throws ArgumentOutOfRangeException.
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);
    static constexpr TimeSpan FromTicks(std::int64_t ticks) { return TimeSpan(ticks); }

    constexpr std::int64_t Ticks() const { return ticks_; }
    constexpr int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }
    constexpr double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
    constexpr double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    constexpr double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    // Overflow throws ArgumentOutOfRangeException.
    TimeSpan Add(TimeSpan other) const;
    TimeSpan Subtract(TimeSpan other) const;
    TimeSpan Negate() const;
    TimeSpan Duration() const;

    // "[-][d.]hh:mm:ss[.fffffff]".
    std::string ToString() const;

    friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return a.Add(b); }
    friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return a.Subtract(b); }
    friend TimeSpan operator-(TimeSpan a) { return a.Negate(); }
    friend constexpr auto operator<=>(TimeSpan a, TimeSpan b) = default;

private:
    std::int64_t ticks_ = 0;
};

class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    // The minimum value, 0001-01-01 00:00:00, unspecified.
    constexpr DateTime() = default;
    // Throws ArgumentOutOfRangeException outside [0, MaxTicks].
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws ArgumentOutOfRangeException for a field out of its range (month 13, 30 February, hour 24...).
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }

    // The device clock. UtcNow has kind Utc, Now and Today kind Local.
    static DateTime UtcNow();
    static DateTime Now();
    static DateTime Today();
    // Replaces the device clock (it answers UTC); null restores the system clock. For tests.
    static void SetClock(std::function<DateTime()> utcNow);

    static bool IsLeapYear(int year);
    // Throws ArgumentOutOfRangeException for a month outside 1..12 or a year outside 1..9999.
    static int DaysInMonth(int year, int month);

    constexpr std::int64_t Ticks() const { return ticks_; }
    constexpr DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    DayOfWeek GetDayOfWeek() const;
    int DayOfYear() const;
    // Midnight of the same day, same kind.
    DateTime Date() const;
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    // All keep the kind; leaving the range throws ArgumentOutOfRangeException. The double forms round to
    // the nearest millisecond.
    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    // The day is clamped to the length of the target month.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;
    DateTime Subtract(TimeSpan span) const { return Add(-span); }
    // Difference of the tick counts; kinds are not looked at.
    TimeSpan Subtract(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }

    // Utc and Unspecified values are taken as UTC; the result is clamped to the range, kind Local.
    DateTime ToLocalTime() const;
    // Local and Unspecified values are taken as local time; the result is clamped, kind Utc.
    DateTime ToUniversalTime() const;
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind, 0); }
    // The local zone's offset from UTC at this instant (an Unspecified value is taken as local time).
    TimeSpan UtcOffset() const;

    // "yyyy-MM-dd HH:mm:ss".
    std::string ToString() const;
    // Custom patterns (d dd ddd dddd M MM MMM MMMM yy yyyy H HH h hh m mm s ss f..fffffff tt z zz zzz K,
    // 'literal', \c) or the standard forms "o" (round trip), "s" (sortable) and "r" (RFC 1123, in UTC).
    // English names. Throws FormatException for an unknown specifier.
    std::string ToString(std::string_view format) const;

    // Exact parse against a custom pattern (the specifiers above). Day names must agree with the date.
    // An offset (z, zz, zzz) converts the result to local time (or to UTC with AdjustToUniversal).
    // Throws FormatException.
    static DateTime ParseExact(std::string_view text, std::string_view format,
                               DateTimeStyles styles = DateTimeStyles::None);
    static std::optional<DateTime> TryParseExact(std::string_view text, std::string_view format,
                                                 DateTimeStyles styles = DateTimeStyles::None);
    // The general parse, for at most 256 characters: RFC 1123 ("Tue, 15 Nov 1994 08:12:31 GMT", the day
    // name optional, the zone "GMT", "UT", "UTC", "Z" or a numeric offset such as "-0500", "GMT+0800") and
    // ISO 8601 ("2024-05-06", "2024-05-06T07:08:09.1234567", '/' between the date fields and ' ' before the
    // time allowed; zone "Z", "+08", "+0800" or "+08:00"). A zone or offset is applied: the result is local
    // time (kind Local). Without a zone the result is as written, kind Unspecified. Throws FormatException.
    static DateTime Parse(std::string_view text, DateTimeStyles styles = DateTimeStyles::None);
    static std::optional<DateTime> TryParse(std::string_view text, DateTimeStyles styles = DateTimeStyles::None);

    DateTime operator+(TimeSpan s) const { return Add(s); }
    DateTime operator-(TimeSpan s) const { return Subtract(s); }
    TimeSpan operator-(DateTime other) const { return Subtract(other); }
    // Equality and order compare ticks only, as the kinds are labels.
    friend bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

private:
    DateTime(std::int64_t ticks, DateTimeKind kind, int) : ticks_(ticks), kind_(kind) {}

    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// JSON: a DateTime is its round-trip text ("o"), read back with the kind it was written with; a TimeSpan is
// its tick count. A value of another JSON type throws FormatException.
[[noreturn]] void ThrowDateTimeJsonError(const char* expected);
template <class Json>
void to_json(Json& j, const DateTime& d) {
    j = d.ToString("o");
}
template <class Json>
void from_json(const Json& j, DateTime& d) {
    if (!j.is_string()) ThrowDateTimeJsonError("a date-time text");
    d = DateTime::Parse(j.template get_ref<const std::string&>(), DateTimeStyles::RoundtripKind);
}
template <class Json>
void to_json(Json& j, const TimeSpan& s) {
    j = s.Ticks();
}
template <class Json>
void from_json(const Json& j, TimeSpan& s) {
    if (!j.is_number_integer()) ThrowDateTimeJsonError("a tick count");
    s = TimeSpan(j.template get<std::int64_t>());
}

}  // namespace vorn
