// Theme files (.thm): the classes of a theme in an INI-style text file, and the import and export
// commands that ask for the file.
#include "basemapui/CTheme.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "foundation/CIniFile.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"

#include "core/FileApi.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cwchar>

namespace
{
const wchar_t kHeader[] = L"HEADER";
const wchar_t kClasses[] = L"CLASSES";

CString Key(const wchar_t* name, int index)
{
    CString key;
    key.Format(L"THM_%s_%03d", name, index);
    return key;
}

CString ProposedName(const CTheme& theme)
{
    if (!theme.GetName().IsEmpty())
        return theme.GetName();
    return GetFileTitleFromPath(theme.GetFeatureName()) + L".thm";
}
} // namespace

// The most classes a theme file gives, whatever count it states.
constexpr int kThmMaxClasses = 10000;

bool CTheme::WriteThmFile(const CString& path) const
{
    if (path.IsEmpty())
        return false;
    CWaitCursor wait;
    CIniFile file(path, BasemapUiServices().GetFileEncoding() == 1);
    CString description;
    description.Format(L"%s Thematic Class File. Saved by %s. Manual edits may be lost.",
                       L"ORVA Varira for Windows CE", L"ORVA Varira");
    file.SetInt(kHeader, L"THM_VERSION", 1, true);
    file.SetString(kHeader, L"DESCRIPTION", description, true);
    file.SetString(kHeader, L"DATE", BasemapUiServices().GetBuildDate(), true);
    file.SetInt(kClasses, L"THM_NUM_CLASSES", GetClassCount(), true);
    for (int i = 0; i < GetClassCount(); ++i)
    {
        const CThemeClass& c = *m_Classes[static_cast<size_t>(i)];
        file.SetDouble(kClasses, Key(L"LOW", i), c.m_dLow, true);
        file.SetDouble(kClasses, Key(L"HIGH", i), c.m_dHigh, true);
        file.SetString(kClasses, Key(L"STRING", i), c.m_strValue, true);
        file.SetInt(kClasses, Key(L"COLOR", i), static_cast<int>(c.m_crColor), true);
        file.SetInt(kClasses, Key(L"SIZE", i), c.m_nSize, true);
        file.SetInt(kClasses, Key(L"STYLE", i), c.m_nStyle, true);
    }
    // A file that could not be written is no saved theme: the caller tells the user.
    return file.Write();
}

bool CTheme::ReadThmFile(const CString& path)
{
    if (path.IsEmpty())
        return false;
    CWaitCursor wait;
    CIniFile file(path, BasemapUiServices().GetFileEncoding() == 1);
    if (!file.Read() || file.GetSectionCount() == 0)
        return false;
    if (file.GetInt(kHeader, L"THM_VERSION", 0) >= 2)
    {
        ShowMessageId(IDS_THM_BAD_VERSION);
        return false;
    }
    RemoveAllClasses();
    // The stated count is the number of classes: every index up to it that the file does not
    // hold gets a class of default values. It never passes the largest theme the program draws,
    // so that a file that states a huge count allocates nothing for it.
    int count = file.GetInt(kClasses, L"THM_NUM_CLASSES", 0);
    count = std::min(count, kThmMaxClasses);
    for (int i = 0; i < count; ++i)
    {
        auto* c = new CThemeClass;
        c->m_dLow = file.GetDouble(kClasses, Key(L"LOW", i), 0.0);
        c->m_dHigh = file.GetDouble(kClasses, Key(L"HIGH", i), 0.0);
        c->SetValue(file.GetString(kClasses, Key(L"STRING", i), CString()));
        c->m_crColor = static_cast<COLORREF>(file.GetInt(kClasses, Key(L"COLOR", i), 0));
        c->m_nSize = static_cast<WORD>(file.GetInt(kClasses, Key(L"SIZE", i), 0) & 0xFFFF);
        c->m_nStyle = static_cast<WORD>(file.GetInt(kClasses, Key(L"STYLE", i), 0) & 0xFFFF);
        AddClass(c, true);
    }
    return true;
}

bool CTheme::ImportThm()
{
    CString title;
    CString filter;
    title.LoadString(IDS_THM_IMPORT_TITLE);
    filter.LoadString(IDS_THM_FILTER);
    CString path;
    if (!BasemapUiServices().AskOpenFile(title, filter, BasemapUiServices().GetDataFolder(),
                                         ProposedName(*this), path))
        return false;
    if (!ReadThmFile(path))
    {
        ShowMessageId(IDS_THM_IMPORT_FAILED);
        return false;
    }
    return true;
}

bool CTheme::ExportThm()
{
    CString title;
    CString filter;
    title.LoadString(IDS_THM_EXPORT_TITLE);
    filter.LoadString(IDS_THM_FILTER);
    CString path;
    if (!BasemapUiServices().AskSaveFile(title, filter, BasemapUiServices().GetDataFolder(),
                                         ProposedName(*this), L"thm", path))
        return false;
    // The new file replaces an existing one whole when it is written; one that cannot be written
    // leaves the old file as it was.
    if (WriteThmFile(path))
    {
        ShowMessageId(IDS_THM_EXPORT_DONE, 0x40);
        return true;
    }
    ShowMessageId(IDS_THM_EXPORT_FAILED);
    return false;
}
