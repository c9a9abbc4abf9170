// Ids and the kernel clock, driven by an injected clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "kernel/IdGenerator.h"
#include "kernel/Logger.h"
#include "kernel/TimeHelper.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/engine/Engine.h"
#include "platform/rt/Exception.h"
#include "tests/kernel/RecordingLog.h"

using namespace VornGame;

namespace VornKernelTests {

constexpr std::int64_t kMs2025 = 1735689600000;  // 2025-01-01 00:00 UTC

// Runs the kernel clock on the member now, so time stands still until a test moves it. Calls made
// in between therefore share one millisecond, which makes the expected ids and time differences
// exact.
class Ids : public ::testing::Test {
protected:
    void SetUp() override {
        // The overflow test calls SetUp again on a running world, so the old singletons must go
        // before new ones are added.
        vorn::engine::Engine::Reset();
        TimeInfo::SetClock([this] { return now; });
        World::AddSingleton<TimeInfo>();
        log = vorn::MakeRef<KernelTests::RecordingLog>();
        World::AddSingleton<Logger>()->SetILog(log);
    }
    void TearDown() override {
        vorn::engine::Engine::Reset();
        // The clock lambda captures this fixture and must not stay installed after the fixture is
        // gone.
        TimeInfo::SetClock(nullptr);
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void SetZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) savedTz = old;
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ. A test calls SetZone before Make, so that the
        // generator is constructed under the new zone.
        tzset();
    }
    IdGenerator& Make() { return *World::AddSingleton<IdGenerator>(); }
    void Frame(std::int64_t ms) {
        // Set before Update so that the update finds the new time. The value may also lie in the
        // past, which the overflow test uses.
        now = ms;
        TimeInfo::Instance()->Update();
    }
    int Errors(const std::string& prefix) const {
        int n = 0;
        for (const auto& [kind, text] : log->entries)
            if (kind == "Error" && text.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    std::int64_t now = kMs2025 + 3600 * 1000;
    std::optional<std::string> savedTz;
    vorn::Ref<KernelTests::RecordingLog> log;
};

TEST_F(Ids, OneFrameCountsUpAndANewSecondStartsAtZero) {
    IdGenerator& g = Make();
    IdStruct a(g.GenerateId()), b(g.GenerateId());
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.Process, 1);
    EXPECT_EQ(a.Value, 1);  // the second of construction already counted 0
    EXPECT_EQ(b.Value, 2);
    Frame(now + 1000);
    IdStruct c(g.GenerateId());
    EXPECT_EQ(c.Time, a.Time + 1);
    EXPECT_EQ(c.Value, 0);
    // Time is in whole seconds from 1577836800000 ms, here 157856400.
    EXPECT_EQ(a.Time, static_cast<std::uint32_t>((kMs2025 + 3600 * 1000 - 1577836800000) / 1000));
}

// Every generator: ids strictly increase across a counter overflow, also when
// the real clock later reaches the borrowed second.
TEST_F(Ids, OverflowBorrowsTheNextSecondAndIdsKeepIncreasing) {
    struct Case {
        const char* name;
        std::function<std::int64_t(IdGenerator&)> make;
        long perSecond;
        const char* message;
    };
    const Case cases[] = {
        {"entity", [](IdGenerator& g) { return g.GenerateId(); }, 65535, "id count per sec overflow: "},
        {"instance", [](IdGenerator& g) { return g.GenerateInstanceId(); }, 262143,
         "instanceid count per sec overflow: "},
        {"unit", [](IdGenerator& g) { return g.GenerateUnitId(3); }, 65535, "unitid count per sec overflow: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world and thus a new generator. The member now is not reset and
        // starts each case 4 seconds before the previous one.
        SetUp();
        IdGenerator& g = Make();
        std::int64_t last = c.make(g);
        for (long i = 0; i < c.perSecond + 10; ++i) {
            std::int64_t id = c.make(g);
            // ASSERT ends the test at the first wrong id instead of reporting many thousands of
            // them.
            ASSERT_GT(id, last);
            last = id;
        }
        // The overflow is reported once when the second is borrowed, not again for each id that
        // follows in it.
        EXPECT_EQ(Errors(c.message), 1);
        // The count must go on from the ids already given out in that second. Starting again at 0
        // would repeat them.
        Frame(now + 1000);  // the borrowed second arrives
        for (int i = 0; i < 10; ++i) {
            std::int64_t id = c.make(g);
            ASSERT_GT(id, last);
            last = id;
        }
        Frame(now - 5000);  // the clock goes back
        ASSERT_GT(c.make(g), last);
        TearDown();
    }
}

TEST_F(Ids, OverflowLineNamesTheRealAndTheBorrowedSecond) {
    IdGenerator& g = Make();
    for (int i = 0; i < 65533; ++i) g.GenerateId();  // values 1..65533
    // This id has value 65534, the last one before the overflow. The next call gets value 0 in
    // second t + 1.
    std::uint32_t t = IdStruct(g.GenerateId()).Time;
    log->entries.clear();
    IdStruct next(g.GenerateId());
    EXPECT_EQ(next.Value, 0);
    EXPECT_EQ(next.Time, t + 1);
    ASSERT_EQ(log->entries.size(), 1u);
    EXPECT_EQ(log->entries[0].second.substr(0, log->entries[0].second.find('\n')),
              "id count per sec overflow: " + std::to_string(t) + " " + std::to_string(t + 1));
}

TEST_F(Ids, UnitZonesAndStructsRoundTrip) {
    IdGenerator& g = Make();
    std::int64_t unit = g.GenerateUnitId(1023);
    EXPECT_EQ(UnitIdStruct::GetUnitZone(unit), 1023);
    EXPECT_EQ(UnitIdStruct(unit).ToLong(), unit);
    // 1023 is the highest zone accepted. Values on either side of the range give the same message,
    // even -1.
    for (int zone : {1024, -1}) {
        try {
            g.GenerateUnitId(zone);
            ADD_FAILURE() << zone;
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(e.Message(), "zone > MaxZone: " + std::to_string(zone));
        }
    }
    std::int64_t id = g.GenerateId(), instance = g.GenerateInstanceId();
    EXPECT_EQ(IdStruct(id).ToLong(), id);
    EXPECT_EQ(InstanceIdStruct(instance).ToLong(), instance);
    EXPECT_EQ(InstanceIdStruct(instance).Process, 1);
    // The constructor takes time, process, value, while the text puts the process first.
    EXPECT_EQ(IdStruct(3, 1, 9).ToString(), "process: 1, time: 3, value: 9");
}

// Local time already in the new year while UTC is still in the old one.
TEST_F(Ids, NewYearAheadOfUtcKeepsInstanceIdsPositiveAndIncreasing) {
    // In a POSIX zone string the sign is reversed: -8 means 8 hours ahead of UTC.
    SetZone("CST-8");
    now = kMs2025 - 5 * 3600 * 1000;  // 2025-01-01 03:00 local, 2024-12-31 19:00 UTC
    Frame(now);
    IdGenerator& g = Make();
    // A start of year taken from the local date, 2025, would lie 5 hours after now and make the
    // elapsed time negative.
    EXPECT_LE(g.EpochThisYear(), now);
    std::int64_t last = g.GenerateInstanceId();
    InstanceIdStruct first(last);
    std::uint32_t expected = static_cast<std::uint32_t>((now - 1704067200000) / 1000);  // since 2024-01-01 UTC
    // The elapsed time is 31604400 seconds, which fits in 28 bits, so the mask changes nothing
    // here.
    EXPECT_EQ(first.Time, expected & 0xFFFFFFF);
    // One hour into 2025 UTC. If the generator switched to the new year's epoch, Time would fall
    // from 31604400 to 3600 and the ids would go backwards.
    Frame(now + 6 * 3600 * 1000);  // UTC reaches the new year too
    for (int i = 0; i < 3; ++i) {
        std::int64_t id = g.GenerateInstanceId();
        EXPECT_GT(id, last);
        last = id;
    }
}

TEST_F(Ids, ClockZoneAndServerOffset) {
    TimeInfo& t = *TimeInfo::Instance();
    t.SetTimeZone(8);
    TimeInfo::DateTime eight(1970, 1, 1, 8, 0, 0, vorn::DateTimeKind::Utc);
    EXPECT_EQ(t.ToDateTime(0), eight);
    EXPECT_EQ(t.Transition(eight), 0);
    t.SetServerMinusClientTime(1234);
    // Exact because the injected clock returns the same now to both calls.
    EXPECT_EQ(t.ServerNow() - t.ClientNow(), 1234);
    EXPECT_EQ(TimeHelper::ServerFrameTime() - TimeHelper::ClientFrameTime(), 1234);
    EXPECT_EQ(TimeHelper::ClientNowSeconds(), now / 1000);
}

}  // namespace VornKernelTests
