/*
 * Moves an attribute definition's settings into dialog controls and back, and decides when closing
 * would lose edits. UpdateData runs DoDataExchange both ways: FALSE fills the controls from the
 * members, TRUE reads the controls into the members. The embedded NMEA dialog writes to the
 * caller's definition in OnOK, while the other three edit a heap copy that the caller fetches
 * through a getter before the dialog object is destroyed. For the data link and the hyperlink,
 * reading the controls also updates that copy; the serial dialog does this in a separate step that
 * must follow the read. A profile section keeps last used values, which fill the NMEA, hyperlink
 * and serial dialogs when the definition has no such setting.
 */
#include "attributes/SettingsDialogs.h"

#include "attributes/CDbfTable.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

namespace
{
// All the dialogs share this one profile section, so a key must be unique across them, not just
// within its own dialog.
const wchar_t kPersist[] = L"Persist";

// Without an application object there is no profile to read and the caller gets the fallback.
CString PersistString(const wchar_t* key, const CString& fallback)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(kPersist, key, fallback) : fallback;
}

int PersistInt(const wchar_t* key, int fallback)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(kPersist, key, fallback)) : fallback;
}

// Without an application object the value is dropped and the caller is not told.
void WritePersist(const wchar_t* key, const CString& value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kPersist, key, value);
}

// The argument type picks the overload: read a value written here with PersistInt, and one written
// as text with PersistString.
void WritePersist(const wchar_t* key, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kPersist, key, value);
}

// Any answer other than Yes counts as no, and the OnCancel methods then leave the dialog open.
bool AskCloseWithoutApplying()
{
    return ShowMessage(LoadResString(IDS_CLOSE_WITHOUT_APPLYING), MB_YESNO) == IDYES;
}

// An id that is not in the dialog is skipped, so callers can pass a list of ids without checking
// each one.
void Enable(CWnd* dlg, int id, bool on)
{
    if (CWnd* w = dlg->GetDlgItem(id))
        w->EnableWindow(on);
}

bool IsChecked(CWnd* dlg, int id)
{
    return dlg->IsDlgButtonChecked(id) == BST_CHECKED;
}

// The caller owns the returned object; the dialogs delete it in their destructors. A null
// definition gives a default-constructed one, so m_pWorking can be used without a null check.
CAttributeDef* WorkingCopy(const CAttributeDef* definition)
{
    auto* copy = new CAttributeDef;
    if (definition)
        *copy = definition;
    return copy;
}
} // namespace

// ---- Embedded NMEA -----------------------------------------------------------------------------

CEmbeddedNmeaDlg::CEmbeddedNmeaDlg(CAttributeDef* definition, CWnd* parent)
    : CStackDialog(IDD_EMBEDDED_NMEA, parent), m_pDefinition(definition)
{
    // Done in the constructor, so it comes before the dialog's window is created and before any
    // message text is loaded.
    RegisterAttributesResources();
}

// The remembered values are loaded first and replaced as a set when the definition has NMEA
// enabled. Otherwise the remembered values stay on screen with the enable box unticked.
BOOL CEmbeddedNmeaDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_strMnemonic = PersistString(L"UEmbNMEAKey", CString());
    m_strDelimiter = PersistString(L"UEmbNMEADelim", CString());
    m_nField = PersistInt(L"UEmbNMEAField", 0);
    m_nSeconds = PersistInt(L"UEmbNMEAsec", 1);
    m_nMode = PersistInt(L"UEmbNMEAhandeling", 0);
    m_bEnabled = 0;
    if (m_pDefinition && m_pDefinition->m_bNmeaEnabled)
    {
        m_strMnemonic = m_pDefinition->m_strNmeaMnemonic;
        m_strDelimiter = m_pDefinition->m_strNmeaDelimiter;
        m_nField = m_pDefinition->m_nNmeaField;
        m_nSeconds = m_pDefinition->m_nNmeaSeconds;
        m_nMode = m_pDefinition->m_nNmeaHandling;
        m_bEnabled = 1;
    }
    // The controls must be filled first, because EnableSeconds looks at the radio buttons and not
    // at m_nMode.
    UpdateData(FALSE);
    EnableSeconds();
    return TRUE;
}

