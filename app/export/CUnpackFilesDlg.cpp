/*
 * Reads a pack's directory, decides for each entry where it may be written, and extracts the
 * selected entries after asking. LoadPack turns the entries into m_Records, ResolveCollisions
 * renames basemaps that would land on the same path, and UpdateCounts selects records by the
 * current options. OnExtract works through those records, then RetargetConfigurations passes the
 * renamed paths to the extracted configurations. Every change of target goes through SetTarget,
 * which keeps path, refusal, existence and consent in step. RunUnpackFiles is the entry point and
 * hands back a project to open.
 */
#include "export/CUnpackFilesDlg.h"

#include "core/CFile.h"
#include "core/Time.h"
#include "export/CPackFile.h"
#include "foundation/AppHelpers.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CProgressDlg.h"
#include "foundation/CStorageFile.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "res/ExportRes.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

namespace
{
const wchar_t kExtract[] = L"Extract";
const UINT kQuestionYesNo = 0x24;
const UINT kQuestionYesNoCancel = 0x23;

CString WithBackslash(CString folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    return folder;
}

// Splits the path at either slash and looks for a part that is exactly two dots once blanks are
// trimmed: "a/../b" gives the parts "a", ".." and "b" and returns true, while "a..b" is a single
// part and returns false.
bool HasParentStep(const CString& path)
{
    CString p = path;
    p.Replace(L"/", L"\\");
    int start = 0;
    while (start <= p.GetLength())
    {
        int end = p.Find(L'\\', start);
        if (end < 0)
            end = p.GetLength();
        CString part = p.Mid(start, end - start);
        part.Trim();
        if (part == L"..")
            return true;
        start = end + 1;
    }
    return false;
}

// Scripts and libraries change what the program runs.
bool IsProgramFile(const CString& fileName)
{
    // The comparison is case-sensitive, so it relies on GetFileExtension returning upper case
    // without the dot.
    const CString ext = GetFileExtension(fileName);
    return ext == L"BAS" || ext == L"DLL" || ext == L"EXE" || ext == L"SO" || ext == L"STG";
}

int Answer(const CString& text, UINT flags)
{
    return ShowMessage(text, flags, LoadResString(IDS_EXP_YES), LoadResString(IDS_EXP_NO));
}
} // namespace

BEGIN_MESSAGE_MAP(CUnpackFilesDlg, CStackDialog)
ON_BN_CLICKED(IDC_UP_SELECT_PACK, &CUnpackFilesDlg::OnSelectPack)
ON_BN_CLICKED(IDC_UP_LIST, &CUnpackFilesDlg::OnList)
ON_BN_CLICKED(IDC_UP_SELECT_FOLDER, &CUnpackFilesDlg::OnSelectFolder)
ON_BN_CLICKED(IDC_UP_EXTRACT_BASEMAPS, &CUnpackFilesDlg::OnOptionChange)
ON_BN_CLICKED(IDC_UP_SKIP_EXISTING, &CUnpackFilesDlg::OnOptionChange)
ON_BN_CLICKED(IDC_UP_EXTRACT, &CUnpackFilesDlg::OnExtract)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CUnpackFilesDlg::CUnpackFilesDlg(CWnd* pParent, IExportShell& shell)
    : CStackDialog(IDD_UNPACK_FILES, pParent), m_Shell(shell)
{
    EnsureExportResources();
}

void CUnpackFilesDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_UP_PACK_PATH, m_PackPath);
    DDX_Text(pDX, IDC_UP_BASEMAP_FOLDER, m_BasemapFolder);
    DDX_Text(pDX, IDC_UP_FILE_COUNT, m_FileCount);
    DDX_Text(pDX, IDC_UP_EXIST_COUNT, m_ExistCount);
    DDX_Text(pDX, IDC_UP_EXTRACT_COUNT, m_ExtractCount);
    DDX_Text(pDX, IDC_UP_BASEMAP_COUNT, m_BasemapCount);
    DDX_Text(pDX, IDC_UP_BASEMAP_SIZE, m_BasemapSizeText);
    DDX_Text(pDX, IDC_UP_PACK_SIZE, m_PackSizeText);
    DDX_Text(pDX, IDC_UP_EXTRACT_SIZE, m_ExtractSizeText);
    DDX_Check(pDX, IDC_UP_EXTRACT_BASEMAPS, m_ExtractBasemaps);
    DDX_Check(pDX, IDC_UP_FAST, m_FastSettings);
    DDX_Check(pDX, IDC_UP_SKIP_EXISTING, m_SkipExisting);
    DDX_Radio(pDX, IDC_UP_PROMPT_EACH, m_PromptMode);
}

