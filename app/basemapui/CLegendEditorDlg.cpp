/*
 * Edits a private copy of a layer's theme and writes it back when the classes are computed.
 * OnInitDialog loads the copy and the controls, the handlers note edits in m_bChanged, and
 * ComputeClasses moves the controls' state into the copy, classifies, commits to the layer's theme
 * and saves the configuration; OnOK calls it when something is pending. The layer is looked up
 * through CHeldLayer again after a nested message loop, because such a loop can free it. The help
 * dialog turns themes on for the active layer and then runs the same editor.
 */
#include "basemapui/CLegendEditorDlg.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "res/BasemapRes.h"
#include "res/BasemapUiRes.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"
#include "foundation/MessageDialogs.h"

#include "core/PassOwner.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>

// A ramp's position in this table is what the profile stores as "LegendRamp", so moving a row
// changes which ramp a saved setting selects. The values are COLORREFs with red in the low byte:
// 0x0000FF is pure red and 0xFF0000 pure blue.
const LegendRamp kLegendRamps[15] = {
    {0xC0FFC0, 0x20E820, 0x005C00}, {0xC0C0FF, 0x2020FF, 0x00005C}, {0xFFC0C0, 0xE82020, 0x5C0000},
    {0xC0FFFF, 0x20E8E8, 0x205C5C}, {0xC0FFFF, 0x20E8E8, 0x0000FF}, {0xC0FFC0, 0x408020, 0x40E0FF},
    {0xC0FFC0, 0x20E820, 0xFF0000}, {0xFFC0C0, 0xFF0000, 0x0000FF}, {0x00FF00, 0x00FFFF, 0x0040E8},
    {0x00FF00, 0xFF5C5C, 0x40FFFF}, {0x00FFFF, 0x00C800, 0xFF0000}, {0xFFFF00, 0x0000DC, 0xFF00FF},
    {0xFFFF00, 0x00FFFF, 0xFF0000}, {0xFFFF00, 0x00FF00, 0xFF00FF}, {0x00FFFF, 0xFF00FF, 0x00FF00},
};

namespace
{
}

// Returns a heap object with its profile settings read in; nothing here keeps the pointer, so it
// belongs to the caller.
CLayerTheme* CreateLayerTheme()
{
    auto* theme = new CTheme;
    theme->ReadProfile();
    return theme;
}

