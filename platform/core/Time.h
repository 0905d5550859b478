// Time on the handheld: the millisecond tick counter, the calendar time structures of the
// operating system (SYSTEMTIME, FILETIME: 100-nanosecond intervals since 1 January 1601 UTC) and
// the class library's CTime (seconds since 1970, shown in local time) and CTimeSpan.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <ctime>

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;     // 1..12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

// Milliseconds since an arbitrary start, on a monotonic clock; wraps around after 2^32 ms
// (49.7 days), so callers measure intervals as unsigned differences.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// The current time, as UTC and as the host's local time (TZ). SetLocalTime/SetSystemTime cannot
// set the host's clock; they move the clock the program sees (these functions and
// CTime::GetCurrentTime) by the difference, for this process.
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
BOOL SetSystemTime(const SYSTEMTIME* time);
BOOL SetLocalTime(const SYSTEMTIME* time);

// Conversions. SystemTimeToFileTime fails (FALSE, ERROR_INVALID_PARAMETER) for fields out of
// range; FileTimeToSystemTime fails for values beyond the year 30827. The local conversions use
// the host's time zone rules at the given instant.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1 as the first time is earlier, equal or later.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Helpers of the core: FILETIME from and to Unix time (seconds and nanoseconds).
FILETIME UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds = 0);
std::int64_t FileTimeToUnixTime(const FILETIME& fileTime);
// The program's current time in seconds since 1970 (honours SetLocalTime).
std::int64_t CurrentUnixTime();

// A span of time in whole seconds.
class CTimeSpan
{
public:
    CTimeSpan() = default;
    CTimeSpan(std::time_t seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<std::time_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds)
    {
    }

    // Whole days; and the hour (0..23), minute and second (0..59) within them (negative for a
    // negative span).
    LONGLONG GetDays() const { return m_span / 86400; }
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONGLONG GetTotalSeconds() const { return m_span; }
    std::time_t GetTimeSpan() const { return m_span; }

    // %D days, %H hours, %M minutes, %S seconds (two digits for H, M, S), %% a percent sign.
    CString Format(LPCTSTR format) const;

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_span + other.m_span); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_span - other.m_span); }
    CTimeSpan operator-() const { return CTimeSpan(-m_span); }
    CTimeSpan& operator+=(CTimeSpan other)
    {
        m_span += other.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan other)
    {
        m_span -= other.m_span;
        return *this;
    }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    std::time_t m_span = 0;
};

// A point in time, in whole seconds since 1970 UTC; the calendar fields are local time.
class CTime
{
public:
    CTime() = default;
    CTime(std::time_t time) : m_time(time) {}
    // Local calendar time; dst < 0 lets the time zone rules decide daylight saving time. Fields
    // out of range are normalised as mktime does.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& time, int dst = -1);
    // A FILETIME is UTC; the CTime is the same instant.
    CTime(const FILETIME& time, int dst = -1);

    static CTime GetCurrentTime();

    std::time_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const; // 1..12
    int GetDay() const;   // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday .. 7 = Saturday
    // The broken-down time (local or UTC); null when the time cannot be represented.
    struct tm* GetLocalTm(struct tm* ptm) const;
    struct tm* GetGmtTm(struct tm* ptm) const;
    BOOL GetAsSystemTime(SYSTEMTIME& time) const;

    // Formatting with the strftime codes (%Y, %m, %d, %H, %M, %S, %a, %b, %p, %c, %x, ...), in
    // local time or in UTC.
    CString Format(LPCTSTR format) const;
    CString FormatGmt(LPCTSTR format) const;

    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime& operator+=(CTimeSpan span)
    {
        m_time += span.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan span)
    {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    auto operator<=>(const CTime&) const = default;

private:
    std::time_t m_time = 0;
};