// Each range check belongs to the exchange line just before it. A field outside 0 to 36 or seconds
// outside 0 to 1000000 makes UpdateData(TRUE) fail. The seconds are checked in every mode, also
// while their edit box is disabled.
void CEmbeddedNmeaDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NMEA_MNEMONIC, m_strMnemonic);
    DDX_Text(pDX, IDC_NMEA_DELIMITER, m_strDelimiter);
    DDX_Text(pDX, IDC_NMEA_FIELD, m_nField);
    DDV_MinMaxInt(pDX, m_nField, 0, 36);
    DDX_Check(pDX, IDC_NMEA_ENABLE, m_bEnabled);
    // m_nMode is the zero-based position of the ticked button in the group that starts at this id,
    // so the order of the buttons in the template fixes the stored number.
    DDX_Radio(pDX, IDC_NMEA_MODE0, m_nMode);
    DDX_Text(pDX, IDC_NMEA_SECONDS, m_nSeconds);
    DDV_MinMaxInt(pDX, m_nSeconds, 0, 1000000);
}

// The number of seconds can be edited only with the third mode button ticked.
void CEmbeddedNmeaDlg::EnableSeconds()
{
    Enable(this, IDC_NMEA_SECONDS, IsChecked(this, IDC_NMEA_MODE2));
}

BOOL CEmbeddedNmeaDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED &&
        (id == IDC_NMEA_MODE0 || id == IDC_NMEA_MODE1 || id == IDC_NMEA_MODE2))
    {
        // The base class handles the click first; the seconds box is then matched to the resulting
        // button state.
        const BOOL result = CStackDialog::OnCommand(wParam, lParam);
        EnableSeconds();
        return result;
    }
    return CStackDialog::OnCommand(wParam, lParam);
}

void CEmbeddedNmeaDlg::OnOK()
{
    // A failed range check leaves the dialog open, with neither the definition nor the profile
    // changed.
    if (!UpdateData(TRUE))
        return;
    if (m_pDefinition)
    {
        m_pDefinition->m_bNmeaEnabled = static_cast<BYTE>(m_bEnabled != 0);
        m_pDefinition->m_nNmeaHandling = m_nMode;
        m_pDefinition->m_nNmeaField = m_nField;
        m_pDefinition->m_nNmeaSeconds = m_nSeconds;
        m_pDefinition->m_strNmeaDelimiter = m_strDelimiter;
        m_pDefinition->m_strNmeaMnemonic = m_strMnemonic;
    }
    // The values are remembered even when the enable box is unticked or there is no definition, so
    // the next dialog for a definition without NMEA starts from them.
    WritePersist(L"UEmbNMEAKey", m_strMnemonic);
    WritePersist(L"UEmbNMEADelim", m_strDelimiter);
    WritePersist(L"UEmbNMEAField", m_nField);
    WritePersist(L"UEmbNMEAsec", m_nSeconds);
    WritePersist(L"UEmbNMEAhandeling", m_nMode);
    EndDialog(IDOK);
}

void CEmbeddedNmeaDlg::OnCancel()
{
    UpdateData(TRUE);
    const CAttributeDef* d = m_pDefinition;
    // The definition is unchanged until OnOK, so it serves as the reference for edits. Both enable
    // flags are reduced to true or false before comparing, since one is an int and the other a
    // byte. Without a definition there is nothing to compare and the dialog closes without asking.
    const bool same =
        !d || ((m_bEnabled != 0) == (d->m_bNmeaEnabled != 0) && m_nMode == d->m_nNmeaHandling &&
               m_nField == d->m_nNmeaField && m_nSeconds == d->m_nNmeaSeconds &&
               m_strDelimiter == d->m_strNmeaDelimiter && m_strMnemonic == d->m_strNmeaMnemonic);
    if (!same && !AskCloseWithoutApplying())
        return;
    EndDialog(IDCANCEL);
}

