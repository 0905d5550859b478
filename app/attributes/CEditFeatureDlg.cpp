/*
 * Runs the dialog that edits one feature type and its list of attribute definitions. The
 * constructor copies the given type into m_Feature, or starts a new one when the pointer is null,
 * and the handlers change only that copy, so closing with No leaves the source as it was. Each
 * list row carries a raw pointer to a definition in m_Feature.m_Attributes, and row number and
 * vector index have to agree, which is why the list is rebuilt after reordering or replacing
 * attributes. Commands come in through OnCommand, mostly act on the selected row and set
 * m_bChanged, and OnOK and OnCancel use that flag to choose the dialog's result.
 */
#include "attributes/CEditFeatureDlg.h"
#include "attributes/CEditThemesDlg.h"

#include "attributes/CAutoAttributeCatalog.h"
#include "attributes/FeatureCodesApp.h"
#include "attributes/SettingsDialogs.h"
#include "foundation/FileHelpers.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureDisplayDlg.h"
#include "project/ProjectApp.h"
#include "res/FeatureCodesRes.h"
#include "ui/MessageBox.h"
#include "ui/DDX.h"

#include <memory>
#include <new>

namespace
{
const UINT kFeatureKinds[] = {IDS_FC_POINT, IDS_FC_LINE, IDS_FC_AREA};
// Same scheme for attributes: text 1, number 2, menu 3, date 4. The button rules in
// OnAttrSelChange test these numbers directly.
const UINT kAttributeKinds[] = {IDS_FC_KIND_TEXT, IDS_FC_KIND_NUMBER, IDS_FC_KIND_MENU, IDS_FC_KIND_DATE};

// The row text depends on both the data link and the name, so a row must be rebuilt after either
// changes.
CString EntryText(const CAttributeDef* def)
{
    return def->m_DataLink.GetModeMark() + def->m_strName;
}
} // namespace

