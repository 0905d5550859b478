/*
 * Pages through a list of found entries, showing the values of one at a time in a two-column list
 * and the object itself on a small map. SetRecords chooses the list and the starting entry before
 * the dialog runs; the buttons then move m_nPosition, and ShowCurrent rebuilds the page from it.
 * The rest of the program is reached through the hooks of FoundRecordEnvironment, which may each
 * be unset. GPS following is off from construction on, and closing goes through Finish, which puts
 * it back.
 */
#include "attributes/FoundRecordDlg.h"

#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "project/CUdfFeatureRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "ui/MsgMap.h"

#include <algorithm>

CFoundRecordEnvironment& FoundRecordEnvironment()
{
    static CFoundRecordEnvironment environment;
    return environment;
}

BEGIN_MESSAGE_MAP(CFoundRecordDlg, CStackDialog)
ON_BN_CLICKED(IDC_RECORD_NEXT, &CFoundRecordDlg::ShowNext)
ON_BN_CLICKED(IDC_RECORD_PREVIOUS, &CFoundRecordDlg::ShowPrevious)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CFoundRecordDlg::CFoundRecordDlg(CWnd* parent) : CStackDialog(IDD_FOUND_RECORD, parent)
{
    RegisterAttributesResources();
    const CFoundRecordEnvironment& env = FoundRecordEnvironment();
    // Remembered for Finish; without a getter the state counts as off.
    m_bSavedFollow = env.getFollowGps ? env.getFollowGps() : false;
    if (env.setFollowGps)
        env.setFollowGps(false);
    // A framed "Menu" label on the map.
    m_Map.m_bShowMenuButton = true;
}

// Keeps the pointer, not a copy, so the vector must outlive the dialog. If the first entry is not
// in the list, the earlier state stays as it was. The page is not redrawn here; OnInitDialog does
// that.
void CFoundRecordDlg::SetRecords(std::vector<CFoundEntry*>* entries, CFoundEntry* first)
{
    if (!first || !entries)
        return;
    const auto it = std::find(entries->begin(), entries->end(), first);
    if (it == entries->end())
        return;
    m_pEntries = entries;
    m_pShown = first;
    m_nPosition = static_cast<size_t>(it - entries->begin());
}

BOOL CFoundRecordDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_FOUND_LIST, this);
    m_Previous.SubclassDlgItem(IDC_RECORD_PREVIOUS, this);
    m_Next.SubclassDlgItem(IDC_RECORD_NEXT, this);
    // The placeholder control only marks the position: its screen rectangle is turned into client
    // coordinates and the map is created there under the same ID.
    if (CWnd* place = GetDlgItem(IDC_FOUND_MAP))
    {
        RECT r;
        place->GetWindowRect(&r);
        ScreenToClient(&r);
        place->ShowWindow(SW_HIDE);
        m_Map.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, IDC_FOUND_MAP);
    }
    // Deleting a column moves the others down, so index 0 is removed until the call fails.
    while (m_List.DeleteColumn(0))
    {
    }
    m_List.InsertColumn(0, LoadResString(IDS_RECORD_NAME), LVCFMT_LEFT);
    m_List.InsertColumn(1, LoadResString(IDS_RECORD_VALUE), LVCFMT_LEFT);
    m_Next.SetIcon(static_cast<HICON>(LoadSmallIcon(322)));
    m_Previous.SetIcon(static_cast<HICON>(LoadSmallIcon(323)));
    UpdateButtons();
    ShowCurrent();
    return TRUE;
}

// With three entries, position 0 enables only Next, position 1 both and position 2 only Previous.
// Adding 1 to the position, not taking 1 from n, avoids an unsigned wrap when n is 0.
void CFoundRecordDlg::UpdateButtons()
{
    const size_t n = m_pEntries ? m_pEntries->size() : 0;
    m_Previous.EnableWindow(n > 1 && m_nPosition > 0);
    m_Next.EnableWindow(n > 1 && m_nPosition + 1 < n);
}

void CFoundRecordDlg::ShowNext()
{
    // Checked again here, so the position stays inside the list whatever state the button is in.
    if (m_pEntries && m_nPosition + 1 < m_pEntries->size())
    {
        ++m_nPosition;
        ShowCurrent();
    }
    UpdateButtons();
}

void CFoundRecordDlg::ShowPrevious()
{
    if (m_pEntries && m_nPosition > 0)
    {
        --m_nPosition;
        ShowCurrent();
    }
    UpdateButtons();
}

