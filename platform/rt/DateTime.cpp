/*
 * Implements time spans and calendar dates on 64-bit counts of 100-nanosecond ticks, with date 0
 * at 0001-01-01, and converts dates to and from text. Parsing moves a Cursor over the text,
 * gathers what it finds in Fields and leaves range checks, defaults and zone handling to Finish.
 * ParseExact and ToString share Tokenize, so both read a custom pattern the same way. Zone
 * conversions ask the C library for the local offset at an instant. The replaceable clock behind
 * UtcNow is the one shared state here; Now, Today and the parsing of texts without a date depend
 * on it.
 */
#include "platform/rt/DateTime.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include <fmt/format.h>

#include "platform/rt/Exception.h"

namespace vorn {
namespace {

constexpr std::int64_t kTicksPerSecond = TimeSpan::TicksPerSecond;
constexpr std::int64_t kTicksPerDay = TimeSpan::TicksPerDay;
// Bounds the double before it is cast in RoundedMillis. It is one millisecond wider than the whole
// range, so a step from one end to the other gets through, and AddTicks makes the exact check.
constexpr std::int64_t kMaxMillis = DateTime::MaxTicks / TimeSpan::TicksPerMillisecond + 1;  // exclusive
// Joins the two day counts used here: ticks count days from 0001-01-01, the calendar functions
// from 1970-01-01.
constexpr std::int64_t kDaysFrom1To1970 = 719162;
// In bytes. Longer texts are refused before parsing, and error messages quote no more than this in
// BadText.
constexpr std::size_t kMaxParseLength = 256;

// Indexed by the numeric value of DayOfWeek, with Sunday at 0; the order must not change. The
// first three letters serve as the abbreviation and must stay distinct, as in the month table.
constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

[[noreturn]] void OutOfRange(const std::string& what) { throw ArgumentOutOfRangeException(what); }

// Rounds towards minus infinity where C++ division rounds towards zero: FloorDiv(-15, 10) is -2,
// not -1. Instants before 1970 need this.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // The year is counted from March, so the leap day comes last and the month lengths follow one
    // formula. January and February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The subtraction of 399 makes the
    // division floor for negative years, so yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0, 1 April (153 + 2) / 5 = 31 and 1 January (1530
    // + 2) / 5 = 306.
    const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the year is 1969, era 4, yoe 369, doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int year, month, day;
};

// The inverse of DaysFromCivil, using the same March-based years and eras.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The terms take out the leap days before dividing by 365. On the last day of an era, doe
    // 146096, this is (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a
    // year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March. Day 11016 (2000-02-29) gives doy 365, mp 11, day 29 and month
    // 2; the year then moves from 1999 to 2000 because the month is at most 2.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// DateTime ticks are not negative, so plain division already gives the whole days.
Civil CivilOf(std::int64_t ticks) { return CivilFromDays(ticks / kTicksPerDay - kDaysFrom1To1970); }

// The order matters: DaysInMonth throws ArgumentOutOfRangeException for a bad year or month, which
// TryParse does not catch.
bool ValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DateTime::DaysInMonth(year, month);
}

// Does not check its arguments; callers pass a date that has been validated or came from CivilOf.
std::int64_t DateTicks(int year, int month, int day) {
    return (DaysFromCivil(year, month, day) + kDaysFrom1To1970) * kTicksPerDay;
}

std::int64_t CheckedTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > DateTime::MaxTicks) OutOfRange("ticks: the value is outside the range of DateTime");
    return ticks;
}

std::int64_t AddChecked(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // Signed overflow is undefined in C++, so it has to be detected by the builtin and not by
    // looking at the sum.
    if (__builtin_add_overflow(a, b, &r)) OutOfRange("value: the result is outside the range of TimeSpan");
    return r;
}

// Milliseconds of value × scale, rounded half away from zero.
std::int64_t RoundedMillis(double value, double scale, std::int64_t limit) {
    // The cast below cuts towards zero, so adding a half with the sign of the value rounds: 2.5
    // becomes 3.0 and then 3, -2.5 becomes -3.
    const double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well. It must come before the cast, which is undefined for values that do not
    // fit.
    if (!(millis > -static_cast<double>(limit) && millis < static_cast<double>(limit)))
        OutOfRange("value: the result is outside the range");
    return static_cast<std::int64_t>(millis);
}

// An empty function means the system clock.
std::function<DateTime()>& ClockFn() {
    static std::function<DateTime()> clock;
    return clock;
}

