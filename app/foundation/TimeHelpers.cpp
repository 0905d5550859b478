/*
 * Turns GPS weeks and seconds, Julian days and automation dates into calendar values, and formats
 * times and dates as text. A GPS week first goes through ResolveGpsWeek, with the device clock's
 * week as reference, and is then counted off by years and months with IsLeapYear. Nothing is kept
 * between calls. The two formatters that take a CTime by reference reset a negative time to zero
 * in the caller's object.
 */
#include "foundation/TimeHelpers.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "gps/GPSSupport.h"

#include <cmath>

bool IsLeapYear(int year)
{
    return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
}

int ResolveGpsWeek(int week, int referenceWeek)
{
    if (week >= 1024 || week < 0)
        return week;
    // The candidates week + 1024 k; the one nearest the reference, never the first era
    // (1980-1999), which no receiver in use reports.
    int best = week + 1024;
    // The strict comparison keeps the earlier era on a tie. With reference 2060, week 1000 gives
    // 2024 (36 weeks away) rather than 3048. The bound keeps the result within 16 bits.
    for (int candidate = week + 2048; candidate < 65536; candidate += 1024)
        if (std::abs(candidate - referenceWeek) < std::abs(best - referenceWeek))
            best = candidate;
    return best;
}

void GpsWeekToDate(std::uint16_t week, double secondsOfWeek, int& month, int& day, int& year)
{
    const int fullWeek = ResolveGpsWeek(week, GetCurrentGpsWeek());
    const double sow = secondsOfWeek > 0.0 && secondsOfWeek < 4294967296.0 ? secondsOfWeek : 0.0;
    const std::uint32_t sum =
        static_cast<std::uint32_t>(fullWeek) * 604800u + static_cast<std::uint32_t>(sow);
    // Week 0 began on 6 January 1980, so five days (432000 s) move the count to 1 January. Week
    // 2200 at second 0 gives 15405 days; the years 1980 to 2021 take 15341, which leaves day 65 of
    // 2022, 6 March.
    double t = static_cast<double>(sum) + 432000.0;
    year = 1980;
    while (year < 2100)
    {
        const double length = (IsLeapYear(year) ? 366.0 : 365.0) * 86400.0;
        if (t < length)
            break;
        t -= length;
        ++year;
    }
    const double dayOfYear = t / 86400.0 + 1.0;
    int remaining = dayOfYear < 65536.0 ? static_cast<std::uint16_t>(dayOfYear) : 65535;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    month = 1;
    while (month < 12)
    {
        const int length = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
        if (remaining <= length)
            break;
        remaining -= length;
        ++month;
    }
    day = remaining;
}

double JulianDay(int Y, int M, int D, int h, int m, int s)
{
    // The formulas need integer division that truncates toward zero: (M - 9) / 7 is -1 in January
    // and February and 0 afterwards. Noon on 1 January 2000 gives 2451545.0, as Julian days start
    // at noon.
    long J;
    const bool gregorian = Y > 1582 || (Y == 1582 && (M > 10 || (M == 10 && D > 15)));
    if (gregorian)
        J = 367L * Y - 7L * (Y + (M + 9) / 12) / 4 - 3L * ((Y + (M - 9) / 7) / 100 + 1) / 4 + 275L * M / 9 +
            D + 1721029L;
    else
        J = 367L * Y - 7L * (Y + 5001 + (M - 9) / 7) / 4 + 275L * M / 9 + D + 1729777L;
    return J + (h - 12 + m / 60.0 + s / 3600.0) / 24.0;
}

// GPS time runs from the device's UTC clock (plus the leap seconds), never from local time.
int GetCurrentGpsWeek()
{
    return GpsWeekFromDeviceClock();
}

long GetCurrentGpsSecondsOfWeek()
{
    int week = 0;
    double seconds = 0.0;
    GpsTimeFromDeviceClock(week, seconds);
    return static_cast<long>(seconds);
}

CTime GpsSecondsToTime(double seconds)
{
    const CTime now = CTime::GetCurrentTime();
    if (!(seconds > 0.0) || FoundationServices().IsGpsEmulation())
        return now;
    const CTime g(
        static_cast<std::time_t>(seconds < 4294967296.0 ? static_cast<std::uint32_t>(seconds) : 0u));
    CTime result(now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), g.GetMinute(), g.GetSecond());
    // Device hour and GPS minute can lie on either side of a full hour. Device 10:59 with GPS
    // minute 1 first gives 10:01; the difference of 58 adds an hour, so 11:01.
    const int difference = now.GetMinute() - g.GetMinute();
    if (difference > 30)
        result += CTimeSpan(3600);
    else if (difference < -30)
        result -= CTimeSpan(3600);
    return result;
}

CTimeSpan MakeTimeSpan(long days, int hours, int minutes, int seconds)
{
    // Widening the days first makes the product run in time_t rather than int.
    return CTimeSpan(static_cast<std::time_t>(seconds) +
                     60 * (minutes + 60 * (hours + 24 * static_cast<std::time_t>(days))));
}

CString FormatTimeOfDay(CTime& time, bool clock24, bool withSeconds)
{
    if (time.GetTime() < 0)
        time = CTime(0);
    int hour = time.GetHour();
    CString suffix;
    if (!clock24)
    {
        suffix = CString(L" ") + FoundationString(hour < 12 ? 464 : 465);
        if (hour > 12)
            hour -= 12;
    }
    CString text;
    if (withSeconds)
        text.Format(L"%02d:%02d:%02d%s", hour, time.GetMinute(), time.GetSecond(), suffix.GetString());
    else
        text.Format(L"%02d:%02d%s", hour, time.GetMinute(), suffix.GetString());
    return text;
}

CString FormatDate(CTime& time, const CString& separator)
{
    if (time.GetTime() < 0)
        time = CTime(0);
    CString text;
    // %1s pads to one character, so an empty separator prints as a blank.
    text.Format(L"%02d%1s%02d%1s%4d", time.GetMonth(), separator.GetString(), time.GetDay(),
                separator.GetString(), time.GetYear());
    return text;
}

CString FormatDateValue(double date)
{
    if (date == 0.0)
        return FoundationString(33066);
    // Days since 30 December 1899 to a civil date (the time of day is dropped).
    if (!std::isfinite(date) || date < -657434.0 || date > 2958465.0)
        return CString();
    // Civil date from the days since 1 March of year 0 (25569 is 1 January 1970 as a date).
    const long z = static_cast<long>(std::floor(date)) - 25569L + 719468L;
    // Years counted from March put the leap day last; January and February then need ++y below.
    // For 45000, z is 738899, era 5, doe 8414, yoe 23 and doy 14, which gives 03/15/2023.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    CString text;
    text.Format(L"%02d/%02d/%4d", static_cast<int>(m), static_cast<int>(d), static_cast<int>(y));
    return text;
}
