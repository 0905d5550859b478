/*
 * Opens the dBASE table behind an attribute's data link and looks up or reads records in it.
 * FindKeyRecord and ReadLinkedValue both go through OpenLinkedTable, which may ask the user where
 * a moved table is. They share the link's m_nFoundRecord: the lookup sets it and the read uses it,
 * so a lookup has to come first. Each works on a table object of its own, so only the record
 * number and the link itself carry over between calls.
 */
#include "attributes/DataLinks.h"

#include "attributes/CDbfTable.h"
#include "attributes/RecordDialogs.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "project/CAttributeDef.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

namespace
{
// Adds a backslash only where the folder lacks a separator: C:\Data and a.dbf give C:\Data\a.dbf,
// and D:/Maps/ and a.dbf give D:/Maps/a.dbf.
CString JoinFolder(const CString& folder, const CString& name)
{
    if (folder.IsEmpty())
        return name;
    const wchar_t last = folder[folder.GetLength() - 1];
    return last == L'\\' || last == L'/' ? folder + name : folder + L"\\" + name;
}

CString Persist(const wchar_t* key, const CString& fallback)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(L"Persist", key, fallback) : fallback;
}

// Passes all four texts whatever the message uses, since printf-style formatting ignores surplus
// arguments. The texts must stand in the order in which the message takes them.
CString Formatted(UINT id, const CString& a, const CString& b = CString(), const CString& c = CString(),
                  const CString& d = CString())
{
    CString text;
    text.Format(LoadResString(id), static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b), static_cast<LPCTSTR>(c),
                static_cast<LPCTSTR>(d));
    return text;
}
} // namespace

CDataLinkEnvironment& DataLinkEnvironment()
{
    static CDataLinkEnvironment environment;
    return environment;
}

// The field test keeps out a table of the same name that lacks the link's field. A refused table
// can still be open on return, so the caller has to reopen or reset it.
bool TryLinkFolder(const CDataLink& link, CDbfTable& table, const CString& folder, CString& candidate)
{
    candidate = JoinFolder(folder, GetFileNameFromPath(link.GetDatabaseFile()));
    return table.Open(candidate) && table.FindFieldDescriptor(link.GetFieldName()) != nullptr;
}

bool OpenLinkedTable(CDataLink& link, CDbfTable& table)
{
    RegisterAttributesResources();
    const CString stored = link.GetDatabaseFile();
    if (table.Open(stored))
        return true;
    const CDataLinkEnvironment& env = DataLinkEnvironment();
    const CString fileName = GetFileNameFromPath(stored);
    const CString storedFolder = GetFolderFromPath(stored);
    // Order counts, as the first folder with a fitting table ends the search.
    const CString folders[] = {env.dataFolder ? env.dataFolder() : GetProjectApp().m_strDataFolder,
                               env.programFolder ? env.programFolder() : GetProgramFolder(),
                               Persist(L"BasemapDir", CString())};
    CString accepted;
    for (const CString& folder : folders)
    {
        CString candidate;
        if (folder.IsEmpty() || !TryLinkFolder(link, table, folder, candidate))
            continue;
        if (ShowMessage(Formatted(IDS_LINK_FOUND_ELSEWHERE, fileName, storedFolder, link.GetFieldName(),
                                  GetFolderFromPath(candidate)),
                        MB_YESNO) == IDYES)
            accepted = candidate;
        // The user is asked about one folder at most; a No also ends the search and leads on to
        // choosing by hand.
        break;
    }
    if (accepted.IsEmpty() &&
        ShowMessage(Formatted(IDS_LINK_SPECIFY, fileName, storedFolder), MB_YESNO) == IDYES)
    {
        CString folder = Persist(L"DblinkDir", GetProjectApp().m_strDataFolder);
        int filter = 1;
        CString chosen = fileName;
        const bool confirmed =
            PromptOpenFileName(chosen, folder, filter, LoadResString(IDS_LINK_FILTER), CString());
        if (confirmed)
            chosen = JoinFolder(folder, chosen);
        if (confirmed && table.Open(chosen) && table.FindFieldDescriptor(link.GetFieldName()))
            accepted = chosen;
    }
    if (!accepted.IsEmpty() && table.Open(accepted))
    {
        CDataLink::RepointAll(stored, accepted);
        ShowMessage(LoadResString(IDS_LINK_NOTE_UPDATED), MB_OK);
        return true;
    }
    // Drops a table that was opened as a candidate but not accepted.
    table.Reset();
    ShowMessage(Formatted(IDS_LINK_CANNOT_OPEN, storedFolder, fileName), MB_OK);
    return false;
}

int FindKeyRecord(CDataLink& link, CString& key)
{
    // Cleared first, so that after a failed or cancelled lookup ReadLinkedValue returns false
    // instead of reading an earlier record.
    link.m_nFoundRecord = 0;
    CDbfTable table;
    if (!OpenLinkedTable(link, table))
        return 0;
    if (link.GetFirstMatch())
    {
        link.m_nFoundRecord = static_cast<int>(
            table.FindRecord(link.GetFieldName(), key, link.GetPartialMatch() != 0, 1, true));
        return link.m_nFoundRecord ? 1 : 0;
    }
    CRecordInfoDlg dlg(nullptr);
    if (!dlg.Prepare(&table, link.GetFieldName(), key, link.GetPartialMatch() != 0))
        return 0; // no record matches
    const INT_PTR result = dlg.DoModal();
    const int record = static_cast<int>(dlg.GetRecordNumber());
    const CString chosenKey = dlg.GetKeyValue();
    if (result == 0)
        return 0;
    if (result != IDOK)
        return -1;
    link.m_nFoundRecord = record;
    // The caller's key changes only when a record was chosen.
    if (record)
        key = chosenKey;
    return record ? 1 : 0;
}

// Opens the table again, so the prompts for a missing table can appear here too.
bool ReadLinkedValue(CDataLink& link, CString& value, const CString& fieldName)
{
    if (link.m_nFoundRecord == 0)
        return false;
    CDbfTable table;
    if (!OpenLinkedTable(link, table))
        return false;
    return table.GetValue(value, static_cast<uint32_t>(link.m_nFoundRecord), fieldName);
}
