// The date/time picker: one date and time (SYSTEMTIME), or none with DTS_SHOWNONE, kept inside
// an optional range. It shows the date ("yyyy-MM-dd" by default, the time with DTS_TIMEFORMAT,
// or a format set with DTM_SETFORMAT using yyyy, MM, dd, HH, mm, ss, and hh with tt for the
// 12-hour clock: 12 for midnight and noon, AM before noon, PM after). The arrow keys change the
// day (the second with DTS_TIMEFORMAT); a change made by the user sends DTN_DATETIMECHANGE.
#include "ui/ControlImpl.h"

#include <algorithm>

namespace orva_ctl
{
namespace
{
// FILETIME counts in units of 100 nanoseconds, so a second is 10,000,000 of them; UserStep scales
// its seconds by this.
constexpr unsigned long long kTicksPerSecond = 10000000ULL;

// Turns a calendar time into one 64-bit count, so that times can be compared and shifted with
// plain integer arithmetic. Fields that form no real date, such as month 13, give false and leave
// ticks untouched.
bool ToTicks(const SYSTEMTIME& st, unsigned long long& ticks)
{
    FILETIME ft{};
    if (!::SystemTimeToFileTime(&st, &ft))
        return false;
    ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return true;
}

// The way back from ToTicks: the low and high 32 bits go into the two halves of a FILETIME. False
// means the count has no calendar form.
bool FromTicks(unsigned long long ticks, SYSTEMTIME& st)
{
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    return ::FileTimeToSystemTime(&ft, &st) != FALSE;
}

struct DateTimeState
{
    HWND hwnd = nullptr;
    SYSTEMTIME value{};
    // While set, the text is empty, the arrow keys do nothing and DTM_GETSYSTEMTIME answers
    // GDT_NONE; value still holds the last time.
    bool none = false;
    // Tells which bounds count: GDTR_MIN for range[0], GDTR_MAX for range[1]. An entry whose bit
    // is clear is ignored.
    DWORD rangeFlags = 0;
    SYSTEMTIME range[2] = {};
    // Empty means the default format, chosen from the window style each time the text is built.
    std::wstring format;

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }

    std::wstring Text() const
    {
        if (none)
            return L"";
        std::wstring f = format;
        // The whole mask is compared because DTS_TIMEFORMAT is made of several bits, one of which
        // is DTS_UPDOWN; testing for any bit would take a date picker with arrows for a time
        // picker.
        if (f.empty())
            f = (Style() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT ? L"HH:mm:ss" : L"yyyy-MM-dd";
        std::wstring out;
        auto two = [](int v)
        {
            wchar_t b[8];
            swprintf(b, 8, L"%02d", v);
            return std::wstring(b);
        };
        // Tokens are matched by case at the current position, so MM is the month and mm the
        // minute; other characters are copied one by one. At 9:05, "HH:mm" gives "09", then ":",
        // then "05".
        for (size_t i = 0; i < f.size();)
        {
            auto at = [&](const wchar_t* tok) { return f.compare(i, wcslen(tok), tok) == 0; };
            if (at(L"yyyy"))
            {
                wchar_t b[8];
                swprintf(b, 8, L"%04d", value.wYear);
                out += b;
                i += 4;
            }
            else if (at(L"MM"))
                out += two(value.wMonth), i += 2;
            else if (at(L"dd"))
                out += two(value.wDay), i += 2;
            else if (at(L"HH"))
                out += two(value.wHour), i += 2;
            else if (at(L"hh"))
                out += two(value.wHour % 12 == 0 ? 12 : value.wHour % 12), i += 2; // 12-hour clock
            else if (at(L"tt"))
                out += value.wHour < 12 ? L"AM" : L"PM", i += 2;
            else if (at(L"mm"))
                out += two(value.wMinute), i += 2;
            else if (at(L"ss"))
                out += two(value.wSecond), i += 2;
            else
                out += f[i++];
        }
        return out;
    }

    // Stores the text as the window text too, so that it agrees with what Paint draws from the
    // same Text().
    void Show()
    {
        std::wstring t = Text();
        ::DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }

    // Keeps a time inside the range.
    SYSTEMTIME Clamp(const SYSTEMTIME& st) const
    {
        unsigned long long t = 0, lo = 0, hi = 0;
        // A time or a bound that cannot be converted takes no part in the comparison, and the time
        // then passes as it is.
        if (!ToTicks(st, t))
            return st;
        if ((rangeFlags & GDTR_MIN) && ToTicks(range[0], lo) && t < lo)
            return range[0];
        if ((rangeFlags & GDTR_MAX) && ToTicks(range[1], hi) && t > hi)
            return range[1];
        return st;
    }

    // Moves the value by a signed number of seconds. Working in ticks makes the calendar carry by
    // itself: 31 January plus 86400 seconds is 1 February.
    void UserStep(long long seconds)
    {
        unsigned long long t = 0;
        if (none || !ToTicks(value, t))
            return;
        long long delta = seconds * static_cast<long long>(kTicksPerSecond);
        // The count is unsigned, so a step back past zero would wrap to a huge time; such a step
        // is dropped.
        if (delta < 0 && t < static_cast<unsigned long long>(-delta))
            return;
        SYSTEMTIME next{};
        // A negative delta converted to unsigned wraps modulo 2^64, so this addition subtracts as
        // intended.
        if (!FromTicks(t + static_cast<unsigned long long>(delta), next))
            return;
        next = Clamp(next);
        value = next;
        Show();
        // Only this path notifies the parent; a value set through DTM_SETSYSTEMTIME or moved by a
        // new range sends nothing.
        NMDATETIMECHANGE nm{};
        nm.dwFlags = GDT_VALID;
        nm.st = value;
        NotifyParent(hwnd, &nm.nmhdr, DTN_DATETIMECHANGE);
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        FillSys(dc, rc, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        FrameSys(dc, rc, COLOR_WINDOWFRAME);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        std::wstring t = Text();
        RECT tr{rc.left + 3, rc.top, rc.right - 2, rc.bottom};
        ::DrawText(dc, t.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, oldFont);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case WM_CREATE:
            ::GetLocalTime(&value);
            // The value starts on a whole second.
            value.wMilliseconds = 0;
            Show();
            return 0;
        case DTM_GETSYSTEMTIME:
            // Tested before the pointer, so a caller may ask for the state of an empty picker
            // without a buffer.
            if (none)
                return GDT_NONE;
            if (!lParam)
                return GDT_ERROR;
            *reinterpret_cast<SYSTEMTIME*>(lParam) = value;
            return GDT_VALID;
        case DTM_SETSYSTEMTIME:
        {
            if (wParam == GDT_NONE)
            {
                if (!(Style() & DTS_SHOWNONE))
                    return FALSE;
                none = true;
                Show();
                return TRUE;
            }
            auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
            unsigned long long t = 0;
            // Converted only as a check: a time that is no real date is refused before it can
            // replace the value.
            if (wParam != GDT_VALID || !st || !ToTicks(*st, t))
                return FALSE;
            value = Clamp(*st);
            none = false;
            Show();
            return TRUE;
        }
        case DTM_GETRANGE:
            if (lParam)
            {
                auto* r = reinterpret_cast<SYSTEMTIME*>(lParam);
                r[0] = range[0];
                r[1] = range[1];
            }
            return static_cast<LRESULT>(rangeFlags);
        case DTM_SETRANGE:
        {
            auto* r = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // A null pointer removes the range: the old bounds stay stored, but no flag refers to
            // them.
            rangeFlags = r ? static_cast<DWORD>(wParam) & (GDTR_MIN | GDTR_MAX) : 0;
            if (r)
            {
                range[0] = r[0];
                range[1] = r[1];
            }
            // An empty picker needs no adjustment here, because the message that gives it a time
            // again clamps that time.
            if (!none)
            {
                value = Clamp(value);
                Show();
            }
            return TRUE;
        }
        case DTM_SETFORMAT:
            format = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            Show();
            return TRUE;
        case WM_GETDLGCODE:
            // Makes CDialog::IsDialogMessage leave the arrow keys to this control instead of
            // moving the focus.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
        {
            bool time = (Style() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
            // In seconds: 86400 is one day.
            long long step = time ? 1 : 86400;
            if (wParam == VK_UP || wParam == VK_RIGHT)
                UserStep(step);
            else if (wParam == VK_DOWN || wParam == VK_LEFT)
                UserStep(-step);
            return 0;
        }
        case WM_LBUTTONDOWN:
            ::SetFocus(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Reported as erased, since Paint fills the whole client area itself.
            return 1;
        case WM_PAINT:
            return PaintClient(
                hwnd, [this](HDC dc) { Paint(dc); }, false);
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

void RegisterDateTimeClass()
{
    RegisterControlClass(DATETIMEPICK_CLASS, &StateProc<DateTimeState>);
}
} // namespace orva_ctl