BOOL CUnpackFilesDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CWinApp* app = AfxGetApp();
    // The stored options are read before LoadPack runs, because UpdateCounts selects files by them
    // and writes the members to the controls.
    m_ExtractBasemaps = app ? static_cast<int>(app->GetProfileInt(kExtract, L"BMap", 1)) : 1;
    m_FastSettings = app ? static_cast<int>(app->GetProfileInt(kExtract, L"Fast", 0)) : 0;
    m_SkipExisting = app ? static_cast<int>(app->GetProfileInt(kExtract, L"Exst", 1)) : 1;
    m_PromptMode = app ? static_cast<int>(app->GetProfileInt(kExtract, L"Prmp", 0)) : 0;
    // The value is a radio button's index and also steers OnExtract: 0 asks before each file, 1
    // only before overwriting, 2 not at all, apart from the consent and merge questions. A stored
    // value outside 0 to 2 falls back to asking.
    if (m_PromptMode < 0 || m_PromptMode > 2)
        m_PromptMode = 0;
    m_BasemapDir = app ? app->GetProfileString(L"Persist", L"BasemapDir", L"") : CString();
    if (m_BasemapDir.IsEmpty())
    {
        const CString data = m_Shell.GetDataFolder();
        m_BasemapDir = data.Left(data.GetLength() - 1) + LoadResString(IDS_UNPACK_MAPS);
    }
    CreateFolder(m_BasemapDir);
    if (!m_PackPath.IsEmpty())
        LoadPack(m_PackPath);
    UpdateData(FALSE);
    return TRUE;
}

void CUnpackFilesDlg::OnSelectPack()
{
    CFileDialogCE2 dlg(true, LoadResString(IDS_PACK_EXT), m_PackPath, 0x1004, LoadResString(IDS_PACK_FILTER),
                       false);
    dlg.m_strInitialDir = m_Shell.GetDataFolder();
    if (dlg.DoModal() == IDOK)
        LoadPack(dlg.GetPathName());
}

void CUnpackFilesDlg::LoadPack(const CString& path)
{
    CWaitCursor wait;
    CPackFile pack(path);
    pack.SetReadOnly();
    std::vector<CPackEntry> entries;
    int version = 0;
    // Cleared before reading, so a pack that fails to read leaves no records of the previous one
    // to extract.
    m_Records.clear();
    if (!pack.ReadDirectory(entries, version))
    {
        CString text;
        text.Format(LoadResString(IDS_UNPACK_PACK_ERROR).GetString(), pack.GetErrorName().GetString());
        ShowMessage(text, 0x30);
        m_PackPath.Empty();
        m_FileCount = m_ExistCount = m_ExtractCount = m_BasemapCount = 0;
        m_PackSizeText.Empty();
        m_BasemapSizeText.Empty();
        m_ExtractSizeText.Empty();
    }
    else
    {
        m_PackPath = path;
        m_FileCount = static_cast<int>(entries.size());
        // Set before the records are built, because TargetFolder and IsAllowedTarget read
        // m_BasemapFolder for them.
        m_BasemapFolder = m_BasemapDir;
        CollapseDoubleBackslashes(m_BasemapFolder);
        for (const CPackEntry& e : entries)
        {
            CUnpackRecord r;
            BuildRecord(r, e);
            m_Records.push_back(r);
        }
        // Collisions come first because a rename changes the target, and with it m_Exists, which
        // UpdateCounts relies on.
        ResolveCollisions();
        UpdateCounts();
    }
    if (m_hWnd)
        UpdateData(FALSE);
}