int RunLegendEditor(const CHeldLayer& layer)
{
    if (!layer.Get())
    {
        ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    // The editor changes the layer's theme, which the drawing pass reads.
    CPassPause pause(kBasemapPasses);
    // Declared after the pause, so the dialog is destroyed first and drawing resumes once it is
    // gone.
    CLegendEditorDlg dlg(layer, AfxGetMainWnd());
    return static_cast<int>(dlg.DoModal());
}

BEGIN_MESSAGE_MAP(CLegendEditorDlg, CStackDialog)
ON_BN_CLICKED(IDC_LE_COMPUTE, &CLegendEditorDlg::OnCompute)
ON_CBN_SELCHANGE(IDC_LE_FIELD, &CLegendEditorDlg::OnFieldChange)
ON_CBN_SELCHANGE(IDC_LE_SIZE_START, &CLegendEditorDlg::OnSelChange)
ON_CBN_SELCHANGE(IDC_LE_SIZE_END, &CLegendEditorDlg::OnSelChange)
ON_CBN_SELCHANGE(IDC_LE_METHOD, &CLegendEditorDlg::OnSelChange)
ON_BN_CLICKED(IDC_LE_RECOMPUTE, &CLegendEditorDlg::OnSelChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLegendEditorDlg::CLegendEditorDlg(const CHeldLayer& layer, CWnd* pParent)
    : CStackDialog(IDD_LEGEND_EDITOR, pParent), m_Layer(layer)
{
    EnsureBasemapUiResources();
}

// Looks the theme up anew, so the pointer holds only until the next message loop. Null means that
// the layer is gone or that its theme is not a CTheme; callers handle both with one test.
CTheme* CLegendEditorDlg::LayerTheme() const
{
    CVectorLayer* layer = m_Layer.Get();
    return layer ? dynamic_cast<CTheme*>(&layer->GetTheme()) : nullptr;
}

// The order matters: the lists are filled before UpdateFields selects in them, and UpdateFields
// settles the value kind that UpdateControls reads.
BOOL CLegendEditorDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_cbSizeStart.SubclassDlgItem(IDC_LE_SIZE_START, this);
    m_cbSizeEnd.SubclassDlgItem(IDC_LE_SIZE_END, this);
    m_cbField.SubclassDlgItem(IDC_LE_FIELD, this);
    m_cbMethod.SubclassDlgItem(IDC_LE_METHOD, this);
    m_cbClasses.SubclassDlgItem(IDC_LE_CLASSES, this);
    m_btnStyle.SubclassDlgItem(IDC_LE_STYLE, this);
    m_btnRamp.SubclassDlgItem(IDC_LE_RAMP, this);

    CVectorLayer* layer = m_Layer.Get();
    // Without a usable attribute table the dialog still opens, but computing, ramp, sizes and
    // symbol are disabled and OK computes nothing.
    m_bEditable = layer && layer->PrepareAttributeFields() && layer->HasAttributeTable();
    for (const LegendRamp& r : kLegendRamps)
        m_btnRamp.AddRamp(r.start, r.middle, r.end);
    CWinApp* app = AfxGetApp();
    m_btnRamp.SelectRamp(app ? static_cast<int>(app->GetProfileInt(kPersist, L"LegendRamp", 8)) : 8);
    // Cleared after the stored ramp is selected, so that a restored setting does not count as a
    // choice and make OnOK recompute.
    m_btnRamp.m_bChosen = 0;
    // The order of these names is the method number: the list index goes unchanged to
    // CTheme::ComputeClasses and to the profile, so 1 means quantiles.
    static const UINT methods[] = {IDS_LEG_NATURAL_BREAKS, IDS_LEG_QUANTILES, IDS_LEG_EQUAL_INTERVAL};
    for (UINT id : methods)
    {
        CString text;
        text.LoadString(id);
        m_cbMethod.AddString(text);
    }
    m_nMethod = app ? static_cast<int>(app->GetProfileInt(kPersist, L"LegendMethod", 0)) : 0;
    m_cbMethod.SetCurSel(m_nMethod);
    CString number;
    // Index 0 stands for two classes, which is why m_nClasses is read with 2 added; the size lists
    // below start at 1, so their indexes need 1 added.
    for (int i = 2; i <= 10; ++i)
    {
        number.Format(L"%d", i);
        m_cbClasses.AddString(number);
    }
    for (int i = 1; i <= 40; ++i)
    {
        number.Format(L"%d", i);
        m_cbSizeStart.AddString(number);
        m_cbSizeEnd.AddString(number);
    }

    // Edits go to this copy, which is what lets Cancel drop them. Without a CTheme on the layer it
    // keeps its constructed state.
    if (CTheme* theme = LayerTheme())
        m_Theme.CopyFrom(theme);
    const int kind = layer ? layer->GetFeatureKind() : 0;
    m_Theme.SetFeatureKind(GetThemeFeatureKind(kind));

    // m_bEditable implies that the layer was found above, so testing it first also guards the
    // pointer.
    if (m_bEditable && layer->GetAttrTable())
    {
        const CStringArray& names = layer->GetAttrTable()->m_FieldNames;
        for (int i = 0; i < names.GetSize(); ++i)
            m_cbField.AddString(names[i]);
    }
    else
    {
        m_cbField.AddString(m_Theme.GetFieldName());
        m_cbField.SetCurSel(0);
        m_cbField.EnableWindow(FALSE);
    }
    m_bRecompute = m_Theme.GetRecomputeAtLoad() ? 1 : 0;
    UpdateFields();
    UpdateControls();
    m_bChanged = false;
    return TRUE;
}

void CLegendEditorDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_LE_SIZE_START, m_nSizeStart);
    DDX_CBIndex(pDX, IDC_LE_SIZE_END, m_nSizeEnd);
    DDX_CBIndex(pDX, IDC_LE_METHOD, m_nMethod);
    DDX_CBIndex(pDX, IDC_LE_CLASSES, m_nClasses);
    DDX_Check(pDX, IDC_LE_RECOMPUTE, m_bRecompute);
}

