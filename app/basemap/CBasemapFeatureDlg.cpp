// The Basemap Feature Attributes dialog, its Name/Value list and the in-place editor.
#include "basemap/CBasemapFeatureDlg.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"

#include "ui/DDX.h"

#include <cwchar>

bool CAttributeValueList::s_AskBeforeWriting = true;

// ---------------------------------------------------------------------------------------------
// The editor.

BEGIN_MESSAGE_MAP(CNumericEdit, CEdit)
ON_WM_CHAR()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CNumericEdit::CNumericEdit()
{
    LOGFONT lf{};
    lf.lfHeight = -18;
    lf.lfWeight = 700;
    wcscpy(lf.lfFaceName, L"Tahoma");
    m_Font.CreateFontIndirect(&lf);
}

CNumericEdit::~CNumericEdit() = default;

bool CNumericEdit::Accepts(int mode, int maxDecimals, const CString& text, int selStart, int selEnd, wchar_t ch)
{
    if (ch == L'\b')
        return true;
    if (mode == 0 || mode == 3)
        return true;
    // Control characters (Enter, Escape, the clipboard keys) go on to the edit control as they
    // always did. Of the typed characters a number field takes only digits, '-' and '.', and a
    // logical field only the letters of its values, '?' and space: an accented letter or any
    // other character outside that set would be written into a field that cannot hold it.
    const bool control = ch < 32;
    if (mode == 1)
    {
        if (!control && !(ch >= L'0' && ch <= L'9') && ch != L'-' && ch != L'.')
            return false;
        bool minus = false;
        int dot = -1;
        int decimals = 0;
        int digitsAfterSelection = 0;
        for (int i = 0; i < text.GetLength(); ++i)
        {
            if (i >= selStart && i < selEnd)
                continue;
            const wchar_t c = text[i];
            if (c == L'-')
                minus = true;
            else if (c == L'.')
                dot = i;
            else if (c >= L'0' && c <= L'9')
            {
                if (dot >= 0)
                    ++decimals;
                if (i >= selEnd)
                    ++digitsAfterSelection;
            }
        }
        if (ch == L'-' && (minus || selStart != 0))
            return false;
        if (ch == L'.' && dot >= 0)
            return false;
        if (dot >= 0 && decimals >= maxDecimals && dot < selStart)
            return false;
        if (ch == L'.' && digitsAfterSelection >= maxDecimals)
            return false;
        return true;
    }
    if (mode == 2)
        return control || (ch != 0 && std::wcschr(L" ?FNTYfnty", ch) != nullptr);
    return false;
}

void CNumericEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    int start = 0, end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    if (!Accepts(m_Mode, m_MaxDecimals, text, start, end, static_cast<wchar_t>(nChar)))
        return;
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CNumericEdit::OnWindowPosChanged(WINDOWPOS* pos)
{
    if (!m_InMove && pos && !(pos->flags & SWP_NOSIZE) && !m_EditorRect.IsRectEmpty())
    {
        m_InMove = true;
        MoveWindow(&m_EditorRect, TRUE);
        m_InMove = false;
    }
    SetFont(&m_Font);
    CEdit::OnWindowPosChanged(pos);
}

// ---------------------------------------------------------------------------------------------
// The list.

BEGIN_MESSAGE_MAP(CAttributeValueList, CReportListCtrl)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CAttributeValueList::OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CAttributeValueList::OnEndLabelEdit)
END_MESSAGE_MAP()

CAttributeValueList::CAttributeValueList()
{
    m_pOwnerWnd = this;
}

CAttributeValueList::~CAttributeValueList() = default;

void CAttributeValueList::Clear()
{
    if (m_hWnd)
    {
        DeleteAllItems();
        while (DeleteColumn(0))
        {
        }
    }
    m_LayerPathShown.Empty();
    m_NameShown.Empty();
}

CVectorLayer* CAttributeValueList::LayerShown() const
{
    const CBasemap* basemap = CBasemap::GetApp();
    return basemap ? basemap->FindLayerFile(m_LayerPathShown) : nullptr;
}

bool CAttributeValueList::ShowsSelection(const CBasemap* basemap) const
{
    const CVectorLayer* shown = LayerShown();
    return basemap && shown && basemap->m_SelLayer == shown && basemap->m_SelElement &&
           basemap->m_SelElement->GetNumber() == static_cast<uint32_t>(m_RecordNumber);
}

