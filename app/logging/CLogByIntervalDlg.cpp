/*
 * Logs points into one feature at a fixed time or distance while the dialog stays open. OnStart
 * logs the first point; after that OnTick drives a time run and the GPS hints in OnUpdate drive a
 * distance run, both through LogPoint. With a laser, a reader thread posts its shots to a window,
 * and they come back as a hint that logs the point with the measured distance. StopLogging ends a
 * run but keeps the dialog usable, while Shutdown also gives up the feature, the serial inputs and
 * the thread. The project serial taken with the target keeps points out of a project opened later.
 */
#include "logging/CLogByIntervalDlg.h"

#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const wchar_t kTypeKey[] = L"IntervalType";
const wchar_t kTimeKey[] = L"IntervalTimeS";
const wchar_t kDistKey[] = L"IntervalDistS";

// Returns the default only when no number can be read at the start of the text; anything after the
// number is ignored, so "2.5 s" gives 2.5 and "abc" the default.
double ParseReal(const CString& text, double def)
{
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.GetString(), &end);
    return end == text.GetString() ? def : value;
}

UINT UnitCaptionId(int unit)
{
    switch (unit)
    {
    case 0:
        return IDS_UNIT_SHORT_M;
    case 1:
    case 2:
        return IDS_UNIT_SHORT_FT;
    case 3:
        return IDS_CHAINS;
    case 4:
        return IDS_KM;
    default:
        return IDS_MILES;
    }
}
} // namespace

// Static, so ticking the box that stops the question also silences it for dialogs opened later in
// the same program run.
bool CLogByIntervalDlg::s_bAskLaserSilence = true;

