/*
 * Logs one averaged GPS position as a point of a feature, from a dialog with an attributes page
 * and a GPS status page. Each GPS hint reaches OnUpdate, which feeds the averager and then copies
 * its running result to the status page. OnLogNow checks the quality, takes the feature from the
 * form, freezes the average, asks for an offset if wanted, logs the point and then appends its
 * quality records. The free functions ahead of the classes work on the document's log target and
 * need no dialog of their own, apart from CreateHostedForm, which builds a form inside a given
 * window.
 */
#include "logging/CLogDlg.h"

#include "logging/CPointOffsetDlg.h"
#include "logging/LogFix.h"

#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "project/COrvaFieldDoc.h"
#include "project/CPointTagStore.h"
#include "project/CFeatureType.h"
#include "project/CUdfBlobRecord.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The tab is saved by OnLogNow, OnCancel and OnOK, the rule check box by OnLogNow alone.
const wchar_t kTabKey[] = L"SetPgLogger";
const wchar_t kNmeaRuleKey[] = L"UEmbNMEAruleEnforce";

// The quotes carry inner spaces: for the name Road, the text gains " Road " with its quotes. A gap
// before the opening quote has to come from the resource string.
CString QuotedName(UINT id, const CString& name)
{
    return LoggingString(id) + L"\" " + name + L" \"";
}
} // namespace

// An empty holder tells the caller to stop, whether the depth was refused, no document is open, no
// feature was made or the form rejected its values. The point name may already have been changed
// by then.
CLogFeature TakeFormAndFeature(IAttributeForm* form, CString& pointName)
{
    CLoggingApp& app = LoggingApp();
    const CLoggingSettings settings = app.GetSettings();
    // A form that gives no point name lends its feature title instead; with no form the name is
    // emptied.
    if (!form || !form->GetPointName(pointName))
        pointName = form ? form->GetFeatureTitle() : CString();
    // Asked before CreateLogFeature, so a refused depth leaves no new feature to let go.
    if (settings.askForLakeDepth && form && !form->GetDepthOffset())
        return CLogFeature();
    COrvaFieldDoc* doc = app.GetDoc();
    // The form's values are saved into a new feature only, and only when askForAttributes is set.
    // For a feature that already has its place, SaveValues is not called at all.
    CLogFeature feature = doc ? app.CreateLogFeature() : CLogFeature();
    // A new feature whose values the form refuses is let go (and freed).
    if (feature && settings.askForAttributes && feature.IsNew() && form && !form->SaveValues(feature.Get()))
        return CLogFeature();
    return feature;
}

// Mode 3 and a missing document share one title. Mode 2 names the feature in progress and any
// other mode the feature type; a null pointer leaves the name between the quotes empty.
CString LogTargetTitle()
{
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    if (!doc)
        return LoggingString(IDS_TITLE_NEW_POINT);
    const CLogTarget& target = doc->m_LogTarget;
    if (target.m_nMode == 3)
        return LoggingString(IDS_TITLE_NEW_POINT);
    if (target.m_nMode == 2)
        return QuotedName(IDS_TITLE_IN_PROGRESS, target.m_pFeature ? target.m_pFeature->m_strName : CString());
    return QuotedName(IDS_TITLE_FEATURE, target.m_pFeatureType ? target.m_pFeatureType->m_strName : CString());
}

std::unique_ptr<IAttributeForm> CreateHostedForm(CWnd* host, int frameId, int titleId)
{
    CRect rect;
    if (CWnd* frame = host->GetDlgItem(frameId))
    {
        // The frame's screen rectangle becomes the form's place in the host's client area. With
        // the client origin at (100, 200), a frame from (110, 220) to (310, 420) maps to (10,
        // 20)-(210, 220), and after the 2-pixel inset to (12, 22)-(208, 218).
        frame->GetWindowRect(&rect);
        host->ScreenToClient(&rect);
        rect.DeflateRect(2, 2);
    }
    std::unique_ptr<IAttributeForm> form = LoggingApp().CreateAttributeForm(host, rect);
    host->SetDlgItemText(titleId, LogTargetTitle());
    if (form)
        form->BuildControls();
    // The frame goes to the bottom of the Z order so that it does not cover the form lying over
    // it. The flags keep its place, size and activation unchanged.
    if (CWnd* frame = host->GetDlgItem(frameId))
        frame->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return form;
}

