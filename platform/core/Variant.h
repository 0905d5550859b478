// Automation values: BSTR (a length-prefixed wide string) and VARIANT (a typed value), with the
// functions the file-filter entry points and the script interpreter use.
//
// A BSTR points at its first character; the length in bytes is stored in front of it as a
// 32-bit value, and a 0 character follows the text. On the host the characters are wchar_t.
// Only SysAlloc* make BSTRs, and only SysFreeString frees them.
#pragma once

#include "core/WinTypes.h"

using BSTR = wchar_t*;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using SCODE = std::int32_t;
struct IUnknown;
struct IDispatch;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0fff
};

// Currency: a 64-bit integer scaled by 10000.
union CY
{
    LONGLONG int64;
};

struct tagVARIANT;
using VARIANT = tagVARIANT;
using VARIANTARG = tagVARIANT;
using LPVARIANT = tagVARIANT*;

struct tagVARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        tagVARIANT* pvarVal;
        PVOID byref;
    };
};

// A new BSTR holding a copy of psz (null: null).
BSTR SysAllocString(const wchar_t* psz);
// A new BSTR of len characters copied from pch (null pch: the characters are zero).
BSTR SysAllocStringLen(const wchar_t* pch, UINT len);
// Replaces *pbstr with a new copy of psz; FALSE (and *pbstr unchanged) when out of memory.
BOOL SysReAllocString(BSTR* pbstr, const wchar_t* psz);
void SysFreeString(BSTR bstr);
// The length in characters (0 for null).
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (the BSTR of VT_BSTR; a reference of VT_DISPATCH/VT_UNKNOWN is
// released through the hook below) and sets it to VT_EMPTY.
HRESULT VariantClear(VARIANTARG* pvarg);
// A deep copy: BSTRs are duplicated and object references added.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);

// Converts pvarSrc to type vt into pvargDest (which may be the same variant). Supported:
// - between the numeric types (VT_I1..VT_UI8, VT_INT, VT_UINT, VT_R4, VT_R8, VT_BOOL, VT_CY and
//   VT_DATE as its day number); reals become integers rounded half to even; true is -1;
// - to VT_BSTR: integers in decimal, VT_R8 with 15 and VT_R4 with 7 significant digits ("%G":
//   0.1 -> "0.1", 1e20 -> "1E+20"), VT_BOOL as "-1"/"0" (with VARIANT_ALPHABOOL "True"/"False"),
//   VT_DATE as "M/D/YYYY h:mm:ss AM" (date or time alone when the other part is 0), VT_EMPTY as "";
// - from VT_BSTR: decimal numbers (blanks around them allowed) and "True"/"False";
// - VT_EMPTY to 0.
// Results out of the target's range fail with DISP_E_OVERFLOW; texts that are not numbers, VT_NULL,
// VT_ERROR and object types with DISP_E_TYPEMISMATCH. On failure the destination is unchanged.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, WORD wFlags, VARTYPE vt);

#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005u)
#define DISP_E_OVERFLOW static_cast<HRESULT>(0x8002000Au)
#define DISP_E_BADVARTYPE static_cast<HRESULT>(0x80020008u)
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02

// Object references in variants: the automation layer installs how a reference is added and
// released (IUnknown is opaque to the core). Without hooks references are not counted.
struct OrvaUnknownHooks
{
    void (*addRef)(IUnknown*);
    void (*release)(IUnknown*);
};
void OrvaSetUnknownHooks(const OrvaUnknownHooks& hooks);
