// Automation objects: createobject, property reads and writes, and method calls through the
// platform's dispatch driver. Failures inside an object are shown in the platform's exception
// boxes and leave the result unset; the script goes on.
#include "basic/CBasicEngine.h"

#include "core/OleAuto.h"
#include "ui/MessageBox.h"

#include <cmath>

namespace
{
// Converts script values to and from VARIANTs and sends property reads, property writes and method
// calls to IDispatch objects held in script variables. A dotted name is split by
// FindObjectVariable into variable and member, GetDispID turns the member into an id, and the call
// then goes through a COleDispatchDriver or straight to Invoke. Arguments travel out through
// BasicVarToVariant and results come back through VariantToBasicVar. Each VARIANT built here owns
// its string or object reference, so whoever made it must call VariantClear once the call is done.
VARIANT BasicVarToVariant(const CBasicVariable& value)
{
    // Objects get an extra reference because VariantClear will release one. Numbers are truncated
    // to a 32-bit integer, so 2.9 is passed as 2. Anything that is neither object, number nor
    // string is passed as an empty text.
    VARIANT v;
    VariantInit(&v);
    switch (value.GetType())
    {
    case VAR_OBJECT:
        v.vt = VT_DISPATCH;
        v.pdispVal = value.GetObjectValue();
        if (v.pdispVal)
            v.pdispVal->AddRef();
        break;
    case VAR_NUMBER:
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(BasicTruncToLong(value.GetNumberValue()));
        break;
    default:
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value.GetType() == VAR_STRING ? static_cast<LPCTSTR>(value.GetStringValue()) : L"");
        break;
    }
    return v;
}

void VariantToBasicVar(const VARIANT& v, CBasicVariable& out)
{
    // Copies the value out and leaves v untouched, so the caller still has to clear it. Types
    // without a case of their own are converted to text by the platform, and if that fails the
    // output becomes an unset value.
    switch (v.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        out.Set(CBasicVariable());
        return;
    case VT_I2:
        out.SetValue(static_cast<int>(v.iVal));
        return;
    case VT_I4:
        out.SetValue(static_cast<int>(v.lVal));
        return;
    case VT_R4:
        out.SetValue(static_cast<double>(v.fltVal));
        return;
    case VT_R8:
        out.SetValue(v.dblVal);
        return;
    case VT_BSTR:
        out.SetValue(CString(v.bstrVal ? v.bstrVal : L""));
        return;
    case VT_DISPATCH:
        out.SetValue(v.pdispVal);
        return;
    default:
    {
        VARIANT text;
        VariantInit(&text);
        if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)))
            out.SetValue(CString(text.bstrVal ? text.bstrVal : L""));
        else
            out.Set(CBasicVariable());
        VariantClear(&text);
        return;
    }
    }
}
} // namespace

void CBasicEngine::ShowException(CException* e)
{
    // Takes ownership of e: the message is copied out first, because Delete may free the exception
    // before the box is shown.
    wchar_t text[512] = {};
    e->GetErrorMessage(text, 512);
    e->Delete();
    Box(CString(text), MB_OK | MB_ICONEXCLAMATION);
}

bool CBasicEngine::ExecCreateObject(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.size() != 1)
    {
        ReportError(24);
        return false;
    }
    // The driver is local, so its reference to the new object goes away when the method ends.
    COleDispatchDriver driver;
    COleException error;
    if (!driver.CreateDispatch(args[0].GetStringValue(), &error))
    {
        // A failed creation still returns true with a null object as the result. A later use of
        // that variable is then caught by the null test in FindObjectVariable.
        ShowException(new COleException(error.m_sc));
        result.SetValue(static_cast<IDispatch*>(nullptr));
        return true;
    }
    // The script value takes its own reference; the driver's is released with it.
    result.SetValue(driver.m_lpDispatch);
    return true;
}

bool CBasicEngine::GetDispID(IDispatch* pDispatch, const std::wstring& name, std::int32_t& dispid)
{
    if (!pDispatch)
        return false;
    // GetIDsOfNames takes a pointer to writable characters, so it is given a copy rather than the
    // caller's const string.
    std::wstring copy = name;
    LPOLESTR names[1] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(pDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id)))
        return false;
    dispid = id;
    return true;
}

