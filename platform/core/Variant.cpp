/*
 * Allocates length-prefixed strings, and clears, copies and converts tagged values that may own
 * such a string or an object reference. A conversion normally passes through one common form:
 * ReadNumber widens the source to a Number, and the branch for the target type checks the range
 * and narrows it, or writes it as text. VariantCopy and VariantChangeType build the new value in a
 * local variable and clear the destination last, so a failure leaves the destination as it was.
 * The object hooks are shared by the whole process without a lock, so install them before other
 * threads use variants.
 */
#include "core/Variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <string>

namespace
{
OrvaUnknownHooks g_hooks{nullptr, nullptr};

// A BSTR block: the 32-bit byte length, then the characters and a terminating 0. The length
// field sits directly in front of the characters.
struct BstrHeader
{
    std::uint32_t reserved; // keeps the characters aligned for wchar_t on every host
    std::uint32_t byteLength;
};

// Stepping back one whole header works only for pointers made by SysAllocStringLen; for a plain
// wchar_t array this would point at unrelated memory in front of it.
BstrHeader* HeaderOf(BSTR bstr)
{
    return reinterpret_cast<BstrHeader*>(bstr) - 1;
}

void AddRefUnknown(IUnknown* p)
{
    if (p && g_hooks.addRef)
        g_hooks.addRef(p);
}
void ReleaseUnknown(IUnknown* p)
{
    if (p && g_hooks.release)
        g_hooks.release(p);
}

bool IsObject(VARTYPE vt)
{
    return vt == VT_DISPATCH || vt == VT_UNKNOWN;
}
} // namespace

BSTR SysAllocStringLen(const wchar_t* pch, UINT len)
{
    // Rejects lengths whose block, header and terminator included, would not fit in 32 bits, which
    // also keeps byteLength from wrapping. With a 4-byte wchar_t the limit is (4294967295 - 8) / 4
    // - 1 = 1073741820 characters.
    if (len > (std::numeric_limits<std::uint32_t>::max() - sizeof(BstrHeader)) / sizeof(wchar_t) - 1)
        return nullptr;
    size_t bytes = sizeof(BstrHeader) + (static_cast<size_t>(len) + 1) * sizeof(wchar_t);
    void* block = std::malloc(bytes);
    if (block == nullptr)
        return nullptr;
    auto* header = static_cast<BstrHeader*>(block);
    header->reserved = 0;
    header->byteLength = static_cast<std::uint32_t>(len * sizeof(wchar_t));
    auto* text = reinterpret_cast<wchar_t*>(header + 1);
    if (pch)
        std::wmemcpy(text, pch, len);
    else
        std::wmemset(text, 0, len);
    text[len] = 0;
    return text;
}

BSTR SysAllocString(const wchar_t* psz)
{
    if (psz == nullptr)
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(std::wcslen(psz)));
}

BOOL SysReAllocString(BSTR* pbstr, const wchar_t* psz)
{
    if (pbstr == nullptr)
        return FALSE;
    // The copy is made before the old string is freed, so psz may point into *pbstr itself. A null
    // psz is not a failure: it frees the old string and stores null.
    BSTR copy = SysAllocString(psz);
    if (copy == nullptr && psz != nullptr)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = copy;
    return TRUE;
}

void SysFreeString(BSTR bstr)
{
    if (bstr)
        std::free(HeaderOf(bstr));
}

UINT SysStringLen(BSTR bstr)
{
    return bstr ? HeaderOf(bstr)->byteLength / sizeof(wchar_t) : 0;
}
UINT SysStringByteLen(BSTR bstr)
{
    return bstr ? HeaderOf(bstr)->byteLength : 0;
}

void OrvaSetUnknownHooks(const OrvaUnknownHooks& hooks)
{
    // A reference copied while no addRef hook was set is not counted, so releasing it later
    // through a hook would take one count too many.
    g_hooks = hooks;
}

