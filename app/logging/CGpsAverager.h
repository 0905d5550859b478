// The averaging of GPS epochs behind the Log and Relocate Point dialogs: running means of every
// accepted fix since the last reset, the sample standard deviation of the grid positions, the
// quality flags, and the quality confirmation before a point is logged. A fix is accepted while
// averaging is on when it is corrected where "DgpsOnly" asks for it and its DOP is acceptable;
// with "GpsNoAvg" the latest accepted fix stands alone.
#pragma once

#include "logging/LogFix.h"

#include <deque>

class CGpsAverager
{
public:
    CGpsAverager() = default;

    void ResetAverage();
    void StartAveraging(bool on) { m_bAveraging = on; }
    // Hint 12 with a fix; hint 14 sets the time-out flag.
    void OnGpsUpdate(const CLogFix& fix);
    void OnGpsLost() { m_bTimedOut = true; }
    // True when the average may be logged: silently when every check passes, else after the
    // question (at least one epoch averaged) or never (none averaged: the text is only shown).
    bool ConfirmQuality();
    // The larger of the sample standard deviations of grid X and grid Y; 0 under two epochs.
    double GetStdDev() const;

    // The averaged values, in the order the logging dialogs read them.
    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    double m_dAltitude = 0.0;
    double m_dPdop = 0.0;
    double m_dHdop = 0.0;
    double m_dVdop = 0.0;
    double m_dSnr = 0.0;
    double m_dPosError = 0.0;
    double m_dHorzError = 0.0;
    double m_dVertError = 0.0;
    int m_nQuality = 0;        // the highest signal code among the averaged epochs
    double m_dLastTime = 0.0;  // time of the latest accepted fix
    int m_nEpochs = 0;         // accepted fixes since the reset (not capped)
    bool m_bFewSatellites = false;
    bool m_bTimedOut = true;   // set at construction and on GPS loss, cleared by a valid fix
    bool m_bUncorrected = false;
    bool m_bDopHigh = false;
    bool m_bAveraging = false;
    // The last 30 accepted fixes (for a display).
    std::deque<CLogFix> m_Recent;

private:
    double m_SumX = 0.0, m_SumY = 0.0, m_SumXX = 0.0, m_SumYY = 0.0;
    // Origin of the sums (the first grid position), which keeps them well conditioned.
    double m_X0 = 0.0, m_Y0 = 0.0;
    int m_nGrid = 0;
};
