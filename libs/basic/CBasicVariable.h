// Script values: a CBasicVariable is an ordered list of items (CVarBase), each holding one typed
// value in a VARIANT (32-bit integer, double, text, automation object or boolean); one item is the
// current item and every scalar operation works on it. Host functions receive arrays of these
// values and return one, so the class is part of the library's exported interface.
#pragma once

#include "core/CString.h"
#include "core/Variant.h"

#include <cstdint>
#include <vector>

class COrvaBasic;

// A number truncated toward zero to a signed 32-bit integer; values beyond its range give the
// nearest limit and NaN gives 0, so that no script value makes the conversion undefined.
long BasicTruncToLong(double d);

// The script-level type of an item.
enum BASICVARTYPE : std::int32_t
{
    VAR_UNSET = 0,
    VAR_NUMBER = 1,
    VAR_STRING = 2,
    VAR_OBJECT = 3
};

// One item of a script value.
class CVarBase
{
public:
    CVarBase();
    explicit CVarBase(const wchar_t* psz);
    explicit CVarBase(const CString& str);
    explicit CVarBase(double d);
    explicit CVarBase(long n);
    explicit CVarBase(int n) : CVarBase(static_cast<long>(n)) {}
    explicit CVarBase(bool b);
    explicit CVarBase(IDispatch* pDisp);
    // Copies the value; the field name and the string buffer are not carried.
    CVarBase(const CVarBase& other);
    CVarBase(CVarBase&& other) noexcept;
    ~CVarBase();

    // Replaces the value and carries the string buffer (not the field name).
    CVarBase& operator=(const CVarBase& other);
    CVarBase& operator=(CVarBase&& other) noexcept;
    CVarBase& operator=(const wchar_t* psz)
    {
        SetValue(psz);
        return *this;
    }
    CVarBase& operator=(const CString& s)
    {
        SetValue(s);
        return *this;
    }
    CVarBase& operator=(double d)
    {
        SetValue(d);
        return *this;
    }
    CVarBase& operator=(long n)
    {
        SetValue(n);
        return *this;
    }
    CVarBase& operator=(bool b)
    {
        SetValue(b);
        return *this;
    }
    CVarBase& operator=(IDispatch* p)
    {
        SetValue(p);
        return *this;
    }

    void SetValue(const wchar_t* psz);
    void SetValue(const CString& str);
    void SetValue(double d);
    void SetValue(long n);
    void SetValue(int n) { SetValue(static_cast<long>(n)); }
    void SetValue(bool b);
    void SetValue(IDispatch* pDisp);
    void SetValue(const CVarBase& other);
    // Accepts a variant from an automation call (integers, reals, texts, objects, booleans);
    // false and the item unchanged for arrays, references and every other type.
    bool SetValue(const VARIANT& var);

    BASICVARTYPE GetType() const;
    bool IsSet() const { return GetType() != VAR_UNSET; }
    CString GetStringValue() const;
    double GetDoubleValue() const;
    double GetNumberValue() const { return GetDoubleValue(); }
    long GetLongValue() const;
    IDispatch* GetObjectValue() const;
    const VARIANT& GetVariant() const { return m_value; }

    // Adds 1 to a number; false (nothing changed) for any other type.
    bool Increment();

    // Writing the item's text in place.
    wchar_t* GetStringBuffer(int nLength);
    void ReleaseStringBuffer();

    CString m_strFieldName;

private:
    void Clear();

    VARIANT m_value;
    CString m_strBuffer;
};

class CBasicVariable
{
public:
    CBasicVariable();
    CBasicVariable(const CString& str);
    CBasicVariable(const wchar_t* psz);
    CBasicVariable(double d);
    CBasicVariable(int n);
    CBasicVariable(unsigned long n);
    CBasicVariable(bool b);
    CBasicVariable(const CBasicVariable& other);
    ~CBasicVariable() = default;

    // Exact copy of the other's items, current index and reference cell; the watch binding of this
    // value stays.
    void Set(const CBasicVariable& other);
    CBasicVariable& operator=(const CBasicVariable& other)
    {
        if (this != &other)
            Set(other);
        return *this;
    }

