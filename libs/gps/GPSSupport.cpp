/*
 * Gives the GPS code its pauses, settings, file reading, message texts, window posts and week
 * arithmetic. The pause hook, the profile and the main window are process-wide atomics, so one
 * thread can replace them while another reads them. Settings go through a default profile until
 * one is set. Week calculations turn a UTC time into a day count, add the leap seconds and split
 * the sum into a week and its seconds; the time-of-week lookup then settles which side of a week
 * change a receiver's time belongs to.
 */
#include "gps/GPSSupport.h"

#include "core/FileApi.h"
#include "core/KernelObject.h"
#include "core/Messages.h"
#include "core/Registry.h"
#include "core/Time.h"
#include "gps/GPSMessages.h"

#include <atomic>
#include <cmath>

namespace
{
std::atomic<void (*)(int)> g_sleepHook{nullptr};
std::atomic<CProfile*> g_profile{nullptr};
std::atomic<UINT_PTR> g_mainWindow{0};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
CProfile& DefaultProfile()
{
    static CProfile profile = []
    {
        CProfile p;
        p.SetRegistryKey(L"Orva", L"OrvaField");
        return p;
    }();
    return profile;
}

CProfile& Profile()
{
    // Loaded once, so that the pointer tested is the one used even if another thread replaces it
    // meanwhile.
    CProfile* p = g_profile.load();
    return p ? *p : DefaultProfile();
}
} // namespace

// A hook gets the value unchanged. For Sleep a negative value becomes 0, since -1 cast to DWORD
// would be INFINITE.
void GpsSleep(int milliseconds)
{
    if (auto hook = g_sleepHook.load())
        hook(milliseconds);
    else
        Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void GpsSetSleepHook(void (*hook)(int milliseconds))
{
    g_sleepHook = hook;
}

void GpsSetProfile(CProfile* profile)
{
    // Only the pointer is kept: the profile must outlive its use here. Null brings back the
    // default profile.
    g_profile = profile;
}

int GpsProfileGetInt(const CString& section, const wchar_t* entry, int defaultValue)
{
    return static_cast<int>(Profile().GetProfileInt(section, entry, defaultValue));
}

bool GpsProfileWriteInt(const CString& section, const wchar_t* entry, int value)
{
    return Profile().WriteProfileInt(section, entry, value) != FALSE;
}

CString GpsProgramFolder()
{
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    CString path(buf, static_cast<int>(n));
    const int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

bool GpsReadFileBytes(const CString& path, std::vector<BYTE>& bytes)
{
    bytes.clear();
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return false;
    BYTE buf[65536];
    for (;;)
    {
        DWORD got = 0;
        // A successful read of 0 bytes marks the end of the file: 100000 bytes arrive as 65536,
        // 34464, then 0.
        if (!ReadFile(h, buf, sizeof(buf), &got, nullptr) || got == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + got);
    }
    CloseHandle(h);
    return true;
}

bool GpsReadTextFile(const CString& path, std::vector<CString>& lines)
{
    lines.clear();
    std::vector<BYTE> bytes;
    if (!GpsReadFileBytes(path, bytes))
        return false;
    std::wstring text;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    {
        // Low byte first: 41 00 gives 0x0041. An odd byte at the end is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    else
        text.assign(bytes.begin(), bytes.end());
    // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b", while "\n" alone gives
    // one empty line.
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(L'\n', start);
        const bool last = end == std::wstring::npos;
        if (last)
            end = text.size();
        std::size_t stop = end;
        // The first test keeps an empty first line from reading before the text.
        if (stop > start && text[stop - 1] == L'\r')
            --stop;
        lines.emplace_back(text.data() + start, static_cast<int>(stop - start));
        start = last ? text.size() : end + 1;
    }
    return true;
}

bool GpsFileExists(const CString& path)
{
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Texts 12, 13, 19 and 20 are formats whose arguments must match; an unknown id gives an empty
// string.
CString LoadModuleString(UINT id)
{
    switch (id)
    {
    case 11:
        return L"Could not open file to log raw data!";
    case 12:
        return L"Unable to open the emulation file: '%s'.";
    case 13:
        return L"Num Epochs: %d, Time: %d min.";
    case 14:
        return L"No Error.";
    case 15:
        return L"No GPS Receiver Is Assigned.";
    case 16:
        return L"Can't Initialize a Receiver.";
    case 17:
        return L"Can't Start GPS Thread.";
    case 18:
        return L"Unknown GPS Error Code.";
    case 19:
        return L"The GPS receiver on COM%d is gone. Its port is closed and opened again as soon as the "
               L"receiver is back.";
    case 20:
        return L"The GPS receiver on COM%d is back: its data is read again.";
    default:
        return CString();
    }
}

namespace
{
double JulianDate(int year, int month, int day, double hour)
{
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the year's end. 6 January 1980 becomes month 13 of 1979 and gives 2444244.5.
    if (month <= 2)
    {
        --year;
        month += 12;
    }
    double b = 0;
    // Gregorian calendar from 15 October 1582.
    if (year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15))))
    {
        const int a = year / 100;
        b = 2 - a + a / 4;
    }
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 +
           hour / 24.0;
}
} // namespace