// ---- Data link ---------------------------------------------------------------------------------

CDataLinkDlg::CDataLinkDlg(CAttributeDef* definition, CWnd* parent)
    : CStackDialog(IDD_DATA_LINK, parent), m_pWorking(WorkingCopy(definition)), m_pDefinition(definition)
{
    RegisterAttributesResources();
}

// The working copy goes with the dialog, so a pointer from GetEditedAttribute must not be used
// after this.
CDataLinkDlg::~CDataLinkDlg()
{
    delete m_pWorking;
}

bool CDataLinkDlg::FillFieldList(const CString& path)
{
    // The table is opened before the list is cleared, which is what preserves the old list on
    // failure. A table without fields still returns true and leaves the list empty with nothing
    // selected.
    CDbfTable table;
    if (!table.Open(path))
        return false;
    m_Fields.ResetContent();
    for (int i = 0; i < table.GetFieldCount(); ++i)
        m_Fields.AddString(table.GetFieldDescriptor(i)->m_strName);
    m_Fields.SetCurSel(0);
    return true;
}

// Partial and first match can be set only in key mode. Like the other enabling methods it reads
// the buttons, so it has to run after they are set.
void CDataLinkDlg::EnableMatchFlags()
{
    const bool key = IsChecked(this, IDC_LINK_KEY);
    Enable(this, IDC_LINK_PARTIAL, key);
    Enable(this, IDC_LINK_FIRST, key);
}

BOOL CDataLinkDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // m_Fields must be attached to its control before FillFieldList uses it below.
    m_Fields.SubclassDlgItem(IDC_LINK_FIELDS, this);
    const CDataLink& link = m_pWorking->m_DataLink;
    m_nMode = link.GetMode();
    m_strFile = link.GetDatabaseFile();
    m_strField = link.GetFieldName();
    m_bPartial = link.GetPartialMatch() ? 1 : 0;
    m_bFirst = link.GetFirstMatch() ? 1 : 0;
    // The result is ignored on purpose of opening the dialog in any case: a link without a usable
    // table shows no message here, unlike the update and select buttons.
    FillFieldList(m_strFile);
    UpdateData(FALSE);
    EnableMatchFlags();
    return TRUE;
}

void CDataLinkDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_LINK_NONE, m_nMode);
    DDX_Text(pDX, IDC_LINK_FILE, m_strFile);
    DDX_Text(pDX, IDC_LINK_FIELD, m_strField);
    DDX_Check(pDX, IDC_LINK_PARTIAL, m_bPartial);
    DDX_Check(pDX, IDC_LINK_FIRST, m_bFirst);
    // Each read of the controls also goes into the working copy, so a mode click or a button press
    // can change it long before OK. The caller's definition is not touched.
    if (pDX->m_bSaveAndValidate)
    {
        CDataLink& link = m_pWorking->m_DataLink;
        link.SetMode(m_nMode);
        link.SetFieldName(m_strField);
        link.SetDatabaseFile(m_strFile);
        link.SetPartialMatch(m_bPartial != 0);
        link.SetFirstMatch(m_bFirst != 0);
    }
}

