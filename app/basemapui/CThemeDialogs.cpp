/*
 * Two dialogs edit a logged-feature theme: one sets how classes are computed, imported and
 * exported, the other edits the classes one by one in a coloured list. Each dialog works on its
 * own copy of the theme, so edits reach the caller's theme only through OK: the class dialog's
 * copy goes into the settings dialog's copy, and that one into the owner. Within a dialog,
 * UpdateFields moves theme values to the controls, DoDataExchange moves them back, and
 * UpdateControls enables what fits the value and feature kinds. List rows stand in class order, so
 * a row number serves as the class index throughout.
 */
#include "basemapui/CThemeDialogs.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cwchar>

namespace
{
// Columns that only some feature kinds use come last, so SetTheme can leave them out by taking
// fewer entries from the front.
struct ColumnDef
{
    const wchar_t* title;
    int width;
};
// The five column headers, made once for the process.
const ColumnDef kColumns[5] = {{L"#", 25}, {L"Value", 60}, {L"", 40}, {L"Size", 32}, {L"Symbol", 48}};

// Exchanges a double shown with 2 decimals; false when the text is no number. A text left as it
// was shown gives back the number itself, not its rounded text.
bool ExchangeDouble(CDataExchange* pDX, int id, CString& text, double& value)
{
    // Showing a value and saving an untouched box both go through DDX_Number with the caller's
    // number. So 1.23456 is shown as 1.23 and still saved as 1.23456, unless the user types in the
    // box.
    if (!pDX->m_bSaveAndValidate || DDX_IsUntouched(pDX, id))
        return DDX_Number(pDX, id, value, 2);
    DDX_Text(pDX, id, text);
    const wchar_t* s = static_cast<LPCTSTR>(text);
    wchar_t* end = nullptr;
    const double parsed = std::wcstod(s, &end);
    // Blanks after the number are skipped, so "1.5 " gives 1.5, while "1.5x" stops at the x and is
    // refused. An empty text leaves the end at the start and is refused too. The value is written
    // only after these checks, so a refused text leaves the caller's number as it was.
    while (end && (*end == L' ' || *end == L'\t'))
        ++end;
    if (end == s || (end && *end))
        return false;
    value = parsed;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The class list

void CThemeClassList::SetTheme(CTheme* theme)
{
    m_pTheme = theme;
    // Columns from an earlier call are removed first, because the dialog calls this again after
    // deleting all classes and the inserts below would otherwise add a second set. DeleteColumn
    // fails once no column is left, which ends the loop.
    while (DeleteColumn(0))
    {
    }
    const int kind = theme ? theme->GetFeatureKind() : 0;
    // Lines have a size but no symbol (4 columns) and areas have neither (3). Points, and a theme
    // without a feature kind, get all 5. SetRow tests the same count before it writes the size and
    // style cells.
    m_nColumns = kind == THEME_FEATURE_LINE ? 4 : kind == THEME_FEATURE_AREA ? 3 : 5;
    for (int c = 0; c < m_nColumns; ++c)
        InsertColumn(c, kColumns[c].title, LVCFMT_LEFT, kColumns[c].width);
    m_nColorColumn = 2;
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    Fill();
}

void CThemeClassList::Fill()
{
    // Redrawing is off while the rows are rebuilt, so the list does not repaint for every row; it
    // must be turned on again before the Invalidate. Deleting the rows can send item notifications
    // to the dialog, which may change its selected class meanwhile.
    SetRedraw(FALSE);
    DeleteAllItems();
    if (m_pTheme)
        for (int i = 0; i < m_pTheme->GetClassCount(); ++i)
            SetRow(*m_pTheme->GetClass(i), i);
    SetRedraw(TRUE);
    Invalidate();
}

void CThemeClassList::SetRow(const CThemeClass& c, int index)
{
    CString text;
    // An index at or past the end appends a row and takes the index the list returns. Otherwise
    // the existing row is rewritten in place and keeps its number in the first column. Fill calls
    // this with rising indexes on an emptied list, so row i shows class i.
    if (index >= GetItemCount())
    {
        text.Format(L"%d", index + 1);
        index = InsertItem(GetItemCount(), text);
    }
    if (m_pTheme && m_pTheme->GetValueKind() == THEME_VALUE_NUMBER)
        text.Format(L"%.2f - %.2f", c.m_dLow, c.m_dHigh);
    else
        text = c.m_strValue;
    SetItemText(index, 1, text);
    // The colour cell holds no text: GetCellColor supplies its colour from the class.
    SetItemText(index, 2, L"");
    if (m_nColumns > 3)
    {
        text.Format(L"%d", c.m_nSize);
        SetItemText(index, 3, text);
    }
    if (m_nColumns > 4)
    {
        text.Format(L"%d", c.m_nStyle);
        SetItemText(index, 4, text);
    }
}

BOOL CThemeClassList::GetCellColor(int nRow, int nColumn, COLORREF& colour)
{
    // Only the colour column has a colour of its own. The row is looked up in the theme at each
    // call, so a changed class colour needs a repaint but no new cell text.
    if (nColumn != m_nColorColumn || !m_pTheme)
        return FALSE;
    const CThemeClass* c = m_pTheme->GetClass(nRow);
    if (!c)
        return FALSE;
    colour = c->m_crColor;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Theme Classes

BEGIN_MESSAGE_MAP(CThemeClassesDlg, CStackDialog)
ON_BN_CLICKED(IDC_TC_NEW, &CThemeClassesDlg::OnNew)
ON_BN_CLICKED(IDC_TC_UPDATE, &CThemeClassesDlg::OnUpdate)
ON_BN_CLICKED(IDC_TC_DELETE, &CThemeClassesDlg::OnDelete)
ON_BN_CLICKED(IDC_TC_DELETE_ALL, &CThemeClassesDlg::OnDeleteAll)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_TC_LIST, &CThemeClassesDlg::OnItemChanged)
END_MESSAGE_MAP()

CThemeClassesDlg::CThemeClassesDlg(const CTheme& theme, const CString& featureName, CWnd* pParent)
    : CStackDialog(IDD_THEME_CLASSES, pParent), m_Original(theme), m_strFeatureName(featureName)
{
    EnsureBasemapUiResources();
    // Editing happens on this copy; the caller reads m_Theme after DoModal returns IDOK and
    // ignores it otherwise.
    m_Theme.CopyFrom(&theme);
}

BOOL CThemeClassesDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_btnColor.SubclassDlgItem(IDC_TC_COLOR, this);
    m_btnStyle.SubclassDlgItem(IDC_TC_STYLE, this);
    m_List.SubclassDlgItem(IDC_TC_LIST, this);
    m_cbSize.SubclassDlgItem(IDC_TC_SIZE, this);
    m_List.SetTheme(&m_Theme);
    CString number;
    // Entry 0 is size 1 and entry 39 is size 40, so index and size differ by one wherever m_nSize
    // is used. The list must be filled before UpdateFields, whose exchange selects an entry by its
    // index.
    for (int i = 1; i <= 40; ++i)
    {
        number.Format(L"%d", i);
        m_cbSize.AddString(number);
    }
    SetDlgItemText(IDC_TC_FIELD, m_Theme.GetFieldName());
    SetDlgItemText(IDC_TC_FEATURE, m_strFeatureName);
    UpdateFields();
    UpdateControls();
    CString title;
    title.LoadString(IDS_THM_CLASSES_FOR);
    SetWindowText(title + m_strFeatureName);
    return TRUE;
}

void CThemeClassesDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    const bool number = m_Theme.GetValueKind() == THEME_VALUE_NUMBER;
    if (!number)
    {
        DDX_Text(pDX, IDC_TC_VALUE, m_strValue);
        // A text class has one value, so the second box is blanked when shown and whatever it
        // gives on saving is dropped.
        CString empty;
        DDX_Text(pDX, IDC_TC_HIGH, empty);
    }
    else if (m_pSelected || !pDX->m_bSaveAndValidate)
    {
        // With no class selected the boxes show 0.00 and 1.00. Saving without a selection skips
        // this whole branch, so those placeholder numbers are neither checked nor stored.
        double low = m_pSelected ? m_pSelected->m_dLow : 0.0;
        double high = m_pSelected ? m_pSelected->m_dHigh : 1.0;
        CString lowText, highText;
        if (!ExchangeDouble(pDX, IDC_TC_VALUE, lowText, low) || !ExchangeDouble(pDX, IDC_TC_HIGH, highText, high))
        {
            ShowMessageId(IDS_THM_NUMBER_EXPECTED);
            pDX->Fail();
        }
        // Equal bounds are accepted, so a class may cover a single number such as 5 to 5; only a
        // high bound below the low one is refused.
        if (pDX->m_bSaveAndValidate && high < low)
        {
            ShowMessageId(IDS_NOT_BELOW_MIN);
            pDX->Fail();
        }
        // The bounds travel to OnUpdate as text. Seventeen significant digits bring back the same
        // double when parsed, whereas the two decimals on screen would turn 0.125 into a different
        // number.
        m_strValue.Format(L"%.17g", low);
        m_strHigh.Format(L"%.17g", high);
    }
    CString count;
    count.Format(L"%d", m_Theme.GetClassCount());
    if (!pDX->m_bSaveAndValidate)
        SetDlgItemText(IDC_TC_COUNT, count);
    DDX_Check(pDX, IDC_TC_PARTIAL, m_bPartial);
    // The partial-match choice belongs to the theme, not to a class, so any saving exchange stores
    // it, with or without a selected class.
    if (pDX->m_bSaveAndValidate)
        m_Theme.m_bPartialMatch = m_bPartial != 0;
    DDX_CBIndex(pDX, IDC_TC_SIZE, m_nSize);
}

