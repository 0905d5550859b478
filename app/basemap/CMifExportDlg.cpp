/*
 * Runs the three-page dialog that gathers the choices for a MIF export and hands them to the
 * exporter. The strings and dialog templates are registered from code, once, before the window is
 * created. The feature type is the leading choice: OnTypeChanged passes it to the exporter,
 * refills the attribute tree and switches the point-only boxes. The two dependent pages remember
 * what they were told, so they can be updated before their windows exist. OnOK exchanges the data,
 * asks for a path, copies the flags to the exporter and starts the export.
 */
#include "basemap/CMifExportDlg.h"

#include "basemap/BasemapServices.h"
#include "basemap/MifExportRes.h"

#include "foundation/AppHelpers.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"
#include "ui/ControlDefs.h"
#include "ui/DDX.h"
#include "ui/DialogTemplate.h"
#include "ui/GdiApi.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include <map>

namespace
{
// The filter text is made of description and pattern pairs parted by bars, and a double bar ends
// the list.
const ORVA_STRING_ENTRY kMifStrings[] = {
    {IDS_BM_MIF_DEFAULT_EXT, L"MIF"},
    {IDS_BM_MIF_FILTER, L"MapInfo Interchange Format  (*.mif)|*.mif|All Files (*.*)|*.*||"},
    {IDS_BM_MIF_EXPORT_FAILED, L"Error exporting to MIF file."},
    {IDS_BM_MIF_UNTITLED, L"untitled"},
    {IDS_BM_MIF_TAB_FEATURES, L"Features"},
    {IDS_BM_MIF_TAB_PROPERTIES, L"Properties"},
    {IDS_BM_MIF_TAB_ATTRIBUTES, L"Attributes"},
};

// Makes a borderless child template that a tab control can host. At 152 by 80 units it leaves 4
// units of width and 18 of height in the 156 by 98 tab control for the edges and the row of tabs.
DialogTemplate Page(std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    t.cx = 152;
    t.cy = 80;
    t.style = WS_CHILD | DS_SETFONT;
    t.items = std::move(items);
    return t;
}

// The dialog and its pages are laid out for the width of the handheld's screen (the tab control
// and every page fit in 156 dialog units).
void RegisterTemplates()
{
    const DWORD group = WS_VISIBLE | BS_GROUPBOX;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    DialogTemplate t;
    t.caption = L"MIF export";
    t.cx = 156;
    // The tab control begins at 16 and is 98 high, so it ends at 114, two units above the bottom.
    t.cy = 116;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The command bar takes the top of the window: the tab control starts below it.
    t.items = {{IDC_MIF_TABS, WC_TABCONTROL, L"", 0, 16, 156, 98, WS_VISIBLE | WS_TABSTOP, 0}};
    RegisterDialogTemplate(IDD_MIF_EXPORT, t);
    // CBS_SORT orders the feature types by text, so an index in the list need not match the order
    // in which names were added. WS_GROUP on the first radio button starts the group that the
    // second one belongs to.
    RegisterDialogTemplate(IDD_MIF_COORD_PAGE,
                           Page({{IDC_STATIC, WC_BUTTON, L"Feature type to export", 2, 2, 148, 32, group, 0},
                                 {IDC_MIF_FEATURE_TYPE, WC_COMBOBOX, L"", 8, 14, 132, 80,
                                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0},
                                 {IDC_STATIC, WC_BUTTON, L"Coordinate Format", 2, 38, 148, 38, group, 0},
                                 {IDC_MIF_LATLON, WC_BUTTON, L"Lat / Lon", 8, 50, 120, 10,
                                  WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
                                 {IDC_MIF_NORTHING_EASTING, WC_BUTTON, L"Northing / Easting", 8, 62, 120, 10,
                                  WS_DISABLED | BS_AUTORADIOBUTTON, 0}}));
    // The six boxes below the static text are the ones that EnablePointProperties switches, so a
    // box added there needs its number in that list as well.
    RegisterDialogTemplate(
        IDD_MIF_PROPERTIES_PAGE,
        Page({{IDC_STATIC, WC_BUTTON, L"Add this properties as attributes", 2, 2, 148, 76, group, 0},
              {IDC_MIF_FEATURE_ID, WC_BUTTON, L"Feature ID", 6, 12, 64, 10, check | WS_GROUP, 0},
              {IDC_MIF_FEATURE_NAME, WC_BUTTON, L"Feature Name", 74, 12, 70, 10, check, 0},
              {IDC_STATIC, WC_STATIC, L"For point features only:", 6, 24, 134, 9, WS_VISIBLE, 0},
              {IDC_MIF_POINT_NAME, WC_BUTTON, L"Point Name", 6, 34, 64, 10, check, 0},
              {IDC_MIF_POINT_ID, WC_BUTTON, L"Point ID", 74, 34, 70, 10, check, 0},
              {IDC_MIF_LOGGING_STATUS, WC_BUTTON, L"Logging status (GPS, DGPS,Man.)", 6, 45, 142, 10, check,
               0},
              {IDC_MIF_LOGGING_TIME, WC_BUTTON, L"Logging time ", 6, 56, 64, 10, check, 0},
              {IDC_MIF_RMS_ERROR, WC_BUTTON, L"RMS Error", 74, 56, 70, 10, check, 0},
              {IDC_MIF_ELEVATION, WC_BUTTON, L"Elevation", 6, 67, 64, 10, check, 0}}));
    // The tree has no check box style of its own; its check marks come from the state image list
    // that the page sets in OnInitDialog.
    RegisterDialogTemplate(IDD_MIF_ATTRIBUTES_PAGE,
                           Page({{IDC_STATIC, WC_BUTTON, L"Attributes to export", 2, 2, 148, 76, group, 0},
                                 {IDC_MIF_ATTRIBUTES, WC_TREEVIEW, L"", 8, 13, 132, 60,
                                  WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_SHOWSELALWAYS, 0}}));
}

// The state images of the attribute tree, drawn: nothing (211), an empty box (326) and a box
// with a check mark (324).
HICON StateIcon(UINT id)
{
    // The mask has one bit for each pixel, so a row of 16 takes two bytes and 16 rows take 32. A
    // set bit is transparent, a cleared one shows the colour.
    unsigned char mask[32];
    DWORD colour[256];
    for (int i = 0; i < 32; ++i)
        mask[i] = 0xFF; // transparent
    for (DWORD& c : colour)
        c = 0;
    // Makes one pixel opaque and colours it. For x = 10, y = 3 the mask byte is 3 * 2 + 1 = 7, the
    // cleared bit is 0x80 >> 2 = 0x20, and the colour index is 3 * 16 + 10 = 58.
    auto set = [&](int x, int y, DWORD rgb)
    {
        mask[y * 2 + x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
        colour[y * 16 + x] = rgb;
    };
    if (id != IDI_MIF_STATE_NONE)
    {
        for (int y = 2; y <= 13; ++y)
            for (int x = 2; x <= 13; ++x)
            {
                // The box covers pixels 2 to 13 both ways: a black outline one pixel wide around a
                // white inside.
                const bool edge = x == 2 || x == 13 || y == 2 || y == 13;
                set(x, y, edge ? 0x000000 : 0xFFFFFF);
            }
        if (id == IDI_MIF_CHECKED)
        {
            // The tick is drawn after the box, because its black pixels replace white ones already
            // set.
            const int tick[][2] = {{4, 7},  {4, 8},  {5, 8},  {5, 9},  {6, 9}, {6, 10}, {7, 9},
                                   {7, 8},  {8, 8},  {8, 7},  {9, 7},  {9, 6}, {10, 6}, {10, 5},
                                   {11, 5}, {11, 4}, {5, 10}, {6, 11}, {7, 10}};
            for (const auto& p : tick)
                set(p[0], p[1], 0x000000);
        }
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 16;
    // A negative height makes the bitmap top-down, so row 0 of the colour array is the top row, as
    // in the mask.
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP hColour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP hMask = CreateBitmap(16, 16, 1, 1, mask);
    HICON icon = nullptr;
    if (hColour && bits && hMask)
    {
        auto* px = static_cast<DWORD*>(bits);
        for (int i = 0; i < 256; ++i)
            px[i] = colour[i];
        // CreateIconIndirect copies both bitmaps into the icon, which is why they can be deleted
        // below whether or not it succeeded.
        ICONINFO ii{TRUE, 0, 0, hMask, hColour};
        icon = CreateIconIndirect(&ii);
    }
    if (hMask)
        DeleteObject(hMask);
    if (hColour)
        DeleteObject(hColour);
    return icon;
}

// Answers null when there is no active document or it is of another class.
COrvaFieldDoc* ActiveProject()
{
    return dynamic_cast<COrvaFieldDoc*>(GetActiveDoc());
}
} // namespace

void EnsureMifExportResources()
{
    // The static initialiser runs the lambda on the first call only, so each later dialog finds
    // the tables already registered.
    static const bool done = []
    {
        EnsureBasemapResources();
        AfxRegisterStringTable(OrvaResourceModule(), kMifStrings, sizeof kMifStrings / sizeof kMifStrings[0]);
        RegisterTemplates();
        return true;
    }();
    (void)done;
}

// ---- the Features page ----

BEGIN_MESSAGE_MAP(CMifCoordPage, CTabPageDlg)
ON_CBN_SELCHANGE(IDC_MIF_FEATURE_TYPE, &CMifCoordPage::OnSelChange)
END_MESSAGE_MAP()

CMifCoordPage::CMifCoordPage() : CTabPageDlg(IDD_MIF_COORD_PAGE, nullptr) {}

void CMifCoordPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MIF_FEATURE_TYPE, m_cbFeatureType);
}

void CMifCoordPage::OnSelChange()
{
    // The pointer is set by CMifExportDlg::OnInitDialog; until then a selection change has no one
    // to tell.
    if (m_pDialog)
        m_pDialog->OnTypeChanged();
}

// ---- the Properties page ----

CMifPropertiesPage::CMifPropertiesPage() : CTabPageDlg(IDD_MIF_PROPERTIES_PAGE, nullptr) {}

BOOL CMifPropertiesPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // The point state may have been set before this window existed, so the remembered value is
    // applied to the new boxes.
    EnablePointProperties(m_bPointType);
    return TRUE;
}

void CMifPropertiesPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MIF_FEATURE_ID, m_bFeatureId);
    DDX_Check(pDX, IDC_MIF_FEATURE_NAME, m_bFeatureName);
    DDX_Check(pDX, IDC_MIF_POINT_NAME, m_bPointName);
    DDX_Check(pDX, IDC_MIF_LOGGING_STATUS, m_bLoggingStatus);
    DDX_Check(pDX, IDC_MIF_LOGGING_TIME, m_bLoggingTime);
    DDX_Check(pDX, IDC_MIF_RMS_ERROR, m_bRmsError);
    DDX_Check(pDX, IDC_MIF_ELEVATION, m_bElevation);
    DDX_Check(pDX, IDC_MIF_POINT_ID, m_bPointId);
}

void CMifPropertiesPage::EnablePointProperties(bool point)
{
    // Stored before the window test, so that OnInitDialog can apply it later. Greyed boxes may
    // keep their check marks, since the exporter ignores the point properties for other kinds of
    // feature.
    m_bPointType = point;
    if (!m_hWnd)
        return;
    for (int id : {IDC_MIF_POINT_NAME, IDC_MIF_LOGGING_STATUS, IDC_MIF_LOGGING_TIME, IDC_MIF_RMS_ERROR,
                   IDC_MIF_ELEVATION, IDC_MIF_POINT_ID})
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(point);
}

