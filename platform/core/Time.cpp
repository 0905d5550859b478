/*
 * Converts between calendar fields, FILETIME values and Unix seconds, and keeps an adjustable
 * clock for the program. SYSTEMTIME conversions go through FILETIME, a count of 100-nanosecond
 * ticks since 1601, using day arithmetic of their own. SetSystemTime and SetLocalTime leave the
 * host's clock alone and change only a correction that NowMs adds, so later readings of the
 * current time follow it, while GetTickCount does not. CTime holds Unix seconds and gets its
 * fields from the C library, in the host's local zone unless GMT is asked for.
 */
#include "core/Time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
// Seconds from 1 January 1601 to 1 January 1970.
constexpr std::int64_t kEpochDifference = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

// Correction, in milliseconds, that SetSystemTime/SetLocalTime applied to the program's clock.
std::atomic<std::int64_t> g_clockOffsetMs{0};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
    // negative years: -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: March becomes month 0 and January month 10, so 1
    // January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 1 March of year 0. That date gives era 4
    // and day 135080 of the era, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. Day 1460 is a 29 February and must stay in
    // year 3: (1460 - 1) / 365 = 3, while 1460 / 365 would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Reverses the month formula of DaysFromCivil: day 306 gives month 10, which the next lines
    // turn into day 1 of January; the year is then raised by one again for January and February.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be known to be 1 to 12, since it indexes the table.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
           g_clockOffsetMs.load(std::memory_order_relaxed);
}

std::int64_t FileTimeValue(const FILETIME& ft)
{
    // Widened before the shift so the high half is not lost. A value with the top bit set comes
    // out negative, which the conversions below reject.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                     ft.dwLowDateTime);
}

FILETIME MakeFileTime(std::int64_t value)
{
    const auto v = static_cast<std::uint64_t>(value);
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// The UTC offset, in seconds, of the host's local time at the Unix time t.
long LocalOffsetAt(std::time_t t)
{
    struct tm local = {};
    // The offset is the one in force at t, daylight saving included, and is positive east of
    // Greenwich. A time that cannot be converted counts as UTC.
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

void MsToSystemTime(std::int64_t ms, LPSYSTEMTIME out)
{
    FILETIME ft = MakeFileTime((ms + kEpochDifference * 1000) * 10000);
    FileTimeToSystemTime(&ft, out);
}

bool SystemTimeToMs(const SYSTEMTIME* st, std::int64_t& ms)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(st, &ft))
        return false;
    ms = FileTimeValue(ft) / 10000 - kEpochDifference * 1000;
    return true;
}
} // namespace

DWORD GetTickCount()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, so the count wraps after about 49.7 days; an unsigned difference of
    // two readings stays right across one wrap.
    return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemTime(LPSYSTEMTIME time)
{
    if (time)
        MsToSystemTime(NowMs(), time);
}

void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    const std::int64_t ms = NowMs();
    // Rounds down before 1970 as well: -1 ms belongs to second -1, where plain division would give
    // 0.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    MsToSystemTime(ms + static_cast<std::int64_t>(LocalOffsetAt(seconds)) * 1000, time);
}

BOOL SetSystemTime(const SYSTEMTIME* time)
{
    std::int64_t target = 0;
    if (!SystemTimeToMs(time, target))
        return FALSE;
    // Takes the old correction out first, so corrections replace each other and do not add up.
    // With the host at 1000, a correction of 200 and a target of 1500, the new correction is 500.
    const std::int64_t current = NowMs() - g_clockOffsetMs.load();
    g_clockOffsetMs.store(target - current);
    return TRUE;
}