void CThemeClassesDlg::UpdateFields()
{
    if (m_pSelected)
    {
        m_btnColor.SetColor(m_pSelected->m_crColor);
        m_btnColor.Invalidate();
        // The place in the list is the size less one, kept within 0 to 39: size 1 gives 0, and
        // both 40 and 60 give 39. OnUpdate compares against the same clamp, so a class of size 60
        // shown as 40 keeps its 60 unless another entry is picked.
        m_nSize = std::clamp<int>(m_pSelected->m_nSize - 1, 0, 39);
        m_strValue = m_pSelected->m_strValue;
        m_btnStyle.m_nIndex = StyleToIndex(m_pSelected->m_nStyle);
        m_btnStyle.Invalidate();
    }
    m_bPartial = m_Theme.m_bPartialMatch ? 1 : 0;
    UpdateData(FALSE);
}

// Class controls need a selected class. Beyond that, the high bound needs a number theme, the
// symbol needs points, and the size needs points or lines.
void CThemeClassesDlg::UpdateControls()
{
    const bool selected = m_pSelected != nullptr;
    const int kind = m_Theme.GetFeatureKind();
    auto enable = [this](int id, bool on)
    {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    enable(IDC_TC_DELETE, selected);
    enable(IDC_TC_UPDATE, selected);
    enable(IDC_TC_VALUE, selected);
    enable(IDC_TC_COLOR, selected);
    enable(IDC_TC_HIGH, selected && m_Theme.GetValueKind() == THEME_VALUE_NUMBER);
    enable(IDC_TC_STYLE, selected && kind == THEME_FEATURE_POINT);
    enable(IDC_TC_SIZE, selected && (kind == THEME_FEATURE_POINT || kind == THEME_FEATURE_LINE));
}

void CThemeClassesDlg::SelectClass(CThemeClass* c)
{
    // The list is rebuilt because the class may be new or may have moved to another place; its row
    // is then found again through IndexOf. A class that is not in the theme gives -1, and no row
    // is highlighted.
    m_List.Fill();
    m_pSelected = c;
    const int index = m_Theme.IndexOf(c);
    if (index >= 0)
    {
        m_List.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_List.EnsureVisible(index, FALSE);
    }
    m_pSelected = c; // the state change above may have cleared it
    UpdateFields();
    UpdateControls();
}

void CThemeClassesDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    *pResult = 0;
    // Notifications that report no state change, such as those for a changed cell text, must not
    // disturb the selection.
    if (!(nm->uChanged & LVIF_STATE))
        return;
    // The selected class follows the focused row. A state change that does not leave its row
    // focused clears the selection, and the controls are then disabled without reloading the
    // fields.
    m_pSelected = nullptr;
    if ((nm->uNewState & LVIS_FOCUSED) && m_Theme.GetClass(nm->iItem))
    {
        m_pSelected = m_Theme.GetClass(nm->iItem);
        UpdateFields();
    }
    UpdateControls();
}