BOOL CDataLinkDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CStackDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam))
    {
    case IDC_LINK_NONE:
    case IDC_LINK_KEY:
    case IDC_LINK_LINKED:
    {
        const BOOL r = CStackDialog::OnCommand(wParam, lParam);
        // Read after the base class has handled the click, so that the new mode reaches both
        // m_nMode and the working copy.
        UpdateData(TRUE);
        EnableMatchFlags();
        return r;
    }
    case IDC_LINK_USE_FIELD:
        m_Fields.GetWindowText(m_strField);
        UpdateData(FALSE);
        EnableMatchFlags();
        return TRUE;
    // Reloads the field list for a file name typed by hand. An empty name does nothing; a table
    // that does not open gives a message and keeps the old list.
    case IDC_LINK_UPDATE:
        UpdateData(TRUE);
        if (!m_strFile.IsEmpty() && !FillFieldList(m_strFile))
            ShowMessage(LoadResString(IDS_LINK_NO_FIELDS), MB_OK);
        return TRUE;
    case IDC_LINK_SELECT:
    {
        // Takes over typed text first: the current file name seeds the prompt, and the later
        // UpdateData(FALSE) would otherwise overwrite unsaved edits.
        UpdateData(TRUE);
        CString name = GetFileNameFromPath(m_strFile);
        CString folder = PersistString(L"DblinkDir", GetProjectApp().m_strDataFolder);
        int filter = 1;
        if (PromptOpenFileName(name, folder, filter, LoadResString(IDS_LINK_FILTER), CString()))
        {
            // The join below needs a separator: folder "\Data" and name "a.dbf" become
            // "\Data\a.dbf". An empty folder stays empty, leaving just the name. The folder is
            // remembered with its closing backslash.
            if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
                folder += L'\\';
            WritePersist(L"DblinkDir", folder);
            const CString chosen = folder + name;
            // m_strFile changes only after the chosen table has opened, so a bad choice leaves the
            // previous link and list in place.
            if (!FillFieldList(chosen))
                ShowMessage(LoadResString(IDS_LINK_NO_FILE), MB_OK);
            else
            {
                m_strFile = chosen;
                UpdateData(FALSE);
                EnableMatchFlags();
            }
        }
        return TRUE;
    }
    default:
        return CStackDialog::OnCommand(wParam, lParam);
    }
}

void CDataLinkDlg::OnOK()
{
    // This read brings the working copy up to date; the caller then assigns it from
    // GetEditedAttribute, as m_pDefinition is not written here.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDataLinkDlg::OnCancel()
{
    // The read refreshes the working copy, without which the comparison below would miss edits
    // made since the last read.
    UpdateData(TRUE);
    if (m_pDefinition && !m_pWorking->m_DataLink.IsEqual(m_pDefinition->m_DataLink) &&
        !AskCloseWithoutApplying())
        return;
    EndDialog(IDCANCEL);
}

// ---- Hyperlink ---------------------------------------------------------------------------------

CHyperlinkDlg::CHyperlinkDlg(CAttributeDef* definition, CWnd* parent)
    : CStackDialog(IDD_HYPERLINK, parent), m_pWorking(WorkingCopy(definition)), m_pDefinition(definition)
{
    RegisterAttributesResources();
}

CHyperlinkDlg::~CHyperlinkDlg()
{
    delete m_pWorking;
}

// Link state 0 means the definition has no hyperlink. The remembered values are then loaded but
// the state stays 0, so they show in disabled controls until another state is picked.
BOOL CHyperlinkDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    const CHyperlinkSettings& s = m_pWorking->m_Hyperlink;
    if (s.GetLinkState() != 0)
    {
        m_nState = s.GetLinkState();
        m_nViewer = s.GetViewer();
        m_strProgram = s.GetOtherProgram();
        m_strType = s.GetFileType();
        m_strFolder = s.GetFolder();
        m_bShowLink = s.GetShowLinkButton() ? 1 : 0;
        m_bShowBrowse = s.GetShowBrowseButton() ? 1 : 0;
        m_bOpenSelected = s.GetOpenWhenSelected() ? 1 : 0;
    }
    else
    {
        m_strProgram = PersistString(L"HlnkApp", CString());
        m_strType = PersistString(L"HlnkExt", CString());
        m_strFolder = PersistString(L"HlnkDir", CString());
        m_nViewer = PersistInt(L"HlnkViewer", 0);
        m_bShowBrowse = PersistInt(L"HlnkShwBrs", 0);
        m_bShowLink = PersistInt(L"HlnkShwOpen", 0);
        m_bOpenSelected = PersistInt(L"HlnkOpen", 0);
        m_nState = 0;
        // Tells OnCancel that the values came from the profile, so a difference from the
        // definition is not by itself an edit.
        m_bDefaults = true;
    }
    UpdateData(FALSE);
    EnableControls();
    return TRUE;
}

