/*
 * Maps ProgIDs to factory functions, calls the objects these make through IDispatch, and turns
 * failed calls into thrown exceptions. CreateDispatch looks the factory up, runs it and keeps the
 * returned reference until ReleaseDispatch. GetProperty, SetProperty and InvokeMethod each pack a
 * DISPPARAMS and go through the one Invoke, which picks the exception type. The registry has its
 * own mutex; a driver has no lock.
 */
#include "core/OleAuto.h"

#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool IsEqualIID(REFIID a, REFIID b)
{
    // The members of ORVA_GUID fill 16 bytes (4 + 2 + 2 + 8) without padding, so comparing raw
    // bytes compares the values.
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}

namespace
{
struct CRegistry
{
    std::mutex lock;
    std::map<std::wstring, AFX_AUTOMATION_FACTORY> factories;
};

CRegistry& Registry()
{
    static CRegistry* r = new CRegistry; // used until the last static destructor
    return *r;
}

std::wstring Key(LPCTSTR progId)
{
    // A null ProgID becomes the empty key, which registration refuses, so looking it up finds
    // nothing. L"Map.View" and L"MAP.VIEW" both become L"map.view".
    std::wstring k(progId ? progId : L"");
    for (auto& c : k)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return k;
}

// Object references held in VARIANTs are counted from the moment this part is loaded.
struct CInstallHooks
{
    CInstallHooks()
    {
        OrvaSetUnknownHooks({[](IUnknown* p) { p->AddRef(); }, [](IUnknown* p) { p->Release(); }});
    }
} g_installHooks;

// Copies the text, frees the original and nulls the pointer, so the record keeps nothing that
// could be freed twice.
CString TakeBstr(BSTR& b)
{
    CString s(b ? b : L"");
    SysFreeString(b);
    b = nullptr;
    return s;
}
} // namespace

BOOL AfxRegisterAutomationObject(LPCTSTR lpszProgID, AFX_AUTOMATION_FACTORY factory)
{
    if (!lpszProgID || !*lpszProgID || !factory)
        return FALSE;
    CRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.factories[Key(lpszProgID)] = factory;
    return TRUE;
}

BOOL AfxUnregisterAutomationObject(LPCTSTR lpszProgID)
{
    CRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.factories.erase(Key(lpszProgID)) ? TRUE : FALSE;
}

HRESULT AfxCreateAutomationObject(LPCTSTR lpszProgID, IDispatch** ppDispatch)
{
    if (!ppDispatch)
        return E_POINTER;
    *ppDispatch = nullptr;
    // The pointer is copied under the lock and called after the lock is let go, so a factory may
    // itself register or create objects without deadlocking on the non-recursive mutex.
    AFX_AUTOMATION_FACTORY factory = nullptr;
    {
        CRegistry& r = Registry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.factories.find(Key(lpszProgID));
        if (it != r.factories.end())
            factory = it->second;
    }
    if (!factory)
        return CO_E_CLASSSTRING;
    *ppDispatch = factory();
    return *ppDispatch ? S_OK : E_OUTOFMEMORY;
}

// ---------------------------------------------------------------------------------------------
// Exceptions

IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    const wchar_t* text = nullptr;
    switch (m_sc)
    {
    case CO_E_CLASSSTRING:
        text = L"Invalid class string.";
        break;
    case DISP_E_MEMBERNOTFOUND:
        text = L"Member not found.";
        break;
    case DISP_E_UNKNOWNNAME:
        text = L"Unknown name.";
        break;
    case DISP_E_TYPEMISMATCH:
        text = L"Type mismatch.";
        break;
    case DISP_E_BADPARAMCOUNT:
        text = L"Invalid number of parameters.";
        break;
    case DISP_E_PARAMNOTFOUND:
        text = L"Parameter not found.";
        break;
    case E_OUTOFMEMORY:
        text = L"Out of memory.";
        break;
    case E_NOINTERFACE:
        text = L"No such interface supported.";
        break;
    default:
        break;
    }
    // Declared outside the if because text may point into it until CopyMessage has run. Status
    // 0x80020009 has no case above and gives "OLE error 0x80020009.", 21 characters.
    wchar_t buf[64];
    if (!text)
    {
        std::swprintf(buf, 64, L"OLE error 0x%08X.", static_cast<unsigned>(m_sc));
        text = buf;
    }
    CopyMessage(lpszError, nMaxError, text);
    return TRUE;
}

COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_strDescription(lpszDescription ? lpszDescription : L""), m_dwHelpContext(nHelpID)
{
}

