/*
 * Logs one point at the position held in m_Lon, m_Lat and m_Elev, and adds two smaller dialogs for
 * a line offset and a memory warning. In the manual log, OnInitDialog builds the hosted attribute
 * form and switches idling off; OnLogNow then collects the offset, point name and feature and
 * hands them to the application, closing only when logging succeeds. The line offset is stored in
 * metres and converted to the display unit just for editing.
 */
#include "logging/CManualLogDlg.h"

#include "logging/CLogDlg.h"
#include "logging/CPointOffsetDlg.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "foundation/UnitsDDX.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"

#include <cwchar>

CString DistanceUnitShortName(int unit)
{
    switch (unit)
    {
    case 0:
        return LoggingString(IDS_UNIT_SHORT_M);
    case 1:
    case 2:
        return LoggingString(IDS_UNIT_SHORT_FT);
    case 3:
        return LoggingString(IDS_CHAINS);
    case 4:
        return LoggingString(IDS_KM);
    // Any code outside 0 to 4 reads as miles, so a further unit needs its own case here.
    default:
        return LoggingString(IDS_MILES);
    }
}

BEGIN_MESSAGE_MAP(CManualLogDlg, CStackDialog)
ON_BN_CLICKED(IDC_LOG_NOW, &CManualLogDlg::OnLogNow)
ON_BN_CLICKED(IDC_LOG_CANCEL, &CManualLogDlg::OnCancel)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CManualLogDlg::CManualLogDlg(CWnd* parent) : CStackDialog(IDD_MANUAL_LOG, parent)
{
    RegisterLoggingResources();
}

void CManualLogDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EASTING_CAPTION, m_EastCaption);
    DDX_Control(pDX, IDC_NORTHING_CAPTION, m_NorthCaption);
    DDX_Control(pDX, IDC_ATTR_FRAME, m_Frame);
    DDX_Check(pDX, IDC_PROMPT_OFFSET, m_bPromptOffset);
    // The coordinate fields are filled but not read back, so OnLogNow logs the full-precision
    // members, not the displayed text.
    if (!pDX->m_bSaveAndValidate)
    {
        // Longitude comes first here, whereas the LogPointToFeature call takes the latitude first.
        CGeoPosition position = CGeoPosition::FromGeographic(m_Lon, m_Lat, m_Elev);
        DDX_EastingOrLongitude(pDX, IDC_POS_LONGITUDE, position);
        DDX_NorthingOrLatitude(pDX, IDC_POS_LATITUDE, position);
        DDX_Height(pDX, IDC_POS_HEIGHT, position);
    }
}

BOOL CManualLogDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    m_pForm = CreateHostedForm(this, IDC_ATTR_FRAME, IDC_ATTR_TITLE);
    m_LogNow.SubclassDlgItem(IDC_LOG_NOW, this);
    m_LogNow.SetIcon(OrvaLoadIcon(IDI_LOG_NOW));
    m_Cancel.SubclassDlgItem(IDC_LOG_CANCEL, this);
    m_Cancel.SetIcon(OrvaLoadIcon(IDI_CANCEL));
    m_bPromptOffset = IsOffsetPromptedForTarget() ? 1 : 0;
    // UpdateData ran before m_bPromptOffset was known, so the box has to be set by hand.
    CheckDlgButton(IDC_PROMPT_OFFSET, m_bPromptOffset ? BST_CHECKED : BST_UNCHECKED);
    CLoggingApp& app = LoggingApp();
    // Idling stays off while the window exists; OnDestroy allows it again, which covers both
    // logging and cancelling.
    app.SetIdleAllowed(false);
    app.WriteEventLog(LoggingString(IDS_LOG_MANUAL_OPENED));
    return TRUE;
}

void CManualLogDlg::OnDestroy()
{
    CStackDialog::OnDestroy();
    LoggingApp().SetIdleAllowed(true);
}