// Works in two levels: every control below the state buttons needs a state other than none, and
// the program box with its browse button also needs the "other" viewer.
void CHyperlinkDlg::EnableControls()
{
    const bool on = !IsChecked(this, IDC_HLINK_NONE);
    for (int id : {IDC_HLINK_TYPE, IDC_HLINK_FOLDER, IDC_HLINK_SHOW_BROWSE, IDC_HLINK_SHOW_LINK,
                   IDC_HLINK_OPEN_SELECTED, IDC_HLINK_FOLDER_SEL, IDC_HLINK_DEFAULT, IDC_HLINK_INTERNAL,
                   IDC_HLINK_OTHER})
        Enable(this, id, on);
    const bool other = on && IsChecked(this, IDC_HLINK_OTHER);
    Enable(this, IDC_HLINK_PROGRAM, other);
    Enable(this, IDC_HLINK_PROGRAM_SEL, other);
}

void CHyperlinkDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_HLINK_NONE, m_nState);
    DDX_Radio(pDX, IDC_HLINK_DEFAULT, m_nViewer);
    DDX_Text(pDX, IDC_HLINK_TYPE, m_strType);
    DDX_Text(pDX, IDC_HLINK_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_HLINK_PROGRAM, m_strProgram);
    DDX_Check(pDX, IDC_HLINK_SHOW_BROWSE, m_bShowBrowse);
    DDX_Check(pDX, IDC_HLINK_SHOW_LINK, m_bShowLink);
    DDX_Check(pDX, IDC_HLINK_OPEN_SELECTED, m_bOpenSelected);
    if (pDX->m_bSaveAndValidate)
    {
        // Brings typed text to one form before it is stored: type ".pdf" becomes "PDF" and folder
        // "\Photos\" becomes "Photos". The controls show the result at the next UpdateData(FALSE).
        m_strType.TrimLeft(L". \t");
        m_strType.MakeUpper();
        m_strFolder.Trim(L" \t\\/");
        CHyperlinkSettings& s = m_pWorking->m_Hyperlink;
        s.SetLinkState(m_nState);
        s.SetViewer(m_nViewer);
        s.SetOtherProgram(m_strProgram);
        s.SetFileType(m_strType);
        s.SetFolder(m_strFolder);
        s.SetShowLinkButton(m_bShowLink != 0);
        s.SetShowBrowseButton(m_bShowBrowse != 0);
        s.SetOpenWhenSelected(m_bOpenSelected != 0);
    }
}

BOOL CHyperlinkDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CStackDialog::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    switch (id)
    {
    case IDC_HLINK_NONE:
    case IDC_HLINK_OFF:
    case IDC_HLINK_ON:
    case IDC_HLINK_DEFAULT:
    case IDC_HLINK_INTERNAL:
    case IDC_HLINK_OTHER:
    {
        // The base class goes first, so EnableControls sees the buttons as the click left them.
        const BOOL r = CStackDialog::OnCommand(wParam, lParam);
        EnableControls();
        return r;
    }
    case IDC_HLINK_PROGRAM_SEL:
    {
        // The closing UpdateData(FALSE) runs even when the prompt is cancelled, so the current
        // edits must be read first to survive it.
        UpdateData(TRUE);
        CString name, folder;
        int filter = 1;
        if (PromptOpenFileName(name, folder, filter, LoadResString(IDS_HLINK_PROGRAMS), CString()))
        {
            if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
                folder += L'\\';
            m_strProgram = folder + name;
        }
        UpdateData(FALSE);
        return TRUE;
    }
    case IDC_HLINK_FOLDER_SEL:
    {
        UpdateData(TRUE);
        // "HlinkDir" holds the full path last browsed to, while "HlnkDir" holds the folder text
        // offered as a default. The keys differ by one letter and must not be merged.
        CString folder = PersistString(L"HlinkDir", GetProjectApp().m_strDataFolder);
        if (ChooseFolderEx(this, folder))
        {
            WritePersist(L"HlinkDir", folder);
            // The link gets only the result of GetLastFolderName; the full path is kept just as
            // the starting point for the next browse.
            m_strFolder = GetLastFolderName(folder);
        }
        UpdateData(FALSE);
        return TRUE;
    }
    default:
        return CStackDialog::OnCommand(wParam, lParam);
    }
}

void CHyperlinkDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Saving with the state at none leaves the remembered values alone, so switching a link off
    // does not replace them.
    if (m_nState != 0)
    {
        WritePersist(L"HlnkApp", m_strProgram);
        WritePersist(L"HlnkExt", m_strType);
        WritePersist(L"HlnkDir", m_strFolder);
        WritePersist(L"HlnkViewer", m_nViewer);
        WritePersist(L"HlnkShwBrs", m_bShowBrowse);
        WritePersist(L"HlnkShwOpen", m_bShowLink);
        WritePersist(L"HlnkOpen", m_bOpenSelected);
    }
    EndDialog(IDOK);
}

// Asks in two cases: a hyperlink was switched on where there was none (state 0 before, 2 now), or
// an existing one differs from the definition. If the state was 0 and still is, m_bDefaults is set
// and the dialog closes without asking, even when the remembered values differ from the
// definition's.
void CHyperlinkDlg::OnCancel()
{
    // Must come first, as it puts the controls into the working copy that both tests use.
    UpdateData(TRUE);
    const int before = m_pDefinition ? m_pDefinition->m_Hyperlink.GetLinkState() : 0;
    bool ask;
    if (before == 0 && m_pWorking->m_Hyperlink.GetLinkState() != 0)
        ask = true;
    else
        ask = !(m_bDefaults || !m_pDefinition || m_pWorking->m_Hyperlink == m_pDefinition->m_Hyperlink);
    if (ask && !AskCloseWithoutApplying())
        return;
    EndDialog(IDCANCEL);
}

// ---- Serial port input -------------------------------------------------------------------------

CSerialPortInputDlg::CSerialPortInputDlg(CAttributeDef* definition, CWnd* parent)
    : CStackDialog(IDD_SERIAL_PORT_INPUT, parent), m_pWorking(WorkingCopy(definition)),
      m_pDefinition(definition)
{
    RegisterAttributesResources();
}

CSerialPortInputDlg::~CSerialPortInputDlg()
{
    delete m_pWorking;
}

// Returns 0 for none, 1 for disabled and 2 for enabled, the same numbers OnInitDialog adds to the
// first button's id. With no button ticked the result is 0.
int CSerialPortInputDlg::SelectedState() const
{
    // IsChecked takes a non-const window; the cast is only for that call, which reads the button
    // and changes nothing.
    auto* self = const_cast<CSerialPortInputDlg*>(this);
    if (IsChecked(self, IDC_SERIN_ENABLED))
        return 2;
    if (IsChecked(self, IDC_SERIN_DISABLED))
        return 1;
    return 0;
}

// Disabled still allows editing, so a filter can be prepared while the input is off; only none
// locks the controls.
void CSerialPortInputDlg::EnableControls()
{
    const bool on = SelectedState() != 0;
    for (int id : {IDC_SERIN_START, IDC_SERIN_DELIMITERS, IDC_SERIN_FIELD, IDC_SERIN_CONTINUOUS,
                   IDC_SERIN_FIRST_ONLY, IDC_SERIN_PORT1, IDC_SERIN_PORT2})
        Enable(this, id, on);
}

