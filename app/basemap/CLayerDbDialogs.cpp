// The Database page, the layer database browser and the Add Layer dialog.
#include "basemap/CLayerDbDialogs.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/CCoordSysRef.h"
#include "foundation/CDistanceUnits.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"

#include "core/FileApi.h"
#include "core/PassOwner.h"
#include "ui/DDX.h"

namespace
{
// The string resource must hold a single integer placeholder, because value is the only argument
// passed to Format.
CString Formatted(UINT id, int value)
{
    CString s;
    s.Format(LoadResString(id), value);
    return s;
}
} // namespace

// Gives null for a null basemap or when NewLayer fails. A file without an information file still
// becomes a layer and keeps whatever settings NewLayer gave it.
CVectorLayer* AddLayerFile(CBasemap* basemap, const CString& path)
{
    if (!basemap)
        return nullptr;
    // The new layer is in the list the drawing pass walks before its settings are read.
    CPassPause pause(kBasemapPasses);
    CVectorLayer* layer = basemap->NewLayer();
    if (!layer)
        return nullptr;
    layer->SetShown(true);
    // The path is set before ReadLayerInfoSettings, which gets no path argument and so has only
    // the layer's own state to go by.
    layer->SetFullPath(path);
    if (LayerInfoFileExists(path))
        layer->ReadLayerInfoSettings();
    return layer;
}

// ---------------------------------------------------------------------------------------------
// The page.

BEGIN_MESSAGE_MAP(CLayerDbPage, CTabPageDlg)
ON_BN_CLICKED(IDC_BLI_LOAD, &CLayerDbPage::OnLoad)
ON_BN_CLICKED(IDC_BLI_OPTIONS, &CLayerDbPage::OnOptions)
ON_BN_CLICKED(IDC_BLI_BROWSE, &CLayerDbPage::OnBrowse)
ON_BN_CLICKED(IDC_BLI_DELETE, &CLayerDbPage::OnDelete)
ON_BN_CLICKED(IDC_BLI_ADD_TO_LIST, &CLayerDbPage::OnAddToList)
ON_BN_CLICKED(IDC_BLI_SET_UNITS, &CLayerDbPage::OnSetUnits)
ON_BN_CLICKED(IDC_BLI_SET_COORDSYS, &CLayerDbPage::OnSetCoordSys)
END_MESSAGE_MAP()

CLayerDbPage::CLayerDbPage(CWnd* parent) : CTabPageDlg(IDD_BLI_PAGE, parent)
{
    EnsureBasemapResources();
}

void CLayerDbPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    // The combo box is bound as a control, not as a value. UpdateData therefore never carries its
    // selection, and the handlers ask GetCurSel themselves.
    DDX_Control(pDX, IDC_BLI_UNITS, m_UnitsCombo);
    DDX_Text(pDX, IDC_BLI_TOTAL, m_TotalText);
    DDX_Text(pDX, IDC_BLI_FILTERED, m_FilteredText);
    DDX_Check(pDX, IDC_BLI_CREATE_PREVIEWS, m_CreatePreviews);
    DDX_Check(pDX, IDC_BLI_SET_CS_CHECK, m_SetCoordSys);
}

// The check box members are filled from the basemap before the base call, whose data exchange puts
// them on screen. The combo box can take strings only after that call, since the same exchange
// attaches it.
BOOL CLayerDbPage::OnInitDialog()
{
    m_Database.m_Basemap = m_Basemap;
    if (m_Basemap)
    {
        m_CreatePreviews = m_Basemap->m_AutoPreview ? 1 : 0;
        m_SetCoordSys = m_Basemap->m_AssignCoordSys ? 1 : 0;
        m_UnitsCode = m_Basemap->m_DefaultUnits;
    }
    CTabPageDlg::OnInitDialog();
    CStringArray names;
    FillDistanceUnitNames(names);
    for (int i = 0; i < names.GetSize(); ++i)
        m_UnitsCombo.AddString(names[i]);
    // The units code doubles as the row in the combo box, so it must lie in 0 to 12. Anything
    // else, such as -1 or 13, falls back to 7.
    if (m_UnitsCode < 0 || m_UnitsCode > 12)
        m_UnitsCode = 7;
    m_UnitsCombo.SetCurSel(m_UnitsCode);
    UpdateCounts();
    return TRUE;
}