// Maps an entry's kind to the folder it is written to. SetTarget appends the file name directly,
// so the folder has to end in a backslash. An empty result means that the destination is refused.
// Kinds without a case, 5 and 6 among them, go to the data folder.
CString CUnpackFilesDlg::TargetFolder(int kind, const CString& destination) const
{
    IExportShell& shell = m_Shell;
    const CString data = shell.GetDataFolder();
    switch (kind)
    {
    case 1:
        return WithBackslash(m_BasemapFolder.IsEmpty() ? m_BasemapDir : m_BasemapFolder);
    case 2:
        return shell.GetProgramFolder();
    case 3:
        return shell.GetProgramFolder() + L"GeoData\\";
    case 4:
        return WithBackslash(shell.BuildLayerInfoFolder());
    case 7:
    {
        if (destination.IsEmpty())
            return data;
        // Only destinations below the data folder: "DataFolder" first, no parent steps. An
        // absolute folder or a drive from the pack is refused.
        CString d = destination;
        d.Replace(L"/", L"\\");
        if (d.Left(10).CompareNoCase(L"DataFolder") != 0 || HasParentStep(d))
            return CString();
        // Mid(10) skips the ten letters of "DataFolder". With a data folder of "\App\Data\", the
        // destination "DataFolder/Maps" becomes "\App\Data" plus "\Maps", and then
        // "\App\Data\Maps\".
        d = data.Left(data.GetLength() - 1) + d.Mid(10);
        return WithBackslash(d);
    }
    default:
        return data;
    }
}

// The last check on a full path, whatever folder it was built from. The path must start with a
// backslash, have no parent step and lie below one of the known folders, so a path that starts
// with a drive letter is refused at once.
bool CUnpackFilesDlg::IsAllowedTarget(const CString& path) const
{
    if (HasParentStep(path) || path.IsEmpty() || path[0] != L'\\')
        return false;
    IExportShell& shell = m_Shell;
    const CString roots[] = {shell.GetDataFolder(), WithBackslash(m_BasemapDir),
                             WithBackslash(m_BasemapFolder), WithBackslash(shell.BuildLayerInfoFolder()),
                             shell.GetProgramFolder()};
    for (const CString& root : roots)
        if (root.GetLength() > 1 && path.GetLength() > root.GetLength() &&
            path.Left(root.GetLength()).CompareNoCase(root) == 0)
            return true;
    return false;
}

// Sets the path and everything derived from it together. It reads m_Kind and m_FileName, so both
// must be filled in first, and it has to be called again when the name or the folder changes.
void CUnpackFilesDlg::SetTarget(CUnpackRecord& r, const CString& folder)
{
    r.m_Refused = 0;
    r.m_TargetPath = folder + r.m_FileName;
    CollapseDoubleBackslashes(r.m_TargetPath);
    if (folder.IsEmpty() || r.m_FileName.IsEmpty() || r.m_FileName == L"." || r.m_FileName == L".." ||
        !IsAllowedTarget(r.m_TargetPath))
        r.m_Refused = 1;
    // A refused path is not looked up and counts as not existing, so UpdateCounts does not skip it
    // as an existing file and OnExtract can report the refusal.
    r.m_Exists = !r.m_Refused && FileExists(r.m_TargetPath);
    r.m_NeedsConsent = 0;
    // Kind 2, a program extension or a target directly in the program folder is enough by itself.
    // This test comes first: a DLL bound for the GeoData folder gets the program question, while a
    // file there with no program extension gets the geodetic one.
    if (r.m_Kind == 2 || IsProgramFile(r.m_FileName) ||
        GetFolderFromPath(r.m_TargetPath).CompareNoCase(m_Shell.GetProgramFolder()) == 0)
        r.m_NeedsConsent = CUnpackRecord::ConsentProgram;
    else if (IsGeodeticDataTarget(r.m_TargetPath))
        r.m_NeedsConsent = CUnpackRecord::ConsentGeodeticData;
}

