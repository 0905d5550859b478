// Root of the class library's object hierarchy: a small run-time class mechanism (class name,
// base class, optional dynamic creation), the exception classes thrown as heap pointers
// (`throw new CMemoryException; ... catch (CException* e) { e->Delete(); }`), and the ASSERT,
// VERIFY and TRACE diagnostics.
#pragma once

#include "core/WinTypes.h"

class CObject;

// Describes one class: its name, size, base and, for dynamically creatable classes, a factory.
struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class is not dynamically creatable.
    CObject* CreateObject() const;
    // True when this class is `base` or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// In the class body: the class's own run-time class information.
#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static const CRuntimeClass class##class_name;                                                            \
    const CRuntimeClass* GetRuntimeClass() const override;

// As DECLARE_DYNAMIC, and the class can be created from its CRuntimeClass.
#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

// In one source file: the definitions that go with DECLARE_DYNAMIC / DECLARE_DYNCREATE.
#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, pfnNew)                                         \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)),  \
                                                         pfnNew, RUNTIME_CLASS(base_class_name)};            \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                                 \
    {                                                                                                        \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject()                                                                      \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, class_name::CreateObject)

// Objects of the class library are not copyable unless a class says how (as the class library).
class CObject
{
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    // True when the object's class is `pClass` or derives from it.
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;

public:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Base of the exceptions the class library throws as heap pointers. Delete() frees an exception
// made on the heap (the usual case) and does nothing for one made with auto-delete off.
class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

    void Delete();
    // Copies the message text (at most nMaxError characters including the terminator) into
    // lpszError. The base class has no text: it writes an empty string and returns FALSE.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

protected:
    // Writes text into a caller's buffer, truncated and terminated; helper for GetErrorMessage.
    static void CopyMessage(LPTSTR lpszError, UINT nMaxError, LPCTSTR text);

private:
    BOOL m_bAutoDelete;
};

// Out of memory.
class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

// An operation the object does not support.
class CNotSupportedException : public CException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() = default;
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

// The framework's general "stop this operation" exception, raised after the user was told.
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();

// Diagnostics. ASSERT checks its condition only in debug builds (NDEBUG not defined) and reports a
// failure on standard error with file and line; the program goes on, as a release build would.
// VERIFY always evaluates its expression and reports a failure the same way in debug builds.
// TRACE writes nothing; its arguments are evaluated and discarded.
void AfxAssertFailed(const char* expression, const char* file, int line);

#ifdef NDEBUG
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#else
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailed(#f, __FILE__, __LINE__))
#define VERIFY(f) ((f) ? (void)0 : AfxAssertFailed(#f, __FILE__, __LINE__))
#endif
#define ASSERT_VALID(p) ASSERT((p) != nullptr)
#define ASSERT_KINDOF(class_name, p) ASSERT((p)->IsKindOf(RUNTIME_CLASS(class_name)))

template <class... Args> inline void AfxTrace(const wchar_t*, const Args&...) {}
template <class... Args> inline void AfxTrace(const char*, const Args&...) {}
#define TRACE ::AfxTrace
#define TRACE0(sz) ::AfxTrace(sz)
#define TRACE1(sz, p1) ::AfxTrace(sz, p1)
#define TRACE2(sz, p1, p2) ::AfxTrace(sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) ::AfxTrace(sz, p1, p2, p3)