void CAttributeValueList::OnUpdate(UINT hint, LPARAM data)
{
    if (hint != BM_HINT_LAYER_CHANGED || !m_hWnd)
        return;
    // A value being typed belongs to the record shown until now: the editor closes unwritten.
    if (GetEditControl())
        EditLabel(-1);
    DetachEditor();
    auto* layer = reinterpret_cast<CVectorLayer*>(data);
    if (!layer || !layer->m_AttrTable)
    {
        // The selection's record is shown nowhere: the list empties, and a docked list that
        // showed a record leaves the map its room.
        const bool shown = !m_LayerPathShown.IsEmpty();
        Clear();
        if (shown)
            BasemapHost().LayoutPanel();
        return;
    }
    CBasemapAttrTable* table = layer->m_AttrTable;
    m_RecordNumber = table->m_nCurrentRecord;
    m_Editable = table->IsEditable();
    if (GetItemCount() == 0)
    {
        while (DeleteColumn(0))
        {
        }
        InsertColumn(0, LoadResString(IDS_BM_COL_NAME), LVCFMT_LEFT, 60);
        InsertColumn(1, LoadResString(IDS_BM_COL_VALUE), LVCFMT_LEFT, 100);
        ModifyStyle(0, LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS);
        SetExtendedStyle(GetExtendedStyle() | 0x20);
    }
    // A table that cannot be written never offers editing, also when it follows one that can.
    if (m_Editable)
        ModifyStyle(0, LVS_EDITLABELS);
    else
        ModifyStyle(LVS_EDITLABELS, 0);
    bool rebuild = layer != LayerShown();
    const int type = layer->GetFileType();
    if (type == BM_FILE_UDF)
    {
        CString name;
        const bool ok = table->FormatValue(name, static_cast<uint32_t>(m_RecordNumber), LoadResString(IDS_BM_COL_NAME));
        if (!ok || name != m_NameShown)
            rebuild = true;
        m_NameShown = name;
    }
    else if (type >= BM_FILE_DXF && type <= BM_FILE_WAY)
    {
        rebuild = true;
    }
    const auto& pairs = table->m_CurrentRecord;
    if (rebuild)
    {
        DeleteAllItems();
        for (size_t i = 0; i < pairs.size(); ++i)
            InsertItem(static_cast<int>(i), pairs[i]->m_strName);
    }
    for (size_t i = 0; i < pairs.size() && static_cast<int>(i) < GetItemCount(); ++i)
        SetItemText(static_cast<int>(i), 1, pairs[i]->m_strValue);
    // The columns fit their contents, and never get narrower than their titles.
    if (rebuild)
    {
        SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
        SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    }
    // The layer is remembered first: the view's layout asks whether the list shows the selection.
    m_LayerPathShown = layer->GetFullPath();
    BasemapHost().LayoutPanel();
}

// The list view destroys its edit control when the edit ends: the editor lets go of it either way.
void CAttributeValueList::DetachEditor()
{
    if (!m_Editor.m_hWnd)
        return;
    if (::IsWindow(m_Editor.m_hWnd))
        m_Editor.UnsubclassWindow();
    else
        m_Editor.Detach();
}

void CAttributeValueList::PrepareEdit(int row)
{
    m_ValueBefore = GetItemText(row, 1);
    m_FieldEdited = GetItemText(row, 0);
    CVectorLayer* shown = LayerShown();
    CBasemapAttrTable* table = shown ? shown->m_AttrTable : nullptr;
    int mode = 0;
    if (table)
    {
        switch (table->GetFieldType(m_FieldEdited))
        {
        case BM_FIELD_NUMERIC:
            mode = 1;
            break;
        case BM_FIELD_LOGICAL:
            mode = 2;
            break;
        case BM_FIELD_DATE:
            mode = 3;
            break;
        default:
            mode = 0;
            break;
        }
        m_Editor.m_MaxDecimals = table->GetFieldDecimals(m_FieldEdited);
    }
    m_Editor.m_Mode = mode;
}