bool CUnpackFilesDlg::IsGeodeticDataTarget(const CString& path) const
{
    // The coordinate library looks in this folder ahead of its own: a database, a grid or a
    // settings file written there changes every conversion.
    const CString folder = TargetFolder(3, CString());
    // The test is on the path, so an entry of another kind that ends up in this folder is caught
    // as well. With the folder "\App\GeoData\", "\App\GeoData\a.txt" counts and
    // "\App\GeoData2\a.txt" does not.
    return folder.GetLength() > 1 && path.GetLength() > folder.GetLength() &&
           path.Left(folder.GetLength()).CompareNoCase(folder) == 0;
}

void CUnpackFilesDlg::BuildRecord(CUnpackRecord& r, const CPackEntry& e)
{
    // "SIZE" holds 32 bits: data longer than that says the size in its stead.
    r.m_TooLong = e.m_DataLength > CStorageFile::kMaxStreamRead;
    r.m_Size = r.m_TooLong ? e.m_DataLength : e.m_Size;
    r.m_PackedName = e.m_Name;
    r.m_StorageName = e.m_StorageName;
    r.m_Time = e.m_Time;
    r.m_PackedFileName = GetFileNameFromPath(e.m_Name);
    r.m_FileName = r.m_PackedFileName;
    // Only the low four bits are taken as the kind: flags of 0x17 give 7.
    r.m_Kind = static_cast<int>(e.m_UserFlags & 15);
    r.m_IsBasemap = r.m_Kind == 1 || r.m_Kind == 4;
    // The saved views file is recognised by its name as well as its kind, because OnExtract merges
    // such a file into an existing one instead of replacing it.
    r.m_IsSavedViews = (r.m_Kind == 5 || r.m_Kind == 6) &&
                       r.m_FileName.CompareNoCase(LoadResString(IDS_UNPACK_EXTENTS)) == 0;
    SetTarget(r, TargetFolder(r.m_Kind, e.m_Destination));
    r.m_Extract = 0;
    r.m_Extracted = 0;
}

// Compares each basemap with the later ones, ignoring case, and renames the later one when both
// would be written to the same path. Packed names and new paths are noted in m_OldPaths and
// m_NewPaths at equal positions, so RetargetConfigurations can pass them on as pairs.
void CUnpackFilesDlg::ResolveCollisions()
{
    CWaitCursor wait;
    m_OldPaths.clear();
    m_NewPaths.clear();
    int k = 0;
    auto withoutExtension = [](const CString& path)
    {
        const int dot = path.ReverseFind(L'.');
        const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
        return dot > slash ? path.Left(dot) : path;
    };
    auto rename = [this](CUnpackRecord& r, const CString& suffix)
    {
        // The suffix goes between the file's title and its extension (with its dot), both taken
        // from the file name alone: a dot in a folder's name is no extension.
        CString drive, folder, title, ext;
        SplitPath(r.m_TargetPath, drive, folder, title, ext);
        folder = drive + folder;
        r.m_FileName = title + suffix + ext;
        SetTarget(r, folder);
        m_OldPaths.push_back(r.m_PackedName);
        m_NewPaths.push_back(r.m_TargetPath);
    };
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (!m_Records[i].m_IsBasemap)
            continue;
        for (size_t j = i + 1; j < m_Records.size(); ++j)
        {
            CUnpackRecord& rj = m_Records[j];
            if (!rj.m_IsBasemap || rj.m_TargetPath.CompareNoCase(m_Records[i].m_TargetPath) != 0)
                continue;
            CString suffix;
            // The counter runs on over the whole pack, so each collision gets its own number,
            // starting with _000.
            suffix.Format(L"_%03d", k++);
            // Files that share a packed folder and title get the same suffix, so they still match
            // by name. If "A\map.tif" and "B\map.tif" meet, the second becomes "map_000.tif", and
            // a later "B\map.tfw" becomes "map_000.tfw". The stem comes from m_PackedName, which
            // renaming leaves alone.
            const CString packedStem = withoutExtension(rj.m_PackedName);
            rename(rj, suffix);
            for (size_t m = j + 1; m < m_Records.size(); ++m)
                if (m_Records[m].m_IsBasemap &&
                    withoutExtension(m_Records[m].m_PackedName).CompareNoCase(packedStem) == 0)
                    rename(m_Records[m], suffix);
        }
    }
}

