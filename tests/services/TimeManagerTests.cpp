// The network clock against a loopback server, and the date and count-down helpers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/http/Request.h"
#include "platform/rt/DateTime.h"
#include "services/TimeManager.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/ScopedTimeZone.h"
#include "tests/http/LoopbackServer.h"

namespace {

using vorn::DateTime;
using vorn::DateTimeKind;
using vorn::testing::ScopedTimeZone;
using VornGame::Core::TimeManager;

DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateTime(y, mo, d, h, mi, s, DateTimeKind::Utc);
}

TEST(TimeHelpers, SecondsAsText) {
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {TimeManager::ConvertSecondsToHmsTimeString(3599), "59:59"},
        {TimeManager::ConvertSecondsToHmsTimeString(3600), "01:00:00"},
        {TimeManager::ConvertSecondsToHmsTimeString(0), "00:00"},
        {TimeManager::ConvertSecondsToHmsTimeString(-65), "-01:-05"},
        {TimeManager::ConvertSecondsToHmsTimeString(INT_MAX), "596523:14:07"},
        {TimeManager::ConvertSecondsToHms(90000), "25:00:00"},
        {TimeManager::ConvertSecondsToHms(59), "00:00:59"},
        {TimeManager::ConvertSecondsToDHM(93784, "d|h|m"), "01d02h03m"},
        {TimeManager::ConvertSecondsToDHM(93784, ""), "01:02:03"},
        {TimeManager::ConvertSecondsToDHM(93784, "-"), "01-02-03"},
        {TimeManager::ConvertSecondsToDHM(93784, "d|h"), "01d|h02d|h03"},
        {TimeManager::ConvertSecondsToDHM(93784, "d|h|m|s"), "01d02h03m"},
        {TimeManager::ConvertSecondsToDHM(93784, "||"), "010203"},
        {TimeManager::ConvertSecondsToDHM(86399, "天|时|分"), "00天23时59分"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_THROW(TimeManager::ConvertSecondsToDHM(1, std::nullopt), vorn::ArgumentNullException);
}

TEST(TimeHelpers, WeekBoundsKeepTheTimeOfDay) {
    const DateTime sunday(2024, 3, 3, 10, 30, 0), monday(2024, 3, 4, 7, 0, 0), wednesday(2024, 3, 6, 23, 59, 59);
    EXPECT_EQ(TimeManager::GetMondayDate(sunday), DateTime(2024, 2, 26, 10, 30, 0));
    EXPECT_EQ(TimeManager::GetSundayDate(sunday), sunday);
    EXPECT_EQ(TimeManager::GetMondayDate(monday), monday);
    EXPECT_EQ(TimeManager::GetSundayDate(monday), DateTime(2024, 3, 10, 7, 0, 0));
    EXPECT_EQ(TimeManager::GetMondayDate(wednesday), DateTime(2024, 3, 4, 23, 59, 59));
    EXPECT_EQ(TimeManager::GetSundayDate(wednesday), DateTime(2024, 3, 10, 23, 59, 59));
}

class TimeManagerTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        vorn::engine::Application::SetIsDevelopmentBuild(true);
        DateTime::SetClock([this] { return device; });
    }
    void TearDown() override {
        DateTime::SetClock(nullptr);
        vorn::http::Client::Shutdown();  // closes kept-alive connections, so the server stops at once
        server.Stop();
        EngineFixture::TearDown();
    }

    // Serves "/" as `mode` says: a Date header, none, status 500 or a stall.
    void StartServer() {
        server.server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            std::string m, date;
            {
                std::lock_guard lock(mutex);
                m = mode;
                date = header;
                ++servedInMode;
            }
            ++served;
            if (m == "stall") {
                server.Stall();
                return;
            }
            if (m != "none") res.set_header("Date", date);
            if (m == "500") res.status = 500;
            res.set_content("ok", "text/plain");
        });
        server.Start();
        ASSERT_GT(server.port, 0);
        TimeManager::SetServerUrl(server.Url("/"));
        TimeManager::SetRequestTimeout(0.3);
    }
    void Serve(std::string m, std::string date = {}) {
        std::lock_guard lock(mutex);
        mode = std::move(m);
        header = std::move(date);
        servedInMode = 0;
    }
    int ServedInMode() {
        std::lock_guard lock(mutex);
        return servedInMode;
    }
    int NoDateLogs() const {
        int n = 0;
        for (const auto& text : Logs(vorn::engine::LogType::Log)) n += text == "DATE is null";
        return n;
    }
    // Steps frames until `done` holds or 10 s of wall time passed (answers come over real sockets).
    bool StepUntilReal(const std::function<bool()>& done) {
        return EngineFixture::StepUntilReal(done, 0.05f, 10, std::chrono::milliseconds(1));
    }

    // The table of answers, under one zone.
    void RunHeaderTable(const char* zoneName, int expectedHour) {
        ScopedTimeZone zone(zoneName);
        TimeManager::Instance();
        struct Case {
            const char* mode;
            const char* header;
            DateTime instant;  // what Now must show; the device time for the fallbacks
            bool logsNoDate;
        };
        const Case cases[] = {
            {"date", "Tue, 15 Nov 1994 08:12:31 GMT", Utc(1994, 11, 15, 8, 12, 31), false},
            {"date", "Tue, 15 Nov 1994 16:12:32 GMT+0800", Utc(1994, 11, 15, 8, 12, 32), false},
            {"date", "Tue, 15 Nov 1994 08:12:33 +0000", Utc(1994, 11, 15, 8, 12, 33), false},
            {"date", "Tue, 15 Nov 1994 03:12:34 -0500", Utc(1994, 11, 15, 8, 12, 34), false},
            {"date", "Tue, 15 Nov 1994 18:12:35 +1000", Utc(1994, 11, 15, 8, 12, 35), false},
            {"none", "", Utc(2030, 6, 1, 1), true},
            {"date", "garbage", Utc(2030, 6, 1, 2), false},
            {"date", "Wed, 15 Nov 1994 08:12:31 GMT", Utc(2030, 6, 1, 3), false},  // wrong day name
            {"500", "Tue, 15 Nov 1994 08:12:36 GMT", Utc(2030, 6, 1, 4), false},
            {"stall", "", Utc(2030, 6, 1, 5), false},
        };
        for (const Case& c : cases) {
            const bool fallback = c.instant.Year() == 2030;
            if (fallback) device = c.instant;
            // Every case but the stall needs the server's answer, which a loaded machine may give later than
            // the short time-out that keeps the stalled requests brief. No request starts between here and the
            // next step, so the first one of the case already has its time-out.
            TimeManager::SetRequestTimeout(std::string_view(c.mode) == "stall" ? 0.3 : 5.0);
            Serve(c.mode, c.header);
            // Once a request in the new mode has arrived, the routine is done with the old ones (it asks one at a
            // time); once a third has arrived, it has set Now from the second and logged what it logs.
            ASSERT_TRUE(StepUntilReal([&] { return ServedInMode() >= 1; })) << c.mode;
            const int noDateBefore = NoDateLogs();
            const DateTime want = c.instant.ToLocalTime();
            ASSERT_TRUE(StepUntilReal([&] { return ServedInMode() >= 3; })) << c.mode;
            EXPECT_EQ(TimeManager::Now(), want)
                << zoneName << " " << c.mode << " '" << c.header << "': Now is " << TimeManager::Now().ToString();
            EXPECT_EQ(TimeManager::Now().Kind(), DateTimeKind::Local) << c.header;
            EXPECT_EQ(NoDateLogs() > noDateBefore, c.logsNoDate) << c.mode;
            if (!fallback) {
                EXPECT_EQ(TimeManager::Now().Hour(), expectedHour) << zoneName << " " << c.header;
            }
        }
        server.ReleaseStalls();
    }

    DateTime device = Utc(2030, 6, 1, 12, 0, 0);
    vorn::tests::LoopbackServer server;
    std::mutex mutex;
    std::string mode = "none", header;
    int servedInMode = 0;
    std::atomic<int> served{0};
};