// Call this after anything that changes the records or the filter. It rebuilds both texts and
// enables the record buttons only when the database is loaded and at least one record passes the
// filter; a loaded database with 40 records and 0 filtered leaves them off.
void CLayerDbPage::UpdateCounts()
{
    if (m_Database.IsLoaded())
    {
        m_TotalText = Formatted(IDS_BLI_RECORDS, m_Database.GetRecordCount());
        m_FilteredText = Formatted(IDS_BLI_FILTERED, m_Database.GetFilteredCount());
    }
    else
    {
        m_TotalText = LoadResString(IDS_BLI_NOT_LOADED);
        m_FilteredText.Empty();
    }
    const BOOL any = m_Database.GetFilteredCount() >= 1 && m_Database.IsLoaded();
    for (int id : {IDC_BLI_BROWSE, IDC_BLI_DELETE, IDC_BLI_ADD_TO_LIST, IDC_BLI_SET_COORDSYS, IDC_BLI_SET_UNITS})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(any);
    // This writes every exchanged member to the controls, the check boxes included, so a tick not
    // yet read with UpdateData(TRUE) is overwritten.
    UpdateData(FALSE);
}

void CLayerDbPage::OnLoad()
{
    m_Database.Load();
    UpdateCounts();
}

void CLayerDbPage::OnOptions()
{
    // Reads the check boxes first, as UpdateCounts below would otherwise put their old values
    // back.
    UpdateData(TRUE);
    CLayerFindOptionsDlg dlg(this);
    if (dlg.DoModal() == IDOK)
    {
        // The dialog is not handed the database's records, so the filtered count changes only once
        // the filter has been run again.
        m_Database.ApplyFilter();
        UpdateCounts();
    }
}

void CLayerDbPage::OnBrowse()
{
    UpdateData(TRUE);
    // The browser works on this page's own database, not on a copy. Records deleted there are gone
    // here too, hence the recount after it closes.
    CLayerDbBrowserDlg dlg(&m_Database, this);
    dlg.m_Basemap = m_Basemap;
    dlg.DoModal();
    UpdateCounts();
}

void CLayerDbPage::OnDelete()
{
    if (ShowMessage(Formatted(IDS_BLI_DELETE_FILTERED, m_Database.GetFilteredCount()), 36) != IDYES)
        return;
    m_Database.DeleteFiltered();
    UpdateCounts();
}

void CLayerDbPage::OnSetUnits()
{
    UpdateData(TRUE);
    CString name;
    const int sel = m_UnitsCombo.GetCurSel();
    if (sel >= 0)
        m_UnitsCombo.GetLBText(sel, name);
    // The code is looked up from the selected name rather than taken from the row number, and the
    // same name appears in the question the user confirms.
    const int code = GetDistanceUnitIndex(name);
    CString text;
    text.Format(LoadResString(IDS_BLI_SET_UNITS), m_Database.GetFilteredCount(), name.GetString());
    if (ShowMessage(text, 36) != IDYES)
        return;
    // A false result does not mean that nothing was written: some files may already carry the new
    // units.
    if (!m_Database.SetUnits(code))
        ShowMessageId(IDS_BLI_WRITE_FAILED, 0x30);
    UpdateCounts();
}

void CLayerDbPage::OnSetCoordSys()
{
    // The setting is fetched once, before the question, so the coordinate system described to the
    // user is exactly the one written to the files.
    CCoordSysRef current;
    BasemapServices().GetCoordSysSetting(current);
    CString text;
    text.Format(LoadResString(IDS_BLI_SET_COORDSYS), m_Database.GetFilteredCount(),
                current.GetDescription().GetString());
    if (ShowMessage(text, 36) != IDYES)
        return;
    if (!m_Database.SetCoordSys(current))
        ShowMessageId(IDS_BLI_WRITE_FAILED, 0x30);
    UpdateCounts();
}

// Walks the shown records, searches the layer files of each and asks about every file found.
// Cancel ends both loops but keeps the layers added so far: answering Yes, No, Cancel for three
// files reports 1 added.
void CLayerDbPage::OnAddToList()
{
    if (ShowMessage(Formatted(IDS_BLI_ADD_TO_LIST, m_Database.GetFilteredCount()), 36) != IDYES)
        return;
    int added = 0;
    bool cancelled = false;
    m_Database.MoveFirst();
    while (m_Database.GetCurrent() && !cancelled)
    {
        // The search works on the current record and leaves its result in the database, so it has
        // to be repeated after each move before the list is copied out.
        m_Database.FindLayerFiles();
        CStringArray found;
        m_Database.GetFoundFiles(found);
        for (int i = 0; i < found.GetSize() && !cancelled; ++i)
        {
            CString prompt;
            prompt.Format(LoadResString(IDS_BLI_ADD_PROMPT), GetFolderFromPath(found[i]).GetString(),
                          GetFileNameFromPath(found[i]).GetString());
            // A file already in the basemap only lengthens the question. Answering Yes still adds
            // it as a further layer.
            if (m_Basemap && m_Basemap->HasLayerFile(found[i]))
                prompt += LoadResString(IDS_BLI_ALREADY_IN_LIST);
            const int answer = ShowMessage(prompt, 35);
            if (answer == IDCANCEL)
                cancelled = true;
            else if (answer == IDYES)
            {
                if (AddLayerFile(m_Basemap, found[i]))
                    ++added;
                else
                    ShowMessageId(IDS_BLI_NOT_ADDED, 0);
            }
        }
        // MoveNext returning false is the normal end of the walk, after the last shown record.
        if (cancelled || !m_Database.MoveNext())
            break;
    }
    ShowMessage(Formatted(IDS_BLI_ADDED, added), 64);
    UpdateCounts();
}