BEGIN_MESSAGE_MAP(CLogByIntervalDlg, CStackDialog)
ON_BN_CLICKED(IDC_INT_START, &CLogByIntervalDlg::OnStart)
ON_BN_CLICKED(IDC_INT_PAUSE, &CLogByIntervalDlg::OnPause)
ON_BN_CLICKED(IDC_INT_LOG_HERE, &CLogByIntervalDlg::OnLogHere)
ON_BN_CLICKED(IDC_INT_LOG_SINGLE, &CLogByIntervalDlg::OnLogSinglePoint)
ON_BN_CLICKED(IDC_INT_ATTR, &CLogByIntervalDlg::OnAttributes)
ON_BN_CLICKED(IDC_INT_DISTANCE, &CLogByIntervalDlg::OnDistance)
ON_BN_CLICKED(IDC_INT_TIME, &CLogByIntervalDlg::OnTime)
ON_MESSAGE(WM_PRECISE_TIMER, &CLogByIntervalDlg::OnPreciseTick)
ON_MESSAGE(WM_LASER_SHOT, &CLogByIntervalDlg::OnLaserShotMessage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLogByIntervalDlg::CLogByIntervalDlg(CLogFeature feature, const CString& pointName, CWnd* parent)
    : CStackDialog(IDD_LOG_INTERVAL, parent), m_LastFixTime(CTime::GetCurrentTime()),
      m_FlushMark(m_LastFixTime)
{
    // In the initializer list m_FlushMark copies m_LastFixTime. Members are initialized in the
    // order of their declaration, so m_LastFixTime has to be declared first.
    RegisterLoggingResources();
    m_pOwnerWnd = this;
    SetCloseOnly();
    SetLogTarget(std::move(feature), pointName);
    m_LossOfGpsDlg.m_pOwner = this;
    m_UnstableSignalDlg.m_pOwner = this;
}

// A std::thread destroyed while still joinable ends the program, so the reader is joined here even
// if OnDestroy never ran. After an earlier stop the call does nothing.
CLogByIntervalDlg::~CLogByIntervalDlg()
{
    StopLaserThread();
}

// Takes over the feature and notes the serial of the project it belongs to. ProjectClosed compares
// against this serial, so feature and serial must be set together.
void CLogByIntervalDlg::SetLogTarget(CLogFeature feature, const CString& pointName)
{
    m_Feature = std::move(feature);
    m_strPointName = pointName;
    const COrvaFieldDoc* doc = LoggingApp().GetDoc();
    m_nProjectSerial = doc ? doc->GetProjectSerial() : 0;
}

void CLogByIntervalDlg::SetMapExtents(const CBoundingBox& box)
{
    m_Extents = box;
    m_bExtentsSet = true;
}

CTime CLogByIntervalDlg::Now() const
{
    return CTime::GetCurrentTime();
}

// OnTick counts each tick as one second, so the period has to stay at 1000 ms.
bool CLogByIntervalDlg::StartTickTimer()
{
    return m_Timer.Start(this, 1000) != 0;
}

void CLogByIntervalDlg::StopTickTimer()
{
    m_Timer.Stop();
}

// Restores the last interval settings, creates the map over its placeholder and starts the laser
// reader when one is configured. The type and m_dInterval are set before UpdateData(FALSE),
// because DoDataExchange chooses the field format by the type and shows m_dInterval.
BOOL CLogByIntervalDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CLoggingApp& app = LoggingApp();
    const CLoggingSettings settings = app.GetSettings();
    if (m_bWithOffset)
        SetWindowText(LoggingString(IDS_INTERVAL_WITH_OFFSET));
    m_bWarnMapLimit = settings.warnFullMapLogInterval;
    // Type 0 is a time run and 1 a distance run; any stored value other than 0 counts as distance.
    m_nIntervalType = app.GetProfileInt(kTypeKey, 1) == 0 ? 0 : 1;
    m_dTimeInterval = ParseReal(app.GetProfileString(kTimeKey, L"3.0"), 3.0);
    m_dDistInterval = ParseReal(app.GetProfileString(kDistKey, L"10.0"), 10.0);
    m_dInterval = m_nIntervalType == 0 ? m_dTimeInterval : m_dDistInterval;
    GetDlgItem(IDC_INT_PAUSE)->EnableWindow(FALSE);
    CheckDlgButton(IDC_INT_TIME, BST_UNCHECKED);
    CheckDlgButton(IDC_INT_DISTANCE, BST_UNCHECKED);
    EnableIdleControls(true);
    CheckDlgButton(m_nIntervalType == 0 ? IDC_INT_TIME : IDC_INT_DISTANCE, BST_CHECKED);
    UpdateData(FALSE);
    GetDlgItem(IDC_INT_START)->EnableWindow(TRUE);
    if (CWnd* single = GetDlgItem(IDC_INT_LOG_SINGLE))
        single->EnableWindow(TRUE);
    UpdateLabels();
    if (CWnd* placeholder = GetDlgItem(IDC_INT_MAP))
    {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_pMap = app.CreateIntervalMap(this, IDC_INT_MAP, rect);
        // The placeholder only lends its rectangle; at the bottom of the Z order it does not cover
        // the map.
        placeholder->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (m_pMap && m_bExtentsSet)
        m_pMap->SetExtents(m_Extents);
    // OnDestroy allows idling again, which also covers the early exit below.
    app.SetIdleAllowed(false);
    m_bUseLaser = settings.laserInterval && CLaserDevice::SupportsIntervalLogging(settings.laserModel);
    if (m_bUseLaser && !StartLaserThread())
    {
        // A laser on built-in Bluetooth is told why its port did not open.
        const CString reason = m_Laser.OpenFailureText();
        ShowMessage(reason.IsEmpty() ? LoggingString(IDS_LASER_INTERVAL_FAILED)
                                     : LoggingString(IDS_LASER_INTERVAL_FAILED) + L"\n\n" + reason,
                    MB_OK | MB_ICONEXCLAMATION);
        // Shutdown finds no running reader here, as StopLaserThread returns at once when the
        // thread was never started. The entry for an opened dialog is not written in this case.
        OnCancel();
        return TRUE;
    }
    app.WriteEventLog(LoggingString(IDS_LOG_INTERVAL_OPENED));
    return TRUE;
}

void CLogByIntervalDlg::UpdateLabels()
{
    SetDlgItemText(IDC_INT_SINCE, L"");
    SetDlgItemText(IDC_INT_TOTAL, L"");
    if (m_nIntervalType == 1)
    {
        SetDlgItemText(IDC_INT_LABEL_TOTAL, LoggingString(IDS_TOTAL_DIST));
        SetDlgItemText(IDC_INT_LABEL_SINCE, LoggingString(IDS_DIST_SINCE));
        SetDlgItemText(IDC_INT_UNIT,
                       LoggingString(UnitCaptionId(FoundationServices().GetDisplaySettings().nDistanceUnit)));
    }
    else
    {
        SetDlgItemText(IDC_INT_LABEL_TOTAL, LoggingString(IDS_TOTAL_TIME));
        SetDlgItemText(IDC_INT_LABEL_SINCE, LoggingString(IDS_TIME_SINCE));
        SetDlgItemText(IDC_INT_UNIT, LoggingString(IDS_SECONDS));
    }
}

// Covers the controls that change between an idle dialog and a run; Start, Pause and the
// single-point button are switched by the callers. The attribute button also needs a setting that
// asks for a name, attributes or a lake depth.
void CLogByIntervalDlg::EnableIdleControls(bool idle)
{
    const CLoggingSettings settings = LoggingApp().GetSettings();
    GetDlgItem(IDC_INT_VALUE)->EnableWindow(idle);
    GetDlgItem(IDC_INT_TIME)->EnableWindow(idle);
    GetDlgItem(IDC_INT_DISTANCE)->EnableWindow(idle);
    GetDlgItem(IDC_INT_LOG_HERE)->EnableWindow(!idle);
    GetDlgItem(IDC_INT_ATTR)
        ->EnableWindow(idle &&
                       (settings.askForPointName || settings.askForAttributes || settings.askForLakeDepth));
}

// The one interval field serves both run types, and its value is copied to the member of the
// current type. This happens when showing as well as when reading, so m_dInterval must already
// belong to m_nIntervalType: changing only the type from time to distance would store 3 seconds as
// a distance of 3.
void CLogByIntervalDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate)
        m_strPoints.Format(L"%d", m_nPoints);
    DDX_Text(pDX, IDC_INT_POINTS, m_strPoints);
    DDX_Text(pDX, IDC_INT_STATUS, m_strStatus);
    if (m_nIntervalType == 1)
    {
        // Leaving here keeps the last good distance when the field holds no usable one.
        if (!DDX_PositiveDistance(pDX, IDC_INT_VALUE, m_dInterval))
            return;
        m_dDistInterval = m_dInterval;
    }
    else
    {
        if (!DDX_Number(pDX, IDC_INT_VALUE, m_dInterval, 2))
            return;
        m_dTimeInterval = m_dInterval;
    }
    if (pDX->m_bSaveAndValidate)
        return;
    ShowProgress();
}

