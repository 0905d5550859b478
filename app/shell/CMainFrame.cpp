/*
 * Receives what worker threads, timers and other programs send to the frame window and passes it
 * on, mainly as hints to the active document. A message with a heap payload hands ownership to its
 * handler, which wraps it in a unique_ptr, lends the pointer for the duration of the hint or call
 * and frees it on return. Positions arriving by WM_COPYDATA are parsed and posted back to the
 * frame as WM_GPS_NEW_DATA, so they take the same path as the receiver's fixes. Two GPS timers and
 * the fix handler share the timed-out flag and the application's GPS state, which also drives the
 * spoken announcements. The rest lays out the view above the command bars and serves their toggles
 * and drop-down menus.
 */
#include "shell/CMainFrame.h"

#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/CopyDataRecords.h"

#include "foundation/AppHelpers.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/MessageDialogs.h"
#include "foundation/CPowerNotify.h"
#include "gps/GPSMessages.h"
#include "gps/CGPSEngine.h"
#include "mapcontrol/CMapControl.h"
#include "shell/ShellHints.h"
#include "res/ShellRes.h"
#include "ui/Publish.h"
#include "ui/Sound.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr UINT_PTR kWatchdogTimer = 666;
// Restarted only by a new position, whereas the watchdog above is restarted by every fix record,
// even one without a position.
constexpr UINT_PTR kDataTimeoutTimer = 669;
constexpr UINT_PTR kMacroTimer = 77;
constexpr UINT_PTR kScreenshotTimer = 9001;
constexpr UINT_PTR kNoticeTimer = 670;
constexpr UINT WM_BASEMAP_PASS = 0x8064;
constexpr UINT WM_RASTER_PASS = 0x8067;
constexpr UINT WM_LASER_SHOT = 0x8066;
constexpr UINT WM_SERIAL_LINE = 0x806A;
constexpr UINT kDialogsClosedMessage = 0x8006;
constexpr UINT WM_SETTINGS_MESSAGE = 0x3FF;

// Dereferences the application pointer without a test, so it is only for code that runs while the
// application object exists. PreCreateWindow tests GetOrvaApp() itself instead.
COrvaFieldApp& App()
{
    return *GetOrvaApp();
}