void CThemeClassesDlg::OnNew()
{
    auto* c = new CThemeClass;
    // The theme takes ownership of the new class, so it is not deleted here and the pointer stays
    // usable for selecting it. The class starts with the defaults: black, size 1, style 0, an
    // empty value and a range of 0 to 0.
    m_Theme.AddClass(c, false);
    m_Theme.SetModified(true);
    SelectClass(c);
}

void CThemeClassesDlg::OnUpdate()
{
    // The class is touched only after the whole exchange has succeeded, so a bad number leaves it
    // entirely unchanged.
    if (!m_pSelected || !UpdateData(TRUE))
        return;
    CThemeClass* c = m_pSelected;
    c->m_crColor = m_btnColor.m_crColor;
    if (m_Theme.GetValueKind() == THEME_VALUE_NUMBER)
    {
        c->m_dLow = std::wcstod(static_cast<LPCTSTR>(m_strValue), nullptr);
        c->m_dHigh = std::wcstod(static_cast<LPCTSTR>(m_strHigh), nullptr);
    }
    else
        c->SetValue(m_strValue);
    // Size and style are shown by their place in a list (sizes 1 to 40, one shape for several
    // style codes): the class keeps its own unless another place was chosen.
    if (m_nSize != std::clamp<int>(c->m_nSize - 1, 0, 39))
        c->m_nSize = static_cast<WORD>(m_nSize + 1);
    if (m_btnStyle.m_nIndex != StyleToIndex(c->m_nStyle))
        c->m_nStyle = static_cast<WORD>(IndexToStyle(m_btnStyle.m_nIndex));
    // A changed value or range can belong at another place in the class order, so the class is
    // sorted in again and SelectClass then rebuilds the rows to match.
    m_Theme.ResortClass(c);
    m_Theme.SetModified(true);
    SelectClass(c);
}