// Writes the progress fields one by one and leaves the interval field alone, so it can run on each
// GPS fix while the user is typing. When a distance run is paused the last shown distances stay,
// because they are recomputed only while a run is active.
void CLogByIntervalDlg::ShowProgress()
{
    m_strPoints.Format(L"%d", m_nPoints);
    SetDlgItemText(IDC_INT_POINTS, m_strPoints);
    SetDlgItemText(IDC_INT_STATUS, m_strStatus);
    if (m_nIntervalType == 1)
    {
        if (m_bFirstPoint)
            m_dShownTotal = m_dShownSince = 0.0;
        else if (m_bActive)
        {
            CGeoPosition current = CGeoPosition::FromGeographic(m_CurLon, m_CurLat, m_CurAlt);
            // Both are straight-line distances, not the length of the path: walking 30 m out and
            // back to the start shows a total of 0.
            m_dShownTotal = CGeoPosition::HorizontalDistance(m_StartPos, current);
            m_dShownSince = CGeoPosition::HorizontalDistance(m_LastLoggedPos, current);
        }
        CDataExchange dx(this, FALSE);
        DDX_NonNegativeDistance(&dx, IDC_INT_TOTAL, m_dShownTotal);
        DDX_NonNegativeDistance(&dx, IDC_INT_SINCE, m_dShownSince);
    }
    else
    {
        SetDlgItemText(IDC_INT_TOTAL, FormatDuration(m_nTotalSeconds, false));
        // With 45 seconds counted and the last point at second 42 this shows 3 seconds.
        SetDlgItemText(IDC_INT_SINCE, FormatDuration(m_nTotalSeconds - m_nLastLogSecond, false));
    }
}

// Only the value of the current type is written, so the stored value of the other type survives.
// OnInitDialog reads the text back through ParseReal.
void CLogByIntervalDlg::SaveIntervalSettings()
{
    CLoggingApp& app = LoggingApp();
    app.WriteProfileInt(kTypeKey, m_nIntervalType);
    CString value;
    value.Format(L"%lf", m_nIntervalType == 0 ? m_dTimeInterval : m_dDistInterval);
    app.WriteProfileString(m_nIntervalType == 0 ? kTimeKey : kDistKey, value);
}

