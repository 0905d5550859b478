/*
 * Shows basemap settings on tabbed pages and writes them back together when the sheet is accepted.
 * Each page fills its controls from a copy of the host's settings; the options and advanced pages
 * also hold their values in members and put them into a settings object through Apply. The sheet's
 * OnOK exchanges the data, reads the current settings, lets both pages change their own fields and
 * hands the result to the host. Resetting the layers' display settings is the exception, since it
 * acts at once.
 */
#include "basemapui/CAllLayersSheet.h"

#include "basemapui/BasemapUiServices.h"

#include "basemap/CVectorLayer.h"
#include "foundation/MessageDialogs.h"

#include "core/PassOwner.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <cwchar>

// Counts 64 bytes a feature, 24 a point and 576 a layer, then rounds down to whole kilobytes. Two
// layers with 1000 features and 50000 points make 1152 + 64000 + 1200000 = 1265152 bytes, shown as
// 1235. The sum is done in 64 bits because 200 million points alone would pass the 32-bit range.
unsigned BasemapMemoryKB(int loadedLayers, int loadedFeatures, int loadedPoints)
{
    const unsigned long long bytes = static_cast<unsigned long long>(loadedFeatures) * 64u +
                                     static_cast<unsigned long long>(loadedPoints) * 24u +
                                     static_cast<unsigned long long>(loadedLayers) * 576u;
    return static_cast<unsigned>(bytes / 1024u);
}

namespace
{
CString Number(long long n)
{
    CString s;
    // The cast matches the argument to %d, which reads an int; passing a long long there would be
    // a mismatch.
    s.Format(L"%d", static_cast<int>(n));
    return s;
}
const wchar_t* const kFontSizes[] = {L"8", L"10", L"12", L"16", L"20", L"24"};
} // namespace

BOOL CBasemapSummaryPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // The refresh has to come before the settings are copied, as the figures below are all taken
    // from that one copy.
    m_Host.RefreshLayerState();
    const CBasemapSettings s = m_Host.GetBasemapSettings();
    SetDlgItemText(IDC_BS_LAYERS, Number(s.layers));
    SetDlgItemText(IDC_BS_LOADED, Number(s.loadedLayers));
    SetDlgItemText(IDC_BS_FEATURES, Number(s.loadedFeatures));
    SetDlgItemText(IDC_BS_POINTS, Number(s.loadedPoints));
    SetDlgItemText(IDC_BS_MEMORY, Number(BasemapMemoryKB(s.loadedLayers, s.loadedFeatures, s.loadedPoints)));
    return TRUE;
}

BEGIN_MESSAGE_MAP(CBasemapOptionsPage, CTabPageDlg)
ON_BN_CLICKED(IDC_BO_DEFAULTS, &CBasemapOptionsPage::OnSetDefaults)
END_MESSAGE_MAP()

BOOL CBasemapOptionsPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    const CBasemapSettings s = m_Host.GetBasemapSettings();
    m_btnHighlight.SubclassDlgItem(IDC_BO_HIGHLIGHT, this);
    m_btnHighlight.SetColor(s.highlight);
    m_cbFontSize.SubclassDlgItem(IDC_BO_FONT_SIZE, this);
    for (const wchar_t* size : kFontSizes)
        m_cbFontSize.AddString(size);
    // The exact search avoids prefix matches, such as 1 finding 10. A size missing from the list,
    // say 14, selects nothing; the text then stays empty on saving and Apply leaves the size as it
    // was.
    m_cbFontSize.SetCurSel(m_cbFontSize.FindStringExact(-1, Number(s.labelFontSize)));
    m_bArea = s.showArea;
    m_bLength = s.showLength;
    m_bZoom = s.zoomOnTap;
    UpdateData(FALSE);
    return TRUE;
}

void CBasemapOptionsPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_BO_AREA, m_bArea);
    DDX_Check(pDX, IDC_BO_LENGTH, m_bLength);
    DDX_Check(pDX, IDC_BO_ZOOM, m_bZoom);
    if (pDX->m_bSaveAndValidate)
    {
        m_strFontSize.Empty();
        if (m_cbFontSize.GetCurSel() >= 0)
            m_cbFontSize.GetLBText(m_cbFontSize.GetCurSel(), m_strFontSize);
    }
}

void CBasemapOptionsPage::OnSetDefaults()
{
    // The question is asked before the pause begins, so drawing is not held up while the message
    // box waits for an answer.
    if (ShowMessage(L"Are you sure you want to reset all layer display options?", MB_YESNO) != IDYES)
        return;
    // The drawing pass reads every layer's display settings.
    CPassPause pause(kBasemapPasses);
    for (CVectorLayer* layer : m_Host.GetLayers())
        layer->ResetDisplaySettings();
}

