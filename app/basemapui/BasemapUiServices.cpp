#include "basemapui/BasemapUiServices.h"

#include "foundation/CFileDialogCE2.h"
#include "res/BasemapUiRes.h"
#include "res/OrvaResources.h"

#include <stdexcept>
#include <string>

namespace
{
// The state before the program installs its services: every call fails loudly, naming what is
// missing, instead of answering with folders that look right.
class CUnsetBasemapUiServices final : public CBasemapUiServices
{
    [[noreturn]] static void Unset(const char* method)
    {
        throw std::logic_error(
            std::string("basemap interface service used before the program installed it: ") + method);
    }

public:
    CString GetDataFolder() override { Unset("GetDataFolder"); }
    CString GetProgramFolder() override { Unset("GetProgramFolder"); }
    int GetFileEncoding() override { Unset("GetFileEncoding"); }
    CString GetBuildDate() override { Unset("GetBuildDate"); }
    void SaveBasemapConfig() override { Unset("SaveBasemapConfig"); }
    void RaiseHint(UINT, LPARAM) override { Unset("RaiseHint"); }
    bool AskOpenFile(const CString&, const CString&, const CString&, const CString&, CString&, int*) override
    {
        Unset("AskOpenFile");
    }
    bool AskSaveFile(const CString&, const CString&, const CString&, const CString&, const CString&,
                     CString&) override
    {
        Unset("AskSaveFile");
    }
    bool EnsureInDataFolder(CString&) override { Unset("EnsureInDataFolder"); }
};

CUnsetBasemapUiServices g_unset;
CBasemapUiServices* g_pServices = nullptr;
} // namespace

bool AskBasemapUiFile(bool open, const CString& title, const CString& filter, const CString& folder,
                      const CString& proposed, const CString& extension, CString& path, int* filterIndex)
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

CString BasemapUiBuildDate()
{
    // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day; the file shows "Sep 13 2010".
    CString date(__DATE__);
    if (date.GetLength() == 11 && date[4] == L' ')
        date = date.Left(4) + date.Mid(5);
    return date;
}

bool IsFileInFolder(const CString& path, const CString& folder)
{
    CString head = path.Left(folder.GetLength());
    return head.CompareNoCase(folder) == 0 && path.Mid(folder.GetLength()).Find(L'\\') < 0;
}

CBasemapUiServices& BasemapUiServices()
{
    return g_pServices ? *g_pServices : g_unset;
}

bool BasemapUiServicesInstalled()
{
    return g_pServices != nullptr;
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