void CUnpackFilesDlg::UpdateCounts()
{
    m_ExistCount = m_ExtractCount = m_BasemapCount = 0;
    // Sizes and totals in 64 bits: a pack of basemaps passes 4 GB.
    CFileStatus status;
    CString packPath = m_PackPath;
    CollapseDoubleBackslashes(packPath);
    m_PackSizeText = FormatFileSize(CFile::GetStatus(packPath, status) ? status.m_size : 0);
    m_FileCount = static_cast<int>(m_Records.size());
    std::uint64_t basemapTotal = 0, extractTotal = 0;
    for (CUnpackRecord& r : m_Records)
    {
        // Selected unless an option clears it. With existing files skipped and basemaps off, five
        // records of which two exist and two are basemaps, one being both, leave 5 - 3 = 2 to
        // extract.
        r.m_Extract = 1;
        if (r.m_Exists)
        {
            ++m_ExistCount;
            if (m_SkipExisting)
                r.m_Extract = 0;
        }
        if (r.m_IsBasemap)
        {
            ++m_BasemapCount;
            basemapTotal += r.m_Size;
            if (!m_ExtractBasemaps)
                r.m_Extract = 0;
        }
        if (r.m_Extract)
        {
            ++m_ExtractCount;
            extractTotal += r.m_Size;
        }
    }
    m_BasemapSizeText = FormatFileSize(basemapTotal);
    m_ExtractSizeText = FormatFileSize(extractTotal);
    if (m_hWnd)
        UpdateData(FALSE);
}

// The controls are read first: UpdateCounts ends by writing the members back, which would
// otherwise undo the click.
void CUnpackFilesDlg::OnOptionChange()
{
    UpdateData(TRUE);
    UpdateCounts();
}

void CUnpackFilesDlg::OnSelectFolder()
{
    if (!ChooseFolderEx(this, m_BasemapFolder, false))
        return;
    // LoadPack starts m_BasemapFolder from m_BasemapDir, so the choice also holds for the next
    // pack. Both are set before SetTarget, whose check accepts only known folders.
    m_BasemapDir = m_BasemapFolder;
    // Only kind 1 takes its folder from m_BasemapFolder. SetTarget also looks for existing files
    // in the new folder, which is why the counts are redone.
    for (CUnpackRecord& r : m_Records)
        if (r.m_Kind == 1)
            SetTarget(r, WithBackslash(m_BasemapFolder));
    UpdateCounts();
}

void CUnpackFilesDlg::OnList()
{
    CPackageFileListDlg dlg(this);
    dlg.m_pRecords = &m_Records;
    dlg.DoModal();
}