// ---- the Attributes page ----

BEGIN_MESSAGE_MAP(CMifAttributesPage, CTabPageDlg)
ON_NOTIFY(NM_DBLCLK, IDC_MIF_ATTRIBUTES, &CMifAttributesPage::OnDblClick)
END_MESSAGE_MAP()

CMifAttributesPage::CMifAttributesPage() : CTabPageDlg(IDD_MIF_ATTRIBUTES_PAGE, nullptr) {}

void CMifAttributesPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MIF_ATTRIBUTES, m_Tree);
}

BOOL CMifAttributesPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    // The order of the images matters: state index 0 means no image, 1 is the empty box and 2 the
    // checked one, which are the indexes tree check marks use.
    m_StateImages.Create(16, 16, ILC_COLOR, 3, 1);
    m_StateImages.SetBkColor(GetSysColor(COLOR_WINDOW));
    for (UINT id : {IDI_MIF_STATE_NONE, IDI_MIF_UNCHECKED, IDI_MIF_CHECKED})
        m_StateImages.Add(StateIcon(id));
    m_Tree.SetImageList(&m_StateImages, TVSIL_STATE);
    // Comes after the image list is in place and shows the names that were handed over before the
    // tree existed.
    Fill(m_PendingNames);
    return TRUE;
}

