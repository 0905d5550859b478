/*
 * Turns a stream of GPS fixes into one averaged position with quality figures. OnGpsUpdate passes
 * each fix through the correction and DOP checks, then updates the means and the grid sums.
 * GetStdDev works from those sums, and ConfirmQuality from the epoch count and the flags the
 * latest fixes left.
 */
#include "logging/CGpsAverager.h"

#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "res/LoggingRes.h"

#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>

// Assigning a fresh object clears the means, sums and recent fixes. The two saved flags are put
// back because the defaults would switch averaging off and report a time-out.
void CGpsAverager::ResetAverage()
{
    const bool averaging = m_bAveraging;
    const bool timedOut = m_bTimedOut;
    *this = CGpsAverager();
    m_bAveraging = averaging;
    m_bTimedOut = timedOut;
    m_bUncorrected = false;
    m_bDopHigh = false;
}

void CGpsAverager::OnGpsUpdate(const CLogFix& fix)
{
    if (!m_bAveraging || !fix.valid)
        return;
    CLoggingApp& app = LoggingApp();
    const CLoggingSettings settings = app.GetSettings();
    // Cleared before the checks: even a fix rejected below shows that the receiver is still
    // delivering.
    m_bTimedOut = false;
    m_bUncorrected = false;
    if (settings.dgpsOnly && !IsCorrectedSignal(fix.quality))
    {
        m_bUncorrected = true;
        return;
    }
    m_bDopHigh = false;
    if (!app.IsDopAcceptable(fix.hdop, fix.pdop))
    {
        m_bDopHigh = true;
        return;
    }
    double x = 0.0, y = 0.0, z = 0.0;
    // A failed projection keeps the fix out of the grid sums only, so m_nGrid can be smaller than
    // m_nEpochs.
    const bool projected = FoundationServices().LatLonToGrid(fix.latitude, fix.longitude, fix.altitude, x, y, z);
    m_Recent.push_back(fix);
    if (m_Recent.size() > 30)
        m_Recent.pop_front();
    // The two arrays run in parallel, so a new value needs the same place in both.
    const double values[] = {fix.longitude, fix.latitude, fix.altitude, fix.pdop, fix.hdop,
                             fix.vdop, fix.snr, fix.posError, fix.horzError, fix.vertError};
    double* means[] = {&m_dLongitude, &m_dLatitude, &m_dAltitude, &m_dPdop, &m_dHdop,
                       &m_dVdop, &m_dSnr, &m_dPosError, &m_dHorzError, &m_dVertError};
    m_dLastTime = fix.time;
    // Stays set until the next reset, even if later fixes use more satellites.
    if (fix.satsUsed < 4)
        m_bFewSatellites = true;
    if (settings.gpsNoAvg)
    {
        for (size_t i = 0; i < std::size(values); ++i)
            *means[i] = values[i];
        m_nEpochs = 1;
        m_nQuality = fix.quality;
        m_SumX = m_SumY = m_SumXX = m_SumYY = 0.0;
        // With no grid positions counted, GetStdDev returns 0 in this mode.
        m_nGrid = 0;
        return;
    }
    ++m_nEpochs;
    const double n = m_nEpochs;
    // A mean of 10 after two epochs and a new value of 16 give (10 * 2 + 16) / 3 = 12.
    for (size_t i = 0; i < std::size(values); ++i)
        *means[i] = m_nEpochs == 1 ? values[i] : (*means[i] * (n - 1) + values[i]) / n;
    m_nQuality = m_nEpochs == 1 ? fix.quality : std::max(m_nQuality, fix.quality);
    if (projected)
    {
        if (m_nGrid == 0)
        {
            m_X0 = x;
            m_Y0 = y;
        }
        const double dx = x - m_X0, dy = y - m_Y0;
        m_SumX += dx;
        m_SumY += dy;
        m_SumXX += dx * dx;
        m_SumYY += dy * dy;
        ++m_nGrid;
    }
}

double CGpsAverager::GetStdDev() const
{
    if (m_nGrid < 2)
        return 0.0;
    const double n = m_nGrid;
    // Offsets 0, 2 and 4 have sum 6 and square sum 20: (20 - 36 / 3) / 2 = 4, a deviation of 2.
    // Rounding can push the difference slightly below zero, which the lower bound keeps away from
    // the square root.
    const double varX = std::max(0.0, (m_SumXX - m_SumX * m_SumX / n) / (n - 1));
    const double varY = std::max(0.0, (m_SumYY - m_SumY * m_SumY / n) / (n - 1));
    return std::sqrt(std::max(varX, varY));
}

bool CGpsAverager::ConfirmQuality()
{
    const CLoggingSettings settings = LoggingApp().GetSettings();
    CString text = LoggingString(IDS_QUALITY_NOT_SATISFIED);
    bool failed = false;
    if (m_nEpochs < settings.epochCount)
    {
        CString line;
        line.Format(LoggingString(IDS_QUALITY_EPOCHS), m_nEpochs, settings.epochCount);
        text += line;
        failed = true;
    }
    if (m_bTimedOut)
    {
        text += LoggingString(IDS_QUALITY_TIMED_OUT);
        failed = true;
    }
    if (settings.dgpsOnly && m_bUncorrected)
    {
        text += LoggingString(IDS_QUALITY_NO_DGPS);
        failed = true;
    }
    if (m_bDopHigh)
    {
        text += LoggingString(IDS_QUALITY_DOP);
        failed = true;
    }
    if (!failed)
        return true;
    // Without an epoch there is no position to accept, so no question is asked.
    if (m_nEpochs < 1)
    {
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    text += LoggingString(IDS_QUALITY_USE_ANYWAY);
    return ShowMessage(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}