// Begins or resumes a run. m_nTotalSeconds is not reset here, so the total time goes on from where
// a pause left it. The first point is logged at once, before the timer starts, and LogPoint may
// end the dialog, so nothing more is done when m_bEndedItself is set.
void CLogByIntervalDlg::OnStart()
{
    if (!UpdateData(TRUE))
        return;
    CLoggingApp& app = LoggingApp();
    const CLoggingSettings settings = app.GetSettings();
    if (m_bWarnMapLimit)
    {
        CString text;
        text.Format(LoggingString(IDS_MAP_LIMITED), 5.0);
        text += LoggingString(settings.fullMap ? IDS_MAP_OVERRIDDEN : IDS_MAP_CAN_OVERRIDE);
        text += LoggingString(IDS_MAP_MINIMAL_NMEA);
        // A negative answer means the box was ticked; it turns the notice off for this dialog
        // object.
        if (ShowMessageDontAskTicked(text, MB_OK | MB_ICONEXCLAMATION) < 0)
            m_bWarnMapLimit = 0;
    }
    if (!settings.fullMap && m_pMap)
    {
        // A point run every 3 seconds that asks for names or attributes gets limit 2; the same run
        // at 5 seconds, or a distance run, gets limit 1.
        const bool off = m_nIntervalType == 0 && m_dTimeInterval < 5.0 && m_Feature &&
                         m_Feature->m_nKind == UDF_KIND_POINT &&
                         (settings.askForAttributes || settings.askForPointName);
        m_pMap->SetDisplayLimit(off ? 2 : 1);
    }
    if (m_Feature)
        m_strFeatureType = m_Feature->m_strName;
    GetDlgItem(IDC_INT_PAUSE)->EnableWindow(TRUE);
    GetDlgItem(IDC_INT_START)->EnableWindow(FALSE);
    if (CWnd* single = GetDlgItem(IDC_INT_LOG_SINGLE))
        single->EnableWindow(FALSE);
    m_bActive = 1;
    EnableIdleControls(false);
    SaveIntervalSettings();
    m_FlushMark = Now();
    const bool first = LogPoint(false);
    if (m_bEndedItself)
        return;
    if (m_nIntervalType == 0)
    {
        if (m_bTimerRunning)
            StopTickTimer();
        m_bTimerRunning = false;
        // All marks start at the current second, so time spent paused counts neither toward the
        // next point nor toward the laser warning.
        m_nLastLaserWarnSecond = m_nLastLogSecond = m_nLastTriggerSecond = m_nTotalSeconds;
        UpdateData(FALSE);
        if (!StartTickTimer())
        {
            ShowMessage(LoggingString(IDS_TIMER_FAILED), MB_OK | MB_ICONEXCLAMATION);
            // Without ticks nothing more would be logged: the run stops here.
            StopLogging();
            return;
        }
        m_bTimerRunning = true;
    }
    else if (first)
        m_bDistanceRunStarted = 1;
}

void CLogByIntervalDlg::OnPause()
{
    StopLogging();
}

LRESULT CLogByIntervalDlg::OnPreciseTick(WPARAM, LPARAM)
{
    OnTick();
    return 0;
}

// Counts the second even without a GPS position, so the total time includes gaps in reception;
// only logging waits for a valid position.
void CLogByIntervalDlg::OnTick()
{
    ++m_nTotalSeconds;
    if (m_bActive && m_bGpsValid)
    {
        const int interval = static_cast<int>(m_dTimeInterval);
        // The fraction is cut off, so 3.7 logs every 3 ticks. The trigger mark moves only after
        // LogPoint succeeds: a point that fails at second 3 is tried again at second 4, and the
        // next one is then due at 7.
        if (m_nTotalSeconds - m_nLastTriggerSecond >= interval && LogPoint(false))
        {
            m_nLastTriggerSecond = m_nTotalSeconds;
            if (m_bUseLaser)
            {
                // With a laser the point is counted when its shot arrives, so m_nLastLogSecond
                // stands still while the laser is silent. With an interval of 3 and all marks at
                // 0, second 3 passes quietly, second 6 asks, and second 9 does not, being only 3
                // seconds after the warning.
                if (m_nTotalSeconds - m_nLastLogSecond >= 2 * interval &&
                    m_nTotalSeconds - m_nLastLaserWarnSecond >= 2 * interval)
                {
                    PromptLaserNoResponse();
                    // Read again after the prompt returns, so seconds counted while the question
                    // was open do not bring the next one forward.
                    m_nLastLaserWarnSecond = m_nTotalSeconds;
                }
            }
            else
            {
                m_nLastLogSecond = m_nTotalSeconds;
                m_strPoints.Format(L"%d", m_nPoints);
                SetDlgItemText(IDC_INT_POINTS, m_strPoints);
            }
        }
    }
    SetDlgItemText(IDC_INT_TOTAL, FormatDuration(m_nTotalSeconds, false));
    SetDlgItemText(IDC_INT_SINCE, FormatDuration(m_nTotalSeconds - m_nLastLogSecond, false));
}

