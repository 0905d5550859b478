/*
 * These dialogs show and edit the settings of one vector layer on six tab pages. The sheet and its
 * pages share a held reference that is looked up again at each use, since the layer can leave the
 * map while the sheet is open. A page copies the layer's values into its own members when it
 * opens, and data exchange moves them to and from the controls. On OK the sheet gathers the
 * controls, applies the Display, Zoom, Attributes and Zone pages in that order with the drawing
 * pass paused, and then writes the settings to the layer's information file. The Preview page's
 * buttons and the symbol choice act at once instead of waiting for OK.
 */
#include "basemapui/CLayerPropertySheet.h"

#include "basemapui/BasemapUiServices.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CSelectSymbolDlg.h"
#include "res/BasemapRes.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "basemap/BasemapServices.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"
#include "coordsys/ConvertUnits.h"
#include "coordsys/CoordSysServices.h"
#include "foundation/CDistanceUnits.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"

#include "core/PassOwner.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace
{
// The sheet's layer when it is still on the map; otherwise the user is told, and null.
CVectorLayer* HeldOrSaid(const CHeldLayer& held)
{
    // The pointer is good only until something runs a message loop, such as a modal box. After
    // that the layer has to be looked up again, as OnSymbol does.
    CVectorLayer* layer = held.Get();
    if (!layer)
        ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
    return layer;
}

// The choices of both font size boxes. The first entry is also the text shown when the layer uses
// the default font.
const wchar_t* const kLabelSizes[] = {L"8", L"10", L"12", L"16", L"20", L"24"};

CString YesNo(bool flag)
{
    return flag ? L"Yes" : L"No";
}

// The count is printed as a 32-bit number, so it has to fit an int.
CString Number(long long n)
{
    CString s;
    s.Format(L"%d", static_cast<int>(n));
    return s;
}

// A base-10 integer with leading blanks and trailing characters allowed; false when no digit is
// read or the value is the largest or smallest 32-bit value.
bool GetInt(const CString& text, int& value)
{
    // "12 pt" gives 12 and "abc" gives false. On false the caller's value is left as it was, so
    // callers can keep the layer's old size.
    const wchar_t* s = static_cast<LPCTSTR>(text);
    while (*s == L' ' || *s == L'\t')
        ++s;
    wchar_t* end = nullptr;
    // The value is parsed in 64 bits so that one too large for an int can be seen and refused.
    // wcstoll stops at its own limits for still longer numbers, and the range test below refuses
    // those too.
    const long long v = std::wcstoll(s, &end, 10);
    if (end == s || v >= 2147483647LL || v <= -2147483648LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The item of the Size box ("2", "6", ... "38") that shows a symbol size.
int SymbolSizeItem(int size)
{
    // The items run in steps of 4 from 2, so size 10 is item (10 - 2) / 4 = 2. A size between two
    // items shows the lower one (12 also gives item 2), size 0 gives item 0, and sizes above 38
    // stay at item 9.
    return std::clamp((size - 2) / 4, 0, 9);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Info

BOOL CLayerInfoPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return TRUE;
    CVectorLayer& l = *layer;
    // The file's status is read before the fields are filled, because the size, date and type
    // below are shown only when it is valid.
    l.ReadFileStatus();
    SetDlgItemText(IDC_LI_FOLDER, l.m_Folder);
    SetDlgItemText(IDC_LI_NAME, l.m_FileName);
    SetDlgItemText(IDC_LI_DISPLAYED, YesNo(l.m_Shown));
    SetDlgItemText(IDC_LI_ACTIVE, YesNo(l.m_Active));
    SetDlgItemText(IDC_LI_LOADED, YesNo(l.m_Loaded));
    SetDlgItemText(IDC_LI_POINTS, Number(l.m_PointCount));
    SetDlgItemText(IDC_LI_FEATURES, Number(l.m_ElementCount));
    SetDlgItemText(IDC_LI_NOT_LOADED, Number(l.m_UnsupportedCount));
    // Without a valid status these three fields keep the text of the dialog template.
    if (l.m_FileStatusValid)
    {
        SetDlgItemText(IDC_LI_SIZE, FormatFileSize(l.m_FileSize));
        SetDlgItemText(IDC_LI_DATE, FormatDate(l.m_FileTime, L"/") + L" " + FormatTimeOfDay(l.m_FileTime, true, false));
        SetDlgItemText(IDC_LI_TYPE, l.m_TypeName);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Preview

BEGIN_MESSAGE_MAP(CLayerPreviewPage, CTabPageDlg)
ON_BN_CLICKED(IDC_LP_CREATE, &CLayerPreviewPage::OnCreate)
ON_BN_CLICKED(IDC_LP_CLEAR, &CLayerPreviewPage::OnClear)
END_MESSAGE_MAP()

BOOL CLayerPreviewPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // The frame control has to be attached to the preview window before SetLayer below gives it
    // something to show.
    m_Preview.SubclassDlgItem(IDC_LP_FRAME, this);
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return TRUE;
    // A new picture is drawn from the layer's loaded data, so the button is off for a layer that
    // is not loaded.
    if (CWnd* create = GetDlgItem(IDC_LP_CREATE))
        create->EnableWindow(layer->m_Loaded);
    // With false, opening the page shows a stored picture but does not draw a new one. Only the
    // Create button asks for that.
    m_Preview.SetLayer(m_Held, false);
    return TRUE;
}

void CLayerPreviewPage::OnCreate()
{
    // The pointer serves only as a test here. The preview gets the held reference and finds the
    // layer itself each time it needs it.
    if (HeldOrSaid(m_Held))
        m_Preview.SetLayer(m_Held, true);
}

void CLayerPreviewPage::OnClear()
{
    CVectorLayer* layer = HeldOrSaid(m_Held);
    if (!layer)
        return;
    m_Preview.Clear();
    CLayerInfoFile info(layer->GetFullPath(), true);
    std::vector<unsigned char> probe(CLayerPreview::kBytes);
    info.ReadPreview(static_cast<uint32_t>(probe.size()), probe.data());
}

// ---------------------------------------------------------------------------------------------
// Display

BEGIN_MESSAGE_MAP(CLayerDisplayPage, CTabPageDlg)
ON_BN_CLICKED(IDC_LD_USE_THEMES, &CLayerDisplayPage::OnUseThemes)
ON_BN_CLICKED(IDC_LD_SYMBOL, &CLayerDisplayPage::OnSymbol)
ON_BN_CLICKED(IDC_LD_THEMES, &CLayerDisplayPage::OnThemes)
END_MESSAGE_MAP()

BOOL CLayerDisplayPage::OnInitDialog()
{
    // The boxes are attached and filled only when the layer is still there. The lists have to be
    // filled before UpdateData(FALSE) below, which selects items in them by index and by text.
    CTabPageDlg::OnInitDialog();
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return TRUE;
    m_btnColor.SubclassDlgItem(IDC_LD_COLOR, this);
    m_btnSymbol.SubclassDlgItem(IDC_LD_SYMBOL, this);
    m_cbWidth.SubclassDlgItem(IDC_LD_WIDTH, this);
    m_cbSize.SubclassDlgItem(IDC_LD_SIZE, this);
    m_cbLabelSize.SubclassDlgItem(IDC_LD_LABEL_SIZE, this);
    m_cbTextSize.SubclassDlgItem(IDC_LD_TEXT_SIZE, this);
    CString number;
    // Width n is item n - 1, which is why the index is the width less 1 here and Apply adds the 1
    // back.
    for (int i = 1; i <= 5; ++i)
    {
        number.Format(L"%d", i);
        m_cbWidth.AddString(number);
    }
    for (int i = 2; i <= 38; i += 4)
    {
        number.Format(L"%d", i);
        m_cbSize.AddString(number);
    }
    for (const wchar_t* size : kLabelSizes)
    {
        m_cbLabelSize.AddString(size);
        // Only file type 2 has a text size of its own to set. UpdateEnabled keeps the text
        // controls off for other types.
        if (layer->GetFileType() == 2)
            m_cbTextSize.AddString(size);
    }
    CVectorLayer& l = *layer;
    // Width 3 selects item 2. Widths outside 1 to 5 show the nearest end of the list, so the index
    // is always one the box has.
    m_nWidth = std::clamp(l.m_LineWidth - 1, 0, 4);
    m_btnColor.SetColor(l.m_Color);
    m_bColorOverride = l.m_ColorOverride;
    m_bWidthOverride = l.m_WidthOverride;
    m_bSymbolOverride = l.m_SymbolOverride;
    // The index follows the order of the radio buttons: 0 none, 1 allow, 2 force. If a layer has
    // both flags set, allow wins.
    m_nFill = l.m_AllowFill ? 1 : l.m_ForceFill ? 2 : 0;
    m_nLabel = l.m_DefaultLabelFont ? 0 : 1;
    // With the default font the box shows "8" only as a starting value. Apply ignores the text as
    // long as "default" is chosen.
    m_strLabelSize = l.m_DefaultLabelFont ? CString(kLabelSizes[0]) : Number(l.m_LabelFontSize);
    m_nText = l.m_DefaultFeatureFont ? 0 : 1;
    m_strTextSize = l.m_DefaultFeatureFont ? CString(kLabelSizes[0]) : Number(l.m_FeatureFontSize);
    m_nSize = SymbolSizeItem(l.m_SymbolSize);
    m_bUseThemes = l.IsThemeEnabled();
    CBasemapServices& symbols = BasemapServices();
    if (symbols.GetSymbolIconCount() == 0)
        m_btnSymbol.EnableWindow(FALSE);
    // A code past the list (a drawn style rather than an icon) has no icon to show either.
    ShowSymbol(l.m_SymbolStyle < symbols.GetSymbolIconCount() ? symbols.GetSymbolIcon(l.m_SymbolStyle)
                                                              : nullptr);
    // The members go to the controls first, and then the controls are enabled from those same
    // members.
    UpdateData(FALSE);
    UpdateEnabled();
    return TRUE;
}

void CLayerDisplayPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_LD_WIDTH, m_nWidth);
    DDX_CBIndex(pDX, IDC_LD_SIZE, m_nSize);
    DDX_Check(pDX, IDC_LD_COLOR_OVERRIDE, m_bColorOverride);
    DDX_Check(pDX, IDC_LD_WIDTH_OVERRIDE, m_bWidthOverride);
    DDX_Check(pDX, IDC_LD_SYMBOL_OVERRIDE, m_bSymbolOverride);
    // A radio exchange names the first button of its group and stores the position of the checked
    // one, so the order of the buttons in the template decides what 0, 1 and 2 mean in Apply.
    DDX_Radio(pDX, IDC_LD_FILL_NONE, m_nFill);
    DDX_Radio(pDX, IDC_LD_LABEL_DEFAULT, m_nLabel);
    DDX_Radio(pDX, IDC_LD_TEXT_DEFAULT, m_nText);
    DDX_CBString(pDX, IDC_LD_LABEL_SIZE, m_strLabelSize);
    DDX_CBString(pDX, IDC_LD_TEXT_SIZE, m_strTextSize);
    DDX_Check(pDX, IDC_LD_USE_THEMES, m_bUseThemes);
}

// Enables the controls by file type and by whether themes are in use. It reads the member
// m_bUseThemes and not the check box, so a caller reacting to a click must run UpdateData(TRUE)
// first.
void CLayerDisplayPage::UpdateEnabled()
{
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return;
    const bool themes = m_bUseThemes != 0;
    const bool shapefile = layer->IsShapefile();
    const bool mapinfo = layer->GetFileType() == 2;
    auto enable = [this](int id, bool on)
    {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    // The override boxes are for layers other than shapefiles, and themes take the place of the
    // single style, so either one turns them off.
    for (int id : {IDC_LD_COLOR_OVERRIDE, IDC_LD_WIDTH_OVERRIDE, IDC_LD_SYMBOL_OVERRIDE})
        enable(id, !shapefile && !themes);
    for (int id : {IDC_LD_TEXT_SIZE, IDC_LD_TEXT_DEFAULT, IDC_LD_TEXT_CUSTOM})
        enable(id, mapinfo && !themes);
    // The size box only displays. The size follows from the symbol choice in OnSymbol, and Apply
    // does not write it.
    enable(IDC_LD_SIZE, false);
    for (int id : {IDC_LD_WIDTH, IDC_LD_COLOR, IDC_LD_FILL_NONE, IDC_LD_FILL_ALLOW, IDC_LD_FILL_FORCE})
        enable(id, !themes);
    enable(IDC_LD_SYMBOL, !themes && BasemapServices().GetSymbolIconCount() > 0);
    // Themes exist for shapefiles only. This box does not depend on its own state, so the user can
    // always turn themes off again.
    enable(IDC_LD_USE_THEMES, shapefile);
    enable(IDC_LD_THEMES, shapefile);
}

void CLayerDisplayPage::OnUseThemes()
{
    UpdateData(TRUE);
    UpdateEnabled();
}

void CLayerDisplayPage::OnSymbol()
{
    CVectorLayer* layer = HeldOrSaid(m_Held);
    if (!layer)
        return;
    CSelectSymbolDlg dlg(this);
    // The chosen symbol goes to the layer when the symbol box closes, not in Apply, so cancelling
    // the sheet afterwards does not take it back.
    dlg.SetSymbol(layer->m_SymbolStyle);
    if (dlg.DoModal() != IDOK)
        return;
    // The symbol box is a loop of its own: the layer is found again after it.
    layer = HeldOrSaid(m_Held);
    if (!layer)
        return;
    // The drawing pass reads the layer's symbol.
    CPassPause pause(kBasemapPasses);
    layer->SetSymbolStyle(static_cast<uint16_t>(dlg.GetSymbol()));
    CBasemapServices& symbols = BasemapServices();
    if (symbols.GetSymbolIconCount() > 0 && dlg.GetSymbol() < symbols.GetSymbolIconCount())
    {
        ShowSymbol(symbols.GetSymbolIcon(dlg.GetSymbol()));
        layer->SetSymbolSize(0);
        // The Size box shows the size the layer has now; only it changes, so that what the user
        // has set in the other boxes stays as it is.
        m_nSize = SymbolSizeItem(layer->m_SymbolSize);
        m_cbSize.SetCurSel(m_nSize);
    }
    else
        m_btnSymbol.EnableWindow(FALSE);
}

void CLayerDisplayPage::ShowSymbol(HICON icon)
{
    // A symbol without an icon shows the word "Symbol": the button is never blank, and never
    // keeps the picture of the symbol shown before.
    m_btnSymbol.m_strText = icon ? L"" : L"Symbol";
    m_btnSymbol.SetIcon(icon);
}

void CLayerDisplayPage::OnThemes()
{
    RunLegendEditor(m_Held);
}

// Writes the page's members to the layer. They must be fresh from the controls, which the sheet's
// OnOK sees to with UpdateData(TRUE). The colour is the exception and is read straight from its
// button.
void CLayerDisplayPage::Apply()
{
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return;
    CVectorLayer& l = *layer;
    l.SetLineWidth(m_nWidth + 1);
    l.SetColor(m_btnColor.m_crColor);
    l.SetColorOverride(m_bColorOverride != 0);
    l.SetWidthOverride(m_bWidthOverride != 0);
    // The two flags are set from one choice, so at most one of them is on after this. Choice 0
    // turns both off.
    l.SetAllowFill(m_nFill == 1);
    l.SetForceFill(m_nFill == 2);
    // "Default" leaves no size of the layer's own behind (size 0 is the default font).
    l.SetDefaultLabelFont(m_nLabel == 0);
    int size = 0;
    // A custom size that is not a number changes nothing: "14" sets 14, while an empty box keeps
    // the size the layer had.
    if (l.m_DefaultLabelFont)
        l.SetLabelFontSize(0);
    else if (GetInt(m_strLabelSize, size))
        l.SetLabelFontSize(size);
    l.SetDefaultFeatureFont(m_nText == 0);
    if (l.m_DefaultFeatureFont)
        l.SetFeatureFontSize(0);
    else if (GetInt(m_strTextSize, size))
        l.SetFeatureFontSize(size);
    l.SetSymbolOverride(m_bSymbolOverride != 0);
    l.EnableTheme(m_bUseThemes != 0);
}

// ---------------------------------------------------------------------------------------------
// Zoom

BEGIN_MESSAGE_MAP(CLayerZoomPage, CTabPageDlg)
ON_BN_CLICKED(IDC_LZ_MIN_ON, &CLayerZoomPage::OnCheck)
ON_BN_CLICKED(IDC_LZ_MAX_ON, &CLayerZoomPage::OnCheck)
ON_BN_CLICKED(IDC_LZ_LABEL_MIN_ON, &CLayerZoomPage::OnCheck)
ON_BN_CLICKED(IDC_LZ_LABEL_MAX_ON, &CLayerZoomPage::OnCheck)
END_MESSAGE_MAP()

namespace
{
// Both arrays use one order: minimum zoom, maximum zoom, minimum labels, maximum labels.
// OnInitDialog and Apply index m_bOn and m_nWidth the same way, so a change of order has to be
// made in all of them.
const int kZoomChecks[4] = {IDC_LZ_MIN_ON, IDC_LZ_MAX_ON, IDC_LZ_LABEL_MIN_ON, IDC_LZ_LABEL_MAX_ON};
const int kZoomEdits[4] = {IDC_LZ_MIN, IDC_LZ_MAX, IDC_LZ_LABEL_MIN, IDC_LZ_LABEL_MAX};
} // namespace

BOOL CLayerZoomPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return TRUE;
    CVectorLayer& l = *layer;
    const bool on[4] = {l.m_UseMinZoom, l.m_UseMaxZoom, l.m_UseMinLabels, l.m_UseMaxLabels};
    const double widths[4] = {l.m_MinZoom, l.m_MaxZoom, l.m_MinLabels, l.m_MaxLabels};
    for (int i = 0; i < 4; ++i)
    {
        m_bOn[i] = on[i];
        // The layer keeps metres, while the page edits whole display units with the fraction cut
        // off: 1234.9 shows as 1234, and Apply converts 1234 back.
        m_nWidth[i] = static_cast<int>(std::trunc(MetersToDisplayUnits(widths[i])));
    }
    // The index is the program's distance unit setting. A setting outside 0 to 7 leaves the unit
    // texts blank.
    static const wchar_t* const units[8] = {L" m", L"ft", L"ft", L"Chains", L"Km", L"Miles", L"Miles", L"Miles"};
    const int unit = CoordSysServices().GetDistanceUnits();
    // The four unit labels must have consecutive control ids starting at IDC_LZ_UNIT1.
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(IDC_LZ_UNIT1 + i, unit >= 0 && unit < 8 ? units[unit] : L"");
    // This has to come before OnCheck, which begins by reading the controls back and would
    // otherwise overwrite the members with what the empty controls hold.
    UpdateData(FALSE);
    OnCheck();
    return TRUE;
}

void CLayerZoomPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    for (int i = 0; i < 4; ++i)
    {
        DDX_Check(pDX, kZoomChecks[i], m_bOn[i]);
        DDX_Text(pDX, kZoomEdits[i], m_nWidth[i]);
    }
}

void CLayerZoomPage::OnCheck()
{
    UpdateData(TRUE);
    // An edit box is usable only while its check box is on, but its number stays visible.
    for (int i = 0; i < 4; ++i)
        if (CWnd* edit = GetDlgItem(kZoomEdits[i]))
            edit->EnableWindow(m_bOn[i]);
}

void CLayerZoomPage::Apply()
{
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return;
    CVectorLayer& l = *layer;
    l.SetUseMinZoom(m_bOn[0]);
    l.SetUseMaxZoom(m_bOn[1]);
    l.SetUseMinLabels(m_bOn[2]);
    l.SetUseMaxLabels(m_bOn[3]);
    // The widths are stored even when their check is off, so a limit that is switched off keeps
    // its number for later.
    l.SetMinZoom(DisplayUnitsToMeters(m_nWidth[0]));
    l.SetMaxZoom(DisplayUnitsToMeters(m_nWidth[1]));
    l.SetMinLabels(DisplayUnitsToMeters(m_nWidth[2]));
    l.SetMaxLabels(DisplayUnitsToMeters(m_nWidth[3]));
}

// ---------------------------------------------------------------------------------------------
// Attributes

BEGIN_MESSAGE_MAP(CLayerAttributesPage, CTabPageDlg)
ON_BN_CLICKED(IDC_LA_HIGHLIGHT, &CLayerAttributesPage::OnSelectChoice)
ON_BN_CLICKED(IDC_LA_POPUP, &CLayerAttributesPage::OnSelectChoice)
ON_BN_CLICKED(IDC_LA_FULL_LIST, &CLayerAttributesPage::OnSelectChoice)
END_MESSAGE_MAP()

BOOL CLayerAttributesPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return TRUE;
    m_cbLabel.SubclassDlgItem(IDC_LA_LABEL_WITH, this);
    CVectorLayer& l = *layer;
    // A loaded layer whose file has no attribute fields (a drawing without block attributes)
    // lists none; "NOT LOADED" is only for a layer that is not loaded.
    CBasemapAttrTable* table =
        l.HasAttributeTable() || (l.m_Loaded && l.GetAttrTable()) ? l.GetAttrTable() : nullptr;
    if (table)
    {
        CString name = table->m_strPath;
        // Only the name after the last backslash is shown: "C:\Maps\roads.dbf" becomes
        // "roads.dbf". A path without a backslash is shown whole.
        const int slash = name.ReverseFind(L'\\');
        if (slash >= 0)
            name = name.Mid(slash + 1);
        SetDlgItemText(IDC_LA_DATABASE, name);
        SetDlgItemText(IDC_LA_COUNT, Number(table->m_FieldNames.GetSize()));
        for (int i = 0; i < table->m_FieldNames.GetSize(); ++i)
            m_cbLabel.AddString(table->m_FieldNames[i]);
        // If the label field is not among the names, the search gives -1 and the box has no
        // selection. Apply then leaves the layer's label field alone.
        m_cbLabel.SetCurSel(m_cbLabel.FindStringExact(-1, l.m_LabelField.Get()));
    }
    else
    {
        SetDlgItemText(IDC_LA_COUNT, L"0");
        m_cbLabel.SetCurSel(m_cbLabel.AddString(L"NOT LOADED"));
    }
    m_bLabelOn = l.m_ShowLabel;
    m_nPosition = l.m_LabelCenter ? 1 : 0;
    // Two flags make three choices: the popup flag gives 1, the attribute flag alone gives 2, and
    // neither gives 0. With both set the choice is 1 and "show all" is checked, because the
    // attribute flag then says how much the popup shows.
    m_nSelect = l.m_ShowPopup ? 1 : l.m_ShowAttr ? 2 : 0;
    m_bShowAll = l.m_ShowAttr;
    UpdateData(FALSE);
    if (CWnd* showAll = GetDlgItem(IDC_LA_SHOW_ALL))
        showAll->EnableWindow(m_nSelect == 1);
    return TRUE;
}

void CLayerAttributesPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_LA_HIGHLIGHT, m_nSelect);
    DDX_Check(pDX, IDC_LA_SHOW_ALL, m_bShowAll);
    DDX_Check(pDX, IDC_LA_LABEL_ON, m_bLabelOn);
    DDX_Radio(pDX, IDC_LA_FIRST_POINT, m_nPosition);
}

void CLayerAttributesPage::OnSelectChoice()
{
    UpdateData(TRUE);
    if (CWnd* showAll = GetDlgItem(IDC_LA_SHOW_ALL))
        showAll->EnableWindow(m_nSelect == 1);
}

void CLayerAttributesPage::Apply()
{
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return;
    CVectorLayer& l = *layer;
    l.SetLabelCenter(m_nPosition == 1);
    // The reverse of the mapping in OnInitDialog. The attribute flag takes the "show all" box only
    // for the popup choice; the full list always sets it and highlighting clears it.
    switch (m_nSelect)
    {
    case 0:
        l.m_ShowPopup = false;
        l.m_ShowAttr = false;
        break;
    case 1:
        l.m_ShowPopup = true;
        l.m_ShowAttr = m_bShowAll != 0;
        break;
    default:
        l.m_ShowPopup = false;
        l.m_ShowAttr = true;
        break;
    }
    l.SetShowLabel(m_bLabelOn != 0);
    // The test for a table keeps the "NOT LOADED" entry, which is a selected item like any other,
    // from being stored as a field name.
    if (l.HasAttributeTable() && m_cbLabel.GetCurSel() >= 0)
    {
        CString field;
        m_cbLabel.GetLBText(m_cbLabel.GetCurSel(), field);
        l.SetLabelField(field);
    }
}

