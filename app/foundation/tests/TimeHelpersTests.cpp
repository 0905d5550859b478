#include "foundation/TimeHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
struct Date
{
    int month, day, year;
};

Date WeekToDate(int week, double seconds)
{
    Date d{};
    GpsWeekToDate(static_cast<std::uint16_t>(week), seconds, d.month, d.day, d.year);
    return d;
}
} // namespace

// Expected dates from Python's datetime: date(1980, 1, 6) + timedelta(weeks=w, seconds=s).
TEST(TimeHelpers, GpsWeeksToDates)
{
    struct Case
    {
        int week;
        double seconds;
        Date expected;
    };
    const Case cases[] = {
        {1024, 0.0, {8, 22, 1999}},
        {2048, 0.0, {4, 7, 2019}},
        {1400, 86400.0 * 3 + 5, {11, 8, 2006}},
        {2200, 0.0, {3, 6, 2022}},
        {2100, 86400.0 * 3 + 5, {4, 8, 2020}},
        {2400, 0.0, {1, 4, 2026}},
        {2200, 604799.0, {3, 12, 2022}},
    };
    for (const Case& c : cases)
    {
        const Date d = WeekToDate(c.week, c.seconds);
        EXPECT_EQ(d.year, c.expected.year) << c.week;
        EXPECT_EQ(d.month, c.expected.month) << c.week;
        EXPECT_EQ(d.day, c.expected.day) << c.week;
    }
}

TEST(TimeHelpers, TenBitWeeksAreResolvedToTheEraNearestTheClock)
{
    EXPECT_EQ(ResolveGpsWeek(176, 2448), 2224);
    EXPECT_EQ(ResolveGpsWeek(176, 3300), 3248);
    EXPECT_EQ(ResolveGpsWeek(0, 2448), 2048);
    EXPECT_EQ(ResolveGpsWeek(1000, 1500), 2024 - 1024 + 1024); // 2024 is nearer 1500 than 3048
    EXPECT_EQ(ResolveGpsWeek(2200, 100), 2200);                // full weeks stay as they are
    // With the device clock in this era (weeks 2048 to 3071), week 176 is 21 August 2022
    // (Python: date(1980, 1, 6) + timedelta(weeks=2224)).
    const int now = GetCurrentGpsWeek();
    if (now >= 2048 + 176 - 512 && now < 2048 + 176 + 512)
    {
        const Date d = WeekToDate(176, 0.0);
        EXPECT_EQ(d.year, 2022);
        EXPECT_EQ(d.month, 8);
        EXPECT_EQ(d.day, 21);
    }
}

TEST(TimeHelpers, JulianDays)
{
    EXPECT_DOUBLE_EQ(JulianDay(2000, 1, 1, 12, 0, 0), 2451545.0);
    EXPECT_DOUBLE_EQ(JulianDay(2000, 1, 1, 0, 0, 0), 2451544.5);
    EXPECT_DOUBLE_EQ(JulianDay(1980, 1, 6, 0, 0, 0), 2444244.5);
    // 15 October 1582 takes the second formula, the 16th the first: each gives its own count.
    EXPECT_DOUBLE_EQ(JulianDay(1582, 10, 16, 12, 0, 0), 2299162.0);
    EXPECT_DOUBLE_EQ(JulianDay(1582, 10, 15, 12, 0, 0), 2299171.0); // the Julian calendar's 15 October
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
}

TEST(TimeHelpers, TimesAndDatesAsText)
{
    CTime t(2021, 3, 5, 13, 5, 9);
    EXPECT_EQ(FormatTimeOfDay(t, false, false), CString(L"01:05 PM"));
    EXPECT_EQ(FormatTimeOfDay(t, true, true), CString(L"13:05:09"));
    CTime midnight(2021, 3, 5, 0, 15, 0);
    EXPECT_EQ(FormatTimeOfDay(midnight, false, false), CString(L"00:15 AM"));
    CTime noon(2021, 3, 5, 12, 15, 0);
    EXPECT_EQ(FormatTimeOfDay(noon, false, false), CString(L"12:15 PM"));
    EXPECT_EQ(FormatDate(t, L"/"), CString(L"03/05/2021"));
    EXPECT_EQ(FormatDate(t, L"-"), CString(L"03-05-2021"));
    EXPECT_EQ(FormatDate(t, L""), CString(L"03 05 2021"));
    CTime negative(static_cast<std::time_t>(-5));
    FormatDate(negative, L"/");
    EXPECT_EQ(negative.GetTime(), 0);
    EXPECT_EQ(FormatDateValue(0.0), CString(L"null"));
    // Automation dates: 44260 is 5 March 2021, 2.5 is 1 January 1900 at noon.
    EXPECT_EQ(FormatDateValue(44260.75), CString(L"03/05/2021"));
    EXPECT_EQ(FormatDateValue(2.5), CString(L"01/01/1900"));
    EXPECT_EQ(MakeTimeSpan(1, 2, 3, 4).GetTotalSeconds(), 93784);
}