void CManualLogDlg::OnLogNow()
{
    UpdateData(TRUE);
    CLoggingApp& app = LoggingApp();
    double azimuth = 0.0, distance = 0.0;
    if (m_bPromptOffset)
    {
        CPointOffsetDlg offset(this);
        // Cancelling the offset returns to the open dialog before the prompt list is touched or a
        // point is logged.
        if (offset.DoModal() != IDOK)
            return;
        azimuth = offset.GetBearing();
        distance = offset.GetDistance();
    }
    // Only the log target's own feature type is kept in the list here.
    MaintainOffsetPromptList(m_bPromptOffset != 0, CString());
    CString pointName;
    CLogFeature feature = TakeFormAndFeature(m_pForm.get(), pointName);
    // Without a feature nothing is logged and the dialog stays open, though the prompt list has
    // been updated by then.
    if (!feature)
        return;
    // A new feature that was not logged is freed with its holder.
    if (app.LogPointToFeature(feature, m_Lat, m_Lon, m_Elev, 0.0, pointName, 0.0, 1, 4, true, true, azimuth,
                              distance))
        EndDialog(IDOK);
}

void CManualLogDlg::OnCancel()
{
    EndDialog(IDCANCEL);
    LoggingApp().WriteEventLog(LoggingString(IDS_LOG_MANUAL_CANCELED));
}

// ---------------------------------------------------------------------------------------------

CLineOffsetDlg::CLineOffsetDlg(CWnd* parent) : CStackDialog(IDD_LINE_OFFSET, parent)
{
    RegisterLoggingResources();
}

void CLineOffsetDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Number(pDX, IDC_LINE_OFFSET_DISTANCE, m_dDistance, 2);
    DDX_Text(pDX, IDC_LINE_OFFSET_UNIT, m_strUnit);
}

BOOL CLineOffsetDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CLoggingApp& app = LoggingApp();
    const CString stored = app.GetProfileString(L"OffsetDistance", L"5.0");
    wchar_t* end = nullptr;
    double metres = std::wcstod(stored.GetString(), &end);
    // wcstod leaves end at the start when the text holds no number, and only then does 5 m apply;
    // a stored "12abc" still gives 12.
    if (end == stored.GetString())
        metres = 5.0;
    m_dDistance = MetersToDisplayUnits(metres, FoundationServices().GetDisplaySettings().nDistanceUnit);
    m_nSides = app.GetProfileInt(L"OffsetSides", 0);
    m_strUnit = DistanceUnitShortName(FoundationServices().GetDisplaySettings().nDistanceUnit);
    // A stored value other than 1 or 2 selects the left side.
    int radio = m_nSides == 1 ? IDC_LINE_OFFSET_RIGHT : m_nSides == 2 ? IDC_LINE_OFFSET_BOTH : IDC_LINE_OFFSET_LEFT;
    if (m_bIntervalMode)
    {
        // Interval mode offers one side only, so a stored 2 opens on the right instead of on a
        // disabled button.
        GetDlgItem(IDC_LINE_OFFSET_BOTH)->EnableWindow(FALSE);
        if (m_nSides == 2)
            radio = IDC_LINE_OFFSET_RIGHT;
    }
    CheckRadioButton(IDC_LINE_OFFSET_LEFT, IDC_LINE_OFFSET_BOTH, radio);
    UpdateData(FALSE);
    return TRUE;
}

void CLineOffsetDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    m_nSides = IsDlgButtonChecked(IDC_LINE_OFFSET_RIGHT) ? 1 : IsDlgButtonChecked(IDC_LINE_OFFSET_BOTH) ? 2 : 0;
    // EndDialog does not leave the function: the conversion and the profile writes below still
    // run.
    EndDialog(IDOK);
    // Converting before the write keeps the stored distance independent of the display unit, as
    // OnInitDialog reads it back as metres.
    m_dDistance = DisplayUnitsToMeters(m_dDistance, FoundationServices().GetDisplaySettings().nDistanceUnit);
    CString text;
    text.Format(L"%f", m_dDistance);
    CLoggingApp& app = LoggingApp();
    app.WriteProfileString(L"OffsetDistance", text);
    app.WriteProfileInt(L"OffsetSides", m_nSides);
}

// ---------------------------------------------------------------------------------------------

CLowMemoryDlg::CLowMemoryDlg(CWnd* parent) : CStackDialog(IDD_LOW_MEMORY, parent)
{
    RegisterLoggingResources();
}

void CLowMemoryDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_LOW_MEMORY_DONT_REPEAT, m_bDontRepeat);
}