void CLayerDbPage::SaveSettings()
{
    // The page may never have been created as a window. The check box members then keep the values
    // they have, and the combo box is not asked for a selection.
    if (m_hWnd)
        UpdateData(TRUE);
    CString name;
    const int sel = m_UnitsCombo.m_hWnd ? m_UnitsCombo.GetCurSel() : -1;
    if (sel >= 0)
        m_UnitsCombo.GetLBText(sel, name);
    m_UnitsCode = GetDistanceUnitIndex(name);
    if (m_Basemap)
    {
        // Changes made on the page reach the basemap only here, so the owner of the page must call
        // SaveSettings to keep them.
        m_Basemap->m_AutoPreview = m_CreatePreviews != 0;
        m_Basemap->m_AssignCoordSys = m_SetCoordSys != 0;
        m_Basemap->m_DefaultUnits = m_UnitsCode;
    }
}

// ---------------------------------------------------------------------------------------------
// The browser.

BEGIN_MESSAGE_MAP(CLayerDbBrowserDlg, CStackDialog)
ON_BN_CLICKED(IDC_BLI_PREV, &CLayerDbBrowserDlg::OnPrev)
ON_BN_CLICKED(IDC_BLI_NEXT, &CLayerDbBrowserDlg::OnNext)
ON_BN_CLICKED(IDC_BLI_FIND, &CLayerDbBrowserDlg::OnFind)
ON_BN_CLICKED(IDC_BLI_DELETE_ONE, &CLayerDbBrowserDlg::OnDelete)
ON_BN_CLICKED(IDC_BLI_ADD, &CLayerDbBrowserDlg::OnAdd)
END_MESSAGE_MAP()

CLayerDbBrowserDlg::CLayerDbBrowserDlg(CLayerDatabase* database, CWnd* parent)
    : CStackDialog(IDD_BLI_BROWSER, parent), m_Database(database)
{
    EnsureBasemapResources();
    // The browser shares the page's record position and moves it to the first shown record on
    // opening. The database is borrowed and must outlive the dialog.
    if (m_Database)
        m_Database->MoveFirst();
}

void CLayerDbBrowserDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_BLI_INFO_FILE, m_InfoFile);
    DDX_Text(pDX, IDC_BLI_LAYER_FILE, m_LayerFile);
    DDX_Text(pDX, IDC_BLI_POSITION, m_Position);
    DDX_Text(pDX, IDC_BLI_UNITS, m_Units);
    DDX_Text(pDX, IDC_BLI_COORDSYS, m_CoordSys);
    DDX_Text(pDX, IDC_BLI_COORDSYS_GROUP, m_CoordSysCaption);
    DDX_Text(pDX, IDC_BLI_FOUND, m_Found);
}

BOOL CLayerDbBrowserDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    Moved();
    return TRUE;
}

// Add is disabled before ShowRecord because the last search belonged to the record just left. The
// order matters: with automatic search on, ShowRecord may enable the button again for the new
// record.
void CLayerDbBrowserDlg::Moved()
{
    if (CWnd* add = GetDlgItem(IDC_BLI_ADD))
        add->EnableWindow(FALSE);
    ShowRecord();
}