TEST_F(TimeManagerTest, HelpersReadTheDeviceClock) {
    ScopedTimeZone zone("America/New_York");
    device = Utc(1970, 1, 1, 0, 0, 1);
    EXPECT_EQ(TimeManager::GetNowTimeStamp(), 1000);
    device = Utc(2024, 7, 15, 3, 0, 0);  // 23:00 of the 14th in New York
    EXPECT_EQ(TimeManager::GetToday(), DateTime(2024, 7, 14));

    // Local time of a stamp by the offset in force then (summer time), not the one of 1970.
    const std::int64_t july = (Utc(2024, 7, 15, 12).Ticks() - DateTime::UnixEpochTicks) / 10'000;
    EXPECT_EQ(TimeManager::GetTime(july), DateTime(2024, 7, 15, 8, 0, 0));
    EXPECT_EQ(TimeManager::GetTime(july).Kind(), DateTimeKind::Local);
    EXPECT_EQ(TimeManager::GetTime(0), DateTime(1969, 12, 31, 19, 0, 0));
    EXPECT_EQ(TimeManager::GetTime(" -1000 "), DateTime(1969, 12, 31, 18, 59, 59));
    EXPECT_THROW(TimeManager::GetTime("12a"), vorn::FormatException);
    EXPECT_THROW(TimeManager::GetTime(""), vorn::FormatException);
    EXPECT_THROW(TimeManager::GetTime(INT64_MAX), vorn::ArgumentOutOfRangeException);
    EXPECT_THROW(TimeManager::GetTime(-62135596800001), vorn::ArgumentOutOfRangeException);

    // Now stands at the minimum until something sets it.
    EXPECT_EQ(TimeManager::Now(), DateTime::MinValue());
    EXPECT_EQ(TimeManager::GetMondayDate(), DateTime::MinValue());  // 0001-01-01 was a Monday
    TimeManager::Instance()->Init();
    EXPECT_EQ(TimeManager::Now(), DateTime(2024, 7, 14, 23, 0, 0));
    EXPECT_EQ(TimeManager::Today(), DateTime(2024, 7, 14));
    EXPECT_EQ(TimeManager::GetLeftTime(""), 0);
    EXPECT_EQ(TimeManager::GetLeftTime("2024-07-14 23:00:10.9"), 10);
    EXPECT_EQ(TimeManager::GetLeftTime("2024-07-15T03:01:00Z"), 60);
    EXPECT_EQ(TimeManager::GetLeftTime("2024-07-14 22:00:00"), 0);
    EXPECT_EQ(TimeManager::GetLeftTime(std::nullopt), 0);
    EXPECT_EQ(TimeManager::GetLeftTime("9999-12-31"), INT_MAX);  // clamped, not wrapped
    EXPECT_THROW(TimeManager::GetLeftTime("soon"), vorn::FormatException);
}