int GpsMinusUtcSeconds(int year, int month, int day)
{
    // The dates from which each leap second applies.
    static const int kLeapDates[] = {19810701, 19820701, 19830701, 19850701, 19880101, 19900101,
                                     19910101, 19920701, 19930701, 19940701, 19960101, 19970701,
                                     19990101, 20060101, 20090101, 20120701, 20150701, 20170101};
    // Packed as yyyymmdd, dates compare as plain integers: 20161231 gives 17, 20170101 gives 18.
    const int date = year * 10000 + month * 100 + day;
    int seconds = 0;
    for (int leap : kLeapDates)
        if (date >= leap)
            ++seconds;
    return seconds;
}

void UtcToGpsTime(const SYSTEMTIME& utc, int& week, double& secondsOfWeek)
{
    const double hour = utc.wHour + utc.wMinute / 60.0 + (utc.wSecond + utc.wMilliseconds / 1000.0) / 3600.0;
    // Both dates are taken at hour 0, so their difference is whole days; the time of day is added
    // in seconds below.
    const long days = static_cast<long>(
        std::lround(JulianDate(utc.wYear, utc.wMonth, utc.wDay, 0) - JulianDate(1980, 1, 6, 0)));
    double seconds = days * 86400.0 + hour * 3600.0 + GpsMinusUtcSeconds(utc.wYear, utc.wMonth, utc.wDay);
    // Times before the GPS epoch become week 0, second 0.
    if (seconds < 0.0)
        seconds = 0.0;
    // Split after the leap seconds are added, as they can cross the week's end: Saturday 23:59:50
    // UTC in 2017 is 604808 s, second 8 of the next week.
    week = static_cast<int>(std::floor(seconds / 604800.0));
    secondsOfWeek = seconds - week * 604800.0;
}

void GpsTimeFromDeviceClock(int& week, double& secondsOfWeek)
{
    SYSTEMTIME t{};
    // GetSystemTime returns UTC, which the conversion needs.
    GetSystemTime(&t);
    UtcToGpsTime(t, week, secondsOfWeek);
}

int GpsWeekFromDeviceClock()
{
    int week = 0;
    double seconds = 0.0;
    GpsTimeFromDeviceClock(week, seconds);
    return week;
}

int GpsWeekOfTimeOfWeek(double timeOfWeek)
{
    int week = 0;
    double now = 0.0;
    GpsTimeFromDeviceClock(week, now);
    // 302400 s is half a week. With the clock at second 5, a time of 604799 belongs to the week
    // before; week 0 has none before it.
    if (timeOfWeek - now > 302400.0)
        return week > 0 ? week - 1 : week;
    if (now - timeOfWeek > 302400.0)
        return week + 1;
    return week;
}

void GpsSetMainWindow(HWND wnd)
{
    g_mainWindow = reinterpret_cast<UINT_PTR>(wnd);
}

HWND GpsGetMainWindow()
{
    return reinterpret_cast<HWND>(g_mainWindow.load());
}

// PostMessage returns before the message is handled, so anything lParam points to must outlive
// this call.
bool GpsPostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND wnd = GpsGetMainWindow();
    return wnd != nullptr && PostMessage(wnd, message, wParam, lParam) != FALSE;
}