void CLogByIntervalDlg::PromptLaserNoResponse()
{
    if (!s_bAskLaserSilence)
        return;
    // The ticks go on while the question is up: a silent laser asks once, not once a tick, and
    // the ticks that find it still silent meanwhile have nothing to add to the question.
    m_LaserSilenceBoxes.Open(
        [this]
        {
            // The sign of the answer carries the tick in the don't-ask box and its size the
            // button: -6 is a ticked box with Yes, since IDYES is 6. The tick is stored whichever
            // button was pressed.
            const int answer =
                ShowMessageDontAsk(true, LoggingString(IDS_LASER_NO_RESPONSE), MB_YESNO | MB_ICONEXCLAMATION,
                                   LoggingString(IDS_STOP), LoggingString(IDS_CONTINUE));
            if (answer < 0)
                s_bAskLaserSilence = false;
            if (std::abs(answer) == IDYES)
                StopLogging();
        });
}

// Receives the application's broadcasts. Fixes refresh the current position and may trigger a
// distance point, lost reception may open the warning, and a laser shot logs the point that OnTick
// asked for. Hints that arrive while there is no window are dropped.
void CLogByIntervalDlg::OnUpdate(UINT hint, LPARAM data)
{
    if (!GetSafeHwnd())
        return;
    switch (hint)
    {
    case HINT_COORDSYS_CHANGED:
        UpdateData(FALSE);
        break;
    case HINT_GPS_DATA:
    {
        CLogFix fix;
        if (!ReadLogFix(data, fix) || !fix.valid)
            break;
        m_bGpsValid = 1;
        m_LastFixTime = Now();
        m_CurLon = fix.longitude;
        m_CurLat = fix.latitude;
        m_CurAlt = fix.altitude;
        m_dPdop = fix.pdop;
        m_dHdop = fix.hdop;
        m_dVdop = fix.vdop;
        m_d3dError = fix.posError;
        m_dHorzError = fix.horzError;
        m_dVertError = fix.vertError;
        m_dSnr = fix.snr;
        m_FixTime = fix.time;
        m_nFixQuality = fix.quality;
        m_bFewSatellites = fix.satsUsed < 4;
        // In an offset run a previous latitude of zero means that no earlier position is stored
        // yet. The first fix only fills it, so that a later fix has a position to be compared
        // with.
        if (m_bWithOffset && std::fabs(m_PrevLat) < 1e-12)
        {
            m_PrevLat = m_CurLat;
            m_PrevLon = m_CurLon;
            m_PrevAlt = m_CurAlt;
            break;
        }
        // A distance run whose first point waited for a direction of travel starts with it.
        if (m_nIntervalType == 1 && m_bActive && !m_bDistanceRunStarted && m_bAwaitingDirection)
        {
            if (LogPoint(false))
                m_bDistanceRunStarted = 1;
        }
        else if (m_nIntervalType == 1 && m_bDistanceRunStarted)
        {
            CGeoPosition current = CGeoPosition::FromGeographic(m_CurLon, m_CurLat, m_CurAlt);
            // The distance is tested only when a fix arrives: with an interval of 10, fixes at 4,
            // 8 and 12 from the last point log at 12, not at exactly 10.
            if (CGeoPosition::HorizontalDistance(m_LastLoggedPos, current) >= m_dInterval)
                LogPoint(false);
        }
        m_strStatus = LoggingApp().FormatGpsQuality(data);
        // Not the whole dialog data: the interval field keeps what the user is typing in it.
        ShowProgress();
        m_LossOfGpsDlg.Close();
        break;
    }
    case HINT_GPS_LOST:
        m_bGpsValid = 0;
        m_strStatus.Empty();
        ShowProgress();
        // CTime counts whole seconds, so the difference has to reach 2 before the warning opens.
        // It appears only during a run and not a second time while already shown.
        if ((m_bTimerRunning || m_bDistanceRunStarted) && (Now() - m_LastFixTime).GetTotalSeconds() > 1 &&
            !m_LossOfGpsDlg.m_bShown)
            m_LossOfGpsDlg.Show(this);
        break;
    case HINT_LASER_SHOT:
    {
        const auto* shot = reinterpret_cast<const CLaserShot*>(data);
        if (shot && m_bActive && m_bGpsValid && shot->m_DistanceValid)
        {
            // Set before LogPoint so that the point is logged with the distance of this shot.
            m_dLaserDistance = shot->GetDistance();
            if (LogPoint(true))
            {
                // Moving the mark here is what keeps the silence check in OnTick from asking while
                // shots keep coming.
                m_nLastLogSecond = m_nTotalSeconds;
                m_strPoints.Format(L"%d", m_nPoints);
                SetDlgItemText(IDC_INT_POINTS, m_strPoints);
            }
        }
        break;
    }
    default:
        break;
    }
}