void CBasicEngine::GetObjectProperty(IDispatch* pDispatch, const std::wstring& name, CBasicVariable& out)
{
    // An unknown property name or a null object returns here without a message and leaves out as
    // it was.
    std::int32_t id = 0;
    if (!GetDispID(pDispatch, name, id))
        return;
    COleDispatchDriver driver;
    // FALSE keeps the driver from releasing the pointer when it is destroyed. The reference
    // belongs to the script variable, and releasing it here would take it away from that variable.
    driver.AttachDispatch(pDispatch, FALSE);
    VARIANT v;
    VariantInit(&v);
    try
    {
        driver.GetProperty(id, &v);
    }
    catch (CException* e)
    {
        // A failed read is shown as a failed method is, and gives no value.
        VariantClear(&v);
        ShowException(e);
        return;
    }
    VariantToBasicVar(v, out);
    VariantClear(&v);
}

IDispatch* CBasicEngine::FindObjectVariable(const std::wstring& dottedName, std::wstring& member)
{
    // Splits at the first dot only: "a.b.c" gives the variable "a" and the member "b.c". Without a
    // dot the whole text is the variable name and the member is empty. A missing variable and one
    // that holds no object are reported with different errors.
    const std::size_t dot = dottedName.find(L'.');
    std::wstring name = dottedName.substr(0, dot);
    member = dot == std::wstring::npos ? std::wstring() : dottedName.substr(dot + 1);
    CBasicVariable* var = FindVariable(name);
    if (!var)
    {
        ReportError(37);
        return nullptr;
    }
    if (var->GetType() != VAR_OBJECT || !var->GetObjectValue())
    {
        ReportError(31);
        return nullptr;
    }
    return var->GetObjectValue();
}

bool CBasicEngine::SetObjectProperty(const std::wstring& objectVariable, CBasicVariable& value)
{
    std::wstring property;
    IDispatch* pDispatch = FindObjectVariable(objectVariable, property);
    if (!pDispatch)
        return false;
    std::int32_t id = 0;
    if (!GetDispID(pDispatch, property, id))
    {
        ReportError(34);
        return false;
    }
    COleDispatchDriver driver;
    driver.AttachDispatch(pDispatch, FALSE);
    // The converted value is cleared after the try block on both paths, so a text or an object
    // reference is given back even when the write fails.
    VARIANT v = BasicVarToVariant(value);
    bool ok = true;
    try
    {
        driver.SetProperty(id, v);
    }
    catch (COleException* e)
    {
        ShowException(e);
        ok = false;
    }
    catch (COleDispatchException* e)
    {
        ShowException(e);
        ok = false;
    }
    VariantClear(&v);
    return ok;
}

bool CBasicEngine::ExecAutomationMethod(const std::wstring& dottedName, CBasicVariable& result, CBasicVarArray& args,
                                        int)
{
    std::wstring method;
    IDispatch* pDispatch = FindObjectVariable(dottedName, method);
    if (!pDispatch)
        return false;
    pDispatch->AddRef(); // the call may overwrite the variable that holds it
    std::int32_t id = 0;
    if (!GetDispID(pDispatch, method, id))
    {
        pDispatch->Release();
        ReportError(34);
        return false;
    }
    // IDispatch::Invoke expects the arguments last first, hence the reverse iteration: a call with
    // (a, b, c) is stored as c, b, a.
    std::vector<VARIANT> variants;
    variants.reserve(args.size());
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        variants.push_back(BasicVarToVariant(*it));
    DISPPARAMS params{variants.empty() ? nullptr : variants.data(), nullptr, static_cast<UINT>(variants.size()), 0};
    VARIANT ret;
    VariantInit(&ret);
    EXCEPINFO info{};
    UINT argErr = 0;
    HRESULT hr =
        pDispatch->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &ret, &info, &argErr);
    // The arguments and the extra object reference are given back before the outcome is looked at,
    // so a failed call releases as much as a successful one.
    for (VARIANT& v : variants)
        VariantClear(&v);
    pDispatch->Release();
    // On failure the result keeps what it held before the call, and the method still returns true
    // after the message.
    if (HandleAutomationError(hr, &info))
    {
        CBasicVariable value;
        VariantToBasicVar(ret, value);
        result.Set(value);
    }
    VariantClear(&ret);
    return true;
}

bool CBasicEngine::HandleAutomationError(std::int32_t status, EXCEPINFO* info)
{
    // Returns true only for a zero status. DISP_E_EXCEPTION means the object filled in its own
    // description, so the message comes from info; other codes get the general text for the
    // status.
    if (status == 0)
        return true;
    if (status == DISP_E_EXCEPTION && info)
        ShowException(COleDispatchException::FromExcepInfo(*info));
    else
        ShowException(new COleException(status));
    return false;
}
