/*
 * Stores script values and converts them between number, text, object and boolean on demand. A
 * write goes from CBasicVariable to its current or given item, which replaces the content of its
 * VARIANT, and then through Changed, which raises the bound watch event. Reads convert at call
 * time and leave the stored type alone. A CBasicVariable keeps at least one item and a current
 * index inside the list, so access to the current item needs no test. Each item owns the string or
 * object reference in its VARIANT.
 */
#include "basic/CBasicVariable.h"

#include "basic/COrvaBasic.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>

namespace
{
// Truncation toward zero that stays defined for values a 32-bit integer cannot hold.
long TruncToLong(double d)
{
    // NaN fails both range tests below, so without this line it would reach the cast, whose result
    // is then undefined. Ordinary values lose their fraction: -2.7 gives -2, while 3e9 is held at
    // 2147483647.
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647L;
    // The limit is written as a subtraction because 2147483648 does not fit a 32-bit long before
    // the minus sign applies.
    if (d <= -2147483648.0)
        return -2147483647L - 1;
    return static_cast<long>(d);
}

CString FormatLong(long n)
{
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%i", static_cast<int>(n));
    return CString(buf);
}

CString FormatDouble(double d)
{
    // "%f" of a huge number needs up to 310 digits.
    wchar_t buf[400];
    // Six decimals are printed whatever the value, so 2.5 reads as "2.500000".
    std::swprintf(buf, 400, L"%f", d);
    return CString(buf);
}
} // namespace

long BasicTruncToLong(double d)
{
    return TruncToLong(d);
}

// ---------------------------------------------------------------------------------------------
// CVarBase

CVarBase::CVarBase()
{
    VariantInit(&m_value);
}

CVarBase::CVarBase(const wchar_t* psz) : CVarBase()
{
    SetValue(psz);
}

CVarBase::CVarBase(const CString& str) : CVarBase()
{
    SetValue(str);
}

CVarBase::CVarBase(double d) : CVarBase()
{
    SetValue(d);
}

CVarBase::CVarBase(long n) : CVarBase()
{
    SetValue(n);
}

CVarBase::CVarBase(bool b) : CVarBase()
{
    SetValue(b);
}

CVarBase::CVarBase(IDispatch* pDisp) : CVarBase()
{
    SetValue(pDisp);
}

CVarBase::CVarBase(const CVarBase& other)
{
    VariantInit(&m_value);
    VariantCopy(&m_value, &other.m_value);
}

// Must stay noexcept: a growing vector would otherwise copy its items, and copies lose their field
// names.
CVarBase::CVarBase(CVarBase&& other) noexcept
    : m_strFieldName(std::move(other.m_strFieldName)), m_value(other.m_value),
      m_strBuffer(std::move(other.m_strBuffer))
{
    // Both variants now hold the same string or object pointer; emptying the source keeps its
    // destructor from releasing it.
    VariantInit(&other.m_value);
}

CVarBase::~CVarBase()
{
    VariantClear(&m_value);
}

CVarBase& CVarBase::operator=(const CVarBase& other)
{
    if (this != &other)
    {
        VARIANT tmp;
        VariantInit(&tmp);
        VariantCopy(&tmp, &other.m_value);
        VariantClear(&m_value);
        // This plain struct copy hands tmp's string or reference to the item, so tmp must not be
        // cleared afterwards.
        m_value = tmp;
        m_strBuffer = other.m_strBuffer;
    }
    return *this;
}

CVarBase& CVarBase::operator=(CVarBase&& other) noexcept
{
    if (this != &other)
    {
        VariantClear(&m_value);
        m_value = other.m_value;
        VariantInit(&other.m_value);
        m_strFieldName = std::move(other.m_strFieldName);
        m_strBuffer = std::move(other.m_strBuffer);
    }
    return *this;
}

void CVarBase::Clear()
{
    // Frees a string or releases an object and leaves VT_EMPTY, which GetType reports as
    // VAR_UNSET.
    VariantClear(&m_value);
}

