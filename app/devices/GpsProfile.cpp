/*
 * Passes reads and writes of settings on to the application object's profile functions. When
 * AfxGetApp gives no object, a read returns the caller's default and a write does nothing, so
 * callers need no check of their own.
 */
#include "devices/GpsProfile.h"

#include "ui/WinApp.h"

int CAppProfile::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(section, key, defaultValue)) : defaultValue;
}

CString CAppProfile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, key, defaultValue) : CString(defaultValue);
}

void CAppProfile::WriteInt(const wchar_t* section, const wchar_t* key, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(section, key, value);
}

void CAppProfile::WriteString(const wchar_t* section, const wchar_t* key, const CString& value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, key, value);
}
