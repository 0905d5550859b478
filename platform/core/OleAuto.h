// A minimal automation object model: IUnknown and IDispatch, in-process objects created from a
// programmatic identifier (ProgID), the dispatch driver that calls them and the two exceptions
// automation failures are reported with.
//
// There are no system-registered or out-of-process servers: the program or a plug-in registers a
// factory per ProgID (AfxRegisterAutomationObject) and CreateDispatch asks that factory. An
// unknown ProgID fails with CO_E_CLASSSTRING. Loading this part installs the reference counting
// of object references held in VARIANTs (core/Variant.h).
//
// Interfaces are plain C++ abstract classes with the handheld's member order; GUIDs identify
// interfaces in QueryInterface only (IID_IUnknown, IID_IDispatch).
#pragma once

#include "core/CObject.h"
#include "core/CString.h"
#include "core/Variant.h"

#include <cstdint>

using DISPID = LONG;
using LCID = DWORD;
using LPOLESTR = wchar_t*;
using LPCOLESTR = const wchar_t*;

struct ORVA_GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = ORVA_GUID;
using REFIID = const ORVA_GUID&;
bool IsEqualIID(REFIID a, REFIID b);

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPID_UNKNOWN (-1)
#define DISPID_PROPERTYPUT (-3)

#ifndef S_OK
#define S_OK static_cast<HRESULT>(0)
#endif
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define DISP_E_MEMBERNOTFOUND static_cast<HRESULT>(0x80020003u)
#define DISP_E_PARAMNOTFOUND static_cast<HRESULT>(0x80020004u)
#define DISP_E_UNKNOWNNAME static_cast<HRESULT>(0x80020006u)
#define DISP_E_EXCEPTION static_cast<HRESULT>(0x80020009u)
#define DISP_E_BADPARAMCOUNT static_cast<HRESULT>(0x8002000Eu)
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3u)

struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

struct DISPPARAMS
{
    VARIANTARG* rgvarg; // the arguments, last first
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default; // objects go through Release
};

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, void** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

protected:
    ~IDispatch() = default;
};

// A new object for a ProgID, holding one reference for the caller; null when it cannot be made.
using AFX_AUTOMATION_FACTORY = IDispatch* (*)();
// Registers (or replaces) the factory of a ProgID (compared without regard to case); FALSE for an
// empty ProgID or a null factory.
BOOL AfxRegisterAutomationObject(LPCTSTR lpszProgID, AFX_AUTOMATION_FACTORY factory);
BOOL AfxUnregisterAutomationObject(LPCTSTR lpszProgID);
// Creates the object of a registered ProgID: S_OK with one reference in *ppDispatch, or
// CO_E_CLASSSTRING (unknown ProgID) / E_OUTOFMEMORY (the factory made nothing) with null.
HRESULT AfxCreateAutomationObject(LPCTSTR lpszProgID, IDispatch** ppDispatch);

// A failed automation call: the status code. GetErrorMessage gives a text for the code.
class COleException : public CException
{
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(SCODE sc = E_FAIL) : m_sc(sc) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    SCODE m_sc;
};

// An exception raised by the automation object itself (DISP_E_EXCEPTION), with its description.
class COleDispatchException : public CException
{
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
    // Takes the texts of an exception record (filled through its deferred fill-in function when it
    // has one) and frees the record's strings.
    static COleDispatchException* FromExcepInfo(EXCEPINFO& info);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    WORD m_wCode;
    SCODE m_scError = 0;
    CString m_strSource;
    CString m_strDescription;
    CString m_strHelpFile;
    DWORD m_dwHelpContext;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID = 0);

// Calls an IDispatch: holds one reference to it. Failures are thrown: COleDispatchException for
// DISP_E_EXCEPTION, COleException for any other failed status.
class COleDispatchDriver
{
public:
    COleDispatchDriver() = default;
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates the object of a ProgID; FALSE (and *pError filled when given) on failure.
    BOOL CreateDispatch(LPCTSTR lpszProgID, COleException* pError = nullptr);
    void AttachDispatch(IDispatch* lpDispatch, BOOL bAutoRelease = TRUE);
    IDispatch* DetachDispatch();
    void ReleaseDispatch();

    // Reads a property as a VARIANT (the caller clears it) and writes one.
    void GetProperty(DISPID dwDispID, VARIANT* pResult) const;
    void SetProperty(DISPID dwDispID, const VARIANT& value);
    // Calls a method with arguments given last first; the result is cleared first.
    void InvokeMethod(DISPID dwDispID, VARIANTARG* args, UINT count, VARIANT* pResult);

    IDispatch* m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;

private:
    void Invoke(DISPID dwDispID, WORD wFlags, DISPPARAMS* params, VARIANT* pResult) const;
};