void CThemeClassesDlg::OnDelete()
{
    // The row to delete comes from the list's selection, not from m_pSelected, and is used
    // directly as the class index.
    const int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    m_Theme.DeleteClass(row);
    // The theme owned the deleted class, so the pointer to it must be dropped before UpdateFields
    // reads through it.
    m_pSelected = nullptr;
    m_List.Fill();
    UpdateFields();
    UpdateControls();
}

void CThemeClassesDlg::OnDeleteAll()
{
    if (ShowMessageId(IDS_THM_REMOVE_ALL, MB_YESNO) != IDYES)
        return;
    m_Theme.RemoveAllClasses();
    m_Theme.SetModified(true);
    // Every class is gone, so the selection must be empty before the fields are loaded again.
    m_pSelected = nullptr;
    m_List.SetTheme(&m_Theme);
    UpdateFields();
    UpdateControls();
}

void CThemeClassesDlg::OnOK()
{
    // This exchange checks the boxes and stores the partial-match choice. Value, colour, size and
    // style enter a class only through OnUpdate.
    if (!UpdateData(TRUE))
        return;
    // In both dialogs PopDialogStack comes just before the base handler, and a refused exit
    // returns ahead of it, so a dialog that stays open is not popped.
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CThemeClassesDlg::OnCancel()
{
    // The question appears only when the working copy differs from the original; any answer but
    // Yes keeps the dialog open.
    if (!m_Theme.IsEqual(&m_Original) && ShowMessageId(IDS_THM_EXIT_UNSAVED, MB_YESNO) != IDYES)
        return;
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

// ---------------------------------------------------------------------------------------------
// Theme Settings

BEGIN_MESSAGE_MAP(CThemeSettingsDlg, CStackDialog)
ON_BN_CLICKED(IDC_TS_COMPUTE, &CThemeSettingsDlg::OnCompute)
ON_BN_CLICKED(IDC_TS_VIEW_EDIT, &CThemeSettingsDlg::OnViewEdit)
ON_BN_CLICKED(IDC_TS_IMPORT, &CThemeSettingsDlg::OnImport)
ON_BN_CLICKED(IDC_TS_EXPORT, &CThemeSettingsDlg::OnExport)
ON_BN_CLICKED(IDC_TS_RANGE, &CThemeSettingsDlg::OnCheck)
ON_BN_CLICKED(IDC_TS_USE_RAMP, &CThemeSettingsDlg::OnCheck)
ON_BN_CLICKED(IDC_TS_END_COLOR_ON, &CThemeSettingsDlg::OnCheck)
ON_BN_CLICKED(IDC_TS_VARY_SIZE, &CThemeSettingsDlg::OnCheck)
END_MESSAGE_MAP()

CThemeSettingsDlg::CThemeSettingsDlg(CTheme& theme, const CThemeFeatureData& data, const CString& name,
                                     CWnd* pParent)
    : CStackDialog(IDD_THEME_SETTINGS, pParent), m_Owner(theme), m_Data(data), m_strName(name)
{
    EnsureBasemapUiResources();
    // Computing, importing and editing all change this copy; m_Owner is written only in OnOK.
    m_Theme.CopyFrom(&theme);
}

BOOL CThemeSettingsDlg::OnInitDialog()
{
    CWaitCursor wait;
    CStackDialog::OnInitDialog();
    m_btnStart.SubclassDlgItem(IDC_TS_START_COLOR, this);
    m_btnEnd.SubclassDlgItem(IDC_TS_END_COLOR, this);
    m_btnStyle.SubclassDlgItem(IDC_TS_STYLE, this);
    m_cbSizeStart.SubclassDlgItem(IDC_TS_SIZE_START, this);
    m_cbSizeEnd.SubclassDlgItem(IDC_TS_SIZE_END, this);
    m_cbBreaks.SubclassDlgItem(IDC_TS_BREAKS, this);
    m_cbField.SubclassDlgItem(IDC_TS_FIELD, this);
    CString number;
    for (int i = 1; i <= 40; ++i)
    {
        number.Format(L"%d", i);
        m_cbSizeStart.AddString(number);
        m_cbSizeEnd.AddString(number);
        // Class counts stop at 10 while sizes go to 40. In all three lists the index is the value
        // less one, so the default of 5 breaks is entry 4.
        if (i <= 10)
            m_cbBreaks.AddString(number);
    }
    // The theme's own field is the single entry and the box is disabled, so the field cannot be
    // changed by hand here.
    m_cbField.AddString(m_Theme.GetFieldName());
    m_cbField.EnableWindow(FALSE);
    UpdateFields();
    UpdateControls();
    CString title;
    title.LoadString(IDS_THM_THEME_FOR);
    SetWindowText(title + m_Theme.GetFeatureName());
    return TRUE;
}

void CThemeSettingsDlg::UpdateFields()
{
    m_btnStart.SetColor(m_Theme.m_crStart);
    m_btnEnd.SetColor(m_Theme.m_crEnd);
    m_btnStart.Invalidate();
    m_btnEnd.Invalidate();
    m_btnStyle.m_nIndex = StyleToIndex(m_Theme.GetStyle());
    m_btnStyle.Invalidate();
    m_nSizeStart = std::clamp(m_Theme.GetSizeStart() - 1, 0, 39);
    m_nSizeEnd = std::clamp(m_Theme.GetSizeEnd() - 1, 0, 39);
    m_nBreaks = std::clamp(m_Theme.GetClassBreaks() - 1, 0, 9);
    // An imported theme may name another field than the one listed. It is then flagged as not
    // listed and entry 0 is selected, so the next saving exchange puts the listed field's name
    // back into the theme.
    const int found = m_cbField.FindStringExact(-1, m_Theme.GetFieldName());
    if (found < 0)
    {
        m_Theme.SetFieldNotListed(true);
        m_cbField.SetCurSel(0);
    }
    else
        m_cbField.SetCurSel(found);
    m_bUseRamp = m_Theme.m_bUseRamp;
    m_bEndColor = m_Theme.m_bEndColorEnabled;
    m_bVarySize = m_Theme.m_bVarySize;
    m_bRecompute = m_Theme.m_bRecompute;
    m_bManual = m_Theme.m_bManualRange;
    CString count;
    count.Format(L"%d", m_Theme.GetClassCount());
    SetDlgItemText(IDC_TS_COUNT, count);
    SetDlgItemText(IDC_TS_VALUE_KIND, m_Theme.GetValueKindName());
    SetDlgItemText(IDC_TS_FEATURE_KIND, m_Theme.GetFeatureKindName());
    // The members set above reach the controls only through this exchange, so it has to come last.
    UpdateData(FALSE);
}

void CThemeSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_TS_SIZE_START, m_nSizeStart);
    DDX_CBIndex(pDX, IDC_TS_SIZE_END, m_nSizeEnd);
    DDX_CBIndex(pDX, IDC_TS_BREAKS, m_nBreaks);
    DDX_Check(pDX, IDC_TS_USE_RAMP, m_bUseRamp);
    DDX_Check(pDX, IDC_TS_END_COLOR_ON, m_bEndColor);
    DDX_Check(pDX, IDC_TS_VARY_SIZE, m_bVarySize);
    DDX_Check(pDX, IDC_TS_RECOMPUTE, m_bRecompute);
    DDX_Check(pDX, IDC_TS_RANGE, m_bManual);
    // The range is kept as the numbers it holds unless its texts were changed.
    double low = m_Theme.m_dMin, high = m_Theme.m_dMax;
    CString lowText, highText;
    // Both boxes are read even when the manual range is off. Untouched boxes then pass with the
    // stored numbers.
    if (!ExchangeDouble(pDX, IDC_TS_MIN, lowText, low) || !ExchangeDouble(pDX, IDC_TS_MAX, highText, high))
    {
        ShowMessageId(IDS_THM_NUMBER_EXPECTED);
        pDX->Fail();
    }
    // Everything below writes to the theme, so it runs only when saving and only after both range
    // numbers were read.
    if (!pDX->m_bSaveAndValidate)
        return;
    m_Theme.m_crStart = m_btnStart.m_crColor;
    m_Theme.m_crEnd = m_btnEnd.m_crColor;
    // Sizes, style and breaks are shown by their place in a list: the theme keeps its own unless
    // another place was chosen.
    if (m_nSizeStart != std::clamp(m_Theme.GetSizeStart() - 1, 0, 39))
        m_Theme.m_nSizeStart = m_nSizeStart + 1;
    if (m_nSizeEnd != std::clamp(m_Theme.GetSizeEnd() - 1, 0, 39))
        m_Theme.m_nSizeEnd = m_nSizeEnd + 1;
    if (m_btnStyle.m_nIndex != StyleToIndex(m_Theme.GetStyle()))
        m_Theme.SetStyle(IndexToStyle(m_btnStyle.m_nIndex));
    if (m_nBreaks != std::clamp(m_Theme.GetClassBreaks() - 1, 0, 9))
        m_Theme.m_nClassBreaks = m_nBreaks + 1;
    m_Theme.m_dMin = low;
    m_Theme.m_dMax = high;
    m_Theme.m_bUseRamp = m_bUseRamp != 0;
    m_Theme.m_bEndColorEnabled = m_bEndColor != 0;
    m_Theme.m_bVarySize = m_bVarySize != 0;
    m_Theme.m_bRecompute = m_bRecompute != 0;
    m_Theme.m_bManualRange = m_bManual != 0;
    CString field;
    // Without a selected entry there is no text to fetch, and the field name is stored empty.
    if (m_cbField.GetCurSel() >= 0)
        m_cbField.GetLBText(m_cbField.GetCurSel(), field);
    m_Theme.SetFieldName(field);
}