TEST_F(TimeManagerTest, PauseMovesNowByThePauseAndAResumeAloneChangesNothing) {
    TimeManager::Instance()->Init();
    const DateTime start = TimeManager::Now();
    vorn::engine::Engine::Pause(false);  // no pause before it
    EXPECT_EQ(TimeManager::Now(), start);
    vorn::engine::Engine::Pause(true);
    device = device.AddSeconds(90.5);
    vorn::engine::Engine::Pause(false);
    EXPECT_EQ(TimeManager::Now(), start.AddMilliseconds(90500));
    device = device.AddSeconds(30);
    vorn::engine::Engine::Pause(false);  // a second resume measures nothing
    EXPECT_EQ(TimeManager::Now(), start.AddMilliseconds(90500));
}

TEST_F(TimeManagerTest, AResumeBeforeAnyPauseGivesTheDeviceTimeWhileNowIsStillTheMinimum) {
    ScopedTimeZone zone("Asia/Shanghai");
    TimeManager::Instance();
    ASSERT_EQ(TimeManager::Now(), DateTime::MinValue());
    vorn::engine::Engine::Pause(false);
    const DateTime local = DateTime(2030, 6, 1, 20, 0, 0);
    EXPECT_EQ(TimeManager::Now(), local) << "the whole span from the minimum";
    EXPECT_EQ(TimeManager::Now().Kind(), DateTimeKind::Local);
    device = device.AddSeconds(30);
    vorn::engine::Engine::Pause(false);  // Now is set now: a resume alone moves nothing
    EXPECT_EQ(TimeManager::Now(), local);
}