// The messages that the receiver, laser and serial-port threads post to the frame carry memory
// of their own, which the frame's handler frees. Each kind with the way its payload is freed, for
// the messages the frame will never handle once its window goes.
template <class T> void FreePayload(WPARAM payload)
{
    delete reinterpret_cast<T*>(payload);
}
// The laser shot is an array of bytes, so it needs delete[]; FreePayload's plain delete would not
// match the way OnLaserShot releases the same memory.
void FreeShotPayload(WPARAM payload)
{
    delete[] reinterpret_cast<unsigned char*>(payload);
}
// Pairs a message number, used as the PeekMessage filter in OnDestroy, with the function that
// frees the WPARAM of that message.
struct PostedPayload
{
    UINT message;
    void (*free)(WPARAM);
};
// A new message whose handler frees its WPARAM needs a row here too, or the ones still queued when
// the window goes are leaked. Messages that carry a plain number, such as the raster pass, must
// stay out: their WPARAM is not a pointer.
const PostedPayload kPostedPayloads[] = {
    {WM_GPS_NEW_DATA, FreePayload<CGPSData>},
    {WM_GPS_RAW_DATA, FreePayload<CGPSDataRaw>},
    {WM_GPS_EPHEMERIS, FreePayload<CGPSDataEphemeris>},
    {WM_GPS_BINARY, FreePayload<CGPSBinaryMessage>},
    {WM_GPS_RAW_SENTENCE, FreePayload<CString>},
    {WM_GPS_NOTICE, FreePayload<CString>},
    {WM_LASER_SHOT, FreeShotPayload},
    {WM_SERIAL_LINE, FreePayload<CString>},
};
} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_COPYDATA()
ON_COMMAND(ID_RAW_GPS_LOG, &CMainFrame::OnRawGpsLog)
ON_UPDATE_COMMAND_UI(ID_RAW_GPS_LOG, &CMainFrame::OnUpdateRawGpsLog)
ON_COMMAND(ID_SETTINGS_APPLIED, &CMainFrame::OnSettingsApplied)
ON_COMMAND(ID_TOGGLE_MODEBAR, &CMainFrame::OnToggleModeBar)
ON_COMMAND(ID_TOGGLE_ZOOMBAR, &CMainFrame::OnToggleZoomBar)
ON_COMMAND(ID_EXPORT, &CMainFrame::OnExport)
ON_MESSAGE(WM_ENTERMENULOOP, &CMainFrame::OnEnterMenuLoop)
ON_MESSAGE(WM_EXITMENULOOP, &CMainFrame::OnExitMenuLoop)
ON_MESSAGE(WM_GPS_NEW_DATA, &CMainFrame::OnGpsNewData)
ON_MESSAGE(WM_GPS_RAW_SENTENCE, &CMainFrame::OnRawText)
ON_MESSAGE(WM_GPS_RAW_DATA, &CMainFrame::OnRawMeasurements)
ON_MESSAGE(WM_GPS_EPHEMERIS, &CMainFrame::OnEphemeris)
ON_MESSAGE(WM_GPS_BINARY, &CMainFrame::OnBinaryMessage)
ON_MESSAGE(WM_GPS_NOTICE, &CMainFrame::OnGpsNotice)
ON_MESSAGE(WM_BASEMAP_PASS, &CMainFrame::OnBasemapPass)
ON_MESSAGE(WM_RASTER_PASS, &CMainFrame::OnRasterPass)
ON_MESSAGE(WM_LASER_SHOT, &CMainFrame::OnLaserShot)
ON_MESSAGE(WM_SERIAL_LINE, &CMainFrame::OnSerialLine)
ON_MESSAGE(kDialogsClosedMessage, &CMainFrame::OnDialogsClosed)
ON_MESSAGE(WM_SETTINGS_MESSAGE, &CMainFrame::OnSettingsMessage)
ON_MESSAGE(WM_ORVA_ACTIVATE, &CMainFrame::OnActivateRequest)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_pLastFix(std::make_unique<CGPSData>()) {}

CMainFrame::~CMainFrame()
{
    // Clears the target only while it is still this window, so a handle registered by another
    // window is kept.
    if (GpsGetMainWindow() == m_hWnd)
        GpsSetMainWindow(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // The class name must be in place before the base class sees cs; without an application object
    // the caller's class name stays.
    if (COrvaFieldApp* app = GetOrvaApp())
        cs.lpszClass = app->m_WindowClassName;
    return CFrameWnd::PreCreateWindow(cs);
}

// Registers the window as the GPS target only after the base class has created it. The bars are
// initialised before their features are switched, and the watchdogs start even if no receiver is
// running, because OnTimer ignores them while the engine is inactive. Returning -1 makes window
// creation fail.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    COrvaFieldApp& app = App();
    SetWindowText(L"ORVA Varira");
    GpsSetMainWindow(m_hWnd);
    m_ModeBar.Init(this);
    m_ModeBar.ShowModeBarFeature(app.m_ShowModeBar);
    m_ModeBar.ShowZoomBarFeature(app.m_ShowZoomBar);
    RestartGpsWatchdogs();
    m_GpsTimedOut = false;
    // Other programs find the main window (single instance, WM_COPYDATA positions).
    if (AfxPublishWindow(m_hWnd))
        AfxAllowRemoteMessage(m_hWnd, WM_ORVA_ACTIVATE);
    return 0;
}

// SetTimer with an id already in use replaces that timer, so calling this again starts both
// periods afresh. The data timeout is held in seconds: 15 becomes 15 * 1000 = 15000 ms.
void CMainFrame::RestartGpsWatchdogs()
{
    SetTimer(kWatchdogTimer, 20000, nullptr);
    SetTimer(kDataTimeoutTimer, static_cast<UINT>(App().m_GpsTimeout) * 1000u, nullptr);
}