TEST(TimeHelpers, GpsSecondsGiveMinuteAndSecondAcrossAnHourBoundary)
{
    // Clock at 10:59:50; the GPS says minute 00, second 10 of the next hour: 11:00:10 today.
    SYSTEMTIME saved;
    GetLocalTime(&saved);
    SYSTEMTIME clock = saved;
    clock.wHour = 10;
    clock.wMinute = 59;
    clock.wSecond = 50;
    clock.wMilliseconds = 0;
    ASSERT_TRUE(SetLocalTime(&clock));
    const CTime gps(2020, 1, 1, 4, 0, 10);
    const CTime result = GpsSecondsToTime(static_cast<double>(gps.GetTime()));
    SYSTEMTIME after;
    GetLocalTime(&after);
    SetLocalTime(&saved);
    EXPECT_EQ(result.GetHour(), 11);
    EXPECT_EQ(result.GetMinute(), 0);
    EXPECT_EQ(result.GetSecond(), 10);
    EXPECT_EQ(result.GetDay(), after.wDay);
    // No GPS time: the clock.
    const CTime now = GpsSecondsToTime(0.0);
    EXPECT_LE(std::llabs(static_cast<long long>(now.GetTime() - CTime::GetCurrentTime().GetTime())), 2);
}

// GPS week and seconds come from UTC plus the leap seconds, whatever the time zone. GPS week 2300
// starts at 2024-02-03 23:59:42 UTC (18 leap seconds); the expected values are the UTC seconds
// since 1980-01-06 plus 18, split into weeks. Sydney is then 11 hours ahead (already Sunday),
// Los Angeles 8 hours behind (still Saturday).
TEST(TimeHelpers, CurrentGpsWeekAndSecondsComeFromUtc)
{
    struct Case
    {
        SYSTEMTIME utc;
        int week;
        long seconds;
    } cases[] = {
        {{2024, 2, 6, 3, 23, 59, 40, 0}, 2299, 604798},
        {{2024, 2, 6, 3, 23, 59, 44, 0}, 2300, 2},
        {{2024, 2, 0, 4, 0, 0, 0, 0}, 2300, 18},
        {{2024, 2, 6, 3, 14, 0, 0, 0}, 2299, 568818},
    };
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    for (const char* zone : {"Australia/Sydney", "America/Los_Angeles"})
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << zone << " " << c.utc.wDay << " " << c.utc.wHour << ":"
                                            << c.utc.wMinute << ":" << c.utc.wSecond);
            ASSERT_TRUE(SetSystemTime(&c.utc));
            SYSTEMTIME local;
            GetLocalTime(&local);
            ASSERT_NE(local.wHour, c.utc.wHour) << "the zone files are missing";
            EXPECT_EQ(GetCurrentGpsWeek(), c.week);
            EXPECT_EQ(GetCurrentGpsSecondsOfWeek(), c.seconds);
        }
    }
    if (oldZone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    // Back to the host's clock.
    const std::time_t now = std::time(nullptr);
    struct tm utc = {};
    gmtime_r(&now, &utc);
    SYSTEMTIME real{static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
                    static_cast<WORD>(utc.tm_wday),        static_cast<WORD>(utc.tm_mday),
                    static_cast<WORD>(utc.tm_hour),        static_cast<WORD>(utc.tm_min),
                    static_cast<WORD>(utc.tm_sec),         0};
    SetSystemTime(&real);
}