BOOL SetLocalTime(const SYSTEMTIME* time)
{
    std::int64_t local = 0;
    if (!SystemTimeToMs(time, local))
        return FALSE;
    // The offset depends on the UTC time, which is not known yet, so the local time stands in for
    // it. If the zone goes from +1 to +2 at 01:00 UTC, local 01:30 first gets +2 and yields 23:30
    // the day before; the offset there is +1, which gives the right 00:30.
    const std::time_t approx = static_cast<std::time_t>(local / 1000);
    std::int64_t utc = local - static_cast<std::int64_t>(LocalOffsetAt(approx)) * 1000;
    // Near a change of offset the first guess may be off by the change; look again at the result.
    utc = local - static_cast<std::int64_t>(LocalOffsetAt(static_cast<std::time_t>(utc / 1000))) * 1000;
    const std::int64_t current = NowMs() - g_clockOffsetMs.load();
    g_clockOffsetMs.store(utc - current);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    // The order matters: the month is checked before DaysInMonth uses it as an index. wDayOfWeek
    // is ignored, so a wrong weekday does not fail the call.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    const std::int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    *ft = MakeFileTime((seconds + kEpochDifference) * kTicksPerSecond + st->wMilliseconds * 10000LL);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    if (!ft || !st)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t value = FileTimeValue(*ft);
    if (value < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t seconds = value / kTicksPerSecond;
    const std::int64_t days1601 = seconds / 86400;
    const std::int64_t secondOfDay = seconds % 86400;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    // Moves the day count from 1601 to 1970, a distance of 134774 days.
    CivilFromDays(days1601 - kEpochDifference / 86400, year, month, day);
    st->wYear = static_cast<WORD>(year);
    st->wMonth = static_cast<WORD>(month);
    st->wDay = static_cast<WORD>(day);
    st->wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7); // 1 January 1601 was a Monday
    st->wHour = static_cast<WORD>(secondOfDay / 3600);
    st->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    st->wSecond = static_cast<WORD>(secondOfDay % 60);
    // Ticks below a millisecond are dropped, so converting back may give a slightly earlier
    // FILETIME.
    st->wMilliseconds = static_cast<WORD>(value % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local)
{
    if (!ft || !local)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t value = FileTimeValue(*ft);
    // Uses the offset at the given time, not today's, so a summer time gets the summer offset even
    // when converted in winter.
    const long offset = LocalOffsetAt(static_cast<std::time_t>(FileTimeToUnixTime(*ft)));
    std::int64_t result = 0;
    if (__builtin_add_overflow(value, static_cast<std::int64_t>(offset) * kTicksPerSecond, &result) ||
        result < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local = MakeFileTime(result);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft)
{
    if (!local || !ft)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t value = FileTimeValue(*local);
    const std::time_t guess = static_cast<std::time_t>(FileTimeToUnixTime(*local));
    std::int64_t utc = 0;
    // Only overflow is checked here, as this is a first estimate; the sign is tested on the final
    // result.
    if (__builtin_sub_overflow(value, static_cast<std::int64_t>(LocalOffsetAt(guess)) * kTicksPerSecond,
                               &utc))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Near a change of offset the offset at the result may differ from the first guess.
    const long offset = LocalOffsetAt(static_cast<std::time_t>(utc / kTicksPerSecond - kEpochDifference));
    if (__builtin_sub_overflow(value, static_cast<std::int64_t>(offset) * kTicksPerSecond, &utc) || utc < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *ft = MakeFileTime(utc);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Compared as unsigned, so values with the top bit set sort last. Neither pointer may be null.
    const auto va = static_cast<std::uint64_t>(FileTimeValue(*a));
    const auto vb = static_cast<std::uint64_t>(FileTimeValue(*b));
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

FILETIME UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    // Times the FILETIME cannot hold (before 1601, or absurdly late) are clamped to its range.
    std::int64_t value = 0;
    // The overflow builtins store a wrapped result, so after a failure the value is replaced: 0
    // for negative seconds, otherwise the largest value that the conversions here still accept.
    if (__builtin_add_overflow(seconds, kEpochDifference, &value) ||
        __builtin_mul_overflow(value, kTicksPerSecond, &value) ||
        __builtin_add_overflow(value, nanoseconds / 100, &value))
        value = seconds < 0 ? 0 : INT64_MAX;
    return MakeFileTime(value < 0 ? 0 : value);
}

std::int64_t FileTimeToUnixTime(const FILETIME& fileTime)
{
    // Dividing before subtracting rounds down for times before 1970 too: 1.5 seconds before it
    // gives -2.
    return FileTimeValue(fileTime) / kTicksPerSecond - kEpochDifference;
}

std::int64_t CurrentUnixTime()
{
    const std::int64_t ms = NowMs();
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

// ---------------------------------------------------------------------------------------------

CString CTimeSpan::Format(LPCTSTR format) const
{
    std::wstring out;
    if (!format)
        return CString();
    wchar_t number[32];
    for (const wchar_t* p = format; *p; ++p)
    {
        // A lone percent sign at the end is copied as it is, which also keeps the step below from
        // running past the terminator.
        if (*p != L'%' || !p[1])
        {
            out += *p;
            continue;
        }
        ++p;
        switch (*p)
        {
        case L'D':
            swprintf(number, 32, L"%lld", static_cast<long long>(GetDays()));
            out += number;
            break;
        case L'H':
            swprintf(number, 32, L"%02ld", static_cast<long>(GetHours()));
            out += number;
            break;
        case L'M':
            swprintf(number, 32, L"%02ld", static_cast<long>(GetMinutes()));
            out += number;
            break;
        case L'S':
            swprintf(number, 32, L"%02ld", static_cast<long>(GetSeconds()));
            out += number;
            break;
        case L'%':
            out += L'%';
            break;
        default:
            out += L'%';
            out += *p;
            break;
        }
    }
    return CString(out);
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
    // Reads the fields as local time and normalises them, so month 13 becomes January of the next
    // year. A negative dst leaves the daylight saving question to mktime.
    m_time = mktime(&t);
}

CTime::CTime(const SYSTEMTIME& time, int dst)
    : CTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, dst)
{
}

// The dst argument is ignored because a FILETIME is taken as UTC; fractions of a second are
// dropped.
CTime::CTime(const FILETIME& time, int) : m_time(static_cast<std::time_t>(FileTimeToUnixTime(time))) {}

CTime CTime::GetCurrentTime()
{
    return CTime(static_cast<std::time_t>(CurrentUnixTime()));
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    return ptm ? localtime_r(&m_time, ptm) : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    return ptm ? gmtime_r(&m_time, ptm) : nullptr;
}

namespace
{
struct tm LocalFields(std::time_t t)
{
    struct tm local = {};
    localtime_r(&t, &local);
    return local;
}

// The handheld's "%#d" (no leading zero) is glibc's "%-d"; other uses of '#' are dropped.
std::wstring TranslateFormat(LPCTSTR format)
{
    std::wstring out;
    for (const wchar_t* p = format; *p; ++p)
    {
        out += *p;
        // "%#d" becomes "%-d" and "%#x" becomes "%x"; the letter itself is copied in the next
        // round. "%%" is taken as a pair, so the second sign in "%%#d" does not start a code.
        if (*p == L'%' && p[1] == L'#')
        {
            ++p;
            if (p[1] && std::wstring(L"dHIjmMSUwWyY").find(p[1]) != std::wstring::npos)
                out += L'-';
        }
        else if (*p == L'%' && p[1] == L'%')
            out += *++p;
    }
    return out;
}

CString FormatTm(const struct tm& fields, LPCTSTR format)
{
    if (!format || !*format)
        return CString();
    const std::wstring pattern = TranslateFormat(format);
    std::vector<wchar_t> buffer(128 + pattern.size() * 8);
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        // A result of 0 means either too small a buffer or an empty text, as "%p" gives in some
        // locales. The two cannot be told apart, so the retries are limited and end in an empty
        // string.
        const size_t n = wcsftime(buffer.data(), buffer.size(), pattern.c_str(), &fields);
        if (n > 0)
            return CString(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 4);
    }
    return CString();
}
} // namespace

int CTime::GetYear() const
{
    return LocalFields(m_time).tm_year + 1900;
}
int CTime::GetMonth() const
{
    return LocalFields(m_time).tm_mon + 1;
}
int CTime::GetDay() const
{
    return LocalFields(m_time).tm_mday;
}
int CTime::GetHour() const
{
    return LocalFields(m_time).tm_hour;
}
int CTime::GetMinute() const
{
    return LocalFields(m_time).tm_min;
}
int CTime::GetSecond() const
{
    return LocalFields(m_time).tm_sec;
}
int CTime::GetDayOfWeek() const
{
    // Counts from 1 for Sunday, whereas wDayOfWeek in GetAsSystemTime counts from 0.
    return LocalFields(m_time).tm_wday + 1;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    struct tm t = {};
    // Years before 1601 are refused, the same lower limit as in SystemTimeToFileTime, and the
    // caller's structure is then left unchanged.
    if (!localtime_r(&m_time, &t) || t.tm_year + 1900 < 1601)
        return FALSE;
    time.wYear = static_cast<WORD>(t.tm_year + 1900);
    time.wMonth = static_cast<WORD>(t.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    time.wDay = static_cast<WORD>(t.tm_mday);
    time.wHour = static_cast<WORD>(t.tm_hour);
    time.wMinute = static_cast<WORD>(t.tm_min);
    time.wSecond = static_cast<WORD>(t.tm_sec);
    time.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR format) const
{
    return FormatTm(LocalFields(m_time), format);
}

CString CTime::FormatGmt(LPCTSTR format) const
{
    struct tm t = {};
    gmtime_r(&m_time, &t);
    return FormatTm(t, format);
}