// The local zone's offset from UTC at a UTC instant, in seconds. tzset() picks up a changed TZ.
std::int64_t OffsetSecondsAtUtc(std::int64_t unixSeconds) {
    // localtime_r, unlike localtime, is not required to read TZ again by itself.
    tzset();
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // When the C library cannot represent the instant, the local zone is treated as UTC.
    if (localtime_r(&t, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

// Floors, so half a second before the epoch belongs to second -1 and not to second 0.
std::int64_t UnixSecondsOf(std::int64_t ticks) { return FloorDiv(ticks - DateTime::UnixEpochTicks, kTicksPerSecond); }

// Zone conversions near either end of the range stop at the limit instead of throwing, so such a
// value may not convert back to where it started.
std::int64_t Clamp(std::int64_t ticks) {
    return ticks < 0 ? 0 : (ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks);
}

// Offset in seconds of local wall-clock ticks (the zone's offset at the instant that wall clock shows).
std::int64_t OffsetSecondsOfLocal(std::int64_t localTicks) {
    const std::int64_t localSec = UnixSecondsOf(localTicks);
    // The offset depends on the instant, and the instant on the offset. The inner call guesses by
    // reading the wall clock as UTC; the outer one looks again at the corrected instant.
    std::int64_t off = OffsetSecondsAtUtc(localSec - OffsetSecondsAtUtc(localSec));
    const std::int64_t check = OffsetSecondsAtUtc(localSec - off);
    // Take a zone that goes from +1 to +2 hours at 01:00 UTC. The skipped 02:30 is guessed as +2,
    // which leads to 00:30 UTC and +1; the check at 01:30 UTC says +2, and +2 is kept.
    if (check != off) off = check;  // a wall-clock time inside a change of offset
    return off;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// ASCII letters only, so parsing does not depend on the process locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// ---- parsing -------------------------------------------------------------------------------------------

struct Fields {
    // -1 marks a date part the text did not give; Finish tells it apart from a parsed value and
    // fills it in. Missing time parts mean midnight.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;  // ticks
    int hour12 = -1;            // from h/hh
    // 0 for AM, 1 for PM, -1 when there was no marker.
    int pm = -1;                // from tt
    int dayOfWeek = -1;
    // Minutes east of UTC; empty when the text names no zone, which is not the same as an offset
    // of 0.
    std::optional<int> offsetMinutes;
    bool utcMarker = false;  // "Z", "GMT", "UTC": the zone is UTC itself
};

// A reading position over text it does not own, so the text must outlive it. Failed reads differ:
// Name, Word and Offset leave the position alone, while Digits may have moved it.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool End() const { return i_ >= s_.size(); }
    // The NUL returned at the end is no digit, space or letter, so the digit loops stop there
    // without a test of their own.
    char Peek() const { return End() ? '\0' : s_[i_]; }
    std::size_t Pos() const { return i_; }
    void Seek(std::size_t p) { i_ = p; }
    void Skip() { ++i_; }
    bool Accept(char c) {
        if (Peek() != c) return false;
        ++i_;
        return true;
    }
    void SkipSpaces() {
        while (!End() && IsSpace(s_[i_])) ++i_;
    }
    // Between minDigits and maxDigits decimal digits.
    bool Digits(int minDigits, int maxDigits, int& out) {
        // On failure the digits already read stay consumed and out is overwritten; a caller that
        // wants to go on must restore the position, as Offset does.
        int n = 0, v = 0;
        while (n < maxDigits && IsDigit(Peek())) {
            v = v * 10 + (s_[i_] - '0');
            ++i_;
            ++n;
        }
        out = v;
        return n >= minDigits;
    }
    // One of the names (or its first three letters when abbreviated), case-insensitive; the index.
    template <std::size_t N>
    bool Name(const std::array<const char*, N>& names, bool abbreviated, int& out) {
        for (std::size_t k = 0; k < N; ++k) {
            std::string_view full = names[k];
            std::string_view want = abbreviated ? full.substr(0, 3) : full;
            // The subtraction is unsigned, so i_ must not lie beyond the end of the text.
            if (s_.size() - i_ >= want.size() && EqualsIgnoreCase(s_.substr(i_, want.size()), want)) {
                i_ += want.size();
                out = static_cast<int>(k);
                return true;
            }
        }
        return false;
    }
    // Full or three-letter name, whichever the text holds.
    template <std::size_t N>
    bool AnyName(const std::array<const char*, N>& names, int& out) {
        // The full name has to be tried first: with the abbreviation first, "Sunday" would match
        // "Sun" and leave "day" behind.
        return Name(names, false, out) || Name(names, true, out);
    }
    bool Word(std::string_view w) {
        if (s_.size() - i_ >= w.size() && EqualsIgnoreCase(s_.substr(i_, w.size()), w)) {
            i_ += w.size();
            return true;
        }
        return false;
    }
    // [+-]hh[[:]mm] (minutes required when requireMinutes); at most 14 hours.
    bool Offset(int minHourDigits, bool allowMinutes, bool requireMinutes, std::optional<int>& out) {
        // Remembered so that a failure puts the cursor back. Callers with an optional zone rely on
        // this and simply ignore the result.
        const std::size_t start = i_;
        int sign = 0;
        if (Accept('+'))
            sign = 1;
        else if (Accept('-'))
            sign = -1;
        else
            return false;
        int h = 0, m = 0;
        if (!Digits(minHourDigits, 2, h)) return Fail(start);
        if (allowMinutes) {
            const std::size_t beforeMinutes = i_;
            Accept(':');
            if (!Digits(2, 2, m)) {
                if (requireMinutes) return Fail(start);
                // Minutes are optional here, so "+05:" counts as "+05", with the colon left for
                // the caller to deal with.
                i_ = beforeMinutes;
                m = 0;
            }
        }
        // "+14:00" is 840 minutes and passes; "+14:01" does not.
        if (h > 14 || m > 59 || h * 60 + m > 14 * 60) return Fail(start);
        // "-05:30" gives -(5 * 60 + 30) = -330.
        out = sign * (h * 60 + m);
        return true;
    }

private:
    bool Fail(std::size_t start) {
        i_ = start;
        return false;
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

[[noreturn]] void BadText(std::string_view text) {
    throw FormatException("String '" + std::string(text.substr(0, kMaxParseLength)) +
                          "' was not recognized as a valid DateTime.");
}

// One piece of a pattern: a run of the same specifier letter with its length, or literal text.
// "yyyy'-'MM" becomes y with 4, the literal "-" and M with 2.
struct Token {
    char letter;  // 0 for a literal
    int count;
    std::string literal;
};

// Splits a custom pattern into specifiers and literals.
std::vector<Token> Tokenize(std::string_view format) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            std::string lit;
            while (j < format.size() && format[j] != c) {
                // Inside quotes a backslash makes the next character literal, so the quote
                // character itself can be included.
                if (format[j] == '\\' && j + 1 < format.size()) ++j;
                lit += format[j++];
            }
            // Bad patterns throw FormatException just as bad texts do, so TryParseExact returns
            // nothing for either.
            if (j >= format.size()) throw FormatException("unterminated quote in date-time format");
            out.push_back({0, 0, lit});
            i = j + 1;
        } else if (c == '\\') {
            if (i + 1 >= format.size()) throw FormatException("date-time format ends with an escape");
            out.push_back({0, 0, std::string(1, format[i + 1])});
            i += 2;
        } else if (std::string_view("dMyHhmsfFtzK").find(c) != std::string_view::npos) {
            // A run of one letter is a single specifier, and its length selects the form: "d",
            // "dd", "ddd" and "dddd" mean different things.
            std::size_t j = i;
            while (j < format.size() && format[j] == c) ++j;
            out.push_back({c, static_cast<int>(j - i), {}});
            i = j;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Letters without a meaning are refused rather than copied, so a mistyped pattern
            // shows up at once. Literal letters need quotes or a backslash.
            throw FormatException(fmt::format("unknown date-time format specifier '{}'", c));
        } else {
            // Other characters stand for themselves, ':' and '/' included; no culture-specific
            // separators are put in.
            out.push_back({0, 0, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

// Matches one pattern token at the cursor and stores its value in the fields. Numbers are only
// split off here; whether they form a real date and time is decided in Finish.
bool ParseToken(Cursor& cur, const Token& t, Fields& f) {
    int v = 0;
    switch (t.letter) {
        case 0:
            for (char c : t.literal) {
                // Literals match without regard to ASCII case, so a quoted 'T' also accepts "t".
                if (Lower(cur.Peek()) != Lower(c)) return false;
                cur.Skip();
            }
            return true;
        case 'd':
            // The name does not set the date; Finish compares it with the weekday the date really
            // has.
            if (t.count >= 3) return cur.Name(kDayNames, t.count == 3, f.dayOfWeek);
            // The count is the least number of digits: "d" reads "5" or "15", "dd" needs two.
            if (!cur.Digits(t.count, 2, v)) return false;
            f.day = v;
            return true;
        case 'M':
            if (t.count >= 3) {
                if (!cur.Name(kMonthNames, t.count == 3, v)) return false;
                f.month = v + 1;
                return true;
            }
            if (!cur.Digits(t.count, 2, v)) return false;
            f.month = v;
            return true;
        case 'y':
            if (t.count <= 2) {
                if (!cur.Digits(t.count, 2, v)) return false;
                // Two-digit years turn at 50: 49 is 2049 and 50 is 1950.
                f.year = v < 50 ? 2000 + v : 1900 + v;
                return true;
            }
            // "yyy" reads three or four digits; from "yyyy" on the number of digits is exact.
            if (!cur.Digits(t.count, t.count < 4 ? 4 : t.count, v)) return false;
            f.year = v;
            return true;
        case 'H':
            if (t.count > 2 || !cur.Digits(t.count, 2, v)) return false;
            f.hour = v;
            return true;
        case 'h':
            if (t.count > 2 || !cur.Digits(t.count, 2, v)) return false;
            f.hour12 = v;
            return true;
        case 'm':
            if (t.count > 2 || !cur.Digits(t.count, 2, v)) return false;
            f.minute = v;
            return true;
        case 's':
            if (t.count > 2 || !cur.Digits(t.count, 2, v)) return false;
            f.second = v;
            return true;
        case 'f':
        case 'F': {
            if (t.count > 7) return false;
            std::int64_t frac = 0;
            int n = 0;
            while (n < t.count && IsDigit(cur.Peek())) {
                frac = frac * 10 + (cur.Peek() - '0');
                cur.Skip();
                ++n;
            }
            // 'f' needs as many digits as the pattern has letters, 'F' takes up to that many and
            // may find none.
            if (t.letter == 'f' && n != t.count) return false;
            // Scales to ticks, seven digits per second: "123" becomes 1230000.
            for (int k = n; k < 7; ++k) frac *= 10;
            f.fraction = frac;
            return true;
        }
        case 't':
            if (cur.Word(t.count == 1 ? "A" : "AM"))
                f.pm = 0;
            else if (cur.Word(t.count == 1 ? "P" : "PM"))
                f.pm = 1;
            else
                return false;
            return true;
        case 'z':
            // "z" takes one or two hour digits, "zz" exactly two, and "zzz" also needs the
            // minutes.
            return cur.Offset(t.count == 1 ? 1 : 2, t.count >= 3, t.count >= 3, f.offsetMinutes);
        case 'K':
            if (cur.Accept('Z') || cur.Accept('z')) {
                f.utcMarker = true;
                f.offsetMinutes = 0;
                return true;
            }
            // The zone is optional for K, so the result is ignored. Without a valid offset the
            // cursor stays put, and leftover text is caught by the next token or the end check in
            // ParseExact.
            cur.Offset(2, true, true, f.offsetMinutes);
            return true;
    }
    return false;
}

// Turns the gathered fields into a value: fills in missing parts, settles the 12-hour clock,
// validates, and then applies the zone and the styles. The text is passed in for the error
// messages.
DateTime Finish(std::string_view text, Fields f, DateTimeStyles styles) {
    // A text with a time alone gets the current local date, so its result depends on the clock.
    if (f.year < 0 && f.month < 0 && f.day < 0) {
        const DateTime today = DateTime::Now();
        f.year = today.Year();
        f.month = today.Month();
        f.day = today.Day();
    }
    // When some date part was given, the missing ones become 1: "2024-05" read with yyyy-MM is 1
    // May 2024.
    if (f.year < 0) f.year = 1;
    if (f.month < 0) f.month = 1;
    if (f.day < 0) f.day = 1;
    if (f.hour12 >= 0) {
        if (f.hour12 < 1 || f.hour12 > 12) BadText(text);
        // The remainder turns 12 into 0, so 12 AM is hour 0, 12 PM is 12 and 3 PM is 15. Without a
        // marker the hour counts as AM.
        f.hour = f.hour12 % 12 + (f.pm == 1 ? 12 : 0);
    } else if (f.pm >= 0) {
        // An AM or PM marker beside a 24-hour field: hours above 12 are refused, 3 PM becomes 15
        // and 12 AM becomes 0.
        if (f.hour > 12) BadText(text);
        if (f.pm == 1 && f.hour < 12) f.hour += 12;
        if (f.pm == 0 && f.hour == 12) f.hour = 0;
    }
    // Must come before DateTicks, which would turn an impossible date such as 30 February into
    // some other day.
    if (!ValidDate(f.year, f.month, f.day) || f.hour > 23 || f.minute > 59 || f.second > 59) BadText(text);
    const std::int64_t ticks = DateTicks(f.year, f.month, f.day) + f.hour * TimeSpan::TicksPerHour +
                               f.minute * TimeSpan::TicksPerMinute + f.second * kTicksPerSecond + f.fraction;
    // The weekday is compared with the date as written, before an offset can move it to a
    // neighbouring day.
    if (f.dayOfWeek >= 0 && f.dayOfWeek != static_cast<int>(DateTime(ticks).GetDayOfWeek()))
        throw FormatException("String '" + std::string(text) +
                              "' was not recognized as a valid DateTime because the day of week was incorrect.");
    const bool adjust = HasStyle(styles, DateTimeStyles::AdjustToUniversal);
    if (f.offsetMinutes) {
        // An offset is east of UTC and so is subtracted: 12:00 at +02:00 is 10:00 UTC.
        const std::int64_t utc = ticks - *f.offsetMinutes * TimeSpan::TicksPerMinute;
        // An offset can push a date at either end out of range. That is reported as bad text here,
        // since the constructor below would throw a type that TryParse lets through.
        if (utc < 0 || utc > DateTime::MaxTicks) BadText(text);
        const DateTime u(utc, DateTimeKind::Utc);
        // RoundtripKind takes precedence over AdjustToUniversal: a UTC marker keeps the value in
        // UTC, while a numeric offset, even +00:00 after a plain time, gives local time.
        if (HasStyle(styles, DateTimeStyles::RoundtripKind)) return f.utcMarker ? u : u.ToLocalTime();
        return adjust ? u : u.ToLocalTime();
    }
    // The assume styles matter only for a text without a zone. If both are set, AssumeUniversal
    // wins.
    if (HasStyle(styles, DateTimeStyles::AssumeUniversal)) {
        const DateTime u(ticks, DateTimeKind::Utc);
        return adjust ? u : u.ToLocalTime();
    }
    if (HasStyle(styles, DateTimeStyles::AssumeLocal)) {
        const DateTime l(ticks, DateTimeKind::Local);
        return adjust ? l.ToUniversalTime() : l;
    }
    return DateTime(ticks);
}

// "[ddd[,]] d MMM yyyy HH:mm[:ss] [zone]".
bool ParseRfc(Cursor& cur, Fields& f) {
    // The weekday is optional; AnyName leaves the cursor alone when there is none.
    int dow = -1;
    if (cur.AnyName(kDayNames, dow)) {
        f.dayOfWeek = dow;
        cur.Accept(',');
        cur.SkipSpaces();
    }
    int v = 0;
    if (!cur.Digits(1, 2, f.day)) return false;
    // Accepts both "06 Nov 1994" and "06-Nov-1994"; the separator may also be absent.
    if (!cur.Accept('-')) cur.SkipSpaces();
    if (!cur.AnyName(kMonthNames, v)) return false;
    f.month = v + 1;
    if (!cur.Accept('-')) cur.SkipSpaces();
    if (!cur.Digits(4, 4, f.year)) return false;
    cur.SkipSpaces();
    if (!cur.Digits(1, 2, f.hour) || !cur.Accept(':') || !cur.Digits(2, 2, f.minute)) return false;
    // Seconds may be left out, but after a second colon they are required.
    if (cur.Accept(':') && !cur.Digits(2, 2, f.second)) return false;
    cur.SkipSpaces();
    // "UTC" is tried before "UT", which would otherwise match its first two letters and leave the
    // "C".
    if (cur.Word("GMT") || cur.Word("UTC") || cur.Word("UT") || cur.Word("Z")) {
        f.utcMarker = true;
        f.offsetMinutes = 0;
        // In "GMT+02:00" the offset replaces the zero set above, and the text then no longer
        // counts as plain UTC. "GMT+00:00" still does.
        if (cur.Offset(2, true, false, f.offsetMinutes)) f.utcMarker = *f.offsetMinutes == 0;
    } else {
        cur.Offset(2, true, false, f.offsetMinutes);
    }
    cur.SkipSpaces();
    // Text left over, such as an unknown zone name, makes the whole parse fail.
    return cur.End();
}

// "yyyy-MM-dd[(T| )HH:mm[:ss[.f+]]][zone]", '/' allowed between the date fields.
bool ParseIso(Cursor& cur, Fields& f) {
    if (!cur.Digits(4, 4, f.year)) return false;
    // The first separator fixes the second one: "2024-05/01" is refused.
    const char sep = cur.Peek();
    if (sep != '-' && sep != '/') return false;
    cur.Skip();
    if (!cur.Digits(1, 2, f.month) || !cur.Accept(sep) || !cur.Digits(1, 2, f.day)) return false;
    if (cur.End()) return true;
    if (!cur.Accept('T') && !cur.Accept('t')) {
        if (!IsSpace(cur.Peek())) return false;
        cur.SkipSpaces();
    }
    if (!cur.Digits(1, 2, f.hour) || !cur.Accept(':') || !cur.Digits(2, 2, f.minute)) return false;
    if (cur.Accept(':')) {
        if (!cur.Digits(2, 2, f.second)) return false;
        if (cur.Accept('.') || cur.Accept(',')) {
            std::int64_t frac = 0;
            int n = 0;
            while (IsDigit(cur.Peek())) {
                // Digits beyond the seventh are read but dropped without rounding: ".12345678"
                // gives 1234567 ticks.
                if (n < 7) frac = frac * 10 + (cur.Peek() - '0');
                cur.Skip();
                ++n;
            }
            if (n == 0) return false;
            // Pads short fractions to ticks: ".5" gives 5000000.
            for (int k = n; k < 7; ++k) frac *= 10;
            f.fraction = frac;
        }
    }
    cur.SkipSpaces();
    if (cur.Accept('Z') || cur.Accept('z') || cur.Word("UTC") || cur.Word("GMT")) {
        f.utcMarker = true;
        f.offsetMinutes = 0;
    } else {
        cur.Offset(2, true, false, f.offsetMinutes);
    }
    cur.SkipSpaces();
    return cur.End();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// ---- formatting ----------------------------------------------------------------------------------------

void AppendOffset(std::string& out, std::int64_t offsetSeconds, int count) {
    // Offsets are written in whole minutes; odd seconds are cut off.
    const std::int64_t minutes = offsetSeconds / 60;
    // The sign comes from the total, because the hours alone may be zero: -1800 seconds is -30
    // minutes and prints as "-00:30".
    const char sign = minutes < 0 ? '-' : '+';
    const std::int64_t a = minutes < 0 ? -minutes : minutes;
    if (count == 1)
        out += fmt::format("{}{}", sign, a / 60);
    else if (count == 2)
        out += fmt::format("{}{:02}", sign, a / 60);
    else
        out += fmt::format("{}{:02}:{:02}", sign, a / 60, a % 60);
}

}  // namespace

// ---- TimeSpan ------------------------------------------------------------------------------------------

TimeSpan::TimeSpan(int hours, int minutes, int seconds) : TimeSpan(0, hours, minutes, seconds, 0) {}

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds) {
    // Widened to 64 bits before multiplying, since 25 days of milliseconds already overflow an
    // int. Parts may be negative or beyond their usual range; they are simply added up.
    const std::int64_t ms = ((static_cast<std::int64_t>(days) * 86400 + static_cast<std::int64_t>(hours) * 3600 +
                              static_cast<std::int64_t>(minutes) * 60 + seconds) *
                             1000) +
                            milliseconds;
    if (ms > INT64_MAX / TicksPerMillisecond || ms < INT64_MIN / TicksPerMillisecond)
        OutOfRange("the span is outside the range of TimeSpan");
    ticks_ = ms * TicksPerMillisecond;
}

// The factories go through FromMilliseconds, so their results are whole milliseconds:
// FromSeconds(0.0004) is zero. Finer spans have to be made from ticks.
TimeSpan TimeSpan::FromDays(double value) { return FromMilliseconds(value * 86'400'000.0); }
TimeSpan TimeSpan::FromHours(double value) { return FromMilliseconds(value * 3'600'000.0); }
TimeSpan TimeSpan::FromMinutes(double value) { return FromMilliseconds(value * 60'000.0); }
TimeSpan TimeSpan::FromSeconds(double value) { return FromMilliseconds(value * 1000.0); }
TimeSpan TimeSpan::FromMilliseconds(double value) {
    return TimeSpan(RoundedMillis(value, 1.0, INT64_MAX / TicksPerMillisecond) * TicksPerMillisecond);
}

TimeSpan TimeSpan::Add(TimeSpan other) const { return TimeSpan(AddChecked(ticks_, other.ticks_)); }
TimeSpan TimeSpan::Subtract(TimeSpan other) const {
    std::int64_t r;
    if (__builtin_sub_overflow(ticks_, other.ticks_, &r))
        OutOfRange("value: the result is outside the range of TimeSpan");
    return TimeSpan(r);
}
TimeSpan TimeSpan::Negate() const {
    // The smallest 64-bit value has no positive counterpart. Duration throws for it too, as it
    // negates through here.
    if (ticks_ == INT64_MIN) OutOfRange("the negation of the minimum TimeSpan is outside its range");
    return TimeSpan(-ticks_);
}
TimeSpan TimeSpan::Duration() const { return ticks_ < 0 ? Negate() : *this; }

std::string TimeSpan::ToString() const {
    std::string out;
    // The magnitude is taken in unsigned arithmetic, where even the minimum TimeSpan can be
    // negated without overflow.
    std::uint64_t t = ticks_ < 0 ? 0 - static_cast<std::uint64_t>(ticks_) : static_cast<std::uint64_t>(ticks_);
    if (ticks_ < 0) out += '-';
    const std::uint64_t days = t / TicksPerDay;
    t %= TicksPerDay;
    // Days and fraction appear only when they are not zero: one and a half seconds prints as
    // "00:00:01.5000000", 26 hours as "1.02:00:00".
    if (days) out += fmt::format("{}.", days);
    out += fmt::format("{:02}:{:02}:{:02}", t / TicksPerHour, t / TicksPerMinute % 60, t / TicksPerSecond % 60);
    if (t % TicksPerSecond) out += fmt::format(".{:07}", t % TicksPerSecond);
    return out;
}

// ---- DateTime ------------------------------------------------------------------------------------------

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(CheckedTicks(ticks)), kind_(kind) {}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind) : DateTime(year, month, day, 0, 0, 0, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, 0, kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
    // Year and month are checked ahead of the day, because DaysInMonth needs both in range and the
    // table lookup depends on the month.
    if (year < 1 || year > 9999) OutOfRange("year: the year must lie between 1 and 9999");
    if (month < 1 || month > 12) OutOfRange("month: the month must lie between 1 and 12");
    if (day < 1 || day > DaysInMonth(year, month)) OutOfRange("day: the day is outside the month");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        OutOfRange("hour, minute or second is outside its range");
    if (millisecond < 0 || millisecond > 999) OutOfRange("millisecond: the value must lie between 0 and 999");
    ticks_ = DateTicks(year, month, day) + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
             second * kTicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
    // Ticks from a replaced clock are taken as UTC, whatever kind the function gave its result.
    if (auto& c = ClockFn()) return SpecifyKind(c(), DateTimeKind::Utc);
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(since);
    // The system clock counts from 1970, so the epoch is added to get ticks from year 1. A clock
    // set outside the supported years is held at the limit.
    return DateTime(Clamp(ticks.count() + UnixEpochTicks), DateTimeKind::Utc, 0);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return Now().Date(); }
// Passing an empty function brings the system clock back.
void DateTime::SetClock(std::function<DateTime()> utcNow) { ClockFn() = std::move(utcNow); }

// 2000 is a leap year through the last term; 1900 is not.
bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    if (year < 1 || year > 9999) OutOfRange("year: the year must lie between 1 and 9999");
    if (month < 1 || month > 12) OutOfRange("month: the month must lie between 1 and 12");
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The date is worked out from the ticks at each call; code that needs several parts does better
// with one CivilOf, as ToString and AddMonths do.
int DateTime::Year() const { return CivilOf(ticks_).year; }
int DateTime::Month() const { return CivilOf(ticks_).month; }
int DateTime::Day() const { return CivilOf(ticks_).day; }
DayOfWeek DateTime::GetDayOfWeek() const {
    return static_cast<DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7);  // 0001-01-01 was a Monday
}
int DateTime::DayOfYear() const {
    const Civil c = CivilOf(ticks_);
    return static_cast<int>((ticks_ - DateTicks(c.year, 1, 1)) / kTicksPerDay) + 1;
}
// Cuts the time of day off and keeps the kind.
DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_, 0); }

DateTime DateTime::Add(TimeSpan span) const { return AddTicks(span.Ticks()); }

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    std::int64_t r;
    // The builtin also covers a sum that does not fit in 64 bits; r is compared only when there
    // was no overflow.
    if (__builtin_add_overflow(ticks_, ticks, &r) || r < 0 || r > MaxTicks)
        OutOfRange("value: the added or subtracted value results in an un-representable DateTime");
    // The kind is kept and no zone is consulted, so adding to a local value moves its wall clock
    // even across a change of offset.
    return DateTime(r, kind_, 0);
}

DateTime DateTime::AddMilliseconds(double value) const {
    // Like its siblings below, it rounds the amount to whole milliseconds, so AddSeconds(0.0004)
    // changes nothing. Use AddTicks for finer steps.
    return AddTicks(RoundedMillis(value, 1.0, kMaxMillis) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddSeconds(double value) const {
    return AddTicks(RoundedMillis(value, 1000.0, kMaxMillis) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddMinutes(double value) const {
    return AddTicks(RoundedMillis(value, 60'000.0, kMaxMillis) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddHours(double value) const {
    return AddTicks(RoundedMillis(value, 3'600'000.0, kMaxMillis) * TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddDays(double value) const {
    return AddTicks(RoundedMillis(value, 86'400'000.0, kMaxMillis) * TimeSpan::TicksPerMillisecond);
}

DateTime DateTime::AddMonths(int months) const {
    if (months < -120000 || months > 120000) OutOfRange("months: the value must lie between -120000 and 120000");
    const Civil c = CivilOf(ticks_);
    // Months are numbered in one row, so carries between years come from the division. 2024-01-31
    // plus one month is 24288 + 1 = 24289, which gives year 2024 and month 2.
    const std::int64_t index = static_cast<std::int64_t>(c.year) * 12 + (c.month - 1) + months;
    const auto year = static_cast<int>(FloorDiv(index, 12));
    const int month = static_cast<int>(index - static_cast<std::int64_t>(year) * 12) + 1;
    if (year < 1 || year > 9999) OutOfRange("months: the result is outside the range of DateTime");
    // The day is held to the length of the new month: 31 January 2024 plus one month is 29
    // February. Adding a month and taking it off again therefore may not return the same day.
    const int day = std::min(c.day, DaysInMonth(year, month));
    return DateTime(DateTicks(year, month, day) + ticks_ % kTicksPerDay, kind_, 0);
}

DateTime DateTime::AddYears(int years) const {
    // Ten thousand years are the 120000 months AddMonths allows; the check also keeps the
    // multiplication within int.
    if (years < -10000 || years > 10000) OutOfRange("years: the value must lie between -10000 and 10000");
    return AddMonths(years * 12);
}

DateTime DateTime::ToLocalTime() const {
    // A value that is not marked Local is read as UTC. ToUniversalTime reads one that is not
    // marked Utc as local, so a value of neither kind is shifted by both.
    if (kind_ == DateTimeKind::Local) return *this;
    const std::int64_t offset = OffsetSecondsAtUtc(UnixSecondsOf(ticks_));
    return DateTime(Clamp(ticks_ + offset * kTicksPerSecond), DateTimeKind::Local, 0);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    return DateTime(Clamp(ticks_ - OffsetSecondsOfLocal(ticks_) * kTicksPerSecond), DateTimeKind::Utc, 0);
}

TimeSpan DateTime::UtcOffset() const {
    // For a UTC value this is still the local zone's offset at that instant, not zero.
    if (kind_ == DateTimeKind::Utc) return TimeSpan(OffsetSecondsAtUtc(UnixSecondsOf(ticks_)) * kTicksPerSecond);
    return TimeSpan(OffsetSecondsOfLocal(ticks_) * kTicksPerSecond);
}

std::string DateTime::ToString() const { return ToString("yyyy'-'MM'-'dd HH':'mm':'ss"); }

std::string DateTime::ToString(std::string_view format) const {
    if (format.empty()) return ToString();
    // Quoting the separators makes them literals. The seven fraction digits hold all ticks, and K
    // adds the zone, so the text keeps the full precision.
    if (format == "o" || format == "O") return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK");
    if (format == "s") return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss");
    if (format == "r" || format == "R") {
        // Only a Local value is converted; one of neither kind is printed as it stands, with "GMT"
        // after it.
        const DateTime u = kind_ == DateTimeKind::Local ? ToUniversalTime() : *this;
        return u.ToString("ddd, dd MMM yyyy HH':'mm':'ss 'GMT'");
    }
    // A single letter names a standard format here. ParseExact has no such names: it reads "s" as
    // a seconds field and refuses "o".
    if (format.size() == 1) throw FormatException(fmt::format("unknown date-time format '{}'", format));
    const Civil c = CivilOf(ticks_);
    std::string out;
    for (const Token& t : Tokenize(format)) {
        const int n = t.count;
        switch (t.letter) {
            case 0:
                out += t.literal;
                break;
            case 'd':
                if (n >= 3) {
                    std::string_view name = kDayNames[static_cast<int>(GetDayOfWeek())];
                    out += n == 3 ? name.substr(0, 3) : name;
                } else {
                    out += fmt::format("{:0{}}", c.day, n);
                }
                break;
            case 'M':
                if (n >= 3) {
                    std::string_view name = kMonthNames[c.month - 1];
                    out += n == 3 ? name.substr(0, 3) : name;
                } else {
                    out += fmt::format("{:0{}}", c.month, n);
                }
                break;
            case 'y':
                // One or two letters print the last two digits, 2005 as "5" or "05"; longer runs
                // print the whole year, padded with zeros.
                out += n <= 2 ? fmt::format("{:0{}}", c.year % 100, n) : fmt::format("{:0{}}", c.year, n);
                break;
            case 'H':
                // Runs longer than two print like two, here and for the other clock fields,
                // whereas ParseToken refuses them.
                out += fmt::format("{:0{}}", Hour(), std::min(n, 2));
                break;
            case 'h':
                // Hours 0 and 12 both print as 12; the "t" specifier tells them apart.
                out += fmt::format("{:0{}}", Hour() % 12 == 0 ? 12 : Hour() % 12, std::min(n, 2));
                break;
            case 'm':
                out += fmt::format("{:0{}}", Minute(), std::min(n, 2));
                break;
            case 's':
                out += fmt::format("{:0{}}", Second(), std::min(n, 2));
                break;
            case 'f':
            case 'F': {
                if (n > 7) throw FormatException("more than seven fraction digits in date-time format");
                // Taking the first n of seven digits cuts and does not round: 0.9999 seconds with
                // "ff" prints "99".
                std::string digits = fmt::format("{:07}", ticks_ % kTicksPerSecond).substr(0, n);
                if (t.letter == 'F')
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                out += digits;
                break;
            }
            case 't':
                out += (Hour() < 12 ? std::string_view("AM") : std::string_view("PM")).substr(0, n == 1 ? 1 : 2);
                break;
            case 'z':
                // Zero is given explicitly for UTC because UtcOffset would return the local zone's
                // offset.
                AppendOffset(out, kind_ == DateTimeKind::Utc ? 0 : UtcOffset().Ticks() / kTicksPerSecond, n);
                break;
            case 'K':
                // "Z" for UTC, an offset for local time and nothing for a value of neither kind,
                // so the kind can be told from the text.
                if (kind_ == DateTimeKind::Utc)
                    out += 'Z';
                else if (kind_ == DateTimeKind::Local)
                    AppendOffset(out, UtcOffset().Ticks() / kTicksPerSecond, 3);
                break;
        }
    }
    return out;
}

std::optional<DateTime> DateTime::TryParseExact(std::string_view text, std::string_view format, DateTimeStyles styles) {
    try {
        return ParseExact(text, format, styles);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

DateTime DateTime::ParseExact(std::string_view text, std::string_view format, DateTimeStyles styles) {
    if (text.size() > kMaxParseLength) BadText(text);
    const std::vector<Token> tokens = Tokenize(format);
    Cursor cur(text);
    Fields f;
    for (const Token& t : tokens)
        if (!ParseToken(cur, t, f)) BadText(text);
    // The pattern has to account for the whole text; trailing characters, spaces included, are an
    // error.
    if (!cur.End()) BadText(text);
    return Finish(text, f, styles);
}

std::optional<DateTime> DateTime::TryParse(std::string_view text, DateTimeStyles styles) {
    try {
        return Parse(text, styles);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

DateTime DateTime::Parse(std::string_view text, DateTimeStyles styles) {
    if (text.size() > kMaxParseLength) BadText(text);
    const std::string_view s = Trim(text);
    Fields f;
    Cursor cur(s);
    // Four digits and a '-' or '/' select the ISO form; anything else is tried as an RFC date.
    // There is no second attempt with the other form.
    const bool iso = s.size() >= 5 && IsDigit(s[0]) && IsDigit(s[1]) && IsDigit(s[2]) && IsDigit(s[3]) &&
                     (s[4] == '-' || s[4] == '/');
    if (!(iso ? ParseIso(cur, f) : ParseRfc(cur, f))) BadText(text);
    return Finish(text, f, styles);
}

// Declared noreturn so that callers need no return value after it.
[[noreturn]] void ThrowDateTimeJsonError(const char* expected) {
    throw FormatException(std::string("expected ") + expected);
}

}  // namespace vorn
