// "Log by Interval": logs the points of one feature automatically, one every N seconds or every N
// distance units, optionally offset sideways from the direction of travel and optionally through
// a laser rangefinder whose shots the dialog's reader thread triggers with RTS pulses. The logging
// of one point (gates, offset, embedded-NMEA rules, records) is LogPoint.
#pragma once

#include "logging/CLossOfGpsDlg.h"
#include "logging/LogFix.h"

#include "devices/LaserDevice.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CPreciseTimer.h"
#include "foundation/CStackDialog.h"
#include "geometry/CBoundingBox.h"
#include "project/CLogFeature.h"

#include "core/Time.h"
#include "ui/ModalLoops.h"

#include <atomic>
#include <cstdint>
#include <thread>

class CFeatureType;
class CUdfFeatureRecord;
class IProjectMapControl;

class CLogByIntervalDlg : public CStackDialog, public CBroadcastListener
{
public:
    CLogByIntervalDlg(CLogFeature feature, const CString& pointName, CWnd* parent = nullptr);
    ~CLogByIntervalDlg() override;

    void SetLogTarget(CLogFeature feature, const CString& pointName);
    void SetMapExtents(const CBoundingBox& box);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnUpdate(UINT hint, LPARAM data) override;

    void OnStart();
    void OnPause();
    void OnLogHere();
    void OnLogSinglePoint();
    void OnAttributes();
    void OnDistance();
    void OnTime();
    void OnTick();
    void StopLogging();
    // One point (the interval logging engine); true when the trigger was handled.
    bool LogPoint(bool fromLaser);

    // Controls and values.
    CString m_strPoints;
    int m_nIntervalType = 0; // 0 time, 1 distance
    double m_dInterval = 1.0;
    CString m_strStatus;
    CString m_strPointName;
    // The feature the points go into: a new one until its first point, then the project's (for a
    // point feature type, the template each point's feature is copied from).
    CLogFeature m_Feature;
    int m_nPoints = 0;
    // Offset.
    BYTE m_bWithOffset = 0;
    int m_nOffsetSide = 0; // 0 left of the direction of travel, else right
    double m_dOffsetDistance = 0.0;
    // The last trigger found no direction of travel yet (the position has not moved since the
    // run's first fix): the next fix tries again.
    bool m_bAwaitingDirection = false;
    // A point is being logged: a trigger that comes meanwhile (a tick or a fix dispatched while
    // one of its message boxes is open) waits for the next one.
    bool m_bLoggingPoint = false;
    // Laser.
    CLaserDevice m_Laser;
    bool m_bLaserThread = false;
    // Gates.
    BYTE m_bCheckDop = 1;
    // The last fix.
    double m_FixTime = 0.0;
    int m_nFixQuality = 0;
    BYTE m_bFewSatellites = 0;
    double m_CurLon = 0.0, m_CurLat = 0.0, m_CurAlt = 0.0;
    double m_PrevLon = 0.0, m_PrevLat = 0.0, m_PrevAlt = 0.0;
    double m_OlderLon = 0.0, m_OlderLat = 0.0, m_OlderAlt = 0.0;
    double m_dTimeInterval = 1.0, m_dDistInterval = 1.0;
    double m_dPdop = 0.0, m_dHdop = 0.0, m_dVdop = 0.0, m_dSnr = 0.0;
    double m_d3dError = 0.0, m_dHorzError = 0.0, m_dVertError = 0.0;
    CGeoPosition m_StartPos;
    CGeoPosition m_LastLoggedPos;
    CPreciseTimer m_Timer;
    bool m_bTimerRunning = false;
    int m_nTotalSeconds = 0;
    int m_nLastTriggerSecond = 0;
    int m_nLastLogSecond = 0;
    int m_nLastLaserWarnSecond = 0;
    BYTE m_bActive = 0;
    BYTE m_bGpsValid = 0;
    BYTE m_bDistanceRunStarted = 0;
    BYTE m_bFirstPoint = 1;
    BYTE m_bRegisterRecent = 1;
    BYTE m_bWarnMapLimit = 0;
    BYTE m_bIgnoreNmeaRules = 0;
    BYTE m_bSkipOnNmeaRules = 0;
    std::atomic<bool> m_bShotRequested{false};
    BYTE m_bUseLaser = 0;
    CTime m_LastFixTime;
    CTime m_FlushMark;
    CLossOfGpsDlg m_LossOfGpsDlg;
    CUnstableSignalDlg m_UnstableSignalDlg;
    bool m_bExtentsSet = false;
    CBoundingBox m_Extents;
    // The feature type the points are logged as, by name: the library's definition is taken
    // again at each use, since the Feature Codes editor or another project opened by a resident
    // script replaces the library while the dialog is open.
    CString m_strFeatureType;
    // The project the log target was set in (its document's project serial).
    std::uint64_t m_nProjectSerial = 0;
    // The definition the run's points are logged as (found again by name), or null once it is no
    // longer in the library or no longer fits the feature: then the dialog says so and ends.
    CFeatureType* FindFeatureType();
    // Another project has been opened (or none is) since the log target was set.
    bool ProjectClosed();
    // The dialog ended itself (its feature type went): nothing more runs after the call that ended it.
    bool m_bEndedItself = false;
    double m_dLaserDistance = 0.0;
    IProjectMapControl* m_pMap = nullptr;
    // The distance progress as last measured while logging ran (metres): shown unchanged while
    // logging is paused, since nothing is logged then.
    double m_dShownTotal = 0.0;
    double m_dShownSince = 0.0;

    // The process-wide flag of the laser-silence question (cleared for the run by its check box).
    static bool s_bAskLaserSilence;
    // The laser-silence question, which the ticks ask: one at a time.
    CBoxSource m_LaserSilenceBoxes;

protected:
    // Starts the one-second tick; false when it cannot start (tests drive OnTick themselves).
    virtual bool StartTickTimer();
    virtual void StopTickTimer();
    virtual CTime Now() const;
    void UpdateLabels();
    // Shows the GPS quality line, the points count and the progress values, leaving the interval
    // field alone (it may hold a value being typed).
    void ShowProgress();
    void EnableIdleControls(bool idle);
    void PromptLaserNoResponse();
    void Shutdown();
    // Stops the run, says that the feature type or the run's project went, and ends the dialog as
    // Cancel.
    void EndForFeatureTypeGone();
    bool StartLaserThread();
    void StopLaserThread();
    void LaserReadThread();
    void SaveIntervalSettings();
    LRESULT OnPreciseTick(WPARAM, LPARAM);
    LRESULT OnLaserShotMessage(WPARAM, LPARAM);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::thread m_LaserThread;
    std::atomic<bool> m_bLaserStop{false};
    HWND m_hShotTarget = nullptr;
};
