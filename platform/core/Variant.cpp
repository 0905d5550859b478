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
    g_hooks = hooks;
}

void VariantInit(VARIANTARG* pvarg)
{
    if (pvarg == nullptr)
        return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (pvarg == nullptr)
        return E_INVALIDARG;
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
            copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
            if (copy.bstrVal == nullptr)
                return E_OUTOFMEMORY;
        }
        else if (IsObject(copy.vt))
            AddRefUnknown(copy.punkVal);
    }
    else if (copy.vt & VT_ARRAY)
        return DISP_E_BADVARTYPE; // safe arrays are not used by the system
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

namespace
{
// A numeric source value, widened.
struct Number
{
    bool isInteger;
    long long i;
    double d;
};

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
        if (end == narrow.c_str() || *end != 0)
        {
            hr = DISP_E_TYPEMISMATCH;
            return false;
        }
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
    if (!std::isfinite(n.d))
        return false;
    double r = std::nearbyint(n.d); // default rounding mode: to nearest, ties to even
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return false;
    out = static_cast<long long>(r);
    return true;
}

std::wstring NumberText(double d)
{
    // The shortest text that reads back to the same double.
    char buf[40];
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d)
            break;
    }
    return std::wstring(buf, buf + std::strlen(buf));
}
} // namespace

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD, VARTYPE vt)
{
    if (pvargDest == nullptr || pvarSrc == nullptr)
        return E_INVALIDARG;
    VARIANT src = *pvarSrc; // the source may be the destination
    VARIANT result;
    VariantInit(&result);
    result.vt = vt;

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
            text = src.boolVal ? L"True" : L"False";
        else if (src.vt == VT_NULL)
            return DISP_E_TYPEMISMATCH;
        else
        {
            Number n;
            HRESULT hr;
            if (!ReadNumber(src, n, hr))
                return hr;
            if (src.vt == VT_EMPTY)
                text.clear();
            else if (n.isInteger)
                text = std::to_wstring(n.i);
            else if (src.vt == VT_R4)
            {
                // A float is shown with the digits a float holds.
                char buf[40];
                for (int precision = 1; precision <= 9; ++precision)
                {
                    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(src.fltVal));
                    if (std::strtof(buf, nullptr) == src.fltVal)
                        break;
                }
                text.assign(buf, buf + std::strlen(buf));
            }
            else
                text = NumberText(n.d);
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
            result.boolVal = (n.isInteger ? n.i != 0 : n.d != 0.0) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_R4:
        {
            double d = n.isInteger ? static_cast<double>(n.i) : n.d;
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
