// Time: the tick counter, SYSTEMTIME/FILETIME conversions, CTime in a given time zone, CTimeSpan.
#include "core/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Checks tick counter, calendar conversions, local times and time spans against fixed expected
// numbers. Tests that depend on a time zone create a ZoneGuard first, because local conversions
// read the process-wide TZ setting and the expected values hold in that zone alone. The two 32-bit
// halves of a FILETIME are joined into one 64-bit count so that results can be compared and
// subtracted as plain integers. The last test moves the program's clock, state that later tests
// share, so it puts the host's time back before it ends.
ULONGLONG Value(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Sets TZ for one test and restores it afterwards.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone)
    {
        // The old value is copied into a string before setenv runs, since the pointer from getenv
        // may no longer be valid once the environment changes.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library keeps its own parsed copy of the zone; tzset makes it read the new TZ.
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty string: the destructor removes the variable in
    // the first case and writes the old text back in the second.
    bool m_had = false;
    std::string m_old;
};

// Central European time with its daylight saving rule, written out so no zone database is needed.
const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
} // namespace

TEST(Time, SystemTimeAndFileTimeConvertBothWays)
{
    // Expected values: 100-ns intervals since 1601-01-01 UTC (computed with Python's datetime).
    struct Case
    {
        SYSTEMTIME st;
        ULONGLONG value;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0ull}, // 1 January 1601 was a Monday
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull}, // a leap day, a Tuesday
    };
    for (const Case& c : cases)
    {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(Value(ft), c.value);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    FILETIME ft;
    SYSTEMTIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&cases[2].st, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // A FILETIME carries no weekday, so this value has to be worked out from the date during the
    // conversion back.
    EXPECT_EQ(back.wDayOfWeek, 2); // Tuesday
    ASSERT_TRUE(SystemTimeToFileTime(&cases[0].st, &ft));
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wDayOfWeek, 1); // Monday

    // Each row breaks one field: 29 February in a common year, month 13, a year before 1601, day
    // 0, hour 24, minute 60, millisecond 1000.
    const SYSTEMTIME invalid[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0}, // not a leap year
        {2000, 13, 0, 1, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0}, {2000, 1, 0, 0, 0, 0, 0, 0},
        {2000, 1, 0, 1, 24, 0, 0, 0}, {2000, 1, 0, 1, 0, 60, 0, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& st : invalid)
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    // The top bit of the high word makes the 64-bit value negative when read as signed, and the
    // conversion must refuse it.
    const FILETIME negative{0, 0x80000000u};
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &back));
    // This is the largest positive signed 64-bit count, which still converts. The zone below is
    // ahead of UTC, so a local version would need a larger number and has to fail.
    const FILETIME largest{0xFFFFFFFFu, 0x7FFFFFFFu};
    FILETIME shifted;
    EXPECT_TRUE(FileTimeToSystemTime(&largest, &back));
    EXPECT_EQ(back.wYear, 30828);
    {
        ZoneGuard zone(kCentralEurope);
        EXPECT_FALSE(FileTimeToLocalFileTime(&largest, &shifted)); // would pass the largest time
    }

    // The low word comes first in the initialiser, so a is 1 and b is 2 to the power 32. Comparing
    // the low words first would give the wrong order.
    FILETIME a{1, 0}, b{0, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(Time, LocalTimesFollowTheTimeZone)
{
    ZoneGuard zone(kCentralEurope);
    // 2024-07-01 12:00 local summer time is 10:00 UTC; 2024-01-15 12:00 winter time is 11:00 UTC.
    const CTime summer(2024, 7, 1, 12, 0, 0);
    EXPECT_EQ(summer.GetTime(), 1719828000);
    const CTime winter(2024, 1, 15, 12, 0, 0);
    // Both times are built in the same zone, so the UTC offset cancels out and the hour between
    // 11:00 and 12:00 is left.
    EXPECT_EQ(winter.GetTime() - CTime(2024, 1, 15, 11, 0, 0).GetTime(), 3600);
    EXPECT_EQ(summer.FormatGmt(L"%H:%M"), CString(L"10:00"));

    SYSTEMTIME utc{2024, 7, 1, 1, 10, 0, 0, 0};
    FILETIME ft, local;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    // Two hours of summer time offset, in units of 100 ns: 7200 seconds times 10000000.
    EXPECT_EQ(Value(local) - Value(ft), 2ull * 3600 * 10000000);
    FILETIME again;
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
    EXPECT_EQ(Value(again), Value(ft));
    // The FILETIME is taken as UTC, so the stored count matches the one above while GetHour
    // answers in local time, 10:00 plus two hours.
    EXPECT_EQ(CTime(ft).GetTime(), 1719828000);
    EXPECT_EQ(CTime(ft).GetHour(), 12);

    SYSTEMTIME st;
    ASSERT_TRUE(summer.GetAsSystemTime(st));
    EXPECT_EQ(st.wHour, 12);
    EXPECT_EQ(st.wDayOfWeek, 1); // Monday
}

TEST(Time, CTimeFieldsAndFormat)
{
    // With a zero offset the fields given to the constructor are also the UTC fields, so the
    // expected count needs no correction.
    ZoneGuard zone("UTC0");
    const CTime t(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(t.GetTime(), 1709622489);
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 5);
    EXPECT_EQ(t.GetHour(), 7);
    EXPECT_EQ(t.GetMinute(), 8);
    EXPECT_EQ(t.GetSecond(), 9);
    EXPECT_EQ(t.GetDayOfWeek(), 3); // Tuesday, counting Sunday as 1
    struct Case
    {
        const wchar_t* format;
        const wchar_t* text;
    } cases[] = {
        {L"%Y-%m-%d %H:%M:%S", L"2024-03-05 07:08:09"},
        {L"%#d.%#m.%Y", L"5.3.2024"},
        {L"%d/%m/%y %I%p", L"05/03/24 07AM"},
        {L"%A %B", L"Tuesday March"},
        {L"100%% at %H", L"100% at 07"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Format(c.format), CString(c.text));

    // One day, two hours, three minutes and four seconds are 86400 + 7200 + 180 + 4 = 93784
    // seconds.
    const CTime later = t + CTimeSpan(1, 2, 3, 4);
    EXPECT_EQ((later - t).GetTotalSeconds(), 93784);
    EXPECT_EQ(later.Format(L"%d %H:%M:%S"), CString(L"06 09:11:13"));
    EXPECT_LT(t, later);
    // CTime counts whole seconds, so the 500 milliseconds are dropped and the result equals t.
    const CTime parsedFromSystem(SYSTEMTIME{2024, 3, 2, 5, 7, 8, 9, 500});
    EXPECT_EQ(parsedFromSystem, t);
}

TEST(Time, TimeSpanParts)
{
    const CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // GetHours gives what is left after whole days, 3, while the total counts the days too: 2 * 24
    // + 3 = 51.
    EXPECT_EQ(span.GetTotalHours(), 51);
    EXPECT_EQ(span.GetTotalMinutes(), 51 * 60 + 4);
    EXPECT_EQ(span.Format(L"%D days %H:%M:%S %%"), CString(L"2 days 03:04:05 %"));
    // Taking 6 seconds from 5 borrows a minute, which leaves 3 minutes and 59 seconds.
    EXPECT_EQ((span - CTimeSpan(0, 0, 0, 6)).GetSeconds(), 59);
}

TEST(Time, TickCountAdvancesWithSleep)
{
    const DWORD start = GetTickCount();
    Sleep(30);
    const DWORD elapsed = GetTickCount() - start; // unsigned difference survives the wrap
    EXPECT_GE(elapsed, 30u);
    // The wide upper bound allows for a busy machine but still catches a wrong unit: 30 ms counted
    // in microseconds would be about 30000.
    EXPECT_LT(elapsed, 5000u);
}

TEST(Time, SetLocalTimeMovesTheProgramsClock)
{
    ZoneGuard zone(kCentralEurope);
    const SYSTEMTIME wanted{2030, 1, 3, 2, 3, 4, 5, 0}; // winter: UTC+1
    ASSERT_TRUE(SetLocalTime(&wanted));
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    // The host's clock is read separately, as SetLocalTime moves the program's view of time and
    // not std::time; the restore below relies on that.
    const std::time_t host = std::time(nullptr);
    EXPECT_EQ(local.wYear, 2030);
    EXPECT_EQ(local.wHour, 3);
    EXPECT_EQ(utc.wHour, 2);
    // Minutes and seconds are joined into one number, 245 at 03:04:05, so that the two seconds of
    // tolerance also work across a minute change.
    EXPECT_LE(local.wMinute * 60 + local.wSecond - (4 * 60 + 5), 2);
    EXPECT_EQ(CTime::GetCurrentTime().GetYear(), 2030);

    // Back to the host's time for the tests that follow in this process.
    SYSTEMTIME now;
    const CTime hostTime(host);
    // SetSystemTime takes UTC, hence the GMT fields. In struct tm years count from 1900 and months
    // from 0, so both are adjusted below.
    struct tm fields;
    hostTime.GetGmtTm(&fields);
    now = SYSTEMTIME{static_cast<WORD>(fields.tm_year + 1900),
                     static_cast<WORD>(fields.tm_mon + 1),
                     0,
                     static_cast<WORD>(fields.tm_mday),
                     static_cast<WORD>(fields.tm_hour),
                     static_cast<WORD>(fields.tm_min),
                     static_cast<WORD>(fields.tm_sec),
                     0};
    ASSERT_TRUE(SetSystemTime(&now));
    EXPECT_LE(std::llabs(CTime::GetCurrentTime().GetTime() - std::time(nullptr)), 2);
    EXPECT_FALSE(SetLocalTime(nullptr));
}