// Ends the run but not the dialog: the feature, the laser thread and the counters stay, so OnStart
// can resume. The flags are cleared before anything else, and the call does no harm when nothing
// is running, so the other ways of ending a run can use it freely.
void CLogByIntervalDlg::StopLogging()
{
    m_bActive = 0;
    m_bDistanceRunStarted = 0;
    if (m_bTimerRunning)
        StopTickTimer();
    m_bTimerRunning = false;
    // A shot asked for but not yet triggered is withdrawn, so the reader sends no pulse for a run
    // that has ended.
    if (m_bUseLaser)
        m_bShotRequested = false;
    if (GetSafeHwnd())
    {
        EnableIdleControls(true);
        GetDlgItem(IDC_INT_START)->EnableWindow(TRUE);
        if (CWnd* single = GetDlgItem(IDC_INT_LOG_SINGLE))
            single->EnableWindow(TRUE);
        GetDlgItem(IDC_INT_PAUSE)->EnableWindow(FALSE);
        if (m_nPoints > 0)
            SetDlgItemText(IDC_INT_START, LoggingString(IDS_RESTART));
    }
    if (m_pMap)
        m_pMap->SetDisplayLimit(0);
    if (COrvaFieldDoc* doc = LoggingApp().GetDoc())
    {
        // What was logged goes to the disk (each record was flushed as it was appended); a flush
        // that fails is said by the file itself, and nothing after this relies on it.
        [[maybe_unused]] const bool flushed = doc->m_UdfFile.Flush();
    }
}

void CLogByIntervalDlg::OnLogHere()
{
    LogPoint(false);
}

// Logging a single point uses the document's log target, so a run is stopped first and the target
// is saved around the call. Resuming goes through OnStart, which logs a first point again at once.
void CLogByIntervalDlg::OnLogSinglePoint()
{
    const bool wasRunning = m_bActive != 0;
    if (wasRunning)
        StopLogging();
    CLoggingApp& app = LoggingApp();
    COrvaFieldDoc* doc = app.GetDoc();
    // Put back as the document still has it: a handler may have deleted the line or opened
    // another project meanwhile.
    const CSavedLogTarget kept = doc ? doc->SaveLogTarget() : CSavedLogTarget();
    app.RunLogAPoint();
    if (doc)
        doc->RestoreLogTarget(kept);
    if (wasRunning)
        OnStart();
}

void CLogByIntervalDlg::OnAttributes()
{
    CLoggingApp& app = LoggingApp();
    COrvaFieldDoc* doc = app.GetDoc();
    int mode = -1;
    // Mode 0 is switched to 1 only while the attributes are entered; any other mode is left alone,
    // and mode stays -1 so that nothing is put back.
    if (doc && doc->m_LogTarget.m_nMode == 0)
    {
        mode = 0;
        doc->m_LogTarget.m_nMode = 1;
    }
    if (m_Feature)
        app.EnterFeatureAttributes(m_Feature.Get(), m_strPointName);
    // Only the mode set here goes back: the dialog or a handler may have changed the target since.
    if (doc && mode == 0 && doc->m_LogTarget.m_nMode == 1)
        doc->m_LogTarget.m_nMode = 0;
    m_bRegisterRecent = 1;
}

// The type is changed before the value, and m_dInterval is then loaded from the distance member,
// so each type keeps its own interval when the user switches back and forth. OnTime does the same
// for seconds.
void CLogByIntervalDlg::OnDistance()
{
    m_nIntervalType = 1;
    UpdateLabels();
    m_dInterval = m_dDistInterval;
    CDataExchange dx(this, FALSE);
    DDX_PositiveDistance(&dx, IDC_INT_VALUE, m_dInterval);
}

void CLogByIntervalDlg::OnTime()
{
    m_nIntervalType = 0;
    UpdateLabels();
    m_dInterval = m_dTimeInterval;
    CDataExchange dx(this, FALSE);
    DDX_Number(&dx, IDC_INT_VALUE, m_dInterval, 2);
}

