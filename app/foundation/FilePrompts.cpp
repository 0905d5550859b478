/*
 * Runs the modal file and folder dialogs for the caller and keeps files in the storage folder. The
 * prompts start the dialog from the caller's values and write results back only on OK, except that
 * the list prompt empties its list first. The storage functions ask for the folder anew at each
 * use and compare and join paths as text, which relies on GetStorageFolder ending its result with
 * "\".
 */
#include "foundation/FilePrompts.h"

#include "foundation/CChooseDirectoryDlg.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/MessageBox.h"

#include "core/FileApi.h"

namespace
{
CString EffectiveFilter(const CString& filter)
{
    // The text is a label, a pattern and a closing double bar, so a caller without a filter still
    // gets one entry.
    return filter.IsEmpty() ? CString(L"(*.*)|*.*||") : filter;
}

CString LoadText(UINT id)
{
    RegisterProgramResources();
    CString s;
    s.LoadString(id);
    return s;
}
} // namespace

bool PromptSaveFileName(CString& path, const CString& initialFolder, const CString& defaultExtension,
                        const CString& title, int filterIndex, const CString& filter)
{
    const bool noFilter = filter.IsEmpty();
    // A proposed name that carries its folder ("\My Documents\x.gpb") goes into the name box as
    // the file name alone, and its folder is where the dialog opens unless the caller names one:
    // the name box takes no folder, so the whole path there could never be confirmed unchanged.
    const CString folderOfPath = GetFolderFromPath(path);
    const CString proposed = folderOfPath.IsEmpty() ? path : GetFileNameFromPath(path);
    CFileDialogCE2 dlg(false, defaultExtension.IsEmpty() ? nullptr : static_cast<LPCTSTR>(defaultExtension),
                       proposed, 0x80806, EffectiveFilter(filter));
    if (!initialFolder.IsEmpty())
        dlg.m_strInitialDir = initialFolder;
    else if (!folderOfPath.IsEmpty())
        dlg.m_strInitialDir = folderOfPath;
    // filterIndex counts the caller's own entries and means nothing against the one-entry default
    // filter, so 0 is passed then.
    dlg.m_nFilterIndex = noFilter ? 0 : filterIndex;
    if (!title.IsEmpty())
        dlg.m_strTitle = title;
    if (dlg.DoModal() != IDOK)
        return false;
    path = dlg.GetPathName();
    return true;
}

bool PromptOpenFileName(CString& fileName, CString& folder, int& filterIndex, const CString& filter,
                        const CString& title)
{
    const bool noFilter = filter.IsEmpty();
    CFileDialogCE2 dlg(true, nullptr, fileName, 0x81004, EffectiveFilter(filter));
    dlg.m_strInitialDir = folder;
    dlg.m_nFilterIndex = noFilter ? 0 : filterIndex;
    dlg.m_strTitle = title;
    if (dlg.DoModal() != IDOK)
        return false;
    filterIndex = dlg.GetFilterIndex();
    const CString full = dlg.GetPathName();
    fileName = GetFileNameFromPath(full);
    folder = GetFolderFromPath(full);
    return true;
}

bool PromptOpenFileList(CStringList& files, CString& folder, int& filterIndex, const CString& filter,
                        const CString& title)
{
    // Emptied before the dialog opens, so a cancel leaves an empty list. After OK it holds one
    // bare name, whose folder is returned in folder.
    files.RemoveAll();
    CString name;
    if (!PromptOpenFileName(name, folder, filterIndex, filter, title))
        return false;
    files.AddTail(name);
    return true;
}

bool ChooseFolderEx(CWnd*, CString& folder, bool)
{
    CChooseDirectoryDlg dlg(nullptr);
    dlg.SetInitialPath(folder);
    if (dlg.DoModal() != IDOK)
        return false;
    folder = dlg.m_Tree.GetPath();
    // The ending "\" lets a caller append a name directly; an empty path from the tree becomes the
    // root "\".
    if (folder.IsEmpty() || folder.Right(1) != L"\\")
        folder += L"\\";
    return true;
}

bool ChooseFolder(CString& folder, bool option)
{
    return ChooseFolderEx(nullptr, folder, option);
}

CString GetStorageFolder()
{
    CString folder = FoundationServices().GetStorageFolder();
    if (folder.IsEmpty() || folder.Right(1) != L"\\")
        folder += L"\\";
    return folder;
}

bool EnsureStorageFolder()
{
    const CString folder = GetStorageFolder();
    if (!FolderExists(folder))
        CreateFolder(folder);
    // Looks again instead of using CreateFolder's result, so the answer tells whether the folder
    // is there now.
    return FolderExists(folder);
}

bool IsInStorageFolder(const CString& path)
{
    EnsureStorageFolder();
    int slash = path.ReverseFind(L'\\');
    CString folderPart = slash >= 0 ? path.Left(slash + 1) : CString();
    // Both sides end in "\" and case is ignored: with storage "\Data\", "\data\a.txt" is inside
    // and "\Data\Sub\a.txt" is not. A bare name gives an empty folder part and never matches.
    return folderPart.CompareNoCase(GetStorageFolder()) == 0;
}

bool MoveFileToStorageFolder(CString& path)
{
    EnsureStorageFolder();
    const CString storage = GetStorageFolder();
    int slash = path.ReverseFind(L'\\');
    CString folderPart = slash >= 0 ? path.Left(slash + 1) : CString();
    CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    if (folderPart.CompareNoCase(storage) != 0)
    {
        if (ShowMessage(FormatString2(LoadText(IDS_MOVE_TO_STORAGE), name, storage), MB_YESNO) != IDYES)
            return false;
        const CString target = storage + name;
        if (!MoveFile(folderPart + name, target))
        {
            CString text;
            // GetLastError is read first because FileExists may itself change the error code; the
            // second test catches an existing target reported under another code.
            if (GetLastError() == ERROR_ALREADY_EXISTS || FileExists(target))
            {
                text.Format(LoadText(IDS_OVERWRITE_FILE), static_cast<LPCTSTR>(target));
                if (ShowMessage(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
                    return false;
                // MoveFile does not replace an existing file, so the old one has to go before the
                // second attempt.
                DeleteFile(target);
                if (!MoveFile(folderPart + name, target))
                {
                    text.Format(LoadText(IDS_OVERWRITE_FAILED), static_cast<LPCTSTR>(target));
                    ShowMessage(text, MB_OK);
                    return false;
                }
            }
            else
            {
                text.Format(LoadText(IDS_MOVE_FAILED), static_cast<LPCTSTR>(target));
                ShowMessage(text, MB_OK);
                return false;
            }
        }
    }
    // Reached after a move or when the file was already in place; each refusal or failure above
    // returns with path untouched.
    path = name;
    return !name.IsEmpty();
}