void CAttributeValueList::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    const int row = info->item.iItem;
    // Values are typed only for the selected element, into a table that can be written.
    if (!m_Editable || !ShowsSelection(CBasemap::GetApp()))
    {
        *pResult = 1;
        return;
    }
    PrepareEdit(row);
    if (CEdit* edit = GetEditControl())
    {
        m_Editor.SubclassWindow(edit->m_hWnd);
        CRect item;
        GetItemRect(row, &item, LVIR_LABEL);
        CRect client;
        GetClientRect(&client);
        const int h = item.Height();
        int top = item.top - 1 - h / 2;
        CRect header(0, 0, 0, 0);
        if (CHeaderCtrl* hc = GetHeaderCtrl(); hc && hc->m_hWnd && hc->IsWindowVisible())
            hc->GetWindowRect(&header), ScreenToClient(&header);
        if (top < header.bottom)
            top = header.bottom;
        if (top + 2 * h > client.bottom)
            top = client.bottom - 2 * h;
        m_Editor.m_EditorRect = CRect(0, top, client.Width(), top + 2 * h);
        m_Editor.SetWindowText(m_ValueBefore);
        if (CVectorLayer* shown = LayerShown(); shown && shown->m_AttrTable)
            m_Editor.SetLimitText(static_cast<UINT>(shown->m_AttrTable->GetFieldWidth(m_FieldEdited)));
    }
    *pResult = 0;
}

bool CAttributeValueList::CommitEdit(int row, const CString* text)
{
    bool written = false;
    CVectorLayer* shown = LayerShown();
    // A value is written only into the record of the element selected now.
    if (text && *text != m_ValueBefore && shown && shown->m_AttrTable && ShowsSelection(CBasemap::GetApp()))
    {
        bool go = true;
        const int32_t record = m_RecordNumber;
        const CString field = m_FieldEdited;
        if (s_AskBeforeWriting)
        {
            const CString question = LoadResString(IDS_BM_CONFIRM_MODIFY) +
                                     GetFileNameFromPath(shown->m_AttrTable->m_strPath) + L"?";
            const int answer = ShowMessageDontAskTicked(question, 4); // Yes and No
            if (answer < 0)
                s_AskBeforeWriting = false;
            go = answer == IDYES || answer == -IDYES;
            // The box ran the message loop: the layer, its table and the selection are taken
            // again, and the value goes only into the record that the list showed when the edit
            // ended, if it still shows it as the selected element's (the field kept by name).
            shown = LayerShown();
            if (!shown || !shown->m_AttrTable || m_RecordNumber != record ||
                !ShowsSelection(CBasemap::GetApp()))
                go = false;
        }
        if (go)
        {
            CBasemapAttrTable* table = shown->m_AttrTable;
            if (!table->SetValue(static_cast<uint32_t>(record), field, *text))
            {
                ShowMessageId(IDS_BM_ATTR_WRITE_FAILED, 0x30);
            }
            else
            {
                written = true;
                // The element takes the class of its new value at once, not at the next load.
                if (shown->GetTheme().ApplyToElement(*shown, static_cast<uint32_t>(record)))
                    BasemapHost().UpdateAll(BM_HINT_REDRAW_MAP, 0);
                if (m_hWnd)
                    SetItemText(row, 1, *text);
            }
        }
    }
    DetachEditor();
    if (m_hWnd && row >= 0)
        SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    return written;
}

void CAttributeValueList::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    CString text;
    const bool has = info->item.pszText != nullptr;
    if (has)
        text = info->item.pszText;
    CommitEdit(info->item.iItem, has ? &text : nullptr);
    *pResult = 0;
}

// ---------------------------------------------------------------------------------------------
// The dialog.

CBasemapFeatureDlg::CBasemapFeatureDlg() : CStackDialog(IDD_BM_FEATURE_ATTRIBUTES, nullptr)
{
    SetCloseOnly();
}

CBasemapFeatureDlg::~CBasemapFeatureDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

void CBasemapFeatureDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BM_FEATURE_LIST, m_List);
}

BOOL CBasemapFeatureDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    return TRUE;
}

void CBasemapFeatureDlg::Show()
{
    EnsureBasemapResources();
    if (!m_Exists)
    {
        if (!Create(IDD_BM_FEATURE_ATTRIBUTES, nullptr))
            return;
        m_Exists = true;
    }
    SetForegroundWindow();
    ShowWindow(SW_SHOW);
    BringWindowToTop();
}

void CBasemapFeatureDlg::CloseIfOpen()
{
    if (m_Exists && m_hWnd)
        OnCancel();
}

void CBasemapFeatureDlg::OnOK()
{
    OnCancel();
}

void CBasemapFeatureDlg::OnCancel()
{
    m_List.Clear();
    PopDialogStack(this);
    DestroyWindow();
}

void CBasemapFeatureDlg::PostNcDestroy()
{
    m_Exists = false;
}