// Takes the copy's value kind from the table's type for the selected field, then shows both kinds.
// It must run before UpdateControls, which enables the method and class lists by that kind.
// Without a table the kind already in the theme stands.
void CLegendEditorDlg::LookUpField()
{
    CString field;
    const int sel = m_cbField.GetCurSel();
    if (sel >= 0)
        m_cbField.GetLBText(sel, field);
    CVectorLayer* layer = m_Layer.Get();
    if (m_bEditable && layer && layer->GetAttrTable())
        m_Theme.SetValueKind(GetThemeFieldKind(layer->GetAttrTable()->GetFieldType(field)));
    SetDlgItemText(IDC_LE_FEATURE_KIND, m_Theme.GetFeatureKindName());
    SetDlgItemText(IDC_LE_VALUE_KIND, m_Theme.GetValueKindName());
}

void CLegendEditorDlg::UpdateFields()
{
    m_btnStyle.m_nIndex = StyleToIndex(m_Theme.GetStyle());
    m_btnStyle.Invalidate();
    m_nSizeStart = std::clamp(m_Theme.GetSizeStart() - 1, 0, 39);
    m_nSizeEnd = std::clamp(m_Theme.GetSizeEnd() - 1, 0, 39);
    // Stored values are forced into the lists' ranges: 5 classes give index 3, while 12 are shown
    // as 10, index 8. OnOK then finds that 10 differs from the stored 12 and treats it as a
    // change.
    m_nClasses = std::clamp(m_Theme.GetClassBreaks(), 2, 10) - 2;
    if (m_bEditable)
    {
        const int found = m_cbField.FindStringExact(-1, m_Theme.GetFieldName());
        if (found < 0 || m_Theme.GetFieldName().IsEmpty())
        {
            // The first field is shown, but the theme keeps its own field name until
            // ComputeClasses adopts the one on display.
            m_Theme.SetFieldNotListed(true);
            m_cbField.SetCurSel(0);
        }
        else
            m_cbField.SetCurSel(found);
    }
    LookUpField();
    UpdateData(FALSE);
}

// Method and class count apply to number fields, the size range to points and lines, the symbol to
// points alone. Run it again whenever the field, and with it the value kind, changes.
void CLegendEditorDlg::UpdateControls()
{
    const bool number = m_Theme.GetValueKind() == THEME_VALUE_NUMBER;
    const bool area = m_Theme.GetFeatureKind() == THEME_FEATURE_AREA;
    const bool point = m_Theme.GetFeatureKind() == THEME_FEATURE_POINT;
    m_cbMethod.EnableWindow(number);
    m_cbClasses.EnableWindow(number && m_bEditable);
    m_btnRamp.EnableWindow(m_bEditable);
    if (CWnd* compute = GetDlgItem(IDC_LE_COMPUTE))
        compute->EnableWindow(m_bEditable);
    m_cbSizeStart.EnableWindow(m_bEditable && !area);
    m_cbSizeEnd.EnableWindow(m_bEditable && !area);
    m_btnStyle.EnableWindow(m_bEditable && point);
    if (CWnd* recompute = GetDlgItem(IDC_LE_RECOMPUTE))
        recompute->EnableWindow(TRUE);
}

void CLegendEditorDlg::OnFieldChange()
{
    UpdateData(TRUE);
    CString field;
    const int sel = m_cbField.GetCurSel();
    if (sel >= 0)
        m_cbField.GetLBText(sel, field);
    // The copy takes the name at once; LookUpField may then change the value kind, and
    // UpdateControls follows it.
    m_Theme.SetFieldName(field);
    m_Theme.SetFieldNotListed(false);
    LookUpField();
    UpdateControls();
    m_bChanged = true;
}

void CLegendEditorDlg::OnSelChange()
{
    m_bChanged = true;
}

BOOL CLegendEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The ramp and symbol buttons run their palettes themselves when tapped; whether the user
    // picked one is told by the palette, cleared here before the tap is handled.
    const bool tap = lParam != 0 && HIWORD(wParam) == BN_CLICKED;
    const UINT id = LOWORD(wParam);
    if (tap && id == IDC_LE_RAMP)
        m_btnRamp.m_Palette.m_bChosen = 0;
    if (tap && id == IDC_LE_STYLE)
        m_btnStyle.m_Palette.m_nChosen = -1;
    const BOOL handled = CStackDialog::OnCommand(wParam, lParam);
    if (tap && id == IDC_LE_RAMP && m_btnRamp.m_Palette.m_bChosen)
        m_bChanged = true;
    if (tap && id == IDC_LE_STYLE && m_btnStyle.m_Palette.m_nChosen >= 0)
    {
        // The copy has to follow the button here, because UpdateFields later sets the button from
        // the copy.
        m_Theme.SetStyle(IndexToStyle(m_btnStyle.m_nIndex));
        m_bChanged = true;
    }
    return handled;
}