// Saves the interval and leaves the dialog open; during a run it does nothing. A distance that
// cannot be read is reported and nothing is saved.
void CLogByIntervalDlg::OnOK()
{
    if (m_bActive)
        return;
    if (m_nIntervalType == 1)
    {
        double distance = 0.0;
        CDataExchange dx(this, TRUE);
        if (!DDX_PositiveDistance(&dx, IDC_INT_VALUE, distance))
        {
            ShowMessage(LoggingString(IDS_VALID_DISTANCE), MB_OK);
            return;
        }
        m_dDistInterval = m_dInterval = distance;
        SetDlgItemText(IDC_INT_VALUE, FormatDistance(distance, 2, true));
    }
    SaveIntervalSettings();
}

// Shutdown comes first, so the timer and the reader thread are stopped before the modal loop ends.
void CLogByIntervalDlg::OnCancel()
{
    Shutdown();
    EndDialog(IDCANCEL);
    LoggingApp().WriteEventLog(LoggingString(IDS_LOG_INTERVAL_CANCELED));
}

// Also true when another project has been opened since, because its serial differs from the one
// SetLogTarget kept.
bool CLogByIntervalDlg::ProjectClosed()
{
    const COrvaFieldDoc* doc = LoggingApp().GetDoc();
    return !doc || doc->GetProjectSerial() != m_nProjectSerial;
}

CFeatureType* CLogByIntervalDlg::FindFeatureType()
{
    // The points go into the project the run began in: another one opened meanwhile (by a
    // resident script's handler) may have a type of the same name, and gets none of them.
    if (ProjectClosed())
        return nullptr;
    CFeatureType* type = nullptr;
    // The type is looked up by name on each call and no pointer is kept, so a type that was
    // replaced or removed during the run is noticed.
    if (m_strFeatureType.IsEmpty() || !GetProjectApp().m_Features.Lookup(m_strFeatureType, type) || !type)
        return nullptr;
    // A type of the right name is still refused when its definition no longer fits the feature
    // being logged.
    if (m_Feature && !type->IsCompatibleWith(m_Feature.Get()))
        return nullptr;
    return type;
}

// Stops the run before showing the message, because ticks and fixes go on arriving while the
// message is open and must not log.
void CLogByIntervalDlg::EndForFeatureTypeGone()
{
    StopLogging();
    CString text;
    if (ProjectClosed())
        text = LoggingString(IDS_INTERVAL_PROJECT_CLOSED);
    else
        text.Format(LoggingString(IDS_FEATURE_TYPE_GONE), m_strFeatureType.GetString());
    // Set before the message so that OnStart, which may be waiting for LogPoint to return, does
    // not start a timer afterwards.
    m_bEndedItself = true;
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    // The dialog may have been closed while the message was up; ContinueModal tells whether its
    // modal loop still runs, so it is not ended twice.
    if (GetSafeHwnd() && ContinueModal())
        OnCancel();
}

// Releases what the run holds. Serial inputs are found through the type name, so m_strFeatureType
// must still be set, and a dialog that never started a run has none to release. The flags are
// cleared before the feature is reset, so a late tick or fix no longer tries to log into it.
void CLogByIntervalDlg::Shutdown()
{
    CLoggingApp& app = LoggingApp();
    // The serial inputs the run's points subscribed belong to the library's definition of the
    // type as it is now; one that left the library unsubscribes when it is freed.
    CFeatureType* type = nullptr;
    if (!m_strFeatureType.IsEmpty() && GetProjectApp().m_Features.Lookup(m_strFeatureType, type) && type)
        for (const CAttributeDef* def : type->m_Attributes)
            if (def && def->HasSerialInput())
                app.DeactivateSerialInput(def);
    m_bActive = 0;
    if (m_bTimerRunning)
        StopTickTimer();
    m_bTimerRunning = false;
    m_bDistanceRunStarted = 0;
    COrvaFieldDoc* doc = app.GetDoc();
    // The record the view made is the dialog's until the document holds it: one that was never
    // logged is freed here; a feature that has points logged into it is the document's.
    m_Feature.Reset();
    if (doc)
    {
        // Each record was flushed as it was appended; a flush that fails is said by the file
        // itself, and nothing after this relies on it.
        [[maybe_unused]] const bool flushed = doc->m_UdfFile.Flush();
    }
    if (m_bUseLaser)
        StopLaserThread();
}

