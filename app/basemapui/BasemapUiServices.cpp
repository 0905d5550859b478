#include "basemapui/BasemapUiServices.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CFileDialogCE2.h"
#include "res/BasemapUiRes.h"
#include "res/OrvaResources.h"

#include "core/FileApi.h"

namespace
{
CBasemapUiServices g_DefaultServices;
CBasemapUiServices* g_pServices = nullptr;

bool AskFile(bool open, const CString& title, const CString& filter, const CString& folder,
             const CString& proposed, const CString& extension, CString& path, int* filterIndex = nullptr)
{
    CFileDialogCE2 dialog(open, extension.IsEmpty() ? nullptr : static_cast<LPCTSTR>(extension),
                          proposed.IsEmpty() ? nullptr : static_cast<LPCTSTR>(proposed),
                          open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT, filter);
    dialog.m_strTitle = title;
    dialog.m_strInitialDir = folder;
    // The dialog counts its types from 0, the caller's index from 1.
    if (filterIndex && *filterIndex > 0)
        dialog.m_nFilterIndex = *filterIndex - 1;
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    if (filterIndex)
        *filterIndex = dialog.GetFilterIndex() + 1;
    return !path.IsEmpty();
}
} // namespace

CString CBasemapUiServices::GetDataFolder()
{
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_APPDATA, TRUE))
        return L"\\Application Data\\";
    CString path(folder);
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'\\')
        path += L"\\";
    return path;
}

CString CBasemapUiServices::GetBuildDate()
{
    // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day; the file shows "Sep 13 2010".
    CString date(__DATE__);
    if (date.GetLength() == 11 && date[4] == L' ')
        date = date.Left(4) + date.Mid(5);
    return date;
}

void CBasemapUiServices::RaiseHint(UINT hint, LPARAM data)
{
    BroadcastUpdate(hint, data);
}

bool CBasemapUiServices::AskOpenFile(const CString& title, const CString& filter, const CString& folder,
                                     const CString& proposed, CString& path, int* filterIndex)
{
    return AskFile(true, title, filter, folder, proposed, CString(), path, filterIndex);
}

bool CBasemapUiServices::AskSaveFile(const CString& title, const CString& filter, const CString& folder,
                                     const CString& proposed, const CString& extension, CString& path)
{
    return AskFile(false, title, filter, folder, proposed, extension, path);
}

bool CBasemapUiServices::EnsureInDataFolder(CString& path)
{
    CString folder = GetDataFolder();
    CString head = path.Left(folder.GetLength());
    return head.CompareNoCase(folder) == 0 && path.Mid(folder.GetLength()).Find(L'\\') < 0;
}

CBasemapUiServices& BasemapUiServices()
{
    return g_pServices ? *g_pServices : g_DefaultServices;
}

void SetBasemapUiServices(CBasemapUiServices* services)
{
    g_pServices = services;
}

void EnsureBasemapUiResources()
{
    RegisterProgramResources();
    // Registered here as well, so that the interface's texts exist before the program's table
    // names them; registering them again replaces equal texts.
    static const bool done = []
    {
        RegisterBasemapUiStrings();
        RegisterBasemapUiDialogs();
        return true;
    }();
    (void)done;
}