COleDispatchException* COleDispatchException::FromExcepInfo(EXCEPINFO& info)
{
    if (info.pfnDeferredFillIn)
    {
        // Has to run before the strings are taken, since it may be what fills them in; clearing
        // the pointer keeps it from running twice on one record.
        info.pfnDeferredFillIn(&info);
        info.pfnDeferredFillIn = nullptr;
    }
    auto* e = new COleDispatchException(nullptr, info.dwHelpContext, info.wCode);
    e->m_scError = info.scode;
    e->m_strSource = TakeBstr(info.bstrSource);
    e->m_strDescription = TakeBstr(info.bstrDescription);
    e->m_strHelpFile = TakeBstr(info.bstrHelpFile);
    return e;
}

BOOL COleDispatchException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = m_dwHelpContext;
    CopyMessage(lpszError, nMaxError, m_strDescription.IsEmpty() ? L"Unknown error." : m_strDescription);
    return TRUE;
}

void AfxThrowOleException(SCODE sc)
{
    throw new COleException(sc);
}

void AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID)
{
    throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

// ---------------------------------------------------------------------------------------------
// Dispatch driver

BOOL COleDispatchDriver::CreateDispatch(LPCTSTR lpszProgID, COleException* pError)
{
    // The old object goes first, so a failed creation leaves the driver empty rather than still
    // attached to it.
    ReleaseDispatch();
    IDispatch* p = nullptr;
    HRESULT hr = AfxCreateAutomationObject(lpszProgID, &p);
    if (FAILED(hr))
    {
        if (pError)
            pError->m_sc = hr;
        return FALSE;
    }
    // The factory's one reference passes to the driver, so there is no AddRef.
    AttachDispatch(p, TRUE);
    return TRUE;
}

void COleDispatchDriver::AttachDispatch(IDispatch* lpDispatch, BOOL bAutoRelease)
{
    ReleaseDispatch();
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

// Nothing is released here: a reference the driver owned becomes the caller's to release.
IDispatch* COleDispatchDriver::DetachDispatch()
{
    IDispatch* p = m_lpDispatch;
    m_lpDispatch = nullptr;
    return p;
}

void COleDispatchDriver::ReleaseDispatch()
{
    if (m_lpDispatch && m_bAutoRelease)
        m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

void COleDispatchDriver::Invoke(DISPID dwDispID, WORD wFlags, DISPPARAMS* params, VARIANT* pResult) const
{
    if (!m_lpDispatch)
        AfxThrowOleException(E_POINTER);
    EXCEPINFO info{};
    UINT argErr = 0;
    HRESULT hr =
        m_lpDispatch->Invoke(dwDispID, IID_NULL, LOCALE_SYSTEM_DEFAULT, wFlags, params, pResult, &info, &argErr);
    // DISP_E_EXCEPTION is itself a failed status, so it is tested first; otherwise the object's
    // own description would be lost in a plain COleException.
    if (hr == DISP_E_EXCEPTION)
        throw COleDispatchException::FromExcepInfo(info);
    if (FAILED(hr))
        AfxThrowOleException(hr);
}

void COleDispatchDriver::GetProperty(DISPID dwDispID, VARIANT* pResult) const
{
    // Frees the old value before the call overwrites it, so pResult must already be an initialised
    // VARIANT.
    VariantClear(pResult);
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    Invoke(dwDispID, DISPATCH_PROPERTYGET, &params, pResult);
}

void COleDispatchDriver::SetProperty(DISPID dwDispID, const VARIANT& value)
{
    VARIANT arg;
    VariantInit(&arg);
    VariantCopy(&arg, &value);
    // Automation expects a property's new value as a named argument with this identifier, hence
    // one argument and one name.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    // Clears the copy on the way out, including when Invoke throws.
    struct CClear
    {
        VARIANT& v;
        ~CClear() { VariantClear(&v); }
    } clear{arg};
    Invoke(dwDispID, DISPATCH_PROPERTYPUT, &params, nullptr);
}

void COleDispatchDriver::InvokeMethod(DISPID dwDispID, VARIANTARG* args, UINT count, VARIANT* pResult)
{
    VariantClear(pResult);
    // No named arguments: a call f(1, 2) comes in as args[0] = 2, args[1] = 1 and count = 2. The
    // arguments stay the caller's to clear.
    DISPPARAMS params{args, nullptr, count, 0};
    Invoke(dwDispID, DISPATCH_METHOD, &params, pResult);
}