void CLegendEditorDlg::OnCompute()
{
    ComputeClasses();
}

void CLegendEditorDlg::ComputeClasses(const CTheme* keepColoursOf)
{
    if (!m_Layer.Get())
        return;
    // Classes computed earlier are replaced only with the user's consent; No leaves both the copy
    // and the layer's theme as they are.
    if (m_Theme.m_bComputed && ShowMessageId(IDS_THM_REPLACE, MB_YESNO) != IDYES)
        return;
    // The question is a loop of its own: the layer is found again after it.
    CVectorLayer* layer = m_Layer.Get();
    if (!layer)
    {
        ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    UpdateData(TRUE);
    // The classes are those of the field the dialog shows: a theme whose field is not among the
    // table's fields (a new layer's theme names none) takes the first one, shown selected.
    if (m_bEditable && m_cbField.GetCurSel() >= 0)
    {
        CString field;
        m_cbField.GetLBText(m_cbField.GetCurSel(), field);
        if (field != m_Theme.GetFieldName())
        {
            m_Theme.SetFieldName(field);
            m_Theme.SetFieldNotListed(false);
        }
    }
    // "Re-Compute at Load" goes into the theme with the classes.
    m_Theme.m_bRecompute = m_bRecompute != 0;
    const CColorRamp& ramp = m_btnRamp.m_Ramp;
    m_Theme.SetRamp(ramp.m_crStart, ramp.m_crMiddle, ramp.m_crEnd, true);
    // List indexes become real values: size index 4 is size 5, class index 3 is 5 classes. The
    // copy must hold them all before it classifies, since that call is given nothing but the layer
    // and the method.
    m_Theme.SetSizes(m_nSizeStart + 1, m_nSizeEnd + 1, true);
    m_Theme.m_bComputed = true;
    m_Theme.SetStyle(IndexToStyle(m_btnStyle.m_nIndex));
    m_Theme.SetClassBreaks(m_nClasses + 2);
    m_Theme.ComputeClasses(*layer, m_nMethod);
    // Done before the commit below, so the layer's theme receives the classes with their colours
    // already restored.
    if (keepColoursOf)
        KeepClassColours(*keepColoursOf);
    m_Theme.WriteProfile();
    UpdateFields();
    CTheme* theme = LayerTheme();
    // The configuration is saved only when the result differs from the layer's theme. If that
    // theme cannot be found, the result stays in the copy.
    if (theme && !m_Theme.IsEqual(theme))
    {
        m_Theme.SetModified(true);
        theme->CopyFrom(&m_Theme);
        BasemapUiServices().SaveBasemapConfig();
    }
    // The edits so far are now in the classes, so OnOK looks only for later ones.
    m_bChanged = false;
}

// Works all or nothing: one differing count, value or bound leaves the newly computed colours on
// all classes.
void CLegendEditorDlg::KeepClassColours(const CTheme& before)
{
    const int count = m_Theme.GetClassCount();
    if (count != before.GetClassCount())
        return;
    // Bounds match within a relative tolerance, so rounding does not lose the colours: near 250000
    // they may differ by 0.00025, and below 1 by 1e-9.
    const auto same = [](double a, double b)
    { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); };
    for (int i = 0; i < count; ++i)
    {
        const CThemeClass* now = m_Theme.GetClass(i);
        const CThemeClass* was = before.GetClass(i);
        if (!now || !was || now->m_strValue != was->m_strValue || !same(now->m_dLow, was->m_dLow) ||
            !same(now->m_dHigh, was->m_dHigh))
            return;
    }
    for (int i = 0; i < count; ++i)
        m_Theme.GetClass(i)->m_crColor = before.GetClass(i)->m_crColor;
}