void CUnpackFilesDlg::OnExtract()
{
    // Picks up the prompt mode and the fast settings, which have no click handler of their own.
    UpdateData(TRUE);
    // Also keeps the percentages below from dividing by zero.
    if (m_ExtractCount == 0)
        return;
    CString text;
    text.Format(LoadResString(IDS_UNPACK_PROCEED).GetString(), m_ExtractCount);
    if (Answer(text, kQuestionYesNo) != IDYES)
        return;
    CPackFile pack(m_PackPath);
    pack.SetReadOnly();
    pack.m_bKeepOpen = true;
    CProgressDlg progress(this);
    progress.Start(LoadResString(IDS_UNPACK_PROGRESS), LoadResString(IDS_UNPACK_PROGRESS));
    int attempted = 0, extracted = 0, errors = 0;
    int answer = IDYES;
    for (CUnpackRecord& r : m_Records)
    {
        // Cancel at an extract or overwrite question ends the whole run, while No skips one file.
        if (answer == IDCANCEL)
            break;
        progress.SetPercent(attempted * 100 / m_ExtractCount);
        if (progress.CheckCancel())
            break;
        r.m_Extracted = 0;
        if (!r.m_Extract)
            continue;
        ++attempted;
        const CString folder = GetFolderFromPath(r.m_TargetPath);
        const CString name = GetFileNameFromPath(r.m_TargetPath);
        CString error;
        bool done = false;
        if (r.m_Refused)
            error = LoadResString(IDS_UNPACK_REFUSED);
        else if (r.m_TooLong)
            error = LoadResString(IDS_UNPACK_TOO_LONG);
        else
        {
            // Looked up again instead of using m_Exists, since files written earlier in this run
            // can change the answer.
            const bool exists = FileExists(r.m_TargetPath);
            answer = IDYES;
            if (r.m_NeedsConsent)
            {
                // Asked for every such file, whatever the prompt setting.
                CString ask;
                ask.Format(r.m_NeedsConsent == CUnpackRecord::ConsentGeodeticData
                               ? L"The pack wants to add or replace coordinate conversion data (the "
                                 L"projection database, datum grids or their settings):\n %s\n%s\n"
                                 L"These files change every coordinate conversion. Write it?"
                               : LoadResString(IDS_UNPACK_ASK_PROGRAM).GetString(),
                           folder.GetString(), name.GetString());
                if (Answer(ask, kQuestionYesNo) != IDYES)
                    continue;
            }
            // Saved views go to the merge branch only when there is a file to merge into;
            // otherwise they are extracted like other files.
            if (!r.m_IsSavedViews || !exists)
            {
                if (m_PromptMode == 0 || (m_PromptMode == 1 && exists))
                {
                    CString ask;
                    ask.Format(LoadResString(exists ? IDS_UNPACK_OVERWRITE : IDS_UNPACK_EXTRACT).GetString(),
                               folder.GetString(), name.GetString());
                    answer = Answer(ask, kQuestionYesNoCancel);
                }
                if (answer != IDYES)
                    continue;
                SendIdleKeyEvent();
                // The entry replaces an existing file only once it is complete, and never a file
                // this program holds open.
                if (pack.Extract(r.m_StorageName, r.m_TargetPath))
                    done = true;
                else if (pack.WasEntryTooLong())
                    error = LoadResString(IDS_UNPACK_TOO_LONG);
                else
                    error = pack.WasTargetInUse() ? LoadResString(IDS_UNPACK_IN_USE) : pack.GetErrorName();
            }
            else
            {
                CString ask;
                ask.Format(LoadResString(IDS_UNPACK_MERGE).GetString(), r.m_FileName.GetString());
                if (Answer(ask, kQuestionYesNo) != IDYES)
                    continue;
                // The packed views are written beside the existing file and merged from there. The
                // temporary is removed whatever MergeSavedViews returns, and a failed removal does
                // not change the result of the merge.
                const CString temporary = r.m_TargetPath + L"_TMP";
                if (!pack.Extract(r.m_StorageName, temporary))
                    error = pack.GetErrorName();
                else
                {
                    done = m_Shell.MergeSavedViews(temporary, r.m_TargetPath);
                    try
                    {
                        CFile::Remove(temporary);
                    }
                    catch (CException* e)
                    {
                        e->Delete();
                    }
                }
            }
        }
        if (done)
        {
            ++extracted;
            r.m_Extracted = 1;
            SetFileModifiedTime(r.m_TargetPath, CTime(static_cast<time_t>(r.m_Time)));
            // If several projects are extracted, the last one is offered for opening.
            if (r.m_Kind == 6 && GetFileExtension(r.m_TargetPath) == L"UDF")
                m_ProjectToOpen = r.m_TargetPath;
        }
        else
        {
            ++errors;
            // An error without text is counted but not shown, as when MergeSavedViews returns
            // false.
            if (!error.IsEmpty())
            {
                CString message;
                message.Format(LoadResString(IDS_UNPACK_EXTRACT_ERROR).GetString(), folder.GetString(),
                               name.GetString(), error.GetString());
                ShowMessage(message, 0x30);
            }
        }
    }
    // The bar is set before each file: after the last one it shows the files handled in all.
    progress.SetPercent(attempted * 100 / m_ExtractCount);
    progress.Close();
    const int retargeted = RetargetConfigurations();
    CString summary;
    // The second number covers the whole pack, including files that were not selected.
    summary.Format(LoadResString(IDS_UNPACK_SUMMARY).GetString(), extracted, m_FileCount);
    if (retargeted > 0)
    {
        CString more;
        more.Format(LoadResString(IDS_UNPACK_RETARGETED).GetString(), retargeted);
        summary += more;
    }
    if (errors > 0)
    {
        CString more;
        more.Format(LoadResString(IDS_UNPACK_ERRORS).GetString(), errors);
        summary += more;
    }
    ShowMessage(summary, 0x40);
    if (!m_ProjectToOpen.IsEmpty())
    {
        CString ask;
        ask.Format(LoadResString(IDS_UNPACK_OPEN_PROJECT).GetString(),
                   GetFileNameFromPath(m_ProjectToOpen).GetString());
        if (Answer(ask, kQuestionYesNo) == IDYES)
        {
            // The decision travels in this member, not in the dialog's result, which
            // RunUnpackFiles ignores.
            m_OpenProject = 1;
            EndDialog(IDCANCEL);
        }
    }
}

