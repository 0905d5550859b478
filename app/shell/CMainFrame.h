// The main frame: hosts the view and the command bars, and is the hub through which the worker
// threads reach the user interface. Each posted message becomes an update hint of the active
// document; a heap object that the message carries is freed after the hint. Runs the GPS
// watchdogs (timers 666 and 669), accepts positions from other programs by WM_COPYDATA, speaks
// GPS state changes and switches the raw GPS log.
#pragma once

#include "shell/CModeBar.h"

#include "ui/DocView.h"
#include "ui/ModalLoops.h"

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <utility>

// Posted by another instance of the program that found this one running.
constexpr UINT WM_ORVA_ACTIVATE = 0x8000 + 200;

class CGPSData;

class CMainFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyData);
    LRESULT OnGpsNewData(WPARAM wParam, LPARAM lParam);
    LRESULT OnRawText(WPARAM wParam, LPARAM lParam);
    LRESULT OnRawMeasurements(WPARAM wParam, LPARAM lParam);
    LRESULT OnEphemeris(WPARAM wParam, LPARAM lParam);
    LRESULT OnBinaryMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGpsNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnBasemapPass(WPARAM wParam, LPARAM lParam);
    LRESULT OnRasterPass(WPARAM wParam, LPARAM lParam);
    LRESULT OnLaserShot(WPARAM wParam, LPARAM lParam);
    LRESULT OnSerialLine(WPARAM wParam, LPARAM lParam);
    LRESULT OnDialogsClosed(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivateRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnterMenuLoop(WPARAM wParam, LPARAM lParam);
    LRESULT OnExitMenuLoop(WPARAM wParam, LPARAM lParam);
    void OnRawGpsLog();
    void OnUpdateRawGpsLog(CCmdUI* pCmdUI);
    void OnSettingsApplied();
    void OnToggleModeBar();
    void OnToggleZoomBar();
    void OnExport();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void ShowModeBarToolbar(bool show);
    void ShowZoomBarToolbar(bool show);
    HWND GetModeBarToolbar(int index) const { return m_ModeBar.GetBarWindow(index); }
    void RefreshModeBar() { m_ModeBar.UpdateModeButtons(); }
    void AnnounceGpsState(int state, bool forced);
    // Sends a hint to the active document (skipped without one).
    void Hint(UINT hint, LPARAM data);
    void RemoveStartupMenuItems();
    // Saves the screen as PNG after the given time and closes the program.
    void ScheduleScreenshot(const std::string& path, double seconds);
    LRESULT OnScreenshot(WPARAM, LPARAM);

    CModeBar m_ModeBar;
    std::unique_ptr<CGPSData> m_pLastFix;
    bool m_GpsTimedOut = false;

private:
    void ToggleBar(int index, UINT command);
    // Shows the receiver's notices put off while a modal window was open, oldest first.
    void ShowPendingNotices();
    std::string m_strScreenshot;
    // Receiver notices (text, GPSNoticeKind) that arrived while a modal window was open. The
    // playback of a pause line waits until its box was shown and closed.
    std::deque<std::pair<CString, LPARAM>> m_PendingNotices;
    // The boxes of the notices and of the no-data watchdog, one of each at a time: notices that
    // come while one is up wait and follow it; the watchdog asks nothing while its dialog is up.
    CBoxSource m_NoticeBoxes;
    CBoxSource m_NoDataBoxes;
    bool m_bRecBlink = false;
    int m_nLastAnnounced = -1;
    std::time_t m_tLastAnnounced = 0;

    DECLARE_MESSAGE_MAP()
};
