/*
 * Four modal dialogs edit working copies, and the callers' data changes when OK ends them. The
 * note dialog keeps its quick picks in the list box and rebuilds m_QuickPicks from it in OnOK;
 * EditNoteInDialog then copies the results out. The object dialog holds no element pointer: it
 * calls m_findElement once to fill its controls and again in OnOK to write them back, because the
 * element can vanish while a message loop runs. Its attribute rows are edited through the small
 * attribute dialog. The options dialog reads and writes the application settings directly.
 */
#include "mapcontrol/CRedliningDialogs.h"

#include "core/Time.h"
#include "foundation/FileHelpers.h"
#include "foundation/TimeHelpers.h"
#include "geometry/draw/CCADElement.h"
#include "geometry/draw/CCADPolyline.h"
#include "mapcontrol/MapApp.h"
#include "res/MapControlRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/Sound.h"
#include "ui/WinApp.h"

#include <algorithm>

// Shared by successive note dialogs, so the next one opens on the same quick pick. Adding or
// double-clicking an entry sets it at once, so it outlives a Cancel.
CString CNoteDlg::s_lastPicked;

namespace
{
// The application's hook takes precedence over the standard message box. The result is the
// button's id, which callers compare with IDYES.
int Ask(const CString& text, UINT type)
{
    CMapApp& app = GetMapApp();
    return app.showMessage ? app.showMessage(text, type) : AfxMessageBox(text, type);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Note

BEGIN_MESSAGE_MAP(CNoteDlg, CStackDialog)
ON_BN_CLICKED(IDC_NOTE_ADD, &CNoteDlg::OnAddToList)
ON_BN_CLICKED(IDC_NOTE_CLEAR, &CNoteDlg::OnClearAll)
ON_BN_CLICKED(IDC_NOTE_REMOVE, &CNoteDlg::OnRemove)
ON_BN_CLICKED(IDC_NOTE_STAMP, &CNoteDlg::OnStamp)
ON_LBN_DBLCLK(IDC_NOTE_LIST, &CNoteDlg::OnListDblClk)
END_MESSAGE_MAP()

CNoteDlg::CNoteDlg(CWnd* parent) : CStackDialog(IDD_NOTE, parent) {}

// UpdateData(TRUE) runs this from the controls to the members and UpdateData(FALSE) the other way,
// so each call moves the note text and the check box together.
void CNoteDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NOTE_TEXT, m_strNote);
    DDX_Check(pDX, IDC_NOTE_ICONIFY, m_bIconify);
}

BOOL CNoteDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_NOTE_LIST, this);
    m_stamp.SubclassDlgItem(IDC_NOTE_STAMP, this);
    // From here until OK the list box is the working copy of the quick picks; m_QuickPicks keeps
    // the old entries, so a Cancel loses nothing.
    for (int i = 0; i < m_QuickPicks.GetSize(); ++i)
        m_list.AddString(m_QuickPicks[i]);
    if (m_list.GetCount() > 0)
    {
        // If the remembered text is no longer in the list, FindStringExact gives LB_ERR (-1), and
        // SetCurSel(-1) leaves no row selected.
        if (!s_lastPicked.IsEmpty())
            m_list.SetCurSel(m_list.FindStringExact(-1, s_lastPicked));
        else
            m_list.SetCurSel(0);
    }
    EnableListButtons();
    m_stamp.SetIcon(MapControlIcon(IDI_NOTE_STAMP));
    return TRUE;
}

// Both buttons follow the row count, not the selection, so this must run after each change to the
// list's contents. OnRemove checks for a missing selection itself.
void CNoteDlg::EnableListButtons()
{
    const BOOL any = m_list.GetCount() > 0;
    GetDlgItem(IDC_NOTE_CLEAR)->EnableWindow(any);
    GetDlgItem(IDC_NOTE_REMOVE)->EnableWindow(any);
}

void CNoteDlg::OnAddToList()
{
    UpdateData(TRUE);
    if (m_strNote.IsEmpty())
        return;
    if (m_list.FindString(-1, m_strNote) != LB_ERR)
    {
        ::MessageBeep(0xFFFFFFFF);
        return;
    }
    // AddString returns the row where the text landed, which in a sorted list need not be the last
    // one, so that result is what gets selected.
    m_list.SetCurSel(m_list.AddString(m_strNote));
    EnableListButtons();
    s_lastPicked = m_strNote;
}