void CFoundRecordDlg::AddRow(const CString& name, const CString& value)
{
    // The value goes to the row index that the list returned for the new item.
    const int row = m_List.InsertItem(m_List.GetItemCount(), name);
    m_List.SetItemText(row, 1, value);
}

// Kind 1 is a feature record, whose values are read directly; kind 2 is an element of a map layer,
// read through the hooks. The object pointer is cast by kind alone, so an entry's kind must match
// its object.
void CFoundRecordDlg::ShowCurrent()
{
    if (!m_pEntries || m_nPosition >= m_pEntries->size())
        return;
    CFoundEntry* entry = (*m_pEntries)[m_nPosition];
    m_pShown = entry;
    const CFoundRecordEnvironment& env = FoundRecordEnvironment();
    if (entry->kind == 1)
    {
        auto* f = static_cast<CUdfFeatureRecord*>(entry->object);
        // Emptied before the deleted test, so that no values of the previous entry remain.
        m_List.DeleteAllItems();
        // A feature deleted while the records are paged (a script's handler, a timer) is retired,
        // not shown: its page stays empty and the user is told.
        if (f->IsDeleted())
        {
            ShowMessage(LoadResString(IDS_FEATURE_GONE), MB_OK);
            return;
        }
        CString name = LoadResString(IDS_RECORD_NAME);
        name.MakeUpper();
        AddRow(name, f->m_strName);
        AddRow(LoadResString(IDS_FOUND_TYPE), f->GetKindName());
        // Kind 1 gets neither point count nor length; kind 3 gets both and an area as well.
        if (f->m_nKind != 1)
        {
            CString count;
            count.Format(L"%d", static_cast<int>(f->m_Points.GetCount()));
            AddRow(LoadResString(IDS_FOUND_POINTS), count);
            AddRow(LoadResString(IDS_FOUND_LENGTH), FormatDistance(f->GetLength(f->m_nKind == 3), 2, false));
        }
        if (f->m_nKind == 3)
            AddRow(LoadResString(IDS_FOUND_AREA), FormatArea(f->GetArea(), 1, false));
        POSITION pos = f->m_Attributes.GetHeadPosition();
        while (pos)
        {
            const CUdfAttributeRecord* r = f->m_Attributes.GetNext(pos);
            CString n = r->m_strName;
            n.MakeUpper();
            AddRow(n, r->GetValueText(true));
        }
        m_List.AutoSizeColumns();
        // The map window exists only if the template had the placeholder.
        if (m_Map.GetSafeHwnd())
        {
            m_Map.HighlightFeature(f);
            m_Map.ZoomToFeature(f);
        }
        CString caption;
        caption.Format(L"%s - %d", static_cast<LPCTSTR>(f->m_strName), static_cast<int>(f->GetId().Value()));
        SetWindowText(caption);
    }
    else if (entry->kind == 2)
    {
        // Stays on while paging, also over features, until Finish turns it off.
        if (env.setForceFeatureLabels)
            env.setForceFeatureLabels(true);
        m_List.DeleteAllItems();
        std::vector<std::pair<CString, CString>> pairs;
        // Without a record the list stays empty, and selection, map and caption are not changed.
        if (!env.loadRecord || !env.loadRecord(entry->object, entry->element, pairs))
            return;
        for (const auto& [n, v] : pairs)
            AddRow(n, v);
        m_List.AutoSizeColumns();
        const IMapElement* element = env.getElement ? env.getElement(entry->object, entry->element) : nullptr;
        // The values are already listed, so a missing element costs only the selection, zoom and
        // caption.
        if (element)
        {
            if (env.setSelection)
                env.setSelection(element, entry->object);
            if (m_Map.GetSafeHwnd())
                m_Map.ZoomToElement(element, 0.2);
            CString caption;
            caption.Format(L"%s - %d",
                           static_cast<LPCTSTR>(env.layerName ? env.layerName(entry->object) : CString()),
                           static_cast<int>(entry->element));
            SetWindowText(caption);
        }
    }
}

// The common way out for OK, Cancel and the close box. A new way of closing must come through here
// too, or GPS following stays off and the forced labels stay on.
void CFoundRecordDlg::Finish(int result)
{
    const CFoundRecordEnvironment& env = FoundRecordEnvironment();
    if (env.setFollowGps)
        env.setFollowGps(m_bSavedFollow);
    if (env.setForceFeatureLabels)
        env.setForceFeatureLabels(false);
    EndDialog(result);
}

void CFoundRecordDlg::OnOK()
{
    Finish(IDOK);
}

void CFoundRecordDlg::OnCancel()
{
    Finish(IDCANCEL);
}

void CFoundRecordDlg::OnClose()
{
    Finish(IDCANCEL);
}
