/*
 * Shows the export file name prompt and the option dialogs for text, DXF and SHP exports, and
 * keeps the options in the application profile. The options base class fixes the sequence: opening
 * loads the stored values into the members and then into the controls, and OK goes the opposite
 * way. Each format supplies its own exchange, load and save. GetOptions reads the profile
 * directly, so an export can fetch the options without showing a window. The profile keys are
 * shared by load and save and must stay the same in both.
 */
#include "export/CExportDialogs.h"

#include "export/ExportShell.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/NumberHelpers.h"
#include "foundation/UnitsDDX.h"
#include "res/ExportRes.h"
#include "res/OrvaResources.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

#include <cstdio>

namespace
{
const wchar_t kPersist[] = L"Persist";

// Any stored value but 0 counts as set. The default applies to a missing key; without an
// application object the result is false whatever the default.
bool ReadFlag(const wchar_t* key, int def)
{
    return AfxGetApp() && AfxGetApp()->GetProfileInt(kPersist, key, def) != 0;
}

// Unlike ReadFlag, this returns the default when there is no application object.
CString ReadText(const wchar_t* key, const wchar_t* def)
{
    return AfxGetApp() ? AfxGetApp()->GetProfileString(kPersist, key, def) : CString(def);
}

// Without an application object nothing is stored and the caller is not told.
void WriteInt(const wchar_t* key, int value)
{
    if (AfxGetApp())
        AfxGetApp()->WriteProfileInt(kPersist, key, value);
}

void WriteText(const wchar_t* key, const CString& value)
{
    if (AfxGetApp())
        AfxGetApp()->WriteProfileString(kPersist, key, value);
}
} // namespace

// ---- Export File Name ----

BEGIN_MESSAGE_MAP(CExportFileNameDlg, CStackDialog)
ON_BN_CLICKED(IDC_EFN_CANCEL_EXPORT, &CExportFileNameDlg::OnCancelExport)
END_MESSAGE_MAP()

CExportFileNameDlg::CExportFileNameDlg(CWnd* pParent) : CStackDialog(IDD_EXPORT_FILE_NAME, pParent)
{
    // Done in the constructor so that the export resources are in place before the dialog is
    // shown.
    EnsureExportResources();
}

BOOL CExportFileNameDlg::OnInitDialog()
{
    return CStackDialog::OnInitDialog();
}

// Runs in both directions: the caller's texts go into the controls when the dialog opens, and
// edits come back into the same members on OK.
void CExportFileNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EFN_FILE_NAME, m_FileName);
    DDX_Text(pDX, IDC_EFN_FEATURE_NAME, m_FeatureName);
    DDX_Text(pDX, IDC_EFN_LAST_POINT, m_LastPoint);
    DDX_Text(pDX, IDC_EFN_POINT_COUNT, m_PointCount);
    DDX_Text(pDX, IDC_EFN_SUFFIX, m_Suffix);
    DDX_Text(pDX, IDC_EFN_FEATURE_TYPE, m_FeatureType);
}

void CExportFileNameDlg::OnCancelExport()
{
    // Closes without reading the controls, so the members keep the values they had. The caller
    // sees IDCANCEL from DoModal.
    EndDialog(IDCANCEL);
}

// ---- option dialogs ----

BEGIN_MESSAGE_MAP(CExportOptionsDlg, CStackDialog)
ON_BN_CLICKED(IDC_PROJECTIONS, &CExportOptionsDlg::OnProjections)
END_MESSAGE_MAP()

CExportOptionsDlg::CExportOptionsDlg(UINT id, CWnd* pParent) : CStackDialog(id, pParent)
{
    EnsureExportResources();
}

BOOL CExportOptionsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // Load first, then fill the controls: the other way round they would show the members' values
    // from before the load.
    LoadOptions();
    UpdateData(FALSE);
    return TRUE;
}