// Empties the list box but not m_QuickPicks: the entries are gone for the caller only once OK is
// pressed.
void CNoteDlg::OnClearAll()
{
    if (Ask(LoadResString(IDS_NOTE_CLEAR_ALL), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_list.ResetContent();
    EnableListButtons();
}

void CNoteDlg::OnRemove()
{
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return;
    m_list.DeleteString(static_cast<UINT>(selected));
    EnableListButtons();
}

// Appends a line to the note for both the quick picks and the time stamp. The controls are read
// first, because UpdateData(FALSE) rewrites them from the members and would otherwise undo what
// the user has typed or ticked. An edit control breaks lines at CR LF, so "A" plus "B" becomes
// "A\r\nB", while an empty note takes the text with no leading break.
void CNoteDlg::InsertText(const CString& text)
{
    if (text.IsEmpty())
        return;
    UpdateData(TRUE);
    m_strNote = m_strNote.IsEmpty() ? text : m_strNote + L"\r\n" + text;
    UpdateData(FALSE);
}

void CNoteDlg::OnListDblClk()
{
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return;
    CString text;
    m_list.GetText(selected, text);
    if (text.IsEmpty())
        return;
    InsertText(text);
    s_lastPicked = text;
}

void CNoteDlg::OnStamp()
{
    // The clock is read once for both parts, so a stamp made at midnight cannot pair the time of
    // one day with the date of the next.
    CTime now = CTime::GetCurrentTime();
    InsertText(FormatTimeOfDay(now, true, true) + L" , " + FormatDate(now, L"/"));
}

// If the exchange fails, the dialog stays open and m_QuickPicks is untouched. Otherwise the array
// is emptied before it is refilled, since it still holds the entries from the start.
void CNoteDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_QuickPicks.RemoveAll();
    for (int i = 0; i < m_list.GetCount(); ++i)
    {
        CString text;
        m_list.GetText(i, text);
        m_QuickPicks.Add(text);
    }
    CStackDialog::OnOK();
}

// The three arguments are both input and output and stay as they were unless OK is pressed. The
// flag is normalised both ways: a 4 passed in ticks the box and comes back as 1.
bool EditNoteInDialog(CString& text, BYTE& flag, CStringArray& notes)
{
    CNoteDlg dialog(AfxGetMainWnd());
    dialog.m_strNote = text;
    dialog.m_bIconify = flag ? 1 : 0;
    dialog.m_QuickPicks.Copy(notes);
    if (dialog.DoModal() != IDOK)
        return false;
    text = dialog.m_strNote;
    flag = dialog.m_bIconify ? 1 : 0;
    notes.Copy(dialog.m_QuickPicks);
    return true;
}

// ---------------------------------------------------------------------------------------------
// CAD Object Info

BEGIN_MESSAGE_MAP(CCadObjectInfoDlg, CStackDialog)
ON_BN_CLICKED(IDC_CAD_NEW, &CCadObjectInfoDlg::OnNew)
ON_BN_CLICKED(IDC_CAD_EDIT, &CCadObjectInfoDlg::OnEdit)
ON_BN_CLICKED(IDC_CAD_DELETE, &CCadObjectInfoDlg::OnDelete)
ON_NOTIFY(NM_CLICK, IDC_CAD_ATTRIBUTES, &CCadObjectInfoDlg::OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_CAD_ATTRIBUTES, &CCadObjectInfoDlg::OnListDblClk)
END_MESSAGE_MAP()

CCadObjectInfoDlg::CCadObjectInfoDlg(CWnd* parent) : CStackDialog(IDD_CAD_OBJECT_INFO, parent) {}

BOOL CCadObjectInfoDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_drawColour.SubclassDlgItem(IDC_CAD_DRAW_COLOR, this);
    m_fillColour.SubclassDlgItem(IDC_CAD_FILL_COLOR, this);
    m_list.SubclassDlgItem(IDC_CAD_ATTRIBUTES, this);
    m_list.InsertColumn(0, LoadResString(IDS_MAP_COLUMN_NAME), LVCFMT_LEFT, 110);
    m_list.InsertColumn(1, LoadResString(IDS_MAP_COLUMN_VALUE), LVCFMT_LEFT, 110);
    // With no element the dialog still opens, with its fields unfilled; OnOK looks again and
    // reports the loss.
    if (CCADElement* element = m_findElement ? m_findElement() : nullptr)
    {
        CheckDlgButton(IDC_CAD_TRANSPARENT, element->IsTransparent() ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemText(IDC_CAD_TYPE, element->GetName());
        // The field holds whole numbers, so the fraction is cut off: a width of 2.5 shows as 2.
        SetDlgItemInt(IDC_CAD_WIDTH, static_cast<UINT>(static_cast<int>(element->GetLineWidth())), TRUE);
        m_drawColour.SetColor(element->GetFgColor());
        m_fillColour.SetColor(element->GetBgColor());
        // Controls that do not apply to the element's type are disabled after they are filled.
        // They keep their values, so OnOK can read them like the others and writes back what was
        // loaded.
        auto disable = [this](int id) { GetDlgItem(id)->EnableWindow(FALSE); };
        switch (element->GetType())
        {
        case CAD_POLYLINE:
            // The cast relies on GetType giving CAD_POLYLINE for CCADPolyline objects alone. An
            // open polyline encloses no area, so its fill settings are locked.
            if (!static_cast<CCADPolyline*>(element)->IsClosed())
            {
                disable(IDC_CAD_TRANSPARENT);
                disable(IDC_CAD_FILL_COLOR);
            }
            break;
        case CAD_TEXT:
            disable(IDC_CAD_WIDTH);
            disable(IDC_CAD_TRANSPARENT);
            disable(IDC_CAD_FILL_COLOR);
            break;
        case CAD_BLOCK:
            disable(IDC_CAD_WIDTH);
            disable(IDC_CAD_TRANSPARENT);
            disable(IDC_CAD_FILL_COLOR);
            disable(IDC_CAD_DRAW_COLOR);
            break;
        default:
            break;
        }
        CStringArray names, values;
        element->GetAttributeNames(names);
        element->GetAttributeList(values);
        // Names and values are paired by index. If there are fewer values than names, the
        // remaining rows get an empty value.
        for (int i = 0; i < names.GetSize(); ++i)
        {
            m_list.InsertItem(i, names[i]);
            m_list.SetItemText(i, 1, i < values.GetSize() ? values[i] : CString());
        }
    }
    EnableRowButtons();
    return TRUE;
}

// Edit and Delete need a selected row; GetNextItem gives -1 when there is none.
void CCadObjectInfoDlg::EnableRowButtons()
{
    const BOOL selected = m_list.GetNextItem(-1, LVNI_SELECTED) >= 0;
    GetDlgItem(IDC_CAD_EDIT)->EnableWindow(selected);
    GetDlgItem(IDC_CAD_DELETE)->EnableWindow(selected);
}

// A click can select a row or, on empty space, drop the selection, so the buttons are set again
// either way.
void CCadObjectInfoDlg::OnListClick(NMHDR*, LRESULT* result)
{
    EnableRowButtons();
    *result = 0;
}

void CCadObjectInfoDlg::OnListDblClk(NMHDR*, LRESULT* result)
{
    OnEdit();
    *result = 0;
}

void CCadObjectInfoDlg::OnNew()
{
    CEditCadAttributeDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The value goes to the row InsertItem returns, not to the one asked for, since a sorted list
    // may place the item elsewhere. The element itself is untouched until OnOK.
    const int row = m_list.InsertItem(m_list.GetItemCount(), dialog.m_strName);
    m_list.SetItemText(row, 1, dialog.m_strValue);
}

// Also reached by a double-click that hit no row, hence the check. The row's texts are replaced
// only if the attribute dialog ends with OK.
void CCadObjectInfoDlg::OnEdit()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    CEditCadAttributeDlg dialog(this);
    dialog.m_strName = m_list.GetItemText(row, 0);
    dialog.m_strValue = m_list.GetItemText(row, 1);
    if (dialog.DoModal() != IDOK)
        return;
    m_list.SetItemText(row, 0, dialog.m_strName);
    m_list.SetItemText(row, 1, dialog.m_strValue);
}