// The order matters: the engine and the passes are stopped and the GPS target is cleared first,
// and the queue is emptied afterwards, because a payload posted after the drain would find no one
// to free it. The drain also needs m_hWnd, so it comes before the base class call.
void CMainFrame::OnDestroy()
{
    App().m_GpsEngine.Stop();
    EndProgramPasses(App());
    if (GpsGetMainWindow() == m_hWnd)
        GpsSetMainWindow(nullptr);
    // What the threads posted that this window will never handle is freed here, every kind.
    MSG msg;
    // Minimum and maximum filter are the same number, so each inner loop removes just one kind and
    // the payload is freed with the function that fits it.
    for (const PostedPayload& kind : kPostedPayloads)
        while (::PeekMessage(&msg, m_hWnd, kind.message, kind.message, PM_REMOVE))
            kind.free(msg.wParam);
    CFrameWnd::OnDestroy();
}

// The base class lays out first and the view is then moved over its result. Without a view or
// without bar 0 the base layout stands.
void CMainFrame::RecalcLayout(BOOL bNotify)
{
    CFrameWnd::RecalcLayout(bNotify);
    m_ModeBar.Layout();
    // The view takes the client area above the stacked bars.
    CView* view = GetActiveView();
    if (!view || !m_ModeBar.GetBar(0))
        return;
    CRect client;
    GetClientRect(&client);
    int bottom = client.bottom;
    // Finds the highest top edge among the bars. With bar 0 at y = 294 and a visible bar 1 at y =
    // 268, bottom ends as 268 and the view gets rows 0 to 267. Bar 0 counts whatever its
    // visibility flag says; the other two count only when visible.
    for (int i = 0; i < 3; ++i)
    {
        CDialogCommandBar* bar = m_ModeBar.GetBar(i);
        if (!bar || (i > 0 && !m_ModeBar.m_bVisible[i]))
            continue;
        CRect r;
        bar->GetWindowRect(&r);
        ScreenToClient(&r);
        bottom = std::min(bottom, static_cast<int>(r.top));
    }
    // Bars that reach above the client area would make the height negative; it is held at 0.
    view->MoveWindow(0, 0, client.Width(), std::max(0, bottom), TRUE);
}

void CMainFrame::Hint(UINT hint, LPARAM data)
{
    ShellHint(hint, data);
}