bool IsOffsetPromptedForTarget()
{
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    if (!doc || !doc->m_LogTarget.m_pFeatureType)
        return false;
    const CString& name = doc->m_LogTarget.m_pFeatureType->m_strName;
    const std::list<CString>& names = LoggingApp().OffsetPromptNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Brings the list in line with the check box. Checked adds the target's type unless it is listed,
// unchecked removes it if it is. The fallback name serves only when the target has no type, and
// only for adding.
void MaintainOffsetPromptList(bool checked, const CString& fallbackType)
{
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    if (!doc)
        return;
    std::list<CString>& names = LoggingApp().OffsetPromptNames();
    const CFeatureType* type = doc->m_LogTarget.m_pFeatureType;
    auto found = names.end();
    if (type)
        found = std::find(names.begin(), names.end(), type->m_strName);
    if (found != names.end())
    {
        if (!checked)
            names.erase(found);
        return;
    }
    if (!checked)
        return;
    if (type)
        names.push_back(type->m_strName);
    else if (!fallbackType.IsEmpty())
        names.push_back(fallbackType);
}

// A point with few satellites gets kind 11 whatever saveQualityTag says, plus kind 12 only if
// withKind12InFewBranch is set. Otherwise saveQualityTag decides on kinds 9 and 12 together.
// OnLogNow passes false for the branch flag, so its few-satellite points get kind 11 alone.
void AppendQualityRecords(COrvaFieldDoc* doc, const CUdfPointRecord* point, bool fewSatellites, bool saveQualityTag,
                          bool withKind12InFewBranch, double pdop, double hdop, double vdop, double snr,
                          double posError, double horzError, double vertError)
{
    // The records name the point by its own id: a listener may have logged or deleted points
    // meanwhile, so the next id less one may be another point's.
    if (!doc || !point || point->IsDeleted())
        return;
    const CPointId id = point->m_nPointId;
    auto append = [&](CUdfBlobRecord& blob, CPointTagStore& tags)
    {
        // The tag store keeps a record only after the document has taken it, so a refused record
        // does not show up in the store.
        if (doc->AppendRecord(&blob, 2))
            tags.Keep(id, blob);
    };
    const bool kind12 = fewSatellites ? withKind12InFewBranch : saveQualityTag;
    if (fewSatellites)
    {
        CUdfBlobRecord blob;
        blob.SetKind11(id, static_cast<float>(pdop), static_cast<float>(hdop), static_cast<float>(vdop),
                       static_cast<float>(snr), 3);
        append(blob, doc->m_PointQuality);
    }
    else if (saveQualityTag)
    {
        CUdfBlobRecord blob;
        blob.SetKind9(id, static_cast<float>(pdop), static_cast<float>(hdop), static_cast<float>(vdop),
                      static_cast<float>(snr));
        append(blob, doc->m_PointQuality);
    }
    if (kind12)
    {
        CUdfBlobRecord blob;
        blob.SetKind12(id, static_cast<float>(posError), static_cast<float>(horzError),
                       static_cast<float>(vertError));
        append(blob, doc->m_Kind12Records);
    }
}

// ---------------------------------------------------------------------------------------------

CAttributesPage::CAttributesPage(CWnd* parent) : CSettingsPage(IDD_LOG_ATTRIBUTES_PAGE, parent) {}

CAttributesPage::~CAttributesPage() = default;

void CAttributesPage::DoDataExchange(CDataExchange* pDX)
{
    CSettingsPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ATTR_FRAME, m_Frame);
    DDX_Control(pDX, IDC_ATTR_TITLE, m_Title);
}

BOOL CAttributesPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    // The form can be null, so UpdateTitle and CLogDlg test it before use.
    m_pForm = CreateHostedForm(this, IDC_ATTR_FRAME, IDC_ATTR_TITLE);
    return TRUE;
}

// Rebuilds the controls of the existing form for the current log target instead of creating
// another form. The frame is lowered again afterwards, as in CreateHostedForm.
void CAttributesPage::UpdateTitle()
{
    SetDlgItemText(IDC_ATTR_TITLE, LogTargetTitle());
    if (m_pForm)
        m_pForm->BuildControls();
    m_Frame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

CLogPositionPage::CLogPositionPage(CWnd* parent) : CSettingsPage(IDD_LOG_POSITION_PAGE, parent) {}

BOOL CLogPositionPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    m_strReceiver = LoggingApp().GetProfileString(L"RecvBrand", L"None");
    // The profile default covers a missing key; this covers a key stored as empty text.
    if (m_strReceiver.IsEmpty())
        m_strReceiver = L"None";
    return TRUE;
}