void CThemeSettingsDlg::UpdateControls()
{
    const bool number = m_Theme.GetValueKind() == THEME_VALUE_NUMBER;
    const int kind = m_Theme.GetFeatureKind();
    auto enable = [this](int id, bool on)
    {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    // The check states come from the dialog's members, not from the controls, so an exchange must
    // have run since the last click.
    enable(IDC_TS_MIN, m_bManual && number);
    enable(IDC_TS_MAX, m_bManual && number);
    enable(IDC_TS_RANGE, number);
    enable(IDC_TS_BREAKS, number);
    enable(IDC_TS_END_COLOR_ON, m_bUseRamp != 0);
    enable(IDC_TS_START_COLOR, m_bUseRamp != 0);
    // The end colour depends on two boxes: the ramp must be in use and its end colour switched on.
    enable(IDC_TS_END_COLOR, m_bUseRamp && m_bEndColor);
    enable(IDC_TS_SIZE_START, kind != THEME_FEATURE_AREA);
    enable(IDC_TS_VARY_SIZE, kind != THEME_FEATURE_AREA);
    enable(IDC_TS_SIZE_END, kind != THEME_FEATURE_AREA && m_bVarySize);
    enable(IDC_TS_STYLE, kind == THEME_FEATURE_POINT);
    enable(IDC_TS_VIEW_EDIT, kind != 0 && m_Theme.GetValueKind() != 0);
    // Recomputing at load serves basemap layers (ApplyAtLoad), while this dialog computes from
    // logged features. The box therefore shows the setting but cannot be changed.
    enable(IDC_TS_RECOMPUTE, false);
}

void CThemeSettingsDlg::OnCheck()
{
    // The result is not tested on purpose of order: the check boxes are exchanged before the range
    // numbers, so their members are up to date even when a range text is refused, and the controls
    // can still follow the click.
    UpdateData(TRUE);
    UpdateControls();
}

bool CThemeSettingsDlg::RangeOk()
{
    // A manual range must have a maximum above its minimum; 5 to 5 is refused. The test reads the
    // theme, so callers run UpdateData(TRUE) first. Without a manual range the two numbers are not
    // compared.
    if (!m_Theme.m_bManualRange || m_Theme.m_dMax > m_Theme.m_dMin)
        return true;
    ShowMessageId(IDS_LESS_THAN_MIN);
    if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_TS_MAX)))
    {
        edit->SetFocus();
        edit->SetSel(0, -1);
    }
    return false;
}

