// The layer database, its filter options and the Options dialog.
#include "basemap/CLayerDatabase.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/CCoordSysRef.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/FileHelpers.h"
#include "foundation/TextHelpers.h"
#include "res/BasemapRes.h"

#include "core/FileApi.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

namespace
{
// Keeps an in-memory list of layer records read from the stored layer info files, with a filter
// and a cursor over it. Load fills the list, ApplyFilter marks and counts the records that pass,
// and the Move methods step through the marked ones. Batch edits and deletions work on the marked
// records and change the files as well as the list. The filter settings travel through the
// application profile: the dialog saves them there, and ApplyFilter reads them back each time it
// runs.
const wchar_t kBli[] = L"Bli";
} // namespace

// A setting missing from the profile reads as 0, which means off for the switches and no
// restriction for the three filters. Without an application object the fields keep the values they
// had, but the folder list is still loaded.
void CLayerFindOptions::Load()
{
    CWinApp* app = AfxGetApp();
    if (app)
    {
        m_UseFilter = app->GetProfileInt(kBli, L"UseFilt", 0) != 0;
        m_AutoFind = app->GetProfileInt(kBli, L"AutoFind", 0) != 0;
        m_SizeMatch = app->GetProfileInt(kBli, L"Size", 0) != 0;
        m_ViewFilter = static_cast<int32_t>(app->GetProfileInt(kBli, L"View", 0));
        m_CoordSysFilter = static_cast<int32_t>(app->GetProfileInt(kBli, L"CSys", 0));
        m_ListFilter = static_cast<int32_t>(app->GetProfileInt(kBli, L"InList", 0));
    }
    m_Folders.Load(L"Lyr");
}

// The search folders are not written here; only the switches and filter numbers are.
void CLayerFindOptions::Save() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->WriteProfileInt(kBli, L"UseFilt", m_UseFilter ? 1 : 0);
    app->WriteProfileInt(kBli, L"View", m_ViewFilter);
    app->WriteProfileInt(kBli, L"CSys", m_CoordSysFilter);
    app->WriteProfileInt(kBli, L"InList", m_ListFilter);
    app->WriteProfileInt(kBli, L"AutoFind", m_AutoFind ? 1 : 0);
    app->WriteProfileInt(kBli, L"Size", m_SizeMatch ? 1 : 0);
}

// Rebuilds the list from disk, so records and pointers obtained from an earlier load are gone
// afterwards.
void CLayerDatabase::Load()
{
    CWaitCursor wait;
    m_Records.clear();
    m_Current = -1;
    CStringList found;
    FindFiles(found, BuildLayerInfoFolder(0), CString(), L"bli", false, true);
    CStringArray paths;
    for (POSITION pos = found.GetHeadPosition(); pos;)
        paths.Add(found.GetNext(pos));
    // Record order is path order from here on, and the Move methods follow it.
    SortStringArray(paths);
    for (int i = 0; i < paths.GetSize(); ++i)
    {
        auto info = std::make_unique<CLayerInfo>();
        CLayerInfoFile file(paths[i], true);
        file.ReadLayerInfo(*info);
        info->m_strInfoPath = paths[i];
        m_Records.push_back(std::move(info));
    }
    // The filter has to run before MoveFirst, which stops at the first record that is shown.
    ApplyFilter();
    MoveFirst();
    m_Loaded = true;
}

void CLayerDatabase::ApplyFilter()
{
    m_Options.Load();
    // With the filter off every record counts, so the total is set before the early return.
    m_FilteredCount = static_cast<int32_t>(m_Records.size());
    if (!m_Options.m_UseFilter)
        return;
    CWaitCursor wait;
    CCoordSysRef current;
    BasemapServices().GetCoordSysSetting(current);
    CBoundingBox view;
    view.Reset();
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    if (BasemapHost().GetActiveMapExtents(minLon, minLat, maxLon, maxLat))
    {
        double llx = 0, lly = 0, urx = 0, ury = 0, h = 0;
        if (!LatLonToGrid(minLat, minLon, 0.0, llx, lly, h, false) ||
            !LatLonToGrid(maxLat, maxLon, 0.0, urx, ury, h, false))
            return;
        // The map's south-west and north-east corners, converted to grid coordinates, become the
        // left, right, bottom and top of the view box.
        view.Set(llx, urx, lly, ury);
    }
    CStringArray inList;
    if (m_Basemap)
    {
        for (CVectorLayer* layer : m_Basemap->m_Layers)
        {
            const CString path = BuildLayerInfoPath(layer->m_FileName, 0);
            if (FileExists(path))
                inList.Add(path);
        }
        // Several layers can lead to the same info path, and one entry is enough for the
        // membership test below.
        RemoveDuplicateStrings(inList);
    }
    m_FilteredCount = 0;
    for (auto& record : m_Records)
    {
        CLayerInfo& info = *record;
        info.m_bShown = false;
        bool pass = true;
        // 1 keeps layers in the current coordinate system and also valid lat/lon ones; 2 keeps
        // layers without a valid coordinate system; other values let everything through.
        if (m_Options.m_CoordSysFilter == 1)
            pass = !info.m_CoordSys.IsDifferent(current) || (info.m_CoordSys.m_bValid && info.m_CoordSys.m_bLatLon);
        else if (m_Options.m_CoordSysFilter == 2)
            pass = !info.m_CoordSys.m_bValid;
        // 1 needs only an overlap with the view, while 2 needs the whole layer inside it.
        if (pass && m_Options.m_ViewFilter == 1)
            pass = info.m_Extents.Intersects(view);
        else if (pass && m_Options.m_ViewFilter == 2)
            pass = view.Encloses(info.m_Extents);
        if (pass && m_Basemap && m_Options.m_ListFilter != 0)
        {
            // 2 keeps layers already in the basemap and any other nonzero value keeps those that
            // are not. With no basemap attached this test is skipped.
            const bool member = StringArrayContains(info.m_strInfoPath, inList);
            pass = m_Options.m_ListFilter == 2 ? member : !member;
        }
        if (pass)
        {
            info.m_bShown = true;
            ++m_FilteredCount;
        }
    }
}