// ---------------------------------------------------------------------------------------------
// Zone

BEGIN_MESSAGE_MAP(CLayerZonePage, CTabPageDlg)
ON_BN_CLICKED(IDC_LZN_SET, &CLayerZonePage::OnSetToProject)
ON_BN_CLICKED(IDC_LZN_LATLON, &CLayerZonePage::OnLatLon)
ON_CBN_SELCHANGE(IDC_LZN_UNITS, &CLayerZonePage::OnUnitChange)
END_MESSAGE_MAP()

BOOL CLayerZonePage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return TRUE;
    m_cbUnits.SubclassDlgItem(IDC_LZN_UNITS, this);
    CStringArray names;
    FillDistanceUnitNames(names);
    for (int i = 0; i < names.GetSize(); ++i)
        m_cbUnits.AddString(names[i]);
    // The unit comes from the layer's information file, else from the project unit given to the
    // page. A number that is no known unit becomes metres, so there is always a name to select
    // below.
    int32_t unit = 0;
    {
        CLayerInfoFile info(layer->GetFullPath(), true);
        if (!info.GetLinearUnits(unit))
            unit = m_nProjectUnit;
        if (!IsValidDistanceUnit(unit))
            unit = CDistanceUnits::Metres;
        if (!info.GetCoordSys(m_Layer))
            m_Layer.Reset();
    }
    m_cbUnits.SetCurSel(m_cbUnits.FindStringExact(-1, GetDistanceUnitName(unit)));
    // Remembered for Apply, which compares with it when the file holds no unit.
    m_nOpenedUnit = unit;
    BasemapServices().GetCoordSysSetting(m_Project);
    SetDlgItemText(IDC_LZN_PROJECT, m_Project.GetDescription());
    m_bLatLon = m_Layer.m_bValid && m_Layer.m_bLatLon;
    // A lat/lon mark made on a layer without a zone is stored without one (no name, no indices).
    m_bNoZone =
        !m_Layer.m_bValid || (m_Layer.m_bLatLon && m_Layer.m_strName.IsEmpty() && m_Layer.m_nMethod == 0 &&
                              m_Layer.m_nCoordSys == 0 && m_Layer.m_nHDatum == 0 && m_Layer.m_nZone == 0);
    if (CWnd* latLon = GetDlgItem(IDC_LZN_LATLON))
        latLon->EnableWindow(layer->GetFileType() != 0);
    // The warning beside the mismatch text is the message boxes' exclamation icon.
    if (CWnd* icon = GetDlgItem(IDC_LZN_WARN_ICON))
        icon->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(OrvaLoadIcon(IDI_MSG_EXCLAMATION)));
    // Comes last because it compares m_Layer with m_Project and ends by sending the members to the
    // controls, so all of them must be set by now.
    UpdateZone();
    return TRUE;
}