void CExportOptionsDlg::OnOK()
{
    // If a field does not pass the exchange, the dialog stays open and nothing is stored.
    if (!UpdateData(TRUE))
        return;
    SaveOptions();
    EndDialog(IDOK);
}

void CExportOptionsDlg::OnProjections()
{
    // The settings dialog runs on its own: its result is not used, and the options being edited
    // here are neither saved nor reloaded.
    CSettingsDlg dlg(nullptr);
    dlg.DoModal();
}

CTextExportOptionsDlg::CTextExportOptionsDlg(CWnd* pParent)
    : CExportOptionsDlg(IDD_TEXT_EXPORT_OPTIONS, pParent)
{
}

void CTextExportOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_TXT_FEATURE_NAMES, m_FeatureNames);
    DDX_Check(pDX, IDC_TXT_FEATURE_NUMBERS, m_FeatureNumbers);
    DDX_Check(pDX, IDC_TXT_POINT_NAMES, m_PointNames);
    DDX_Check(pDX, IDC_TXT_POINT_NUMBERS, m_PointNumbers);
    DDX_Check(pDX, IDC_TXT_GPS, m_GpsInfo);
    DDX_Check(pDX, IDC_TXT_ATTRIBUTES, m_Attributes);
    DDX_Check(pDX, IDC_TXT_HEADER, m_Header);
    DDX_Check(pDX, IDC_TXT_FOOTER, m_Footer);
    // The edit shows a tab as <TAB> and a line feed as <CR>; the member holds the characters.
    if (pDX->m_bSaveAndValidate)
    {
        CString text;
        DDX_Text(pDX, IDC_TXT_DELIMITER, text);
        // Only the exact whole text is translated. "<TAB>" gives one tab character, while "<tab>"
        // or "<TAB>;" is kept letter by letter as the delimiter.
        m_Delimiter = text == L"<TAB>" ? CString(L"\t") : text == L"<CR>" ? CString(L"\n") : text;
    }
    else
    {
        CString text = m_Delimiter == L"\t"   ? CString(L"<TAB>")
                       : m_Delimiter == L"\n" ? CString(L"<CR>")
                                              : m_Delimiter;
        DDX_Text(pDX, IDC_TXT_DELIMITER, text);
    }
}

void CTextExportOptionsDlg::LoadOptions()
{
    // With nothing stored yet, everything is switched on and the delimiter is a comma.
    m_FeatureNames = ReadFlag(L"AscFtNames", 1);
    m_FeatureNumbers = ReadFlag(L"AscFtNums", 1);
    m_PointNames = ReadFlag(L"AscPtNames", 1);
    m_PointNumbers = ReadFlag(L"AscPtNums", 1);
    m_GpsInfo = ReadFlag(L"AscGps", 1);
    m_Attributes = ReadFlag(L"AscAttr", 1);
    m_Header = ReadFlag(L"AscHead", 1);
    m_Footer = ReadFlag(L"AscFoot", 1);
    m_Delimiter = ReadText(L"AscDelim", L",");
}

void CTextExportOptionsDlg::SaveOptions()
{
    WriteInt(L"AscFtNames", m_FeatureNames);
    WriteInt(L"AscFtNums", m_FeatureNumbers);
    WriteInt(L"AscPtNames", m_PointNames);
    WriteInt(L"AscPtNums", m_PointNumbers);
    WriteInt(L"AscGps", m_GpsInfo);
    WriteInt(L"AscAttr", m_Attributes);
    WriteInt(L"AscHead", m_Header);
    WriteInt(L"AscFoot", m_Footer);
    WriteText(L"AscDelim", m_Delimiter);
}

