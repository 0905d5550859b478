// The basemap interface's services in a test without the program: the host's application-data
// folder, the handheld's program folder, Unicode text files, this build's date, no configuration
// saved, hints broadcast to the listeners, the real file dialogs, and files taken only from the
// data folder. Tests derive from it and override what their case needs.
#pragma once

#include "basemapui/BasemapUiServices.h"
#include "foundation/CBroadcastListener.h"

#include "core/FileApi.h"

class CBasemapUiTestServices : public CBasemapUiServices
{
public:
    CString GetDataFolder() override
    {
        wchar_t folder[MAX_PATH] = {};
        if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_APPDATA, TRUE))
            return L"\\Application Data\\";
        CString path(folder);
        if (path.IsEmpty() || path[path.GetLength() - 1] != L'\\')
            path += L"\\";
        return path;
    }
    CString GetProgramFolder() override { return L"\\Program Files\\ORVA\\"; }
    int GetFileEncoding() override { return 1; }
    CString GetBuildDate() override { return BasemapUiBuildDate(); }
    void SaveBasemapConfig() override {}
    void RaiseHint(UINT hint, LPARAM data) override { BroadcastUpdate(hint, data); }
    bool AskOpenFile(const CString& title, const CString& filter, const CString& folder,
                     const CString& proposed, CString& path, int* filterIndex = nullptr) override
    {
        return AskBasemapUiFile(true, title, filter, folder, proposed, CString(), path, filterIndex);
    }
    bool AskSaveFile(const CString& title, const CString& filter, const CString& folder,
                     const CString& proposed, const CString& extension, CString& path) override
    {
        return AskBasemapUiFile(false, title, filter, folder, proposed, extension, path, nullptr);
    }
    bool EnsureInDataFolder(CString& path) override { return IsFileInFolder(path, GetDataFolder()); }
};

// The defaults of a test program: installed before its first test (TestServiceDefaults.cpp) and
// put back by tests that installed their own.
inline CBasemapUiTestServices& TestBasemapUiDefaults()
{
    static CBasemapUiTestServices defaults;
    return defaults;
}