void CLayerZonePage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_LZN_LATLON, m_bLatLon);
    // The factor is display only and is worked out each time the members go to the controls. The
    // unit itself is not exchanged: the box's selection holds it.
    if (!pDX->m_bSaveAndValidate)
    {
        CString name;
        double factor = 0.0;
        if (m_cbUnits.GetCurSel() >= 0)
            m_cbUnits.GetLBText(m_cbUnits.GetCurSel(), name);
        // With no selection or an unknown name the text shows 0. A factor of 0.3048 is shown as "
        // 0.3048".
        if (!CDistanceUnits().LookupFactor(name, factor))
            factor = 0.0;
        CString text;
        text.Format(L" %.14g", factor);
        SetDlgItemText(IDC_LZN_FACTOR, text);
    }
}

void CLayerZonePage::UpdateZone()
{
    // A lat/lon layer gives no warning even when its system differs from the project's. The test
    // uses the member m_bLatLon, so it must be up to date before the call.
    const bool warn = m_Layer.IsDifferent(m_Project) && !m_bLatLon;
    for (int id : {IDC_LZN_WARN_ICON, IDC_LZN_WARNING})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(warn ? SW_SHOW : SW_HIDE);
    SetDlgItemText(IDC_LZN_LAYER, m_Layer.GetDescription());
    if (CWnd* w = GetDlgItem(IDC_LZN_SET))
        w->EnableWindow(!m_bLatLon);
    m_cbUnits.EnableWindow(!m_bLatLon);
    UpdateData(FALSE);
}