// Works in a fixed order: restart the timers, downgrade the fix if positions have timed out, write
// the event log, update the GPS state, then send the hint and announce. Log and lost hint both
// depend on the state before this fix, so the state may change only after the log was written.
LRESULT CMainFrame::OnGpsNewData(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CGPSData> fix(reinterpret_cast<CGPSData*>(wParam));
    if (!fix)
        return 0;
    COrvaFieldApp& app = App();
    // While idling is not allowed, each fix injects a key release with no press before it, flagged
    // silent.
    if (!app.m_IdleAllowed)
        ::keybd_event(0x73, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    KillTimer(kWatchdogTimer);
    SetTimer(kWatchdogTimer, 20000, nullptr);
    // A record without a fix must not count as a position, or it would restart the data timeout
    // below.
    if (fix->m_nQuality == 0)
        fix->m_bNewPosition = false;
    if (fix->m_bNewPosition)
    {
        KillTimer(kDataTimeoutTimer);
        SetTimer(kDataTimeoutTimer, static_cast<UINT>(app.m_GpsTimeout) * 1000u, nullptr);
        m_GpsTimedOut = false;
    }
    // After a timeout the records are shown as having no signal until one brings a new position. A
    // record with quality 4 but no new position, for example, becomes quality 0 here and takes the
    // lost branch below.
    if (m_GpsTimedOut)
    {
        fix->m_nQuality = 0;
        fix->m_nSatsUsed = 0;
    }
    // Arms the watchdog branch of OnTimer, which stays quiet until some data has come.
    app.m_GpsEngine.m_bGotData = true;
    if (app.GetActiveDoc())
    {
        if (fix->m_nQuality == 0)
        {
            // State 2 means the loss is already known, so the log gets one entry for each loss
            // seen here, not one for each record.
            if (app.m_GpsState != 2)
            {
                CString text;
                text.LoadString(IDS_EVENT_GPS_LOST);
                app.WriteEventLog(text);
            }
        }
        else if (app.m_LastFixTime < std::time(nullptr) - app.m_EventLogInterval)
        {
            // Limits position entries to the log interval. With an interval of 60 and the last
            // entry at 1000, a fix at 1060 is skipped, as 1000 < 1000 is false, and one at 1061 is
            // logged.
            app.m_LastFixTime = std::time(nullptr);
            CString text;
            text.Format(L"GPS Lat%.6f Lon%.6f", fix->m_dLatitude, fix->m_dLongitude);
            app.WriteEventLog(text);
        }
        // Reduces the quality to the three states that AnnounceGpsState uses as an index: 0
        // corrected, 1 uncorrected, 2 no signal. Qualities 2 and 9 count as corrected. A value not
        // listed, such as 11, leaves the previous state as it was.
        switch (fix->m_nQuality)
        {
        case 0:
            // OnTimer may have set state 2 and sent this hint already; the test keeps it from
            // being sent twice.
            if (app.m_GpsState != 2)
            {
                Hint(SHELL_HINT_GPS_LOST, 0);
                app.m_GpsState = 2;
            }
            break;
        case 2:
        case 9:
            app.m_GpsState = 0;
            break;
        case 1:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
            app.m_GpsState = 1;
            break;
        default:
            break;
        }
        // The fix is only lent: it is freed when this method returns, so a receiver of the hint
        // must copy what it wants to keep.
        Hint(SHELL_HINT_GPS_DATA, reinterpret_cast<LPARAM>(fix.get()));
        AnnounceGpsState(app.m_GpsState, false);
    }
    return 0;
}

// Speaks a state only when it differs from the last one spoken, and at least 10 seconds after it
// unless forced. A state held back is not lost: if 1 was spoken at 100 s and 2 comes at 105 s,
// nothing is played, but a fix at 110 s still in state 2 is announced. Forcing skips the waiting
// time, not the comparison or the voice setting.
void CMainFrame::AnnounceGpsState(int state, bool forced)
{
    COrvaFieldApp& app = App();
    if (!app.m_Voice || state == m_nLastAnnounced)
        return;
    const std::time_t now = std::time(nullptr);
    if (!forced && now - m_tLastAnnounced < 10)
        return;
    const UINT ids[] = {IDS_CORRECTED_WAV, IDS_UNCORRECTED_WAV, IDS_NO_SIGNAL_WAV};
    // Must come before the array is indexed.
    if (state < 0 || state > 2)
        return;
    CString name;
    name.LoadString(ids[state]);
    if (name.IsEmpty())
        return;
    // Recorded only once a sound name was found, so a missing resource does not use up the
    // announcement.
    m_tLastAnnounced = now;
    m_nLastAnnounced = state;
    ::PlaySound(app.m_ProgramFolder + name, nullptr, SND_ASYNC | SND_FILENAME);
}

LRESULT CMainFrame::OnRawText(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    if (text)
        Hint(SHELL_HINT_RAW_TEXT, reinterpret_cast<LPARAM>(text.get()));
    return 0;
}

LRESULT CMainFrame::OnRawMeasurements(WPARAM wParam, LPARAM)
{
    // The raw-measurement record's type belongs to the GPS library; the hint lends it.
    std::unique_ptr<CGPSDataRaw> raw(reinterpret_cast<CGPSDataRaw*>(wParam));
    if (raw)
        Hint(SHELL_HINT_RAW_MEASUREMENTS, reinterpret_cast<LPARAM>(raw.get()));
    return 0;
}

LRESULT CMainFrame::OnEphemeris(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CGPSDataEphemeris> record(reinterpret_cast<CGPSDataEphemeris*>(wParam));
    if (record)
        Hint(SHELL_HINT_EPHEMERIS, reinterpret_cast<LPARAM>(record.get()));
    return 0;
}

LRESULT CMainFrame::OnBinaryMessage(WPARAM wParam, LPARAM)
{
    // The words are the receiver's copy handed over with the message: the raw-data logs write
    // them during the hint, and the frame frees them after it, as it does the other records.
    std::unique_ptr<CGPSBinaryMessage> message(reinterpret_cast<CGPSBinaryMessage*>(wParam));
    if (message)
        Hint(SHELL_HINT_BINARY_MESSAGE, reinterpret_cast<LPARAM>(message.get()));
    return 0;
}

LRESULT CMainFrame::OnGpsNotice(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    // A null text is still queued, as an empty string, because lParam may mark a pause that the
    // playback is waiting on.
    m_PendingNotices.emplace_back(text ? *text : CString(), lParam);
    // A modal window (a dialog, a menu, a message box) keeps the notice until it closes: the
    // notice timer looks again until nothing modal is open.
    if (App().m_ModalUiActive || m_NoticeBoxes.IsBusy())
        SetTimer(kNoticeTimer, 250, nullptr);
    else
        ShowPendingNotices();
    return 0;
}

void CMainFrame::ShowPendingNotices()
{
    m_NoticeBoxes.Open(
        [this]
        {
            while (!m_PendingNotices.empty() && !App().m_ModalUiActive)
            {
                // Copied and removed before the box opens: messages are handled while it is up,
                // and OnGpsNotice may then add to the queue. The loop tests the modal flag again
                // for each notice.
                const auto [text, kind] = m_PendingNotices.front();
                m_PendingNotices.pop_front();
                ShowMessage(text);
                // The emulation playback stops at a pause line until its text was read.
                if (GpsNoticeKind(kind) == GPS_NOTICE_PAUSE)
                    App().m_GpsEngine.ContinuePlayback(GpsNoticePause(kind));
            }
        });
    // Whatever could not be shown now is tried again in 250 ms; an empty queue ends the polling.
    if (m_PendingNotices.empty())
        KillTimer(kNoticeTimer);
    else
        SetTimer(kNoticeTimer, 250, nullptr);
}

LRESULT CMainFrame::OnBasemapPass(WPARAM wParam, LPARAM)
{
    Hint(SHELL_HINT_BASEMAP_PASS, static_cast<LPARAM>(wParam));
    return 0;
}

LRESULT CMainFrame::OnRasterPass(WPARAM wParam, LPARAM /* nothing more is carried */)
{
    // The pass's number: each map acts only on its own pass.
    Hint(SHELL_HINT_RASTER_PASS, static_cast<LPARAM>(wParam));
    return 0;
}

LRESULT CMainFrame::OnLaserShot(WPARAM wParam, LPARAM)
{
    // A 32-byte laser measurement; its class belongs to the positioning devices.
    std::unique_ptr<unsigned char[]> shot(reinterpret_cast<unsigned char*>(wParam));
    if (shot)
        Hint(SHELL_HINT_LASER_SHOT, static_cast<LPARAM>(wParam));
    return 0;
}

LRESULT CMainFrame::OnSerialLine(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<CString> line(reinterpret_cast<CString*>(wParam));
    // Without a registered dispatcher the line is dropped, and it is freed either way.
    if (line && ShellServices().dispatchSerialLine)
        ShellServices().dispatchSerialLine(static_cast<int>(lParam), *line);
    return 0;
}

LRESULT CMainFrame::OnDialogsClosed(WPARAM wParam, LPARAM)
{
    Hint(SHELL_HINT_DIALOGS_CLOSED, static_cast<LPARAM>(wParam));
    return 0;
}

// The posted message and the ID_SETTINGS_APPLIED command end in the same hint.
LRESULT CMainFrame::OnSettingsMessage(WPARAM, LPARAM)
{
    OnSettingsApplied();
    return 0;
}

void CMainFrame::OnSettingsApplied()
{
    Hint(SHELL_HINT_SETTINGS_APPLIED, 0);
}

LRESULT CMainFrame::OnActivateRequest(WPARAM, LPARAM)
{
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
    std::fprintf(stderr, "orvafield: brought to the front by another instance\n");
    return 1;
}

LRESULT CMainFrame::OnEnterMenuLoop(WPARAM, LPARAM)
{
    // While this is set, OnGpsNotice queues its notices and the watchdog does not open its dialog
    // over the menu.
    App().m_ModalUiActive = true;
    return 0;
}

LRESULT CMainFrame::OnExitMenuLoop(WPARAM, LPARAM)
{
    App().m_ModalUiActive = false;
    return 0;
}

// Notice and screenshot ticks return early. Every other tick, the macro timer's included, goes on
// to the wake-up check, and only then do the GPS timers get their turn.
void CMainFrame::OnTimer(UINT_PTR id)
{
    COrvaFieldApp& app = App();
    if (id == kNoticeTimer)
    {
        if (!m_NoticeBoxes.IsBusy())
            ShowPendingNotices();
        return;
    }
    if (id == kScreenshotTimer)
    {
        // Makes the timer a one-shot, so one screenshot is taken for each schedule.
        KillTimer(kScreenshotTimer);
        OnScreenshot(0, 0);
        return;
    }
    // The macro recorder's blinking "Rec": drawn straight onto the active map, so it goes with
    // the next paint once recording stops, and the script's own banner text stays untouched.
    if (id == kMacroTimer)
    {
        m_bRecBlink = !m_bRecBlink;
        if (auto* map = dynamic_cast<CMapControl*>(GetActiveMapControl()))
            map->ShowBannerText(L"Rec", m_bRecBlink ? 0x0000FF : 0xFFFFFF);
    }
    // The device woke up: the receiver's port must be opened again, unless "No GPS" keeps the
    // receiver off.
    if (app.m_PowerNotify.Poll() == CPowerNotify::PollResume && !app.m_NoGps)
    {
        ::Sleep(1500);
        app.ActivateGpsReceiver();
    }
    // Emulated playback and a stopped engine are never reported as lost; the timers simply keep
    // ticking.
    if (!app.m_GpsEngine.IsActive() || app.m_GpsEngine.m_bEmulate)
        return;
    if (id == kDataTimeoutTimer)
    {
        // Fires once for each loss; the next new position starts the timer again in OnGpsNewData.
        // With the state set to 2 here, that method sees no fresh change and does not repeat the
        // hint. The flag then marks later records as without signal.
        KillTimer(kDataTimeoutTimer);
        Hint(SHELL_HINT_GPS_LOST, 0);
        app.m_GpsState = 2;
        m_GpsTimedOut = true;
        AnnounceGpsState(2, true);
    }
    else if (id == kWatchdogTimer && app.m_GpsEngine.m_bGotData)
    {
        if (CGPSReceiver* r = app.m_GpsEngine.GetReceiver())
            r->InvalidateSVInfo();
        Hint(SHELL_HINT_GPS_LOST, 0);
        app.m_GpsState = 2;
        // The dialog below handles messages while it is open, so the timer is stopped first and
        // started again after it.
        KillTimer(kWatchdogTimer);
        if (!app.m_ModalUiActive && m_ModeBar.NoMenuButtonPressed() && !app.m_NoDataWarningOffForSession &&
            ShellServices().showNoGpsDataDialog)
            m_NoDataBoxes.Open(
                [&app]
                {
                    bool untilGained = false, session = false;
                    if (ShellServices().showNoGpsDataDialog(untilGained, session) == IDOK)
                    {
                        // With untilGained the flag goes false and the watchdog branch rests until
                        // the next fix sets it again. If neither box is chosen, or the dialog is
                        // cancelled, the question returns after another 20 seconds without data.
                        app.m_GpsEngine.m_bGotData = !untilGained;
                        app.m_NoDataWarningOffForSession = session;
                    }
                });
        SetTimer(kWatchdogTimer, 20000, nullptr);
    }
}

BOOL CMainFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyData)
{
    // The size alone tells the two kinds of record apart, so any other size is refused before the
    // data is read.
    if (!pCopyData || !pCopyData->lpData ||
        (pCopyData->cbData != kCopyDataSatelliteTableSize && pCopyData->cbData != kCopyDataPositionSize))
        return FALSE;
    COrvaFieldApp& app = App();
    // With the receiver switched off the record is reported as handled but neither checked nor
    // used.
    if (app.m_NoGps)
        return TRUE;
    // Positions come only from the connector program of the current receiver.
    if (!ShellAcceptConnectorRecord(pWnd ? pWnd->m_hWnd : nullptr))
        return FALSE;
    // Starts from the last accepted fix, so fields that this record does not fill keep their
    // earlier values. Work is done on a copy: a refused record leaves m_pLastFix untouched.
    auto fix = std::make_unique<CGPSData>(*m_pLastFix);
    if (pCopyData->cbData == kCopyDataSatelliteTableSize)
    {
        if (ParseCopyDataSatellites(pCopyData->lpData, pCopyData->cbData, *fix) != CopyDataResult::Position)
            return FALSE;
    }
    else
    {
        CString text;
        const CopyDataResult r =
            ParseCopyDataPosition(pCopyData->lpData, pCopyData->cbData, app.m_AntennaHeight, *fix, text);
        if (r == CopyDataResult::Refused)
            return FALSE;
        // A text record goes to the view's status message only; it posts no fix and does not
        // change the last one.
        if (r == CopyDataResult::Text)
        {
            if (auto* view = dynamic_cast<COrvaFieldView*>(GetActiveView()))
                view->ShowStatusMessage(text);
            return TRUE;
        }
    }
    *m_pLastFix = *fix;
    // Once posted, the fix belongs to OnGpsNewData, which may downgrade it without affecting
    // m_pLastFix. If posting fails, the unique_ptr still owns it and frees it.
    if (PostMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(fix.get()), 0))
        fix.release();
    return TRUE;
}