// Stops the reader while the window still exists, since it may be the target of the posted shots.
// The two warning windows are destroyed here as well if they were created.
void CLogByIntervalDlg::OnDestroy()
{
    StopLaserThread();
    if (m_LossOfGpsDlg.GetSafeHwnd())
        m_LossOfGpsDlg.DestroyWindow();
    if (m_UnstableSignalDlg.GetSafeHwnd())
        m_UnstableSignalDlg.DestroyWindow();
    CStackDialog::OnDestroy();
    LoggingApp().SetIdleAllowed(true);
}

// ---------------------------------------------------------------------------------------------
// The laser reader thread: RTS raised once; then one measurement per pass (500 ms read time-out)
// until the stop flag is set; every valid shot is posted as a heap copy, and a requested shot is
// triggered with an RTS pulse.

bool CLogByIntervalDlg::StartLaserThread()
{
    // Calling it again while the reader runs succeeds without opening the device twice.
    if (m_bLaserThread)
        return true;
    const CLoggingSettings settings = LoggingApp().GetSettings();
    // The laser cannot share the port with the GPS receiver, unless the GPS is switched off in the
    // settings.
    if (settings.laserPort == settings.gpsPort && !settings.noGps)
    {
        ShowMessage(LoggingString(IDS_LASER_SAME_PORT), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!m_Laser.Open(settings.laserModel, settings.laserBaud, settings.laserPort, settings.laserBluetooth,
                      settings.laserBluetoothText))
        return false;
    // The reader looks at the stop flag only between reads, so this time-out bounds how long
    // StopLaserThread waits in its join.
    m_Laser.m_SerialPort.SetReadTimeout(500);
    HWND main = LoggingApp().GetMainWindow();
    // The main window receives the shots when there is one; otherwise they come to this dialog and
    // OnLaserShotMessage handles them.
    m_hShotTarget = main ? main : GetSafeHwnd();
    // Cleared before the thread exists; a flag left from an earlier stop would end the new reader
    // at once.
    m_bLaserStop = false;
    try
    {
        m_LaserThread = std::thread([this] { LaserReadThread(); });
    }
    catch (const std::system_error&)
    {
        // The device was opened above, and StopLaserThread does nothing while m_bLaserThread is
        // false, so it has to be closed here.
        m_Laser.Close();
        return false;
    }
    m_bLaserThread = true;
    return true;
}

// Runs on the reader thread and touches no window; shots leave it only as posted messages. The
// line buffer lives outside the loop, so a line that arrives in pieces can be completed by a later
// read.
void CLogByIntervalDlg::LaserReadThread()
{
    m_Laser.RaiseRts();
    CLaserLineBuffer pending;
    const bool abort = false;
    while (!m_bLaserStop)
    {
        CLaserShot shot;
        if (m_Laser.ReadMeasurement(pending, shot, &abort) && shot.m_DistanceValid)
        {
            auto* bytes = new (std::nothrow) unsigned char[sizeof(CLaserShot)];
            if (!bytes)
                break;
            // A bytewise copy, so CLaserShot has to stay trivially copyable.
            std::memcpy(bytes, &shot, sizeof(CLaserShot));
            // A posted copy belongs to the window that receives it; only when posting fails is it
            // still ours to free.
            if (!::PostMessage(m_hShotTarget, WM_LASER_SHOT, reinterpret_cast<WPARAM>(bytes), 0))
                delete[] bytes;
        }
        // The exchange takes the request and clears it in one step, so several requests made
        // during one read give a single pulse.
        if (m_bShotRequested.exchange(false))
            m_Laser.PulseRts();
    }
}

// Safe to call repeatedly: Shutdown, OnDestroy and the destructor all end here, and only the first
// call after a start does the work.
void CLogByIntervalDlg::StopLaserThread()
{
    if (!m_bLaserThread)
        return;
    // The reader leaves the device (at most one read time-out) before the device is closed; a
    // line waiting for its message box is not shown.
    m_bLaserStop = true;
    m_Laser.StopPrompts();
    if (m_LaserThread.joinable())
        m_LaserThread.join();
    m_bLaserThread = false;
    m_Laser.Close();
}

// Takes ownership of the posted copy and frees it on return, so listeners may use the shot only
// during the broadcast and must copy what they want to keep.
LRESULT CLogByIntervalDlg::OnLaserShotMessage(WPARAM wParam, LPARAM)
{
    // Without a main window the dialog turns its reader's shots into hint 25 itself.
    std::unique_ptr<unsigned char[]> bytes(reinterpret_cast<unsigned char*>(wParam));
    if (bytes)
        BroadcastUpdate(HINT_LASER_SHOT, reinterpret_cast<LPARAM>(bytes.get()));
    return 0;
}