void CVarBase::SetValue(const wchar_t* psz)
{
    // The new string is allocated before Clear because psz may point into the text this item
    // already holds. A null pointer stores empty text, so the item still counts as set.
    BSTR b = SysAllocString(psz ? psz : L"");
    Clear();
    m_value.vt = VT_BSTR;
    m_value.bstrVal = b;
}

void CVarBase::SetValue(const CString& str)
{
    // Passing the length keeps zero characters inside the text, where SysAllocString would stop at
    // the first one.
    BSTR b = SysAllocStringLen(static_cast<LPCTSTR>(str), static_cast<UINT>(str.GetLength()));
    Clear();
    m_value.vt = VT_BSTR;
    m_value.bstrVal = b;
}

void CVarBase::SetValue(double d)
{
    // A double owns nothing, so repeated numeric writes can overwrite it directly; any other type
    // is released first.
    if (m_value.vt != VT_R8)
        Clear();
    m_value.vt = VT_R8;
    m_value.dblVal = d;
}

void CVarBase::SetValue(long n)
{
    if (m_value.vt != VT_I4)
        Clear();
    m_value.vt = VT_I4;
    m_value.lVal = static_cast<LONG>(n);
}

void CVarBase::SetValue(bool b)
{
    Clear();
    m_value.vt = VT_BOOL;
    m_value.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}

void CVarBase::SetValue(IDispatch* pDisp)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = pDisp;
    // VariantCopy adds the reference of the stored object.
    VARIANT tmp;
    VariantInit(&tmp);
    // The new reference is taken before Clear. If the item already held the last reference to this
    // same object, clearing first would destroy it.
    VariantCopy(&tmp, &v);
    Clear();
    m_value = tmp;
}

void CVarBase::SetValue(const CVarBase& other)
{
    if (this == &other)
        return;
    VARIANT tmp;
    VariantInit(&tmp);
    VariantCopy(&tmp, &other.m_value);
    Clear();
    m_value = tmp;
}

bool CVarBase::SetValue(const VARIANT& var)
{
    // These flags mean that the variant holds a pointer to data instead of the value itself.
    if (var.vt & (VT_ARRAY | VT_BYREF))
        return false;
    switch (var.vt)
    {
    case VT_I2:
        SetValue(static_cast<long>(var.iVal));
        return true;
    case VT_I4:
        SetValue(static_cast<long>(var.lVal));
        return true;
    case VT_UI2:
        SetValue(static_cast<long>(var.uiVal));
        return true;
    case VT_UI4:
        // Values above 2147483647 keep their 32 bits and turn negative: 4294967295 is stored as
        // -1.
        SetValue(static_cast<long>(static_cast<LONG>(var.ulVal)));
        return true;
    case VT_INT:
        SetValue(static_cast<long>(var.intVal));
        return true;
    case VT_UINT:
        SetValue(static_cast<long>(static_cast<INT>(var.uintVal)));
        return true;
    case VT_R4:
        SetValue(static_cast<double>(var.fltVal));
        return true;
    case VT_R8:
        SetValue(var.dblVal);
        return true;
    case VT_BSTR:
        SetValue(CString(var.bstrVal ? static_cast<const wchar_t*>(var.bstrVal) : L""));
        return true;
    case VT_DISPATCH:
        SetValue(var.pdispVal);
        return true;
    case VT_BOOL:
        SetValue(var.boolVal != VARIANT_FALSE);
        return true;
    default:
        return false;
    }
}

BASICVARTYPE CVarBase::GetType() const
{
    switch (m_value.vt)
    {
    // Booleans count as numbers for scripts, although GetStringValue gives them as words and
    // Increment refuses them.
    case VT_I4:
    case VT_R8:
    case VT_BOOL:
        return VAR_NUMBER;
    case VT_BSTR:
        return VAR_STRING;
    case VT_DISPATCH:
        return VAR_OBJECT;
    default:
        return VAR_UNSET;
    }
}