void CMainFrame::OnRawGpsLog()
{
    CGPSEngine& engine = App().m_GpsEngine;
    if (!engine.m_bCaptureRaw)
    {
        CString filter;
        filter.LoadString(IDS_LOG_FILTER);
        // The program's save dialog, in the data folder beside the projects.
        CFileDialogCE2 dlg(false, L"log", L"RawData.log", 6, filter);
        dlg.m_strInitialDir = App().m_DataFolder;
        if (dlg.DoModal() == IDOK)
        {
            // The path is stored before capturing is switched on. Cancelling the dialog leaves
            // both as they were.
            engine.m_CaptureFile = dlg.GetPathName();
            engine.m_bCaptureRaw = true;
        }
        return;
    }
    engine.m_bCaptureRaw = false;
    ShowMessageId(IDS_RAW_NOT_LOGGED);
}

void CMainFrame::OnUpdateRawGpsLog(CCmdUI* pCmdUI)
{
    CGPSEngine& engine = App().m_GpsEngine;
    pCmdUI->Enable(!engine.m_bEmulate);
    pCmdUI->SetCheck(engine.m_bCaptureRaw ? 1 : 0);
}

// Flips bar 1 (zoom) or 2 (mode) and sets the matching button on bar 0, which is identified by
// command. The layout is recalculated after the change, so the view gains or gives up the bar's
// space, and saved last, so the new state is what gets stored.
void CMainFrame::ToggleBar(int index, UINT command)
{
    CDialogCommandBar* menuBar = m_ModeBar.GetBar(0);
    if (m_ModeBar.m_bVisible[index])
    {
        m_ModeBar.HideBar(index);
        if (menuBar)
            menuBar->CheckButton(command, FALSE);
        m_ModeBar.Layout();
    }
    else
    {
        m_ModeBar.ShowBar(m_ModeBar.GetBar(index), index);
        if (menuBar)
            menuBar->CheckButton(command, TRUE);
    }
    if (CView* view = GetActiveView())
        view->SendMessage(WM_SIZE, 0, 0);
    RecalcLayout();
    m_ModeBar.SaveLayout();
}