// Reads the stored options afresh, so it needs no window, but it also overwrites members that have
// not been saved. Eight of the parameters are bools by reference: arguments in the wrong order
// still compile.
void CTextExportOptionsDlg::GetOptions(bool& featureNames, bool& featureNumbers, bool& pointNames,
                                       bool& pointNumbers, bool& gps, bool& attributes, bool& header,
                                       bool& footer, CString& delimiter)
{
    LoadOptions();
    featureNames = m_FeatureNames;
    featureNumbers = m_FeatureNumbers;
    pointNames = m_PointNames;
    pointNumbers = m_PointNumbers;
    gps = m_GpsInfo;
    attributes = m_Attributes;
    header = m_Header;
    footer = m_Footer;
    delimiter = m_Delimiter;
}

BEGIN_MESSAGE_MAP(CDxfExportOptionsDlg, CExportOptionsDlg)
ON_BN_CLICKED(IDC_DXF_ANNOTATION, &CDxfExportOptionsDlg::OnAnnotation)
END_MESSAGE_MAP()

CDxfExportOptionsDlg::CDxfExportOptionsDlg(CWnd* pParent) : CExportOptionsDlg(IDD_DXF_EXPORT_OPTIONS, pParent)
{
}

BOOL CDxfExportOptionsDlg::OnInitDialog()
{
    CExportOptionsDlg::OnInitDialog();
    // Must follow the base call, which loads the annotation flag that decides which controls are
    // enabled.
    UpdateStates();
    return TRUE;
}

void CDxfExportOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DXF_ATTRIBUTES, m_Attributes);
    DDX_Check(pDX, IDC_DXF_ELEVATIONS, m_Elevations);
    DDX_Check(pDX, IDC_DXF_ANNOTATION, m_AnnotationLayers);
    // Shown with 6 decimals; left as shown, the stored height keeps all of its own.
    DDX_Number(pDX, IDC_DXF_TEXT_HEIGHT, m_TextHeight, 6);
    // The radio group yields the index of the chosen button: 0 for the first style, 1 for the one
    // with north and east. m_Pnezd is derived from it on reading; LoadOptions sets the index from
    // the flag.
    DDX_Radio(pDX, IDC_DXF_PZD, m_PointStyle);
    if (pDX->m_bSaveAndValidate)
        m_Pnezd = m_PointStyle == 1;
}

void CDxfExportOptionsDlg::LoadOptions()
{
    m_Attributes = ReadFlag(L"DxfAttributes", 1);
    m_Elevations = ReadFlag(L"DxfElevations", 1);
    m_AnnotationLayers = ReadFlag(L"DxfAnot", 0);
    m_Pnezd = ReadFlag(L"DxfPnezd", 0);
    m_PointStyle = m_Pnezd ? 1 : 0;
    double value = 0.0;
    int left = 0;
    // A missing key gives the default text and so a height of 1.0; a stored text that is not a
    // number gives 0.0.
    if (!ParseDouble(ReadText(L"DxfAnHt", L"1.0"), value, left))
        value = 0.0;
    m_TextHeight = value;
}

void CDxfExportOptionsDlg::SaveOptions()
{
    WriteInt(L"DxfAttributes", m_Attributes);
    WriteInt(L"DxfElevations", m_Elevations);
    WriteInt(L"DxfAnot", m_AnnotationLayers);
    WriteInt(L"DxfPnezd", m_Pnezd ? 1 : 0);
    CString height;
    // The height is stored as text because the profile otherwise takes only whole numbers. Eight
    // decimals are more than the six shown, so 0.12345678 survives although the edit shows
    // 0.123457.
    height.Format(L"%.8f", m_TextHeight);
    WriteText(L"DxfAnHt", height);
}

void CDxfExportOptionsDlg::GetOptions(bool& attributes, bool& elevations, bool& annotation, bool& pnezd,
                                      double& textHeight)
{
    LoadOptions();
    attributes = m_Attributes;
    elevations = m_Elevations;
    annotation = m_AnnotationLayers;
    pnezd = m_Pnezd;
    textHeight = m_TextHeight;
}