void VariantInit(VARIANTARG* pvarg)
{
    if (pvarg == nullptr)
        return;
    // Nothing is freed here, so a BSTR already held would leak. Zeroing the whole struct also
    // makes bstrVal and punkVal null, which VariantChangeType relies on.
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (pvarg == nullptr)
        return E_INVALIDARG;
    // With VT_BYREF the variant merely points at storage held elsewhere, so the string or object
    // behind it is left alone; the variant itself is still reset.
    if ((pvarg->vt & (VT_BYREF | VT_ARRAY)) == 0)
    {
        if (pvarg->vt == VT_BSTR)
            SysFreeString(pvarg->bstrVal);
        else if (IsObject(pvarg->vt))
            ReleaseUnknown(pvarg->punkVal);
    }
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (pvargDest == nullptr || pvargSrc == nullptr)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    VARIANT copy = *pvargSrc;
    if ((copy.vt & (VT_BYREF | VT_ARRAY)) == 0)
    {
        if (copy.vt == VT_BSTR && pvargSrc->bstrVal != nullptr)
        {
            // Copying by stored length keeps zeros inside the text. A null BSTR skips this branch
            // and stays null, so it is not mistaken for a failed allocation.
            copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
            if (copy.bstrVal == nullptr)
                return E_OUTOFMEMORY;
        }
        else if (IsObject(copy.vt))
            AddRefUnknown(copy.punkVal);
    }
    else if (copy.vt & VT_ARRAY)
        return DISP_E_BADVARTYPE; // safe arrays are not used by the system
    // Clearing waits until the new reference is added. If both variants hold the same object with
    // a count of one, releasing first could destroy it.
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

namespace
{
// A numeric source value, widened.
struct Number
{
    // Selects the meaningful member: i when true, d when false. Integers stay apart because a
    // double holds them exactly only up to 2^53.
    bool isInteger;
    long long i;
    double d;
};

// On failure returns false with the reason in hr and leaves n unset. Types without a case, among
// them VT_NULL, objects and anything flagged VT_BYREF, end as DISP_E_TYPEMISMATCH.
bool ReadNumber(const VARIANT& v, Number& n, HRESULT& hr)
{
    hr = S_OK;
    switch (v.vt)
    {
    case VT_EMPTY:
        n = {true, 0, 0.0};
        return true;
    case VT_I1:
        n = {true, v.cVal, 0.0};
        return true;
    case VT_UI1:
        n = {true, v.bVal, 0.0};
        return true;
    case VT_I2:
        n = {true, v.iVal, 0.0};
        return true;
    case VT_UI2:
        n = {true, v.uiVal, 0.0};
        return true;
    case VT_I4:
        n = {true, v.lVal, 0.0};
        return true;
    case VT_UI4:
        n = {true, static_cast<long long>(v.ulVal), 0.0};
        return true;
    case VT_INT:
        n = {true, v.intVal, 0.0};
        return true;
    case VT_UINT:
        n = {true, static_cast<long long>(v.uintVal), 0.0};
        return true;
    case VT_I8:
        n = {true, v.llVal, 0.0};
        return true;
    case VT_UI8:
        if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<long long>::max()))
        {
            n = {false, 0, static_cast<double>(v.ullVal)};
            return true;
        }
        n = {true, static_cast<long long>(v.ullVal), 0.0};
        return true;
    case VT_BOOL:
        n = {true, v.boolVal ? -1 : 0, 0.0};
        return true;
    case VT_R4:
        n = {false, 0, v.fltVal};
        return true;
    case VT_R8:
    case VT_DATE:
        n = {false, 0, v.dblVal};
        return true;
    case VT_CY:
        n = {false, 0, static_cast<double>(v.cyVal.int64) / 10000.0};
        return true;
    case VT_BSTR:
    {
        std::wstring text = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
        size_t b = text.find_first_not_of(L" \t");
        size_t e = text.find_last_not_of(L" \t");
        text = b == std::wstring::npos ? std::wstring() : text.substr(b, e - b + 1);
        if (text == L"True" || text == L"true" || text == L"TRUE")
        {
            n = {true, -1, 0.0};
            return true;
        }
        if (text == L"False" || text == L"false" || text == L"FALSE")
        {
            n = {true, 0, 0.0};
            return true;
        }
        if (text.empty())
        {
            hr = DISP_E_TYPEMISMATCH;
            return false;
        }
        // Only plain decimal numbers: digits, sign, point and exponent (no hex, inf or nan).
        if (text.find_first_not_of(L"0123456789+-.eE") != std::wstring::npos)
        {
            hr = DISP_E_TYPEMISMATCH;
            return false;
        }
        std::string narrow(text.begin(), text.end());
        errno = 0;
        char* end = nullptr;
        double d = std::strtod(narrow.c_str(), &end);
        // The character filter still admits "1.2.3" or a lone "-", so strtod has to consume the
        // whole text; for "1.2.3" it stops at the second point and the text is refused.
        if (end == narrow.c_str() || *end != 0)
        {
            hr = DISP_E_TYPEMISMATCH;
            return false;
        }
        // ERANGE can also report underflow; the infinity test limits the failure to values too
        // large, so "1e400" overflows while "1e-400" is accepted.
        if (errno == ERANGE && std::isinf(d))
        {
            hr = DISP_E_OVERFLOW;
            return false;
        }
        n = {false, 0, d};
        return true;
    }
    default:
        hr = DISP_E_TYPEMISMATCH;
        return false;
    }
}