int CUnpackFilesDlg::RetargetConfigurations()
{
    // Only configurations really rewritten are counted: one that keeps the pack's old paths would
    // name layers that are not there.
    int count = 0;
    // The conditions are tested left to right, so RetargetPaths is called only for extracted BMC
    // files, and one it returns false for is not counted.
    for (const CUnpackRecord& r : m_Records)
        if (r.m_Extracted && GetFileExtension(r.m_TargetPath) == L"BMC" &&
            m_Shell.RetargetPaths(r.m_TargetPath, WithBackslash(m_BasemapFolder), m_OldPaths, m_NewPaths,
                                  m_FastSettings != 0, m_FastSettings != 0))
            ++count;
    return count;
}

// Saves the options however the dialog was closed. The controls can still be read here, because
// child windows exist until after their parent has received WM_DESTROY.
void CUnpackFilesDlg::OnDestroy()
{
    UpdateData(TRUE);
    if (CWinApp* app = AfxGetApp())
    {
        app->WriteProfileInt(kExtract, L"BMap", m_ExtractBasemaps);
        app->WriteProfileInt(kExtract, L"Fast", m_FastSettings);
        app->WriteProfileInt(kExtract, L"Exst", m_SkipExisting);
        app->WriteProfileInt(kExtract, L"Prmp", m_PromptMode);
    }
    CStackDialog::OnDestroy();
}

CPackageFileListDlg::CPackageFileListDlg(CWnd* pParent) : CStackDialog(IDD_PACK_FILE_LIST, pParent)
{
    EnsureExportResources();
}

void CPackageFileListDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PFL_LIST, m_FileList);
}

// Shows the names as packed, without collision suffixes. If m_pRecords is null, the list stays
// empty.
BOOL CPackageFileListDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_FileList.InsertColumn(0, LoadResString(IDS_UNPACK_COL_FILE), LVCFMT_LEFT, 100);
    m_FileList.InsertColumn(1, LoadResString(IDS_UNPACK_COL_SIZE), LVCFMT_LEFT, 60);
    if (m_pRecords)
        for (size_t i = 0; i < m_pRecords->size(); ++i)
        {
            const CUnpackRecord& r = (*m_pRecords)[i];
            const int row = m_FileList.InsertItem(static_cast<int>(i), r.m_PackedFileName);
            m_FileList.SetItemText(row, 1, FormatFileSize(r.m_Size));
        }
    m_FileList.AutoSizeColumns();
    return TRUE;
}

// False leaves projectToOpen untouched; true means that the user agreed to open the project it now
// names. The path is taken out before the dialog object is destroyed.
bool RunUnpackFiles(CWnd* pParent, IExportShell& shell, const CString& packPath, CString& projectToOpen)
{
    CUnpackFilesDlg dlg(pParent, shell);
    dlg.SetPackFile(packPath);
    dlg.DoModal();
    if (!dlg.m_OpenProject)
        return false;
    projectToOpen = dlg.GetProjectToOpen();
    return true;
}