void CCadObjectInfoDlg::OnDelete()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    m_list.DeleteItem(row);
    // The deleted row was the selected one, so the buttons have to be set again.
    EnableRowButtons();
}

void CCadObjectInfoDlg::OnOK()
{
    // The element changes only when the dialog ends with OK; Cancel leaves it as it was. The
    // dialog's loops may have let a script delete it: then nothing is written.
    CCADElement* element = m_findElement ? m_findElement() : nullptr;
    // Ending with IDCANCEL makes EditCadObjectInDialog return false. The message box runs a loop
    // of its own, but on this path no element is used afterwards; on the other path no dialog
    // opens between the lookup and the last write.
    if (!element)
    {
        Ask(LoadResString(IDS_MAP_MARK_GONE), MB_OK | MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return;
    }
    {
        const bool transparent = IsDlgButtonChecked(IDC_CAD_TRANSPARENT) == BST_CHECKED;
        BOOL ok = FALSE;
        int width = static_cast<int>(GetDlgItemInt(IDC_CAD_WIDTH, &ok, TRUE));
        // An empty or non-numeric field clears ok, and the element keeps its own width instead of
        // getting 0.
        if (!ok)
            width = static_cast<int>(element->GetLineWidth());
        const COLORREF draw = m_drawColour.m_crColor, fill = m_fillColour.m_crColor;
        // The comparison must come before the setters, after which the old values are gone.
        if (transparent != element->IsTransparent() ||
            static_cast<double>(width) != element->GetLineWidth() || draw != element->GetFgColor() ||
            fill != element->GetBgColor())
            m_bChanged = true;
        element->SetFgColor(draw);
        element->SetBgColor(fill);
        element->SetTransparent(transparent);
        // A typed 0 is stored as 1.
        element->SetLineWidth(width == 0 ? 1 : width);
        // The attributes are replaced as a whole, so that deleted rows and the old names of
        // renamed ones disappear. Rows with an empty name are dropped.
        element->RemoveAllAttributes();
        for (int i = 0; i < m_list.GetItemCount(); ++i)
        {
            const CString name = m_list.GetItemText(i, 0);
            if (!name.IsEmpty())
                element->SetAttribute(name, m_list.GetItemText(i, 1));
        }
    }
    CStackDialog::OnOK();
}

bool EditCadObjectInDialog(std::function<CCADElement*()> find)
{
    CCadObjectInfoDlg dialog(AfxGetMainWnd());
    dialog.m_findElement = std::move(find);
    return dialog.DoModal() == IDOK && dialog.m_bChanged;
}

// ---------------------------------------------------------------------------------------------
// Edit CAD Attribute, Redlining Options

CEditCadAttributeDlg::CEditCadAttributeDlg(CWnd* parent) : CStackDialog(IDD_EDIT_CAD_ATTRIBUTE, parent) {}

// Carries both texts in when the dialog opens and out on OK. An empty name is accepted here; the
// object dialog's OnOK filters it.
void CEditCadAttributeDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CADATTR_NAME, m_strName);
    DDX_Text(pDX, IDC_CADATTR_VALUE, m_strValue);
}