void CMainFrame::OnToggleModeBar()
{
    ToggleBar(2, ID_TOGGLE_MODEBAR);
}

void CMainFrame::OnToggleZoomBar()
{
    ToggleBar(1, ID_TOGGLE_ZOOMBAR);
}

// Toggles only when the wanted state differs, so repeated calls neither flicker nor save the
// layout again.
void CMainFrame::ShowModeBarToolbar(bool show)
{
    if (m_ModeBar.m_bVisible[2] != show)
        ToggleBar(2, ID_TOGGLE_MODEBAR);
}

void CMainFrame::ShowZoomBarToolbar(bool show)
{
    if (m_ModeBar.m_bVisible[1] != show)
        ToggleBar(1, ID_TOGGLE_ZOOMBAR);
}

void CMainFrame::OnExport()
{
    if (ShellServices().showExportDialog)
        ShellServices().showExportDialog();
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->code == TBN_DROPDOWN)
    {
        auto* tb = reinterpret_cast<NMTOOLBAR*>(lParam);
        // A result of 0 means the button has no menu here, and the notification goes to the base
        // class. Otherwise it counts as handled, even if the menu cannot be loaded.
        const UINT menuId = m_ModeBar.GetDropDownMenu(static_cast<UINT>(tb->iItem));
        if (menuId)
        {
            if (HMENU menu = ::LoadMenu(nullptr, menuId))
            {
                if (HMENU popup = ::GetSubMenu(menu, 0))
                {
                    const int bar = m_ModeBar.FindBarOfCommand(static_cast<UINT>(tb->iItem));
                    CRect button, client;
                    if (bar >= 0)
                    {
                        CDialogCommandBar* b = m_ModeBar.GetBar(bar);
                        b->GetItemRect(b->CommandToIndex(static_cast<UINT>(tb->iItem)), &button);
                    }
                    GetClientRect(&client);
                    // Lifts the menu above the stacked bars. With a client bottom of 300, a button
                    // bottom of 26 and order 2, y is 300 - 52 = 248, and the menu's lower edge
                    // sits there. An unknown bar counts as order 1.
                    const int order = bar >= 0 ? std::max(1, m_ModeBar.GetStackingOrder(bar)) : 1;
                    const UINT chosen =
                        ::TrackPopupMenu(popup, TPM_BOTTOMALIGN | TPM_RETURNCMD, button.left,
                                         client.bottom - button.bottom * order, 0, m_hWnd, nullptr);
                    // TPM_RETURNCMD hands back the choice instead of sending it, with 0 for a
                    // dismissed menu. Posting lets the command run after the menu is destroyed and
                    // this notification has returned.
                    if (chosen)
                        PostMessage(WM_COMMAND, chosen, 0);
                }
                ::DestroyMenu(menu);
            }
            if (pResult)
                *pResult = 0;
            return TRUE;
        }
    }
    return CFrameWnd::OnNotify(wParam, lParam, pResult);
}