// m_CurrentIndex is the one-based position among the shown records, while m_Current is the index
// into all records. If records 2 and 5 are the first shown, this gives 2 and 1, and MoveNext then
// gives 5 and 2.
bool CLayerDatabase::MoveFirst()
{
    m_Current = -1;
    m_CurrentIndex = 1;
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (IsShown(*m_Records[i]))
        {
            m_Current = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool CLayerDatabase::MoveNext()
{
    if (m_Current < 0)
        return false;
    for (size_t i = static_cast<size_t>(m_Current) + 1; i < m_Records.size(); ++i)
    {
        if (IsShown(*m_Records[i]))
        {
            m_Current = static_cast<int>(i);
            ++m_CurrentIndex;
            return true;
        }
    }
    // At the last shown record the cursor and its position stay where they are.
    return false;
}

bool CLayerDatabase::MovePrev()
{
    if (m_Current < 0)
        return false;
    for (int i = m_Current - 1; i >= 0; --i)
    {
        if (IsShown(*m_Records[static_cast<size_t>(i)]))
        {
            m_Current = i;
            --m_CurrentIndex;
            return true;
        }
    }
    return false;
}

// The list owns the returned record; the pointer dies when that record is removed or the list is
// reloaded.
CLayerInfo* CLayerDatabase::GetCurrent() const
{
    return m_Current >= 0 && static_cast<size_t>(m_Current) < m_Records.size()
               ? m_Records[static_cast<size_t>(m_Current)].get()
               : nullptr;
}

// The index must be in range. Count and cursor are left to the caller.
void CLayerDatabase::RemoveAt(int index)
{
    m_Records.erase(m_Records.begin() + index);
}

void CLayerDatabase::DeleteCurrent()
{
    if (m_Current < 0)
        return;
    const int doomed = m_Current;
    // Removing the only shown record leaves no current one, so the state is reset directly instead
    // of searching.
    if (m_FilteredCount == 1)
    {
        RemoveAt(doomed);
        m_Current = -1;
        m_FilteredCount = 0;
        m_CurrentIndex = 1;
        return;
    }
    if (m_CurrentIndex < 2)
    {
        RemoveAt(doomed);
        MoveFirst();
    }
    else
    {
        // Stepping back first keeps the cursor valid, since erasing a later record does not shift
        // earlier ones. With records 0, 2 and 5 shown and 5 current, the cursor goes to 2 at
        // position 2, and the count drops from 3 to 2.
        MovePrev();
        RemoveAt(doomed);
    }
    --m_FilteredCount;
}

void CLayerDatabase::DeleteFiltered()
{
    m_Current = -1;
    int deleted = 0;
    for (size_t i = 0; i < m_Records.size();)
    {
        // A record leaves the list only if its file was deleted; otherwise it stays and still
        // counts as shown.
        if (IsShown(*m_Records[i]) && ::DeleteFile(m_Records[i]->m_strInfoPath))
        {
            RemoveAt(static_cast<int>(i));
            ++deleted;
            // The next record has moved into slot i, so i must not advance.
            continue;
        }
        ++i;
    }
    m_CurrentIndex = 1;
    m_FilteredCount -= deleted;
}

// A record shows the new value only when its file took it.
bool CLayerDatabase::SetUnits(int32_t units)
{
    bool all = true;
    for (auto& record : m_Records)
    {
        if (!IsShown(*record))
            continue;
        CLayerInfoFile file(record->m_strInfoPath, true);
        if (file.WriteLinearUnits(units))
            record->m_nUnits = units;
        else
            all = false;
    }
    // No record is current after a batch edit; MoveNext and MovePrev return false until MoveFirst
    // sets the cursor again.
    m_Current = -1;
    return all;
}

bool CLayerDatabase::SetCoordSys(const CCoordSysRef& setting)
{
    bool all = true;
    for (auto& record : m_Records)
    {
        if (!IsShown(*record))
            continue;
        CLayerInfoFile file(record->m_strInfoPath, true);
        if (file.WriteCoordSys(setting))
            record->m_CoordSys = setting;
        else
            all = false;
    }
    m_Current = -1;
    // The coordinate system is itself a filter criterion, so changed records may now pass or fail
    // differently.
    ApplyFilter();
    return all;
}

// Looks in the search folders for files with the current record's title and extension, and returns
// how many are left in m_Found. It returns 0 with an empty list when no record is current.
int CLayerDatabase::FindLayerFiles()
{
    CWaitCursor wait;
    m_Found.RemoveAll();
    CLayerInfo* info = GetCurrent();
    if (!info)
        return 0;
    const CString name = info->m_strFileName;
    const CString title = GetFileTitleFromPath(name);
    const CString extension = GetFileExtension(name);
    CStringArray folders;
    CString last;
    bool sub = false;
    m_Options.m_Folders.GetFolders(folders, last, sub);
    for (int i = 0; i < folders.GetSize(); ++i)
    {
        CStringList list;
        FindFiles(list, folders[i], title, extension, sub, true);
        for (POSITION pos = list.GetHeadPosition(); pos;)
            m_Found.Add(list.GetNext(pos));
    }
    RemoveDuplicateStrings(m_Found);
    if (m_Options.m_SizeMatch)
    {
        // Runs backwards because RemoveAt shifts later entries down, and those have already been
        // checked.
        for (int i = m_Found.GetSize() - 1; i >= 0; --i)
            if (GetFileSizeByName(m_Found[i]) != info->m_nFileSize)
                m_Found.RemoveAt(i);
    }
    return m_Found.GetSize();
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLayerFindOptionsDlg, CStackDialog)
ON_BN_CLICKED(IDC_BLI_SEARCH_FOLDERS, &CLayerFindOptionsDlg::OnSearchFolders)
END_MESSAGE_MAP()

CLayerFindOptionsDlg::CLayerFindOptionsDlg(CWnd* parent) : CStackDialog(IDD_BLI_OPTIONS, parent)
{
    EnsureBasemapResources();
}

BOOL CLayerFindOptionsDlg::OnInitDialog()
{
    // The members are filled before the base call, during which MFC copies them to the controls
    // through DoDataExchange.
    m_Options.Load();
    m_bUseFilter = m_Options.m_UseFilter;
    m_bAutoFind = m_Options.m_AutoFind;
    m_bSizeMatch = m_Options.m_SizeMatch;
    m_nView = m_Options.m_ViewFilter;
    m_nList = m_Options.m_ListFilter;
    m_nCoordSys = m_Options.m_CoordSysFilter;
    CStackDialog::OnInitDialog();
    if (CWnd* date = GetDlgItem(IDC_BLI_DATE))
    {
        date->ShowWindow(SW_HIDE);
        date->EnableWindow(FALSE);
    }
    return TRUE;
}

void CLayerFindOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_BLI_USE_FILTER, m_bUseFilter);
    // DDX_Radio stores the zero-based position within the button group, so the order of the
    // buttons in the resource must match the filter numbers ApplyFilter tests.
    DDX_Radio(pDX, IDC_BLI_VIEW_ANY, m_nView);
    DDX_Radio(pDX, IDC_BLI_LIST_ALL, m_nList);
    DDX_Radio(pDX, IDC_BLI_CS_ANY, m_nCoordSys);
    DDX_Check(pDX, IDC_BLI_AUTO_FIND, m_bAutoFind);
    DDX_Check(pDX, IDC_BLI_SIZE_MATCH, m_bSizeMatch);
}

void CLayerFindOptionsDlg::OnSearchFolders()
{
    CFolderListDlg dlg(m_Options.m_Folders, this);
    if (dlg.DoModal() == IDOK)
        m_Options.m_Folders.Reload();
}

void CLayerFindOptionsDlg::OnOK()
{
    // If the exchange fails the dialog stays open and nothing is saved.
    if (!UpdateData(TRUE))
        return;
    m_Options.m_UseFilter = m_bUseFilter != 0;
    m_Options.m_AutoFind = m_bAutoFind != 0;
    m_Options.m_SizeMatch = m_bSizeMatch != 0;
    m_Options.m_ViewFilter = m_nView;
    m_Options.m_ListFilter = m_nList;
    m_Options.m_CoordSysFilter = m_nCoordSys;
    m_Options.Save();
    CStackDialog::OnOK();
}