// Rounds half to even, as the automation conversions do when a real becomes an integer.
bool ToInteger(const Number& n, long long lo, long long hi, long long& out)
{
    if (n.isInteger)
    {
        if (n.i < lo || n.i > hi)
            return false;
        out = n.i;
        return true;
    }
    // NaN has to go first: it would pass both range comparisons below, and casting it to an
    // integer is undefined.
    if (!std::isfinite(n.d))
        return false;
    double r = std::nearbyint(n.d); // default rounding mode: to nearest, ties to even
    // The range is tested after rounding: for VT_UI1, 255.4 becomes 255 and passes, while 255.5
    // goes to the even 256 and fails.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return false;
    out = static_cast<long long>(r);
    return true;
}

// Reals are written with 15 significant digits (7 for VT_R4), as the automation conversions do.
std::wstring NumberText(double d, int digits)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    return std::wstring(buf, buf + std::strlen(buf));
}

// A date (days since 30 December 1899, the fraction the time of day) as M/D/YYYY h:mm:ss AM/PM;
// the date alone when there is no time, the time alone on day 0.
bool DateText(double date, std::wstring& out)
{
    if (!std::isfinite(date) || date < -657434.0 || date >= 2958466.0)
        return false;
    double day = std::floor(date);
    double frac = date - day;
    if (date < 0 && frac > 0)
    {
        // Negative dates count the day backward and the time forward: -1.25 is 29 Dec 1899 06:00.
        day = std::ceil(date);
        frac = day - date;
    }
    long long seconds = static_cast<long long>(std::llround(frac * 86400.0));
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.91 seconds, which becomes
    // 86400 and then midnight of the next day.
    if (seconds >= 86400)
    {
        seconds -= 86400;
        day += 1;
    }
    // Civil date from a day count (days since 1970-01-01 algorithm, shifted from 1899-12-30).
    long long z = static_cast<long long>(day) - 25569 + 719468;
    // Counts in 400-year eras of 146097 days, with years starting on 1 March so that the leap day
    // comes last. Day 25569 gives z = 719468, era 4, doe 135080, yoe 369 and doy 306; mp is then
    // 10, d is 1 and m is 1.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so the calendar year is one higher: 1969
    // becomes 1970 in the example above.
    if (m <= 2)
        ++y;
    char buf[96];
    int h = static_cast<int>(seconds / 3600), mi = static_cast<int>(seconds / 60 % 60),
        se = static_cast<int>(seconds % 60);
    int h12 = h % 12 == 0 ? 12 : h % 12;
    const char* ampm = h < 12 ? "AM" : "PM";
    if (day == 0)
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, mi, se, ampm);
    else if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%lld/%lld/%lld", m, d, y);
    else
        std::snprintf(buf, sizeof buf, "%lld/%lld/%lld %d:%02d:%02d %s", m, d, y, h12, mi, se, ampm);
    out.assign(buf, buf + std::strlen(buf));
    return true;
}
} // namespace

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD wFlags, VARTYPE vt)
{
    if (pvargDest == nullptr || pvarSrc == nullptr)
        return E_INVALIDARG;
    VARIANT src = *pvarSrc; // the source may be the destination
    VARIANT result;
    // The zeroed payload matters: vt is set next, and on the same-type path VariantCopy clears
    // result, where it must find a null pointer and not a stray one to free.
    VariantInit(&result);
    result.vt = vt;

    // Tested first so that types ReadNumber refuses, such as VT_NULL or an object, can still be
    // converted to themselves.
    if (vt == src.vt)
    {
        HRESULT hr = VariantCopy(&result, &src);
        if (FAILED(hr))
            return hr;
    }
    else if (vt == VT_BSTR)
    {
        std::wstring text;
        if (src.vt == VT_BOOL)
        {
            if (wFlags & VARIANT_ALPHABOOL)
                text = src.boolVal ? L"True" : L"False";
            else
                text = src.boolVal ? L"-1" : L"0";
        }
        else if (src.vt == VT_DATE)
        {
            if (!DateText(src.date, text))
                return DISP_E_OVERFLOW;
        }
        else
        {
            Number n;
            HRESULT hr;
            if (!ReadNumber(src, n, hr))
                return hr;
            // ReadNumber reports VT_EMPTY as the integer 0, so without this case the text would be
            // "0".
            if (src.vt == VT_EMPTY)
                text.clear();
            else if (n.isInteger)
                text = std::to_wstring(n.i);
            else
                text = NumberText(n.d, src.vt == VT_R4 ? 7 : 15);
        }
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (result.bstrVal == nullptr)
            return E_OUTOFMEMORY;
    }
    else
    {
        Number n;
        HRESULT hr;
        if (!ReadNumber(src, n, hr))
            return hr;
        long long v = 0;
        switch (vt)
        {
        case VT_EMPTY:
            break;
        case VT_I1:
            if (!ToInteger(n, -128, 127, v))
                return DISP_E_OVERFLOW;
            result.cVal = static_cast<char>(v);
            break;
        case VT_UI1:
            if (!ToInteger(n, 0, 255, v))
                return DISP_E_OVERFLOW;
            result.bVal = static_cast<BYTE>(v);
            break;
        case VT_I2:
            if (!ToInteger(n, -32768, 32767, v))
                return DISP_E_OVERFLOW;
            result.iVal = static_cast<SHORT>(v);
            break;
        case VT_UI2:
            if (!ToInteger(n, 0, 65535, v))
                return DISP_E_OVERFLOW;
            result.uiVal = static_cast<USHORT>(v);
            break;
        case VT_I4:
        case VT_INT:
            if (!ToInteger(n, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max(), v))
                return DISP_E_OVERFLOW;
            result.lVal = static_cast<LONG>(v);
            break;
        case VT_UI4:
        case VT_UINT:
            if (!ToInteger(n, 0, std::numeric_limits<std::uint32_t>::max(), v))
                return DISP_E_OVERFLOW;
            result.ulVal = static_cast<ULONG>(v);
            break;
        case VT_I8:
            if (!ToInteger(n, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
                           v))
                return DISP_E_OVERFLOW;
            result.llVal = v;
            break;
        case VT_UI8:
            if (!ToInteger(n, 0, std::numeric_limits<long long>::max(), v))
                return DISP_E_OVERFLOW;
            result.ullVal = static_cast<ULONGLONG>(v);
            break;
        case VT_BOOL:
            // No rounding applies: 0.4 is non-zero and gives VARIANT_TRUE, although it would
            // become 0 as an integer.
            result.boolVal = (n.isInteger ? n.i != 0 : n.d != 0.0) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_R4:
        {
            double d = n.isInteger ? static_cast<double>(n.i) : n.d;
            // Infinities and NaN are let through to the float; a finite value too large for it,
            // such as 1e39, fails.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                return DISP_E_OVERFLOW;
            result.fltVal = static_cast<float>(d);
            break;
        }
        case VT_R8:
        case VT_DATE:
            result.dblVal = n.isInteger ? static_cast<double>(n.i) : n.d;
            break;
        case VT_CY:
        {
            double d = (n.isInteger ? static_cast<double>(n.i) : n.d) * 10000.0;
            // 9.2e18 lies just under 2^63 (about 9.223e18), so the cast below stays within 64
            // bits. A value of 2.5 is stored as 25000.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return DISP_E_OVERFLOW;
            result.cyVal.int64 = static_cast<long long>(std::nearbyint(d));
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    VariantClear(pvargDest); // frees the source's own value when converting in place
    *pvargDest = result;
    return S_OK;
}