void CLogPositionPage::DoDataExchange(CDataExchange* pDX)
{
    CSettingsPage::DoDataExchange(pDX);
    if (m_pAverager)
        DDX_Control(pDX, IDC_POS_PROGRESS, *m_pAverager);
    DDX_Control(pDX, IDC_NORTHING_CAPTION, m_NorthCaption);
    DDX_Control(pDX, IDC_EASTING_CAPTION, m_EastCaption);
    // The fields below are for display only: on saving, the exchange ends here and their text is
    // not read back into the members.
    if (pDX->m_bSaveAndValidate)
        return;
    DDX_Text(pDX, IDC_POS_QUALITY, m_strQuality);
    DDX_Text(pDX, IDC_POS_COUNT, m_strCount);
    DDX_Text(pDX, IDC_POS_RECEIVER, m_strReceiver);
    // Nothing averaged yet: no position to show (and none to convert into a zone).
    if (!m_pAverager || m_pAverager->m_nEpochsAveraged < 1)
    {
        for (int id : {IDC_POS_LONGITUDE, IDC_POS_LATITUDE, IDC_POS_DEVIATION, IDC_POS_HEIGHT})
            SetDlgItemText(id, L"");
        return;
    }
    // The members stay geographic and are converted at each display, so a changed coordinate
    // system needs only a refresh, not a new fix.
    CGeoPosition position = CGeoPosition::FromGeographic(m_dLongitude, m_dLatitude, m_dElevation);
    DDX_EastingOrLongitude(pDX, IDC_POS_LONGITUDE, position);
    DDX_NorthingOrLatitude(pDX, IDC_POS_LATITUDE, position);
    DDX_Height(pDX, IDC_POS_HEIGHT, position);
    DDX_PositiveDistance(pDX, IDC_POS_DEVIATION, m_dDeviation);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLogDlg, CStackDialog)
ON_BN_CLICKED(IDC_LOG_NOW, &CLogDlg::OnLogNow)
ON_BN_CLICKED(IDC_LOG_CANCEL, &CLogDlg::OnCancel)
ON_BN_CLICKED(IDC_EMBEDDED_NMEA_RULES, &CLogDlg::OnEmbeddedNmeaRules)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLogDlg::CLogDlg(CWnd* parent) : CStackDialog(IDD_LOG, parent)
{
    RegisterLoggingResources();
    m_pOwnerWnd = this;
    m_Averager.EnableGpsUpdates(true);
    // The page borrows the dialog's averager. It has to be set before the page's first data
    // exchange, which binds the progress control only if the pointer is there.
    m_PositionPage.m_pAverager = &m_Averager;
}

CLogDlg::~CLogDlg() = default;

void CLogDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOG_NOW, m_btnLogNow);
    DDX_Control(pDX, IDC_EMBEDDED_NMEA_RULES, m_btnEmbeddedNmea);
    DDX_Check(pDX, IDC_PROMPT_OFFSET, m_bPromptOffset);
    DDX_Check(pDX, IDC_EMBEDDED_NMEA_RULES, m_bEnforceNmeaRules);
    DDX_PageTabCtrl(pDX, IDC_LOG_TABS, m_TabCtrl);
}