BOOL CSerialPortInputDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    const CSerialInputBinding& b = m_pWorking->m_SerialInput;
    int state = 0;
    if (b.IsNonDefault())
    {
        // A binding that has settings but is not enabled shows as disabled, with its filter filled
        // in.
        state = b.IsEnabled() ? 2 : 1;
        // The mode counts the other way round from the flag: 0 is continuous, 1 is first only.
        m_nMode = m_pWorking->m_bContinuousSerial ? 0 : 1;
        // The dialog shows one port's filter at a time. m_nPort counts from 0 while the binding's
        // methods count from 1, so port 2 is stored as 1.
        if (b.IsPort2Selected())
        {
            m_strStart = b.GetStartText2();
            m_strDelimiters = b.GetDelimiters2();
            m_nField = b.GetFieldNumber2();
            m_nPort = 1;
        }
        else
        {
            m_strStart = b.GetStartText1();
            m_strDelimiters = b.GetDelimiters1();
            m_nField = b.GetFieldNumber1();
            m_nPort = 0;
        }
    }
    else
    {
        m_strStart = PersistString(L"USerStart", CString());
        m_strDelimiters = PersistString(L"USerDelim", L",");
        m_nField = PersistInt(L"USerField", 2);
        m_bDefaults = true;
    }
    // The state buttons are not part of DoDataExchange and are set here. Their ids must be
    // consecutive in the order none, disabled, enabled: state 2 ticks the id two above
    // IDC_SERIN_NONE, which is IDC_SERIN_ENABLED.
    CheckRadioButton(IDC_SERIN_NONE, IDC_SERIN_ENABLED, IDC_SERIN_NONE + state);
    UpdateData(FALSE);
    EnableControls();
    return TRUE;
}

void CSerialPortInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SERIN_START, m_strStart);
    DDX_Text(pDX, IDC_SERIN_DELIMITERS, m_strDelimiters);
    DDX_Text(pDX, IDC_SERIN_FIELD, m_nField);
    // A field outside 0 to 10000 fails the read and keeps OnOK from closing, even while the edit
    // box is disabled.
    DDV_MinMaxInt(pDX, m_nField, 0, 10000);
    DDX_Radio(pDX, IDC_SERIN_CONTINUOUS, m_nMode);
    DDX_Radio(pDX, IDC_SERIN_PORT1, m_nPort);
}

BOOL CSerialPortInputDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // This range test also relies on the three state ids being consecutive.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_SERIN_NONE && id <= IDC_SERIN_ENABLED)
    {
        const BOOL r = CStackDialog::OnCommand(wParam, lParam);
        EnableControls();
        return r;
    }
    return CStackDialog::OnCommand(wParam, lParam);
}

// The port, state and mode come straight from the buttons, but the filter texts and field come
// from the members, so call UpdateData(TRUE) first.
void CSerialPortInputDlg::ApplyToWorkingCopy()
{
    const int port = IsChecked(this, IDC_SERIN_PORT2) ? 1 : 0;
    const int state = SelectedState();
    const int mode = IsChecked(this, IDC_SERIN_CONTINUOUS) ? 0 : 1;
    m_pWorking->m_bContinuousSerial = static_cast<BYTE>(mode == 0);
    CSerialInputBinding& b = m_pWorking->m_SerialInput;
    // The filter goes to the chosen port in every state, and is in place before that port is
    // switched on below.
    if (port == 0)
        b.SetFilter1(m_strStart, m_strDelimiters, m_nField);
    else
        b.SetFilter2(m_strStart, m_strDelimiters, m_nField);
    if (state == 2)
    {
        if (port == 0)
            b.SetUsePort1(true);
        else
            b.SetUsePort2(true);
    }
    else
    {
        // "None" and "Disabled" switch the input off on both ports.
        b.SetUsePort1(false);
        b.SetUsePort2(false);
    }
}

void CSerialPortInputDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    ApplyToWorkingCopy();
    // Checked after the values are applied, so the remembered filter is replaced only when the
    // resulting binding holds settings.
    if (m_pWorking->m_SerialInput.IsNonDefault())
    {
        WritePersist(L"USerStart", m_strStart);
        WritePersist(L"USerDelim", m_strDelimiters);
        WritePersist(L"USerField", m_nField);
    }
    EndDialog(IDOK);
}

void CSerialPortInputDlg::OnCancel()
{
    UpdateData(TRUE);
    if (!m_bDefaults)
    {
        // The exchange fills just the dialog's members, so the working copy must be brought up to
        // date before it can be compared. The definition itself is not written.
        ApplyToWorkingCopy();
        if (m_pDefinition && !m_pWorking->m_SerialInput.IsEqual(m_pDefinition->m_SerialInput) &&
            !AskCloseWithoutApplying())
            return;
    }
    EndDialog(IDCANCEL);
}