CRedlineOptionsDlg::CRedlineOptionsDlg(CWnd* parent) : CStackDialog(IDD_REDLINE_OPTIONS, parent) {}

BOOL CRedlineOptionsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    const CMapApp& app = GetMapApp();
    m_colour.SubclassDlgItem(IDC_REDLINE_COLOR, this);
    m_colour.SetColor(app.Settings().m_RedliningColor);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_REDLINE_WIDTH));
    for (const wchar_t* w : {L"1", L"2", L"3", L"4", L"5"})
        combo->AddString(w);
    // A stored width outside the list (written by a script, say) shows as the nearest entry, so
    // that OK never stores a width of 0.
    m_nWidthIndex = std::clamp(app.Settings().m_RedliningWidth, 1, 5) - 1;
    // The entries are the widths 1 to 5 in order, so the index is the width less one: a stored 3
    // selects index 2, and a stored 9 is clamped to 5 and selects index 4.
    combo->SetCurSel(m_nWidthIndex);
    return TRUE;
}

void CRedlineOptionsDlg::OnOK()
{
    CMapApp& app = GetMapApp();
    const int selected = static_cast<CComboBox*>(GetDlgItem(IDC_REDLINE_WIDTH))->GetCurSel();
    // With nothing selected GetCurSel is negative, and the index set in OnInitDialog stands, so
    // the stored width stays within 1 to 5.
    if (selected >= 0)
        m_nWidthIndex = selected;
    app.Settings().m_RedliningColor = m_colour.m_crColor;
    app.Settings().m_RedliningWidth = m_nWidthIndex + 1;
    CStackDialog::OnOK();
}