// Accepts a name only if something is left after trimming and no other type in the library has it.
// Fail leaves by an exception, so name receives the trimmed text only when both checks passed.
// Without a library the second check is skipped.
void DDV_FeatureName(CDataExchange* pDX, CString& name, const CFeatureTypeMap* library,
                     const CFeatureType* source)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    CString trimmed = name;
    trimmed.Trim();
    if (trimmed.IsEmpty())
    {
        ShowMessageId(IDS_FC_NEED_NAME, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    CFeatureType* found = nullptr;
    // The source itself is exempt, since an edited type that keeps its name finds its own entry.
    // The lookup uses the trimmed text, so " Tree " collides with an existing "Tree".
    if (library && library->Lookup(trimmed, found) && found != source)
    {
        ShowMessageId(IDS_FC_NAME_USED, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    name = trimmed;
}

CEditFeatureDlg::CEditFeatureDlg(const CFeatureType* type, CWnd* parent, std::vector<CString>* units,
                                 const CFeatureTypeMap* library)
    : CStackDialog(IDD_EDIT_FEATURE, parent), m_bNew(type == nullptr), m_pSource(type), m_pLibrary(library),
      m_pUnits(units)
{
    // Done in the constructor so that the resources are registered before OnInitDialog loads
    // strings and icons.
    RegisterFeatureCodesResources();
    if (type)
        m_Feature.Copy(type);
    m_strName = m_Feature.m_strName;
}

BOOL CEditFeatureDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    if (m_bNew)
        SetWindowText(LoadResString(IDS_FC_NEW_FEATURE));
    m_List.SubclassDlgItem(IDC_EF_LIST, this);
    m_Kind.SubclassDlgItem(IDC_EF_KIND, this);
    m_AttrKind.SubclassDlgItem(IDC_EF_ATTR_KIND, this);
    const struct
    {
        CIconButton* button;
        int id;
        UINT icon;
    } buttons[] = {{&m_Up, IDC_EF_UP, IDI_FC_UP},
                   {&m_Down, IDC_EF_DOWN, IDI_FC_DOWN},
                   {&m_Edit, IDC_EF_EDIT, IDI_FC_EDIT},
                   {&m_Link, IDC_EF_LINK, IDI_FC_LINK},
                   {&m_Hyperlink, IDC_EF_HYPERLINK, IDI_FC_HYPERLINK},
                   {&m_Serial, IDC_EF_SERIAL, IDI_FC_SERIAL},
                   {&m_Nmea, IDC_EF_NMEA, IDI_FC_NMEA}};
    for (const auto& b : buttons)
    {
        b.button->SubclassDlgItem(b.id, this);
        b.button->SetIcon(FeatureCodesIcon(b.icon));
        // The buttons act on a selected attribute, and no row is selected yet; OnAttrSelChange
        // enables those that fit.
        b.button->EnableWindow(FALSE);
    }
    for (UINT id : kAttributeKinds)
        m_AttrKind.AddString(LoadResString(id));
    m_AttrKind.EnableWindow(FALSE);
    // The frame goes to the bottom of the Z order so that it lies behind the controls it
    // surrounds; the flags keep its position, size and the activation unchanged.
    if (CWnd* frame = GetDlgItem(IDC_EF_FRAME))
        frame->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (UINT id : kFeatureKinds)
        m_Kind.AddString(LoadResString(id));
    // Kinds 1 to 3 become rows 0 to 2, so an area (3) selects row 2. Any other value gives -1, no
    // selection, and DoDataExchange then keeps the stored kind until the user picks one.
    m_nKindIndex = m_Feature.m_nKind >= 1 && m_Feature.m_nKind <= 3 ? m_Feature.m_nKind - 1 : -1;
    m_Kind.SetCurSel(m_nKindIndex);
    if (CWnd* name = GetDlgItem(IDC_EF_NAME))
        name->SetWindowText(m_strName);
    FillAttributeList();
    return TRUE;
}

// Only appends rows, so a list that already has content must be emptied by the caller first. Fresh
// rows are unselected, hence the disabled Delete button.
void CEditFeatureDlg::FillAttributeList()
{
    for (CAttributeDef* def : m_Feature.m_Attributes)
    {
        const int i = m_List.AddString(EntryText(def));
        m_List.SetItemDataPtr(i, def);
    }
    if (CWnd* del = GetDlgItem(IDC_EF_DEL))
        del->EnableWindow(FALSE);
}

// Rebuilds the rows from m_Feature and selects the given one; an index out of range leaves nothing
// selected. Setting a list selection from code sends no LBN_SELCHANGE, so OnAttrSelChange is
// called by hand to bring the buttons in line.
void CEditFeatureDlg::RefillAttributeList(int select)
{
    m_List.ResetContent();
    FillAttributeList();
    if (select >= 0 && select < m_List.GetCount())
        m_List.SetCurSel(select);
    OnAttrSelChange();
}

CAttributeDef* CEditFeatureDlg::SelectedDefinition() const
{
    const int sel = m_List.GetCurSel();
    return sel < 0 ? nullptr : static_cast<CAttributeDef*>(m_List.GetItemDataPtr(sel));
}

// When saving, the checks run before m_Feature is written, so a rejected name never reaches the
// working copy. The attribute check comes last, after name and kind were stored.
void CEditFeatureDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_EF_KIND, m_nKindIndex);
    DDX_Text(pDX, IDC_EF_NAME, m_strName);
    if (!pDX->m_bSaveAndValidate)
        return;
    // Cut before the check, so that uniqueness is tested on the name that will really be stored.
    if (m_strName.GetLength() > 255)
        m_strName = m_strName.Left(255);
    // Makes the name field the one that gets the focus when a following check fails.
    pDX->PrepareEditCtrl(IDC_EF_NAME);
    DDV_FeatureName(pDX, m_strName, m_pLibrary, m_pSource);
    m_Feature.m_strName = m_strName;
    // Row 0 is kind 1. With no row selected (-1) the kind already in m_Feature stays.
    const int kind = m_nKindIndex >= 0 ? m_nKindIndex + 1 : m_Feature.m_nKind;
    m_Feature.m_nKind = kind;
    if (m_pSource && (kind != m_pSource->m_nKind || m_strName.CompareNoCase(m_pSource->m_strName) != 0))
        m_bChanged = true;
    // A type needs at least one attribute to be accepted. ReadNameAndKind(true) lifts the rule for
    // its own call, because OnAdd reads the fields before the first attribute exists.
    if (m_Feature.m_Attributes.empty() && !m_bAllowNoAttributes)
    {
        ShowMessageId(IDS_FC_NEED_ATTRIBUTE, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

// With check the fields go through full validation into m_Feature. Without it they are only
// compared with the source to set m_bChanged: no message appears and m_Feature is not touched,
// which is what OnCancel needs.
void CEditFeatureDlg::ReadNameAndKind(bool check)
{
    if (check)
    {
        m_bAllowNoAttributes = true;
        UpdateData(TRUE);
        m_bAllowNoAttributes = false;
        return;
    }
    CString name;
    if (CWnd* w = GetDlgItem(IDC_EF_NAME))
        w->GetWindowText(name);
    name.Trim();
    const int index = m_Kind.GetCurSel();
    const int kind = index >= 0 ? index + 1 : m_Feature.m_nKind;
    if (m_pSource && (kind != m_pSource->m_nKind || name.CompareNoCase(m_pSource->m_strName) != 0))
        m_bChanged = true;
}

// An existing type accepted without changes ends with IDCANCEL, so callers see IDOK only when
// there is something to take over. UpdateData must come first because it also detects a changed
// kind or name.
void CEditFeatureDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // A new feature type is a change as soon as it is accepted.
    EndDialog(m_bChanged || m_bNew ? IDOK : IDCANCEL);
}

void CEditFeatureDlg::OnCancel()
{
    // Typing in the name field or picking a kind sets no flag at once, so those two are compared
    // here before deciding whether to ask.
    if (!m_bChanged)
        ReadNameAndKind(false);
    if (m_bChanged)
    {
        // Yes goes through OnOK, whose validation can still refuse and leave the dialog open. No
        // drops the working copy, and Cancel returns to editing.
        const int answer = ShowMessageId(IDS_FC_KEEP_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES)
            OnOK();
        else if (answer == IDNO)
            EndDialog(IDCANCEL);
        return;
    }
    EndDialog(IDCANCEL);
}

// Covers neither Delete nor the attribute kind box; callers set those themselves.
void CEditFeatureDlg::EnableAttributeButtons(bool on)
{
    for (int id :
         {IDC_EF_LINK, IDC_EF_HYPERLINK, IDC_EF_SERIAL, IDC_EF_NMEA, IDC_EF_UP, IDC_EF_DOWN, IDC_EF_EDIT})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CEditFeatureDlg::OnAttrSelChange()
{
    if (CWnd* del = GetDlgItem(IDC_EF_DEL))
        del->EnableWindow(TRUE);
    const int sel = m_List.GetCurSel();
    CAttributeDef* def = SelectedDefinition();
    if (!def)
    {
        EnableAttributeButtons(false);
        return;
    }
    const unsigned kind = def->m_nKind;
    // The first row cannot move up nor the last down; with three rows, row 2 has only Up enabled.
    m_Up.EnableWindow(sel > 0);
    m_Down.EnableWindow(sel < m_List.GetCount() - 1);
    // Menu (3) and date (4) attributes get no data link.
    m_Link.EnableWindow(kind < 3 || kind >= 5);
    // Hyperlinks are offered for text (1) and menu (3) attributes only.
    m_Hyperlink.EnableWindow(kind == 1 || kind == 3);
    // Serial input and embedded NMEA exclude each other: while one is enabled on the attribute,
    // the button of the other is disabled. Dates (4) get neither.
    m_Serial.EnableWindow(kind >= 1 && kind <= 3 && !def->m_bNmeaEnabled);
    m_Nmea.EnableWindow(kind >= 1 && kind <= 3 && !def->m_SerialInput.IsEnabled());
    // Selecting from code sends no CBN_SELCHANGE, so this does not set off OnKindChange.
    m_AttrKind.SetCurSel(kind >= 1 && kind <= 4 ? static_cast<int>(kind) - 1 : -1);
    m_Edit.EnableWindow(TRUE);
    // An attribute whose name is in the automatic catalogue keeps its kind.
    m_AttrKind.EnableWindow(!CAutoAttributeCatalog::IsAutomaticName(def->m_strName));
}

void CEditFeatureDlg::OnAttrSelCancel()
{
    if (CWnd* del = GetDlgItem(IDC_EF_DEL))
        del->EnableWindow(FALSE);
    EnableAttributeButtons(false);
    m_AttrKind.EnableWindow(FALSE);
}

// Name and kind are read first because the add dialog receives m_Feature and would otherwise work
// with the values from before the user's typing.
void CEditFeatureDlg::OnAdd()
{
    try
    {
        ReadNameAndKind(true);
    }
    catch (...)
    {
    }
    CAttributeDef result;
    if (!RunAddAttribute(&m_Feature, m_pUnits, this, &result))
        return;
    // The definition needs to outlive this call, since both m_Feature and the list row keep the
    // pointer; result lasts only until the method returns.
    auto* def = new (std::nothrow) CAttributeDef;
    if (!def)
    {
        ShowMessageId(IDS_FC_NO_MEMORY_ATTRIBUTE);
        return;
    }
    *def = &result;
    m_Feature.AddAttribute(def);
    const int i = m_List.AddString(EntryText(def));
    m_List.SetItemDataPtr(i, def);
    m_bChanged = true;
}

// The pointer leaves the vector before the object is deleted, and the row holding the same pointer
// goes right after. OnAttrSelCancel then disables the buttons, as no row is selected any more.
void CEditFeatureDlg::OnDel()
{
    const int sel = m_List.GetCurSel();
    CAttributeDef* def = SelectedDefinition();
    if (!def)
        return;
    auto& list = m_Feature.m_Attributes;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == def)
        {
            list.erase(it);
            break;
        }
    delete def;
    m_List.DeleteString(sel);
    OnAttrSelCancel();
    m_bChanged = true;
}

void CEditFeatureDlg::OnMoveUp()
{
    const int sel = m_List.GetCurSel();
    if (sel <= 0)
        return;
    // The row number serves directly as the vector index. The list is refilled with the selection
    // on the new row, so repeated clicks keep moving the same attribute.
    std::swap(m_Feature.m_Attributes[sel], m_Feature.m_Attributes[sel - 1]);
    m_bChanged = true;
    RefillAttributeList(sel - 1);
}

void CEditFeatureDlg::OnMoveDown()
{
    const int sel = m_List.GetCurSel();
    // With three attributes the last movable row is 1, as row 2 meets the limit of 3 - 1. An
    // absent selection (-1) is caught by the first test.
    if (sel < 0 || sel >= static_cast<int>(m_Feature.m_Attributes.size()) - 1)
        return;
    std::swap(m_Feature.m_Attributes[sel], m_Feature.m_Attributes[sel + 1]);
    m_bChanged = true;
    RefillAttributeList(sel + 1);
}

// Changes the kind by way of the attribute editor. The new kind is set on a copy, so cancelling
// the editor leaves the definition alone, and the closing OnAttrSelChange puts the combo box back
// to the old kind.
void CEditFeatureDlg::OnKindChange()
{
    CAttributeDef* def = SelectedDefinition();
    const int index = m_AttrKind.GetCurSel();
    if (!def || index < 0 || static_cast<unsigned>(index + 1) == def->m_nKind)
        return;
    const int sel = m_List.GetCurSel();
    auto copy = std::make_unique<CAttributeDef>();
    *copy = def;
    // Picking Number, row 1, gives kind 2.
    copy->m_nKind = static_cast<unsigned>(index + 1);
    if (RunEditAttribute(copy.get(), &m_Feature, m_pUnits, this))
    {
        *def = copy.get();
        m_bChanged = true;
        // The notice about the changed structure appears once per dialog, however many kinds are
        // changed.
        if (!m_bStructureReported)
        {
            m_bStructureReported = true;
            ShowMessageId(IDS_FC_STRUCTURE_CHANGED);
            m_pSource = nullptr;
        }
        RefillAttributeList(sel);
        return;
    }
    OnAttrSelChange();
}

// Shared frame of the attribute commands: run edits the definition and returns true if it was
// changed. The callbacks assign into the existing object instead of replacing it, so the pointers
// in m_Attributes stay valid. After a refusal the selection and buttons are still restored.
void CEditFeatureDlg::EditSelected(const std::function<bool(CAttributeDef* def)>& run)
{
    const int sel = m_List.GetCurSel();
    if (!SelectedDefinition())
        return;
    if (run(SelectedDefinition()))
    {
        m_bChanged = true;
        // The name or the data link mark may differ now, so the row texts are built again.
        RefillAttributeList(sel);
    }
    m_List.SetCurSel(sel);
    OnAttrSelChange();
}

void CEditFeatureDlg::OnEditAttribute()
{
    EditSelected(
        [this](CAttributeDef* def)
        {
            // The editor works on a copy, so that a cancelled edit leaves the definition in
            // m_Feature unchanged.
            auto copy = std::make_unique<CAttributeDef>();
            *copy = def;
            if (!RunEditAttribute(copy.get(), &m_Feature, m_pUnits, this))
                return false;
            *def = copy.get();
            return true;
        });
}

void CEditFeatureDlg::OnDataLink()
{
    EditSelected(
        [this](CAttributeDef* def)
        {
            CDataLinkDlg dlg(def, this);
            if (dlg.DoModal() != IDOK)
                return false;
            *def = dlg.GetEditedAttribute();
            return true;
        });
}

void CEditFeatureDlg::OnHyperlink()
{
    EditSelected(
        [this](CAttributeDef* def)
        {
            CHyperlinkDlg dlg(def, this);
            if (dlg.DoModal() != IDOK)
                return false;
            *def = dlg.GetAttribute();
            return true;
        });
}

void CEditFeatureDlg::OnSerialInput()
{
    EditSelected(
        [this](CAttributeDef* def)
        {
            CSerialPortInputDlg dlg(def, this);
            if (dlg.DoModal() != IDOK)
                return false;
            *def = dlg.GetAttribute();
            return true;
        });
}

// Does not go through EditSelected: the dialog is given the definition itself, nothing is assigned
// back after OK, and the rows are not rebuilt.
void CEditFeatureDlg::OnEmbeddedNmea()
{
    const int sel = m_List.GetCurSel();
    CAttributeDef* def = SelectedDefinition();
    if (!def)
        return;
    CEmbeddedNmeaDlg dlg(def, this);
    if (dlg.DoModal() == IDOK)
        m_bChanged = true;
    m_List.SetCurSel(sel);
    // Turning NMEA on or off decides whether the serial input button is available, so the buttons
    // are worked out again.
    OnAttrSelChange();
}

void CEditFeatureDlg::OnDisplay()
{
    CFeatureDisplayDlg dlg(&m_Feature, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The display dialog edits its own feature, taken over only on OK. The rows hold pointers to
    // attributes of m_Feature, so the list has to be rebuilt after this copy.
    m_Feature.Copy(&dlg.m_Feature);
    m_bChanged = true;
    if (dlg.m_bThemeChanged)
        m_bThemesChanged = true;
    m_List.ResetContent();
    FillAttributeList();
}

// The themes of the working copy's attributes; the Feature Display dialog then offers the themed
// attributes for drawing the features.
void CEditFeatureDlg::OnThemes()
{
    CEditThemesDlg dlg(m_Feature, EditThemesHost(), this);
    dlg.DoModal();
    // The dialog's own report decides, not the button that closed it.
    if (!dlg.ThemesChanged())
        return;
    m_bChanged = true;
    m_bThemesChanged = true;
}

// Adds attributes from the fields of a DBF table. The questions come before the file choice, and
// cancelling the first question or the file choice leaves the feature type untouched.
void CEditFeatureDlg::OnFromTable()
{
    bool clear = false;
    if (!m_Feature.m_Attributes.empty())
    {
        const int answer = ShowMessageId(IDS_FC_REMOVE_ATTRIBUTES, MB_YESNOCANCEL);
        if (answer == IDCANCEL)
            return;
        // Yes replaces the present attributes, No keeps them and adds to them. A type without
        // attributes is not asked about.
        clear = answer == IDYES;
    }
    const bool link = ShowMessageId(IDS_FC_ASK_LINKS, MB_YESNO) == IDYES;
    CString path;
    // A set m_chooseTable takes the place of the file dialog and returns false to cancel.
    if (m_chooseTable)
    {
        if (!m_chooseTable(path))
            return;
    }
    else
    {
        const CString ext = LoadResString(IDS_FC_DBF_EXT);
        const CString filter = LoadResString(IDS_FC_DBF_FILTER);
        CFileDialogCE2 dlg(true, ext, nullptr, 0x1004, filter);
        CString folder = GetProjectApp().m_strDataFolder;
        dlg.m_strInitialDir = folder;
        if (dlg.DoModal() != IDOK)
            return;
        path = dlg.GetPathName();
    }
    if (m_Feature.CreateFromDbfTable(m_Feature.m_nKind, path, clear, link))
    {
        m_List.ResetContent();
        FillAttributeList();
        m_bChanged = true;
    }
    else
        ShowMessageId(IDS_FC_DBF_ERROR);
}

BOOL CEditFeatureDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Every notification of the list ends here, including those without an action; they do not
    // reach the base class.
    if (id == IDC_EF_LIST)
    {
        if (code == LBN_SELCHANGE)
            OnAttrSelChange();
        else if (code == LBN_SELCANCEL)
            OnAttrSelCancel();
        return TRUE;
    }
    if (id == IDC_EF_ATTR_KIND && code == CBN_SELCHANGE)
    {
        OnKindChange();
        return TRUE;
    }
    if (code == BN_CLICKED)
        switch (id)
        {
        case IDC_EF_DISPLAY:
            OnDisplay();
            return TRUE;
        case IDC_EF_THEMES:
            OnThemes();
            return TRUE;
        case IDC_EF_ADD:
            OnAdd();
            return TRUE;
        case IDC_EF_DEL:
            OnDel();
            return TRUE;
        case IDC_EF_FROM_TABLE:
            OnFromTable();
            return TRUE;
        case IDC_EF_UP:
            OnMoveUp();
            return TRUE;
        case IDC_EF_DOWN:
            OnMoveDown();
            return TRUE;
        case IDC_EF_EDIT:
            OnEditAttribute();
            return TRUE;
        case IDC_EF_LINK:
            OnDataLink();
            return TRUE;
        case IDC_EF_HYPERLINK:
            OnHyperlink();
            return TRUE;
        case IDC_EF_SERIAL:
            OnSerialInput();
            return TRUE;
        case IDC_EF_NMEA:
            OnEmbeddedNmea();
            return TRUE;
        default:
            break;
        }
    // Whatever was not handled above, OK and Cancel included, goes to the base class.
    return CStackDialog::OnCommand(wParam, lParam);
}