CString CVarBase::GetStringValue() const
{
    switch (m_value.vt)
    {
    case VT_I4:
        return FormatLong(m_value.lVal);
    case VT_R8:
        return FormatDouble(m_value.dblVal);
    case VT_BSTR:
        // The stored length is used, not the first zero character, matching how SetValue keeps the
        // text.
        return m_value.bstrVal ? CString(static_cast<const wchar_t*>(m_value.bstrVal),
                                         static_cast<int>(SysStringLen(m_value.bstrVal)))
                               : CString();
    case VT_DISPATCH:
        // An object reads as the low 32 bits of its address. The two numeric getters cut it the
        // same way, so all three agree.
        return FormatLong(static_cast<long>(reinterpret_cast<std::intptr_t>(m_value.pdispVal)));
    case VT_BOOL:
        return CString(m_value.boolVal ? L"True" : L"False");
    default:
        return CString();
    }
}

double CVarBase::GetDoubleValue() const
{
    switch (m_value.vt)
    {
    case VT_I4:
        return m_value.lVal;
    case VT_R8:
        return m_value.dblVal;
    case VT_BSTR:
        // Parsing stops at the first character that does not fit, so "12abc" gives 12 and text
        // without a leading number gives 0.
        return m_value.bstrVal ? std::wcstod(m_value.bstrVal, nullptr) : 0.0;
    case VT_DISPATCH:
        return static_cast<double>(static_cast<LONG>(reinterpret_cast<std::intptr_t>(m_value.pdispVal)));
    // VARIANT_TRUE is stored as -1, but scripts see 1.
    case VT_BOOL:
        return m_value.boolVal ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

long CVarBase::GetLongValue() const
{
    switch (m_value.vt)
    {
    case VT_I4:
        return m_value.lVal;
    case VT_R8:
        return TruncToLong(m_value.dblVal);
    case VT_BSTR:
    {
        if (!m_value.bstrVal)
            return 0;
        // Only leading decimal digits count: "1e3" gives 1 here but 1000 from GetDoubleValue. The
        // cast below keeps the low 32 bits, so "4294967296" gives 0.
        long long n = std::wcstoll(m_value.bstrVal, nullptr, 10);
        return static_cast<long>(static_cast<LONG>(n));
    }
    case VT_DISPATCH:
        return static_cast<LONG>(reinterpret_cast<std::intptr_t>(m_value.pdispVal));
    case VT_BOOL:
        return m_value.boolVal ? 1 : 0;
    default:
        return 0;
    }
}

IDispatch* CVarBase::GetObjectValue() const
{
    return m_value.vt == VT_DISPATCH ? m_value.pdispVal : nullptr;
}

bool CVarBase::Increment()
{
    if (m_value.vt == VT_I4)
    {
        // Unsigned addition makes 2147483647 wrap to -2147483648 instead of overflowing a signed
        // integer, which is undefined.
        m_value.lVal = static_cast<LONG>(static_cast<std::uint32_t>(m_value.lVal) + 1u);
        return true;
    }
    if (m_value.vt == VT_R8)
    {
        m_value.dblVal += 1.0;
        return true;
    }
    return false;
}

wchar_t* CVarBase::GetStringBuffer(int nLength)
{
    // The caller writes into a separate copy; the item keeps its old value until
    // ReleaseStringBuffer stores the copy back.
    m_strBuffer = GetStringValue();
    // A request shorter than the present text is raised to the text's length.
    int n = nLength > m_strBuffer.GetLength() ? nLength : m_strBuffer.GetLength();
    return m_strBuffer.GetBuffer(n);
}

void CVarBase::ReleaseStringBuffer()
{
    m_strBuffer.ReleaseBuffer();
    // The item becomes text here, even if it held a number or an object before.
    SetValue(m_strBuffer);
}

// ---------------------------------------------------------------------------------------------
// CBasicVariable

CBasicVariable::CBasicVariable() : m_RefCell{0, 0}, m_Items(1), m_nCurIndex(0), m_pWatch(nullptr) {}

CBasicVariable::CBasicVariable(const CString& str) : CBasicVariable()
{
    m_Items[0].SetValue(str);
}

CBasicVariable::CBasicVariable(const wchar_t* psz) : CBasicVariable()
{
    m_Items[0].SetValue(psz);
}

CBasicVariable::CBasicVariable(double d) : CBasicVariable()
{
    m_Items[0].SetValue(d);
}

CBasicVariable::CBasicVariable(int n) : CBasicVariable()
{
    m_Items[0].SetValue(static_cast<long>(n));
}

CBasicVariable::CBasicVariable(unsigned long n) : CBasicVariable()
{
    m_Items[0].SetValue(static_cast<long>(static_cast<LONG>(n)));
}

CBasicVariable::CBasicVariable(bool b) : CBasicVariable()
{
    m_Items[0].SetValue(b);
}

// The watch binding is not copied, so the argument copy that EventThrow makes from a watched value
// raises no events of its own.
CBasicVariable::CBasicVariable(const CBasicVariable& other) : CBasicVariable()
{
    m_Items = other.m_Items; // item copies drop field names and buffers
    m_nCurIndex = other.m_nCurIndex;
    m_RefCell[0] = other.m_RefCell[0];
    m_RefCell[1] = other.m_RefCell[1];
}

void CBasicVariable::Changed()
{
    // RaiseWatch looks the pointer up among the live interpreters before using it and does nothing
    // for one that is gone.
    if (m_pWatch)
        COrvaBasic::RaiseWatch(m_pWatch, m_strWatchEvent, this);
}

void CBasicVariable::Set(const CBasicVariable& other)
{
    if (this != &other)
    {
        // The copy is built aside and swapped in, so the old items stay in place until all the new
        // ones exist.
        std::vector<CVarBase> items;
        items.reserve(other.m_Items.size());
        for (const CVarBase& it : other.m_Items)
            items.emplace_back(it);
        m_Items.swap(items);
        m_nCurIndex = other.m_nCurIndex;
        m_RefCell[0] = other.m_RefCell[0];
        m_RefCell[1] = other.m_RefCell[1];
    }
    Changed();
}

void CBasicVariable::SetValue(const CString& str)
{
    m_Items[m_nCurIndex].SetValue(str);
    Changed();
}

void CBasicVariable::SetValue(const wchar_t* psz)
{
    m_Items[m_nCurIndex].SetValue(psz);
    Changed();
}

void CBasicVariable::SetValue(double d)
{
    m_Items[m_nCurIndex].SetValue(d);
    Changed();
}

void CBasicVariable::SetValue(int n)
{
    m_Items[m_nCurIndex].SetValue(static_cast<long>(n));
    Changed();
}

void CBasicVariable::SetValue(bool b)
{
    m_Items[m_nCurIndex].SetValue(b);
    Changed();
}

void CBasicVariable::SetValue(IDispatch* pDisp)
{
    m_Items[m_nCurIndex].SetValue(pDisp);
    Changed();
}

bool CBasicVariable::SetValue(const VARIANT& var)
{
    // A refused variant leaves the item as it was, so no watch event is raised.
    if (!m_Items[m_nCurIndex].SetValue(var))
        return false;
    Changed();
    return true;
}

void CBasicVariable::SetValue(const CBasicVariable& other)
{
    CVarBase& dst = m_Items[m_nCurIndex];
    // Only the current items take part; the other items of both values stay out of it. Assigning a
    // variable to itself changes nothing but still raises the watch.
    dst.SetValue(other.m_Items[other.m_nCurIndex]);
    Changed();
}

void CBasicVariable::SetValue(const CString& str, int nIndex)
{
    // The current index does not move, so later scalar reads still use the former item.
    m_Items[static_cast<size_t>(nIndex)].SetValue(str);
    Changed();
}

void CBasicVariable::SetValue(const wchar_t* psz, int nIndex)
{
    m_Items[static_cast<size_t>(nIndex)].SetValue(psz);
    Changed();
}

void CBasicVariable::SetValue(double d, int nIndex)
{
    m_Items[static_cast<size_t>(nIndex)].SetValue(d);
    Changed();
}

void CBasicVariable::SetValue(int n, int nIndex)
{
    m_Items[static_cast<size_t>(nIndex)].SetValue(static_cast<long>(n));
    Changed();
}

void CBasicVariable::SetValue(IDispatch* pDisp, int nIndex)
{
    m_Items[static_cast<size_t>(nIndex)].SetValue(pDisp);
    Changed();
}

int CBasicVariable::AddBuilt(CVarBase&& item)
{
    int index;
    // The lone unset item of a new variable is filled before the list grows: the first add returns
    // 0, the second 1. With two or more items the list counts as set, even if all are unset.
    if (!IsSet())
    {
        m_Items[0] = std::move(item);
        index = 0;
    }
    else
    {
        m_Items.push_back(std::move(item));
        index = static_cast<int>(m_Items.size()) - 1;
    }
    Changed();
    return index;
}

int CBasicVariable::AddItem()
{
    // Unlike the overloads that take a value, this one appends even when the only item is still
    // unset.
    m_Items.emplace_back();
    Changed();
    return static_cast<int>(m_Items.size()) - 1;
}

int CBasicVariable::AddItem(const CBasicVariable& v)
{
    // The temporary is complete before the list can reallocate, so v may be this very variable.
    return AddBuilt(CVarBase(v.m_Items[v.m_nCurIndex]));
}

int CBasicVariable::AddItem(double d)
{
    return AddBuilt(CVarBase(d));
}

int CBasicVariable::AddItem(int n)
{
    return AddBuilt(CVarBase(static_cast<long>(n)));
}

int CBasicVariable::AddItem(bool b)
{
    return AddBuilt(CVarBase(b));
}

int CBasicVariable::AddItem(const CString& s)
{
    return AddBuilt(CVarBase(s));
}

int CBasicVariable::AddItem(const wchar_t* s)
{
    return AddBuilt(CVarBase(s));
}

int CBasicVariable::AddItem(IDispatch* p)
{
    return AddBuilt(CVarBase(p));
}

void CBasicVariable::SetArraySize(int n)
{
    // Only grows the list, and raises the watch once for each added item: going from 1 to 4 raises
    // it three times.
    while (GetNumItems() < n)
        AddItem();
}

void CBasicVariable::Redim(int n)
{
    // Sizes outside 1 to 15999 leave the list as it is, which also keeps it from becoming empty.
    if (n >= 1 && n < 16000)
        m_Items.resize(static_cast<size_t>(n));
    // Shrinking may have removed the current item, so the index returns to the first. This happens
    // for a refused size too.
    m_nCurIndex = 0;
    Changed();
}

bool CBasicVariable::Increment()
{
    if (!m_Items[m_nCurIndex].Increment())
        return false;
    Changed();
    return true;
}

void CBasicVariable::SetChangeEvent(COrvaBasic* pInterpreter, const CString& strEvent)
{
    m_pWatch = pInterpreter;
    m_strWatchEvent = strEvent;
}

bool CBasicVariable::SetCurField(const CString& name)
{
    // The first match wins, ignoring case; without a match the current index stays where it was.
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].m_strFieldName.CompareNoCase(name) == 0)
        {
            m_nCurIndex = static_cast<int>(i);
            return true;
        }
    return false;
}

void CBasicVariable::ReleaseStringBuffer()
{
    m_Items[m_nCurIndex].ReleaseStringBuffer();
    Changed();
}