// Carries the check box into the layer's system. m_bNoZone stays true through this, so the mark
// can be set and cleared repeatedly: setting it makes the system valid, clearing it makes it
// invalid again.
void CLayerZonePage::TakeLatLon()
{
    m_Layer.m_bLatLon = m_bLatLon != 0;
    // Marking a layer without a zone makes its system "Decimal Lat-Lon"; clearing the mark
    // again leaves it without a zone.
    if (m_bNoZone)
        m_Layer.m_bValid = m_Layer.m_bLatLon;
}

void CLayerZonePage::OnSetToProject()
{
    // The copy brings the project's own lat/lon flag along, and TakeLatLon then puts the check
    // box's state in its place. m_bNoZone is cleared first so that the copied validity is kept.
    m_Layer.Copy(m_Project);
    m_bNoZone = false;
    TakeLatLon();
    UpdateZone();
}

void CLayerZonePage::OnLatLon()
{
    UpdateData(TRUE);
    TakeLatLon();
    UpdateZone();
}

void CLayerZonePage::OnUnitChange()
{
    // Sends the members to the controls just to have DoDataExchange work out the factor of the
    // newly selected unit. The check box does not change, as OnLatLon has already taken each click
    // into the member.
    UpdateData(FALSE);
}

// Stores the system and the unit in the information file and returns whether both were written. It
// can unload the layer, so the caller must have paused the drawing pass.
bool CLayerZonePage::Apply()
{
    CVectorLayer* layer = m_Held.Get();
    if (!layer)
        return false;
    // The old values are read before anything is written, to tell at the end whether the layer's
    // coordinates are now to be read differently.
    CCoordSysRef stored;
    int32_t storedUnit = -1;
    {
        CLayerInfoFile info(layer->GetFullPath(), true);
        if (!info.GetCoordSys(stored))
            stored.Reset();
        // Without a stored unit the layer used the unit the page opened with.
        if (!info.GetLinearUnits(storedUnit))
            storedUnit = m_nOpenedUnit;
    }
    TakeLatLon();
    CString name;
    if (m_cbUnits.GetCurSel() >= 0)
        m_cbUnits.GetLBText(m_cbUnits.GetCurSel(), name);
    const int unit = GetDistanceUnitIndex(name);
    bool written = true;
    {
        CLayerInfoFile info(layer->GetFullPath(), false);
        if (m_Layer.m_bValid)
            written = info.WriteCoordSys(m_Layer);
        else if (stored.m_bValid)
        {
            // The lat/lon mark was all the layer had: without it the layer has no zone. A field
            // that is not there is no failure.
            info.DeleteField(BLI_COORD_SYS);
            info.DeleteField(BLI_COORD_SYS_NAME);
        }
        // Close stands first so that it is called even when the write has failed. A failure of
        // either gives false.
        written = info.Close() && written;
    }
    {
        // The unit is written through a second file object, after the first has been closed. It is
        // attempted even when the system could not be written.
        CLayerInfoFile info(layer->GetFullPath(), false);
        written = info.WriteLinearUnits(unit) && written;
        written = info.Close() && written;
    }
    const bool latLon = m_Layer.m_bValid && m_Layer.m_bLatLon;
    const bool storedLatLon = stored.m_bValid && stored.m_bLatLon;
    // The layer keeps its lat/lon state too (the basemap configuration records it, and a layer
    // without a stored system is taken as its configuration says).
    layer->CheckSettingsOwned("a layer's coordinate system");
    layer->m_IsLatLon = latLon;
    // Only a change of unit or of the lat/lon state unloads the layer. Choosing another zone with
    // both of these unchanged leaves it loaded.
    if (unit != storedUnit || latLon != storedLatLon)
    {
        CWaitCursor wait;
        layer->Unload();
    }
    return written;
}