void CThemeSettingsDlg::OnCompute()
{
    if (m_Theme.GetClassCount() > 0 && ShowMessageId(IDS_THM_REPLACE, MB_YESNO) != IDYES)
        return;
    if (!UpdateData(TRUE) || !RangeOk())
        return;
    // The current settings were exchanged just before, so the classes follow what the dialog
    // shows. The features are fetched during this call, not when the dialog opened.
    m_Theme.ComputeClassesFromFeatures(m_Data);
    // The profile defaults are written at once, before the user decides between OK and Cancel.
    m_Theme.WriteProfile();
    UpdateFields();
}

void CThemeSettingsDlg::OnViewEdit()
{
    // The settings are exchanged first so that the class dialog starts from what is on screen. Its
    // result replaces this dialog's copy on OK and still needs this dialog's own OK to reach the
    // owner.
    if (!UpdateData(TRUE))
        return;
    CThemeClassesDlg classes(m_Theme, m_Theme.GetFeatureName(), this);
    if (classes.DoModal() == IDOK)
    {
        m_Theme.CopyFrom(&classes.m_Theme);
        UpdateFields();
    }
}

void CThemeSettingsDlg::OnImport()
{
    if (m_Theme.GetClassCount() > 0 && ShowMessageId(IDS_THM_REPLACE, MB_YESNO) != IDYES)
        return;
    CString title, filter, path;
    title.LoadString(IDS_THM_IMPORT_TITLE);
    filter.LoadString(IDS_THM_FILTER);
    if (!BasemapUiServices().AskOpenFile(title, filter, BasemapUiServices().GetDataFolder(), CString(), path))
        return;
    if (!m_Theme.ReadThmFile(path))
        ShowMessageId(IDS_THM_IMPORT_FAILED);
    // The fields are reloaded after a failed read as well, so the dialog shows whatever the theme
    // now holds.
    UpdateFields();
}