void CDxfExportOptionsDlg::OnAnnotation()
{
    // Brings the click into m_AnnotationLayers before the states are set from it. The check box is
    // exchanged ahead of the height, so the new state arrives even if the height does not pass.
    UpdateData(TRUE);
    UpdateStates();
}

void CDxfExportOptionsDlg::UpdateStates()
{
    // Text height and point style matter only for annotation. Disabled controls keep their
    // contents, and OK still stores them.
    for (int id : {IDC_DXF_TEXT_HEIGHT, IDC_DXF_PZD, IDC_DXF_PNEZD})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_AnnotationLayers != 0);
}

CShpExportOptionsDlg::CShpExportOptionsDlg(CWnd* pParent) : CExportOptionsDlg(IDD_SHP_EXPORT_OPTIONS, pParent)
{
}

void CShpExportOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SHP_END_NAMES, m_EndPointNames);
    DDX_Check(pDX, IDC_SHP_POINT_NAMES, m_PointNames);
    DDX_Check(pDX, IDC_SHP_POINT_NUMBERS, m_PointNumbers);
    DDX_Check(pDX, IDC_SHP_FEATURE_NUMBERS, m_FeatureNumbers);
    DDX_Check(pDX, IDC_SHP_3D, m_Shape3D);
    DDX_Check(pDX, IDC_SHP_TIME, m_TimeDate);
    DDX_Check(pDX, IDC_SHP_STATUS, m_StatusFlag);
    DDX_Check(pDX, IDC_SHP_SPACES, m_SpacesToUnderscores);
    DDX_Check(pDX, IDC_SHP_COORDS, m_NezLla);
}

void CShpExportOptionsDlg::LoadOptions()
{
    // With nothing stored yet, the names and numbers are on and the remaining options off.
    m_EndPointNames = ReadFlag(L"ShpSENames", 1);
    m_PointNames = ReadFlag(L"ShpPtNames", 1);
    m_PointNumbers = ReadFlag(L"ShpPtNums", 1);
    m_FeatureNumbers = ReadFlag(L"ShpFtNums", 1);
    m_Shape3D = ReadFlag(L"Shp3D", 0);
    m_TimeDate = ReadFlag(L"ShpTime", 0);
    m_StatusFlag = ReadFlag(L"ShpStat", 0);
    m_SpacesToUnderscores = ReadFlag(L"ShpSpaces", 0);
    m_NezLla = ReadFlag(L"ShpCoords", 0);
}

void CShpExportOptionsDlg::SaveOptions()
{
    // Each key must match the one LoadOptions reads; a key changed on one side only would bring
    // back the default at the next opening.
    WriteInt(L"ShpSENames", m_EndPointNames);
    WriteInt(L"ShpPtNames", m_PointNames);
    WriteInt(L"ShpPtNums", m_PointNumbers);
    WriteInt(L"ShpFtNums", m_FeatureNumbers);
    WriteInt(L"Shp3D", m_Shape3D);
    WriteInt(L"ShpTime", m_TimeDate);
    WriteInt(L"ShpStat", m_StatusFlag);
    WriteInt(L"ShpSpaces", m_SpacesToUnderscores);
    WriteInt(L"ShpCoords", m_NezLla);
}

// Works from the profile like the other GetOptions methods. All nine parameters are bools, so the
// compiler cannot catch two swapped arguments; keep callers in step with this order.
void CShpExportOptionsDlg::GetOptions(bool& endPointNames, bool& pointNames, bool& pointNumbers,
                                      bool& featureNumbers, bool& shape3D, bool& timeDate, bool& status,
                                      bool& underscores, bool& positions)
{
    LoadOptions();
    endPointNames = m_EndPointNames;
    pointNames = m_PointNames;
    pointNumbers = m_PointNumbers;
    featureNumbers = m_FeatureNumbers;
    shape3D = m_Shape3D;
    timeDate = m_TimeDate;
    status = m_StatusFlag;
    underscores = m_SpacesToUnderscores;
    positions = m_NezLla;
}