// ---------------------------------------------------------------------------------------------
// The sheet

BEGIN_MESSAGE_MAP(CLayerPropertySheet, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLayerPropertySheet::CLayerPropertySheet(CVectorLayer* layer, int projectUnit, CWnd* pParent, IBasemapUiHost* host)
    : CStackDialog(IDD_LAYER_SHEET, pParent), m_Held(host, layer), m_Info(m_Held), m_PreviewPage(m_Held),
      m_Display(m_Held), m_Zoom(m_Held), m_Attributes(m_Held), m_Zone(m_Held, projectUnit)
{
    // Done in the constructor, so that it comes before the sheet and its pages are created from
    // their dialog templates.
    EnsureBasemapUiResources();
}

CLayerPropertySheet::~CLayerPropertySheet() = default;

BOOL CLayerPropertySheet::OnInitDialog()
{
    CWaitCursor wait;
    CStackDialog::OnInitDialog();
    CVectorLayer* layer = m_Held.Get();
    // The sheet still opens when the layer is gone. The title then has no name and the pages
    // return early from their own set-up.
    SetWindowText(CString(L"Layer Properties - ") + (layer ? layer->m_FileName : CString()));
    m_Tabs.SubclassDlgItem(IDC_SHEET_TABS, this);
    m_Tabs.SetValidateMode(2);
    // The order of the pages gives the index that OnDestroy stores in the profile. Inserting a
    // page shifts the remembered tab and needs a new upper limit in the clamp below.
    m_Tabs.AddPage(L"Info", &m_Info, IDD_LAYER_INFO_PAGE);
    m_Tabs.AddPage(L"Preview", &m_PreviewPage, IDD_LAYER_PREVIEW_PAGE);
    m_Tabs.AddPage(L"Display", &m_Display, IDD_LAYER_DISPLAY_PAGE);
    m_Tabs.AddPage(L"Zoom", &m_Zoom, IDD_LAYER_ZOOM_PAGE);
    m_Tabs.AddPage(L"Attributes", &m_Attributes, IDD_LAYER_ATTR_PAGE);
    m_Tabs.AddPage(L"Zone", &m_Zone, IDD_LAYER_ZONE_PAGE);
    CWinApp* app = AfxGetApp();
    const int page = app ? static_cast<int>(app->GetProfileInt(kPersist, L"BmOpPg", 0)) : 0;
    // A stored index outside the six pages opens the nearest one: 9 opens page 5, Zone. With
    // nothing stored it is page 0, Info.
    m_Tabs.SelectPage(std::clamp(page, 0, 5));
    return TRUE;
}

void CLayerPropertySheet::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    // The sheet's UpdateData reaches the pages through this call. OnOK relies on it, since the
    // pages' Apply methods work from members and not from the controls.
    DDX_PageTabCtrl(pDX, IDC_SHEET_TABS, m_Tabs);
}