void CThemeSettingsDlg::OnExport()
{
    CString title, filter, path;
    title.LoadString(IDS_THM_EXPORT_TITLE);
    filter.LoadString(IDS_THM_FILTER);
    // The file name offered comes from the name given to the dialog, and the theme written is the
    // working copy.
    const CString proposed = GetFileTitleFromPath(m_strName);
    if (!BasemapUiServices().AskSaveFile(title, filter, BasemapUiServices().GetDataFolder(), proposed, L"thm", path))
        return;
    if (m_Theme.WriteThmFile(path))
        ShowMessageId(IDS_THM_EXPORT_DONE, 0x40);
    else
        ShowMessageId(IDS_THM_EXPORT_FAILED);
}

void CThemeSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE) || !RangeOk())
        return;
    // An unchanged theme is not copied back, so pressing OK without edits does not mark anything
    // as modified.
    if (!m_Theme.IsEqual(&m_Owner))
    {
        m_Theme.SetModified(true);
        m_Owner.CopyFrom(&m_Theme);
    }
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CThemeSettingsDlg::OnCancel()
{
    // The exchange brings in edits still sitting in the controls, so the comparison below counts
    // them as changes. Its result is not tested, so a text that is no number does not by itself
    // keep the dialog open.
    UpdateData(TRUE);
    if (!m_Theme.IsEqual(&m_Owner) && ShowMessageId(IDS_THM_EXIT_UNSAVED, MB_YESNO) != IDYES)
        return;
    PopDialogStack(this);
    CStackDialog::OnCancel();
}