void CMifAttributesPage::Fill(const std::vector<CString>& names)
{
    // OnInitDialog passes this same vector, so this can be a self-assignment, which leaves the
    // names intact.
    m_PendingNames = names;
    if (!m_Tree.m_hWnd)
        return;
    m_Tree.DeleteAllItems();
    for (const CString& name : names)
    {
        HTREEITEM item = m_Tree.InsertItem(name, TVI_ROOT, TVI_LAST);
        // Each refill checks everything again, so marks removed for one feature type are not kept
        // when the type changes.
        m_Tree.SetCheck(item, TRUE);
    }
}

// An empty result is valid: the export then has no attribute columns, only the chosen properties.
std::vector<CString> CMifAttributesPage::GetCheckedNames() const
{
    std::vector<CString> names;
    for (HTREEITEM item = m_Tree.GetRootItem(); item; item = m_Tree.GetNextSiblingItem(item))
        if (m_Tree.GetCheck(item))
            names.push_back(m_Tree.GetItemText(item));
    return names;
}

void CMifAttributesPage::OnDblClick(NMHDR*, LRESULT* pResult)
{
    // The first click of the pair has selected the item, so the selection tells which one to
    // toggle.
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (item && !m_Tree.ItemHasChildren(item))
        m_Tree.SetCheck(item, !m_Tree.GetCheck(item));
    *pResult = 0;
}

// ---- the dialog ----

CMifExportDlg::CMifExportDlg(CWnd* pParent, COrvaFieldDoc* doc)
    : CStackDialog(IDD_MIF_EXPORT, pParent), m_pDoc(doc)
{
    // The templates must be known before DoModal creates the window from them.
    EnsureMifExportResources();
}

CMifExportDlg::~CMifExportDlg() = default;

void CMifExportDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_MIF_TABS, m_Tabs);
}