    // Assignment to the current item.
    void SetValue(const CString& str);
    void SetValue(const wchar_t* psz);
    void SetValue(double d);
    void SetValue(int n);
    void SetValue(bool b);
    void SetValue(IDispatch* pDisp);
    bool SetValue(const VARIANT& var);
    // Copies the other value's current item into this value's current item.
    void SetValue(const CBasicVariable& other);
    // Assignment to a given item (no bounds test: callers pass valid indexes).
    void SetValue(const CString& str, int nIndex);
    void SetValue(const wchar_t* psz, int nIndex);
    void SetValue(double d, int nIndex);
    void SetValue(int n, int nIndex);
    void SetValue(IDispatch* pDisp, int nIndex);

    CBasicVariable& operator=(double d)
    {
        SetValue(d);
        return *this;
    }
    CBasicVariable& operator=(const CString& s)
    {
        SetValue(s);
        return *this;
    }
    CBasicVariable& operator=(const wchar_t* s)
    {
        SetValue(s);
        return *this;
    }
    CBasicVariable& operator=(int n)
    {
        SetValue(n);
        return *this;
    }
    CBasicVariable& operator=(unsigned long n)
    {
        SetValue(static_cast<int>(n));
        return *this;
    }
    CBasicVariable& operator=(bool b)
    {
        SetValue(b);
        return *this;
    }
    CBasicVariable& operator=(IDispatch* p)
    {
        SetValue(p);
        return *this;
    }
    CBasicVariable& operator=(wchar_t ch)
    {
        SetValue(static_cast<int>(ch));
        return *this;
    }
    CBasicVariable& operator=(char ch)
    {
        SetValue(static_cast<int>(static_cast<signed char>(ch)));
        return *this;
    }
    CBasicVariable& operator=(float f)
    {
        SetValue(static_cast<double>(f));
        return *this;
    }

    CString GetStringValue() const { return m_Items[m_nCurIndex].GetStringValue(); }
    double GetNumberValue() const { return m_Items[m_nCurIndex].GetDoubleValue(); }
    long GetLongValue() const { return m_Items[m_nCurIndex].GetLongValue(); }
    IDispatch* GetObjectValue() const { return m_Items[m_nCurIndex].GetObjectValue(); }
    BASICVARTYPE GetType() const { return m_Items[m_nCurIndex].GetType(); }
    const CVarBase& GetCurItem() const { return m_Items[m_nCurIndex]; }
    const CVarBase& GetItem(int i) const { return m_Items[static_cast<size_t>(i)]; }

    int GetNumItems() const { return static_cast<int>(m_Items.size()); }
    bool IsArray() const { return m_Items.size() > 1; }
    int GetCurIndex() const { return m_nCurIndex; }
    void SetCurIndex(int i)
    {
        if (i >= 0 && i < GetNumItems())
            m_nCurIndex = i;
    }

    int AddItem();
    int AddItem(const CBasicVariable& v);
    int AddItem(double d);
    int AddItem(int n);
    int AddItem(unsigned long n) { return AddItem(static_cast<int>(n)); }
    int AddItem(bool b);
    int AddItem(const CString& s);
    int AddItem(const wchar_t* s);
    int AddItem(IDispatch* p);

    void SetArraySize(int n);
    void Redim(int n);
    bool Increment();
    bool operator++() { return Increment(); }

    void SetChangeEvent(COrvaBasic* pInterpreter, const CString& strEvent);
    void RemoveChangeEvent() { m_pWatch = nullptr; }
    COrvaBasic* GetWatchInterpreter() const { return m_pWatch; }

    CString GetFieldName() const { return m_Items[m_nCurIndex].m_strFieldName; }
    void SetFieldName(const CString& name) { m_Items[m_nCurIndex].m_strFieldName = name; }
    bool SetCurField(const CString& name);

    wchar_t* GetStringBuffer(int nLength) { return m_Items[m_nCurIndex].GetStringBuffer(nLength); }
    void ReleaseStringBuffer();

    // Reference cell of library calls.
    std::uint32_t m_RefCell[2];

private:
    bool IsSet() const { return m_Items.size() > 1 || m_Items[0].IsSet(); }
    int AddBuilt(CVarBase&& item);
    void Changed();

    std::vector<CVarBase> m_Items;
    int m_nCurIndex;
    COrvaBasic* m_pWatch;
    CString m_strWatchEvent;
};