// Works from the members rather than the check boxes and the size list, so a saving exchange must
// have run before it.
void CBasemapOptionsPage::Apply(CBasemapSettings& s)
{
    s.highlight = m_btnHighlight.m_crColor;
    const wchar_t* text = static_cast<LPCTSTR>(m_strFontSize);
    wchar_t* end = nullptr;
    const long size = std::wcstol(text, &end, 10);
    // When no digits could be read, end still equals text and the size already in s is kept.
    if (end != text)
        s.labelFontSize = static_cast<int>(size);
    s.showArea = m_bArea != 0;
    s.showLength = m_bLength != 0;
    s.zoomOnTap = m_bZoom != 0;
}

BEGIN_MESSAGE_MAP(CBasemapAdvancedPage, CTabPageDlg)
ON_BN_CLICKED(IDC_BA_DEFAULTS, &CBasemapAdvancedPage::OnDefaults)
END_MESSAGE_MAP()

BOOL CBasemapAdvancedPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    const CBasemapSettings s = m_Host.GetBasemapSettings();
    m_bProgressive = s.progressive;
    m_bNavigate = s.showInNavigation;
    m_bLogInterval = s.showInLogInterval;
    m_Interval.SubclassDlgItem(IDC_BA_INTERVAL, this);
    // The range is set first because the slider limits a position to it: an interval of 0 would
    // show as 1, and 20 as 10.
    m_Interval.SetRange(1, 10);
    m_Interval.SetPos(s.updateInterval);
    UpdateData(FALSE);
    return TRUE;
}

void CBasemapAdvancedPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_BA_PROGRESSIVE, m_bProgressive);
    DDX_Check(pDX, IDC_BA_NAVIGATE, m_bNavigate);
    DDX_Check(pDX, IDC_BA_LOG_INTERVAL, m_bLogInterval);
    // The slider has no window until OnInitDialog attaches it; without one, m_nInterval keeps its
    // last value, 5 at the start.
    if (pDX->m_bSaveAndValidate && m_Interval.m_hWnd)
        m_nInterval = m_Interval.GetPos();
}

// Changes the controls and this page's members; the basemap gets the values when the sheet's OnOK
// calls Apply. The slider is set by hand because the exchange handles it in the saving direction
// alone.
void CBasemapAdvancedPage::OnDefaults()
{
    m_bProgressive = m_bNavigate = m_bLogInterval = 1;
    UpdateData(FALSE);
    m_Interval.SetPos(5);
}

void CBasemapAdvancedPage::Apply(CBasemapSettings& s)
{
    s.progressive = m_bProgressive != 0;
    s.updateInterval = m_nInterval;
    s.showInNavigation = m_bNavigate != 0;
    s.showInLogInterval = m_bLogInterval != 0;
}

CAllLayersSheet::CAllLayersSheet(IBasemapUiHost& host, CWnd* pParent)
    : CStackDialog(IDD_LAYER_SHEET, pParent), m_Summary(host), m_Options(host), m_Advanced(host), m_Host(host)
{
    EnsureBasemapUiResources();
}

CAllLayersSheet::~CAllLayersSheet()
{
    // The sheet owns the page the host created for it. The pointer stays null if there was none,
    // and deleting null does nothing.
    delete m_pDbPage;
}

BOOL CAllLayersSheet::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    SetWindowText(L"Basemap Properties");
    m_Tabs.SubclassDlgItem(IDC_SHEET_TABS, this);
    m_Tabs.SetValidateMode(2);
    m_Tabs.AddPage(L"Info", &m_Summary, IDD_BASEMAP_SUMMARY_PAGE);
    m_pDbPage = m_Host.CreateLayerDbPage();
    // The database tab is optional. Without it Options moves from the third tab to the second, so
    // code must not count on fixed tab positions.
    if (m_pDbPage)
        m_Tabs.AddPage(L"Database", m_pDbPage, IDD_LAYER_DB_PAGE);
    m_Tabs.AddPage(L"Options", &m_Options, IDD_BASEMAP_OPTIONS_PAGE);
    m_Tabs.AddPage(L"Advanced", &m_Advanced, IDD_BASEMAP_ADVANCED_PAGE);
    m_Tabs.SelectPage(0);
    return TRUE;
}

void CAllLayersSheet::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_SHEET_TABS, m_Tabs);
}

void CAllLayersSheet::OnOK()
{
    // A failed exchange leaves the sheet open with nothing applied.
    if (!UpdateData(TRUE))
        return;
    // The basemap settings and the layer database are read by the drawing pass.
    CPassPause pause(kBasemapPasses);
    // The settings are read afresh so that fields neither page edits, such as the layer counts, go
    // back with their current values.
    CBasemapSettings settings = m_Host.GetBasemapSettings();
    m_Options.Apply(settings);
    m_Advanced.Apply(settings);
    m_Host.SetBasemapSettings(settings);
    if (m_pDbPage)
        m_Host.ApplyLayerDbPage(m_pDbPage);
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CAllLayersSheet::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}