void CLayerPropertySheet::OnOK()
{
    // When the exchange refuses an entry, the sheet stays open and nothing has been applied yet.
    if (!UpdateData(TRUE))
        return;
    // A resident script may have opened another project while the sheet was open, or a box of
    // the pages removed the layer: nothing is applied to a layer that is no longer on the map.
    CVectorLayer* layer = HeldOrSaid(m_Held);
    if (!layer)
    {
        // Each of the three ways out of the sheet calls PopDialogStack before the base class ends
        // the dialog.
        PopDialogStack(this);
        CStackDialog::OnCancel();
        return;
    }
    // The pages write the layer's display, zoom and label settings, which the drawing pass reads;
    // a Zone change unloads the layer. A running pass stops first and draws again after.
    CPassPause pause(kBasemapPasses);
    // Zone goes last because it may unload the layer. Unloading leaves the layer object itself in
    // place, and it is still used below.
    m_Display.Apply();
    m_Zoom.Apply();
    m_Attributes.Apply();
    bool saved = m_Zone.Apply();
    // The write stands first so that the settings are saved even when the Zone page failed. It has
    // to follow the pages, as it stores what they have just set.
    saved = layer->WriteLayerInfoSettings() && saved;
    // The settings are the layer's now and the map shows them; a file that could not take them
    // would give the old ones back the next time the layer is added, so the user is told.
    if (!saved)
    {
        CString text;
        text.Format(L"The layer settings could not be saved in %s.",
                    BuildLayerInfoPath(layer->GetFullPath(), 0).GetString());
        ShowMessage(text, MB_ICONEXCLAMATION);
    }
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CLayerPropertySheet::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

void CLayerPropertySheet::OnDestroy()
{
    // Runs however the sheet was closed, so the last tab is remembered after Cancel too. The
    // window handle is tested because the tab control is attached only in OnInitDialog, and its
    // selection is read before the base class handles the destruction.
    if (CWinApp* app = AfxGetApp(); app && m_Tabs.m_hWnd)
        app->WriteProfileInt(kPersist, L"BmOpPg", m_Tabs.GetCurSel());
    CStackDialog::OnDestroy();
}