BOOL CLogDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CLoggingApp& app = LoggingApp();
    // The earlier flag is kept, not assumed false, so that OnDestroy can put back whatever was in
    // force before this dialog.
    m_bSavedModalUi = GetModalUIFlag();
    SetModalUIFlag(true);
    m_TabCtrl.SetValidateMode(2);
    UpdateData(FALSE);
    m_TabCtrl.AddPage(L"Attributes", &m_AttributesPage, IDD_LOG_ATTRIBUTES_PAGE);
    m_TabCtrl.AddPage(L"GPS Status", &m_PositionPage, IDD_LOG_POSITION_PAGE);
    // The stored tab is limited to the two pages: 5 selects page 1, and -1 selects page 0.
    m_TabCtrl.SelectPage(std::clamp(app.GetProfileInt(kTabKey, 0), 0, 1));
    m_bPromptOffset = IsOffsetPromptedForTarget() ? 1 : 0;
    // The box is set along with the member because OnUpdate starts by reading the controls back
    // for any hint; an unset box would then clear the member.
    CheckDlgButton(IDC_PROMPT_OFFSET, m_bPromptOffset ? BST_CHECKED : BST_UNCHECKED);
    app.SetIdleAllowed(false);
    if (COrvaFieldDoc* doc = app.GetDoc())
        doc->UpdateAll(HINT_LOG_DIALOG_OPENED, 0);
    // The attributes page creates the form in its own OnInitDialog, so it can be asked for only
    // after the pages have been added.
    IAttributeForm* form = m_AttributesPage.GetForm();
    if (form && form->UsesEmbeddedNmea())
    {
        m_bFormUsesEmbeddedNmea = true;
        m_bEnforceNmeaRules = app.GetProfileInt(kNmeaRuleKey, 0);
        GetDlgItem(IDC_EMBEDDED_NMEA_RULES)->EnableWindow(TRUE);
    }
    else
    {
        m_bFormUsesEmbeddedNmea = false;
        m_bEnforceNmeaRules = 0;
        GetDlgItem(IDC_EMBEDDED_NMEA_RULES)->EnableWindow(FALSE);
    }
    m_Averager.ResetAverage(true);
    m_Averager.StartAveraging(true);
    // Shows the rule check box, whose value was settled after the first exchange.
    UpdateData(FALSE);
    UpdateLogNowButton();
    app.WriteEventLog(LoggingString(IDS_LOG_GPS_OPENED));
    return TRUE;
}

// Restoring here instead of in the button handlers covers each way the dialog can close.
void CLogDlg::OnDestroy()
{
    CStackDialog::OnDestroy();
    SetModalUIFlag(m_bSavedModalUi);
    LoggingApp().SetIdleAllowed(true);
}

// Acts only while the rule is in force and otherwise leaves the button as it is. Under the rule, a
// missing form or data that is not current disables logging.
void CLogDlg::UpdateLogNowButton()
{
    if (!m_bFormUsesEmbeddedNmea || !m_bEnforceNmeaRules || !m_btnLogNow.GetSafeHwnd())
        return;
    IAttributeForm* form = m_AttributesPage.GetForm();
    m_btnLogNow.EnableWindow(form && form->IsEmbeddedNmeaDataCurrent());
}

void CLogDlg::OnEmbeddedNmeaRules()
{
    UpdateData(TRUE);
    // With the rule off UpdateLogNowButton returns early, so a button it had disabled must be
    // enabled here.
    if (m_bEnforceNmeaRules)
        UpdateLogNowButton();
    else
        m_btnLogNow.EnableWindow(TRUE);
}

void CLogDlg::OnUpdate(UINT hint, LPARAM data)
{
    // A broadcast can come while there is no window, and the data exchange needs one.
    if (!GetSafeHwnd())
        return;
    // Takes in the check boxes first; the UpdateData(FALSE) calls below would otherwise overwrite
    // a user's change with the old member values.
    UpdateData(TRUE);
    switch (hint)
    {
    case HINT_COORDSYS_CHANGED:
        UpdateData(FALSE);
        break;
    case HINT_GPS_DATA:
    {
        CLogFix fix;
        if (!ReadLogFix(data, fix))
            break;
        // The averager also receives a fix marked invalid; only the refresh of the page is skipped
        // for it. It must run before its results and refusal flags are read below.
        m_Averager.OnGpsUpdate(static_cast<int>(HINT_GPS_DATA), reinterpret_cast<const CGPSData*>(data));
        if (!fix.valid)
            break;
        CString refused;
        if (m_Averager.m_bNotCorrected)
            refused = LoggingString(IDS_QUALITY_NO_DGPS);
        else if (m_Averager.m_bDopRejected)
            refused = LoggingString(IDS_QUALITY_DOP);
        // Strips dashes, line breaks and spaces from both ends, since the reason gets its own line
        // break when it is appended below.
        refused.Trim(L"-\n ");
        m_PositionPage.m_dLongitude = m_Averager.m_result[0];
        m_PositionPage.m_dLatitude = m_Averager.m_result[1];
        m_PositionPage.m_dElevation = m_Averager.m_result[2];
        // The point is stamped with the time of the last valid fix, even if the averager refused
        // that fix.
        m_Time = fix.time;
        m_PositionPage.m_dDeviation = m_Averager.GetStdDev();
        CString status;
        m_PositionPage.m_strQuality =
            LoggingApp().GetRawDataLogStatus(status) ? status : LoggingApp().FormatGpsQuality(data);
        // A fix that is not averaged says why on the second line.
        if (!refused.IsEmpty())
            m_PositionPage.m_strQuality += L"\n" + refused;
        m_PositionPage.m_strCount.Format(LoggingString(IDS_PTS_FORMAT), m_Averager.m_nEpochsAveraged);
        UpdateLogNowButton();
        if (IAttributeForm* form = m_AttributesPage.GetForm())
            form->FillEmbeddedNmeaValues();
        UpdateData(FALSE);
        break;
    }
    case HINT_GPS_LOST:
        // The averaging control hears the loss itself.
        m_PositionPage.m_strQuality.Empty();
        UpdateLogNowButton();
        UpdateData(FALSE);
        break;
    default:
        break;
    }
}