TEST_F(TimeManagerTest, DateHeaderTableInUtc) {
    StartServer();
    RunHeaderTable("UTC", 8);
}

TEST_F(TimeManagerTest, DateHeaderTableInShanghai) {
    StartServer();
    RunHeaderTable("Asia/Shanghai", 16);
}

TEST_F(TimeManagerTest, RoutineEndsWithItsComponentAndNowKeepsItsValue) {
    StartServer();
    Serve("date", "Tue, 15 Nov 1994 08:12:31 GMT");
    ScopedTimeZone zone("UTC");
    vorn::Ref<TimeManager> tm = TimeManager::Instance();
    ASSERT_TRUE(StepUntilReal([] { return TimeManager::Now() == Utc(1994, 11, 15, 8, 12, 31); }));
    vorn::engine::Object::Destroy(tm->GetSceneObject());
    Step(2);
    const int before = served;
    Serve("date", "Tue, 15 Nov 1994 09:00:00 GMT");
    for (int i = 0; i < 60; ++i) {  // three seconds of engine real time: a live routine would ask about thrice
        Step(1, 0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(served - before, 1);  // at most the one in flight
    EXPECT_EQ(TimeManager::Now(), Utc(1994, 11, 15, 8, 12, 31));
}

TEST_F(TimeManagerTest, TheRequestInFlightIsAbortedWhenTheComponentGoes) {
    StartServer();
    TimeManager::SetRequestTimeout(60);
    Serve("stall");
    vorn::Ref<TimeManager> tm = TimeManager::Instance();
    ASSERT_TRUE(StepUntilReal([&] { return ServedInMode() >= 1; }));
    ASSERT_EQ(vorn::http::Client::ActiveCount(), 1u);
    vorn::engine::Object::Destroy(tm->GetSceneObject());
    Step(1);
    EXPECT_EQ(vorn::http::Client::ActiveCount(), 0u) << "not left to run out its time-out";
    EXPECT_EQ(TimeManager::Now(), DateTime::MinValue()) << "the abort sets nothing";
}

// A time-out that is no number falls back to the default; one beyond a day is a day; below 0 is none. The
// transfer converts the value to whole milliseconds, which these must never overflow.
TEST_F(TimeManagerTest, ARequestTimeOutIsClampedBeforeItIsUsed) {
    struct Case {
        double set, want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.3, 0.3}, {0, 0}, {-5, 0}, {-inf, 0}, {std::nan(""), 10}, {86400, 86400}, {1e300, 86400}, {inf, 86400},
    };
    for (const Case& c : cases) {
        TimeManager::SetRequestTimeout(c.set);
        EXPECT_EQ(TimeManager::RequestTimeout(), c.want) << c.set;
    }

    StartServer();
    TimeManager::SetRequestTimeout(inf);
    ScopedTimeZone zone("UTC");
    Serve("date", "Tue, 15 Nov 1994 08:12:31 GMT");
    TimeManager::Instance();
    EXPECT_TRUE(StepUntilReal([] { return TimeManager::Now() == Utc(1994, 11, 15, 8, 12, 31); }))
        << "answered within the clamped time-out";
}

}  // namespace