BOOL CMifExportDlg::OnInitDialog()
{
    CWaitCursor wait;
    CStackDialog::OnInitDialog();
    if (!m_pDoc)
        m_pDoc = ActiveProject();
    m_Tabs.SetValidateMode(2);
    // The exporter has to exist before OnTypeChanged runs below, or the type name would not reach
    // it.
    m_pExporter.reset(new CMifExporter);
    m_CoordPage.m_pDialog = this;
    m_Tabs.AddPage(LoadResString(IDS_BM_MIF_TAB_FEATURES), &m_CoordPage, IDD_MIF_COORD_PAGE);
    m_Tabs.AddPage(LoadResString(IDS_BM_MIF_TAB_PROPERTIES), &m_PropertiesPage, IDD_MIF_PROPERTIES_PAGE);
    m_Tabs.AddPage(LoadResString(IDS_BM_MIF_TAB_ATTRIBUTES), &m_AttributesPage, IDD_MIF_ATTRIBUTES_PAGE);
    std::vector<CString> names;
    if (m_pDoc)
        m_pDoc->GetFeatureNames(names);
    // The combo box sits on the Features page, so it can be filled only after that page has been
    // added.
    for (const CString& name : names)
        m_CoordPage.m_cbFeatureType.AddString(name);
    if (m_CoordPage.m_cbFeatureType.GetCount() > 0)
        m_CoordPage.m_cbFeatureType.SetCurSel(0);
    // SetCurSel sends no selection message, so the dependent pages are brought in line by hand.
    // This also covers an empty list.
    OnTypeChanged();
    m_CoordPage.CheckRadioButton(IDC_MIF_LATLON, IDC_MIF_NORTHING_EASTING, IDC_MIF_LATLON);
    // With m_bCoordFormat at its default of false both buttons are disabled, and Lat / Lon stays
    // checked.
    for (int id : {IDC_MIF_LATLON, IDC_MIF_NORTHING_EASTING})
        if (CWnd* radio = m_CoordPage.GetDlgItem(id))
            radio->EnableWindow(m_bCoordFormat);
    BringWindowToTop();
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CMifExportDlg::OnTypeChanged()
{
    CString type;
    const int selected = m_CoordPage.m_cbFeatureType.GetCurSel();
    // With nothing selected the index is -1 and the type stays an empty string.
    if (selected >= 0)
        m_CoordPage.m_cbFeatureType.GetLBText(selected, type);
    if (m_pExporter)
        m_pExporter->m_strTypeName = type;
    std::vector<CString> attributes;
    bool point = false;
    if (m_pDoc)
    {
        m_pDoc->GetAttributeNames(type, attributes);
        // The first feature of the type decides for the whole type whether it counts as a point
        // type; without one the point boxes are disabled.
        const CUdfFeatureRecord* first = m_pDoc->HasFeatureNamed(type);
        point = first && first->m_nKind == UDF_KIND_POINT;
    }
    m_AttributesPage.Fill(attributes);
    m_PropertiesPage.EnablePointProperties(point);
}

void CMifExportDlg::OnOK()
{
    // A failed exchange leaves the dialog open and nothing is written.
    if (!UpdateData(TRUE))
        return;
    CFileDialogCE2 save(false, LoadResString(IDS_BM_MIF_DEFAULT_EXT), LoadResString(IDS_BM_MIF_UNTITLED),
                        0x806, LoadResString(IDS_BM_MIF_FILTER));
    save.m_strInitialDir = m_strInitialFolder;
    if (save.DoModal() == IDOK)
    {
        const CString path = save.GetPathName();
        const std::vector<CString> names = m_AttributesPage.GetCheckedNames();
        CMifPropertiesPage& p = m_PropertiesPage;
        CMifExporter& e = *m_pExporter;
        // The page flags are ints because DDX_Check works on ints; the exporter keeps bools.
        e.m_bFeatureId = p.m_bFeatureId != 0;
        e.m_bFeatureName = p.m_bFeatureName != 0;
        e.m_bPointName = p.m_bPointName != 0;
        e.m_bLoggingStatus = p.m_bLoggingStatus != 0;
        e.m_bLoggingTime = p.m_bLoggingTime != 0;
        e.m_bRmsError = p.m_bRmsError != 0;
        e.m_bElevation = p.m_bElevation != 0;
        e.m_bPointId = p.m_bPointId != 0;
        // The type name is passed as a reference to the exporter's own member, so Export must not
        // clear that member before it has used the argument.
        if (!e.Export(path, e.m_strTypeName, names, m_pDoc))
            ShowMessageId(IDS_BM_MIF_EXPORT_FAILED, 0); // an OK button
    }
    // Reached after a written, a failed and a cancelled save alike, so IDOK says only that the
    // dialog was left through OK.
    EndDialog(IDOK);
}

void CMifExportDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

void RunMifExportDialog(CWnd* parent, const CString& currentFolder)
{
    // No document is passed, so OnInitDialog takes the active project.
    CMifExportDlg dlg(parent);
    dlg.m_strInitialFolder = currentFolder;
    dlg.DoModal();
}
