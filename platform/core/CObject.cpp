/*
 * Answers class questions from linked run-time records and raises the library's exceptions.
 * IsKindOf gets the object's own record through the virtual GetRuntimeClass, and IsDerivedFrom
 * follows the base links from there up to the CObject record, whose null base ends the walk. The
 * AfxThrow functions throw a pointer made with new, so the handler owns the object and has to
 * release it through Delete.
 */
#include "core/CObject.h"

#include <cstdio>
#include <cwchar>
#include <new>

CObject* CRuntimeClass::CreateObject() const
{
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    try
    {
        return m_pfnCreateObject();
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory gives the same null as a class without a factory, so callers need
        // one check for both.
        return nullptr;
    }
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Records are compared by address, not by name, so this relies on a single record per class.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return pClass != nullptr && GetRuntimeClass()->IsDerivedFrom(pClass);
}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

void CException::CopyMessage(LPTSTR lpszError, UINT nMaxError, LPCTSTR text)
{
    if (lpszError == nullptr || nMaxError == 0)
        return;
    size_t n = std::wcslen(text);
    // The subtraction is unsigned, hence the earlier exit for 0. With nMaxError 4, "Out of
    // memory." is cut to "Out" plus the terminator.
    if (n > nMaxError - 1)
        n = nMaxError - 1;
    std::wmemcpy(lpszError, text, n);
    lpszError[n] = L'\0';
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CopyMessage(lpszError, nMaxError, L"");
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CopyMessage(lpszError, nMaxError, L"Out of memory.");
    return TRUE;
}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CopyMessage(lpszError, nMaxError, L"Unsupported operation was attempted.");
    return TRUE;
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}
void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}
void AfxThrowUserException()
{
    throw new CUserException;
}

void AfxAssertFailed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "ASSERT failed: %s (%s:%d)\n", expression, file, line);
}