// Each early return leaves the dialog open for another try; it closes only once a point exists.
void CLogDlg::OnLogNow()
{
    CLoggingApp& app = LoggingApp();
    const CLoggingSettings settings = app.GetSettings();
    app.WriteProfileInt(kTabKey, m_TabCtrl.GetCurSel());
    if (!m_Averager.ConfirmQuality())
        return;
    UpdateData(TRUE);
    // Saved ahead of the form and offset questions, so the choice lasts even if logging stops at
    // one of them.
    app.WriteProfileInt(kNmeaRuleKey, m_bEnforceNmeaRules);
    COrvaFieldDoc* doc = app.GetDoc();
    CString pointName;
    CLogFeature feature = TakeFormAndFeature(m_AttributesPage.GetForm(), pointName);
    if (!feature || !doc)
        return;
    // Every value of the point is the averaged position's as it stands now, when Log was pressed:
    // epochs go on arriving while the offset question below is open.
    const double stdDev = m_Averager.GetStdDev();
    int quality = m_Averager.m_nResultQuality;
    // The averaged values: longitude, latitude, altitude, PDOP, HDOP, VDOP, SNR, position,
    // horizontal and vertical error.
    std::array<double, 10> avg;
    // The averager's result must not hold more than ten values, or the copy would run past the end
    // of avg.
    std::copy(std::begin(m_Averager.m_result), std::end(m_Averager.m_result), avg.begin());
    const int epochs = m_Averager.m_nEpochsAveraged;
    const double time = m_Time;
    const bool fewSatellites = m_Averager.m_bFewSatellites;
    double offsetAzimuth = 0.0, offsetDistance = 0.0;
    if (m_bPromptOffset)
    {
        CPointOffsetDlg offset(this);
        // A new feature is freed with its holder.
        if (offset.DoModal() != IDOK)
            return;
        offsetAzimuth = offset.GetBearing();
        offsetDistance = offset.GetDistance();
        // An offset point is logged with quality 3 in place of the averager's own result quality.
        quality = 3;
    }
    app.SetGpsPositionHolder(&m_Averager);
    CString fallbackType;
    if (const CFeatureType* type = doc->GetFeatureType(feature.Get(), false))
        fallbackType = type->m_strName;
    // Runs before the point is logged, so the offset choice is remembered even when nothing gets
    // logged.
    MaintainOffsetPromptList(m_bPromptOffset != 0, fallbackType);
    // Latitude goes in before longitude, the reverse of their order in avg. Without the offset
    // question, azimuth and distance are both 0.
    CUdfPointRecord* point =
        app.LogPointToFeature(feature, avg[1], avg[0], avg[2], time, pointName, stdDev, epochs, quality, true,
                              true, offsetAzimuth, offsetDistance);
    // Nothing was logged: a new feature the document did not take is freed with its holder.
    if (!point)
        return;
    AppendQualityRecords(doc, point, fewSatellites, settings.saveQualityTag, false, avg[3], avg[4], avg[5],
                         avg[6], avg[7], avg[8], avg[9]);
    EndDialog(IDOK);
}

// Keeps the selected tab but not the rule check box, so a change to the rule is dropped on cancel.
void CLogDlg::OnCancel()
{
    CLoggingApp& app = LoggingApp();
    if (COrvaFieldDoc* doc = app.GetDoc())
        doc->UpdateAll(HINT_LOG_DIALOG_CLOSED, 0);
    app.WriteProfileInt(kTabKey, m_TabCtrl.GetCurSel());
    EndDialog(IDCANCEL);
    app.WriteEventLog(LoggingString(IDS_LOG_GPS_CANCELED));
}

// Logs no point itself; that is left to OnLogNow.
void CLogDlg::OnOK()
{
    LoggingApp().WriteProfileInt(kTabKey, m_TabCtrl.GetCurSel());
    CStackDialog::OnOK();
}