void CLegendEditorDlg::OnOK()
{
    UpdateData(TRUE);
    // A resident script may have opened another project while the editor was open: nothing is
    // written into a theme whose layer is no longer on the map.
    if (!m_Layer.Get())
    {
        ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
        PopDialogStack(this);
        CStackDialog::OnCancel();
        return;
    }
    // The class list has no change handler, so a new count is noticed here: index 3 means 5,
    // compared with the count in the copy.
    if (m_nClasses + 2 != m_Theme.GetClassBreaks())
        m_bChanged = true;
    if (m_bEditable && (m_bChanged || m_btnRamp.m_bChosen || !m_Theme.m_bComputed))
    {
        // With nothing chosen anew the classes are computed as they were: the colours the user
        // gave them (in the legend) stay.
        const bool asBefore = !m_bChanged && !m_btnRamp.m_bChosen;
        // Taken before the call, which overwrites the classes in m_Theme.
        const CTheme before(m_Theme);
        ComputeClasses(asBefore ? &before : nullptr);
    }
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CLegendEditorDlg::OnCancel()
{
    UpdateData(TRUE);
    CTheme* theme = LayerTheme();
    // Leaving without a question needs no noted edit, a copy equal to the layer's theme, and
    // feature and value kinds that are both set. A layer that is gone therefore also brings the
    // question; No keeps the editor open.
    const bool same = !m_bChanged && theme && m_Theme.IsEqual(theme) && theme->GetFeatureKind() != 0 &&
                      theme->GetValueKind() != 0;
    if (!same && ShowMessageId(IDS_THM_EXIT_UNSAVED, MB_YESNO) != IDYES)
        return;
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

void CLegendEditorDlg::OnDestroy()
{
    // Runs after OK and Cancel alike, so method and ramp are remembered even when the theme was
    // not changed. The list is read before the base handler runs, while its window still exists.
    if (CWinApp* app = AfxGetApp())
    {
        app->WriteProfileInt(kPersist, L"LegendMethod", m_cbMethod.m_hWnd ? m_cbMethod.GetCurSel() : m_nMethod);
        app->WriteProfileInt(kPersist, L"LegendRamp", m_btnRamp.m_nIndex);
    }
    CStackDialog::OnDestroy();
}

// ---------------------------------------------------------------------------------------------
// Legend Help

BEGIN_MESSAGE_MAP(CLegendHelpDlg, CDialog)
ON_BN_CLICKED(IDC_LH_TURN_ON, &CLegendHelpDlg::OnTurnOn)
ON_BN_CLICKED(IDC_LH_GO_TO_LAYERS, &CLegendHelpDlg::OnGoToLayers)
END_MESSAGE_MAP()

CLegendHelpDlg::CLegendHelpDlg(CWnd* pParent) : CDialog(IDD_LEGEND_HELP, pParent)
{
    EnsureBasemapUiResources();
}

BOOL CLegendHelpDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CLegendHelpDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_LH_DONT_SHOW, m_bDontShow);
}

// Hides this dialog, switches the active layer's theme on, makes sure the layer is shown and
// loaded, runs the editor, and then has the host reload the configuration. Without a host or an
// active layer it just closes with IDOK.
void CLegendHelpDlg::OnTurnOn()
{
    IBasemapUiHost* host = BasemapUiHost();
    CWaitCursor wait;
    ShowWindow(SW_HIDE);
    CVectorLayer* layer = host ? host->GetActiveLayer() : nullptr;
    if (layer)
    {
        // The layer's theme, shown flag and elements change: no drawing pass runs until the
        // configuration has been loaded again.
        CPassPause pause(kBasemapPasses);
        // The box below and the load's own boxes run the message loop: the layer is found again
        // after each (a resident script's handler may have opened another project).
        const CHeldLayer held(host, layer);
        if (layer->IsShapefile())
            layer->EnableTheme(true);
        else
            ShowMessageId(IDS_LEG_NO_THEMES);
        layer = held.Get();
        if (layer)
        {
            layer->SetShown(true);
            // Elements are loaded before the editor opens, and only if the layer does not have
            // them yet.
            if (!layer->m_Loaded)
                host->LoadLayers(layer);
        }
        // Gets the held reference, not the pointer, because loading may have run a message loop; a
        // lost layer is reported in there.
        RunLegendEditor(held);
        host->RaiseDocumentHint(10);
        host->RaiseDocumentHint(19);
        host->ReloadBasemapConfig();
        host->LayoutPanel();
    }
    UpdateData(TRUE);
    EndDialog(IDOK);
}

// The caller opens Map Layers once this dialog has closed (m_bGoToLayers).
void CLegendHelpDlg::OnGoToLayers()
{
    // EndDialog does not read the controls, so the check box must be fetched into m_bDontShow
    // first.
    UpdateData(TRUE);
    m_bGoToLayers = true;
    EndDialog(IDOK);
}