// Meant to run once for a menu: the last removal goes by position, so a second call would take
// whatever item has moved into that place.
void CMainFrame::RemoveStartupMenuItems()
{
    HMENU menu = m_ModeBar.GetMenu();
    if (!menu)
        return;
    for (UINT id : {ID_EXPORT_MIF, ID_BACKUP, ID_COPY_TO_CAD})
    {
        ::RemoveMenu(menu, id, MF_BYCOMMAND);
        m_ModeBar.RefreshMenuBar();
    }
    // Positions count from 0: the sixth entry of the fifth submenu, as they stand after the
    // removals above.
    if (HMENU tool = ::GetSubMenu(menu, 4))
    {
        ::RemoveMenu(tool, 5, MF_BYPOSITION);
        m_ModeBar.RefreshMenuBar();
    }
}

LRESULT ShellTakeScreenshot(CMainFrame* frame, const std::string& path);

void CMainFrame::ScheduleScreenshot(const std::string& path, double seconds)
{
    m_strScreenshot = path;
    SetTimer(kScreenshotTimer, static_cast<UINT>(seconds * 1000.0), nullptr);
}

LRESULT CMainFrame::OnScreenshot(WPARAM, LPARAM)
{
    return ShellTakeScreenshot(this, m_strScreenshot);
}