// Everything is cleared first, so without a current record the dialog ends up blank with Previous
// and Next disabled. OnDelete relies on this, taking an empty m_InfoFile to mean that no record is
// shown.
void CLayerDbBrowserDlg::ShowRecord()
{
    m_Position.Empty();
    m_InfoFile.Empty();
    m_LayerFile.Empty();
    m_Units.Empty();
    m_CoordSys.Empty();
    m_Found.Empty();
    m_CoordSysCaption = LoadResString(IDS_BLI_COORDSYS_CAPTION);
    CWnd* preview = GetDlgItem(IDC_BLI_PREVIEW);
    BasemapHost().ShowLayerPreview(preview, CString());
    CLayerInfo* info = m_Database ? m_Database->GetCurrent() : nullptr;
    BOOL next = FALSE, prev = FALSE;
    if (info && m_Database->GetFilteredCount() > 0 && m_Database->GetRecordCount() > 0)
    {
        BasemapHost().ShowLayerPreview(preview, info->m_strInfoPath);
        m_LayerFile = info->m_strFileName;
        m_Position.Format(L"%d %s %d", m_Database->GetCurrentIndex(), LoadResString(IDS_BLI_OF).GetString(),
                          m_Database->GetFilteredCount());
        m_InfoFile = GetFileNameFromPath(info->m_strInfoPath);
        // The record is compared with the coordinate system set at this moment, read anew for each
        // record shown.
        CCoordSysRef current;
        BasemapServices().GetCoordSysSetting(current);
        m_CoordSysCaption +=
            LoadResString(info->m_CoordSys.IsDifferent(current) ? IDS_BLI_NO_MATCH : IDS_BLI_MATCHES);
        m_CoordSys = info->m_CoordSys.GetDescription();
        m_Units = GetDistanceUnitName(info->m_nUnits);
        // With this option on, each step to another record runs a folder search before the record
        // appears.
        if (m_Database->GetOptions().m_AutoFind)
        {
            const int n = m_Database->FindLayerFiles();
            m_Found = Formatted(IDS_BLI_FOUND, n);
            if (CWnd* add = GetDlgItem(IDC_BLI_ADD))
                add->EnableWindow(n > 0 && m_Basemap != nullptr);
        }
        // The index counts from 1. At 1 of 3 only Next is enabled, at 3 of 3 only Previous, and at
        // 1 of 1 neither.
        next = m_Database->GetCurrentIndex() < m_Database->GetFilteredCount();
        prev = m_Database->GetCurrentIndex() > 1;
    }
    if (CWnd* w = GetDlgItem(IDC_BLI_NEXT))
        w->EnableWindow(next);
    if (CWnd* w = GetDlgItem(IDC_BLI_PREV))
        w->EnableWindow(prev);
    UpdateData(FALSE);
}

void CLayerDbBrowserDlg::OnPrev()
{
    // The result of the move is not needed, since Moved redraws from whatever record the database
    // now holds as current.
    m_Database->MovePrev();
    Moved();
}

void CLayerDbBrowserDlg::OnNext()
{
    m_Database->MoveNext();
    Moved();
}

void CLayerDbBrowserDlg::OnFind()
{
    // The files found stay in the database, where OnAdd picks them up; only the count is shown
    // here.
    const int n = m_Database ? m_Database->FindLayerFiles() : 0;
    m_Found = Formatted(IDS_BLI_FOUND, n);
    if (CWnd* add = GetDlgItem(IDC_BLI_ADD))
        add->EnableWindow(n > 0 && m_Basemap != nullptr);
    UpdateData(FALSE);
}

void CLayerDbBrowserDlg::OnDelete()
{
    if (m_InfoFile.IsEmpty())
        return;
    CString text;
    // m_InfoFile holds the bare file name, which is why the folder is put in front of it for the
    // deletion.
    text.Format(LoadResString(IDS_BLI_DELETE_ONE), m_InfoFile.GetString());
    if (ShowMessage(text, 36) != IDYES)
        return;
    ::DeleteFile(BuildLayerInfoFolder(0) + m_InfoFile);
    // Moved then shows whichever record the database has made current, or a blank dialog if none
    // is left.
    m_Database->DeleteCurrent();
    Moved();
}

void CLayerDbBrowserDlg::OnAdd()
{
    CAddLayerDlg dlg(this);
    // The dialog gets its own copy of the latest search result, so it does not depend on the
    // database while open.
    m_Database->GetFoundFiles(dlg.m_Files);
    dlg.m_Basemap = m_Basemap;
    dlg.DoModal();
}

// ---------------------------------------------------------------------------------------------
// Add Layer.

BEGIN_MESSAGE_MAP(CAddLayerDlg, CStackDialog)
ON_BN_CLICKED(IDC_BLI_ADD, &CAddLayerDlg::OnAdd)
END_MESSAGE_MAP()

CAddLayerDlg::CAddLayerDlg(CWnd* parent) : CStackDialog(IDD_BLI_ADD_LAYER, parent)
{
    EnsureBasemapResources();
}

void CAddLayerDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BLI_ADD_LIST, m_List);
}

BOOL CAddLayerDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_List.InsertColumn(0, L"", LVCFMT_LEFT, 100);
    // Rows are inserted in the order of m_Files, and OnAdd uses the row number as an index into
    // that array. Sorting the list would make it add the wrong file.
    for (int i = 0; i < m_Files.GetSize(); ++i)
        m_List.InsertItem(i, m_Files[i]);
    m_List.AutoSizeColumns();
    return TRUE;
}

void CAddLayerDlg::OnAdd()
{
    if (!m_Basemap)
        return;
    // Only the first selected row counts; without a selection this gives -1 and the dialog stays
    // open.
    const int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= m_Files.GetSize())
        return;
    // On failure the dialog also stays open, so another file can be chosen. A successful add
    // closes it, which means one layer per opening.
    if (!AddLayerFile(m_Basemap, m_Files[row]))
        return;
    ShowMessageId(IDS_BLI_LAYER_ADDED, 64);
    EndDialog(IDOK);
}
