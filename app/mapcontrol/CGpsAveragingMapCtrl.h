// The small map of GPS epochs that the logging and positioning dialogs embed: it collects the
// accepted fixes of one position, keeps their running mean and spread, shows the last 30 epochs as
// a track around the newest with a progress bar of the epochs averaged, and checks the result
// against the GPS quality settings before the owner logs it.
//
// The spread is the larger of the sample standard deviations of the epochs' grid easting and
// northing, updated with Welford's method: grid northings lie near 5,000,000 m, where the
// difference of the sum of squares and the squared sum loses the centimetres.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <cstdint>
#include <deque>

class CGPSData;

class CGpsAveragingMapCtrl : public CWnd, public CBroadcastListener
{
public:
    // One accepted fix: f1, f0, f2, f4, f3, f5, f9, f7, f8, f6 of the fix (longitude, latitude,
    // altitude, PDOP, HDOP, VDOP, position error, horizontal error, vertical error, SNR), then the
    // grid northing and easting.
    struct Epoch
    {
        double v[12] = {};
        // False for an epoch without a height (a 2D fix): its height (v[2]) is not averaged.
        bool heightKnown = true;
        double Northing() const { return v[10]; }
        double Easting() const { return v[11]; }
    };

    CGpsAveragingMapCtrl();
    ~CGpsAveragingMapCtrl() override;

    void StartAveraging(bool start);
    void ResetAverage(bool accept);
    bool ConfirmQuality();
    void OnGpsUpdate(int hint, const CGPSData* fix);
    void EnableGpsUpdates(bool external) { m_bExternalFeed = external; }
    double GetStdDev() const { return m_dStdDev; }
    void OnUpdate(UINT hint, LPARAM data) override;
    const std::deque<Epoch>& GetEpochs() const { return m_epochs; }
    const Epoch& GetAverage() const { return m_average; }

    // Read by the owners: the result in the order longitude, latitude, altitude, PDOP, HDOP, VDOP,
    // SNR, position error, horizontal error, vertical error.
    double m_result[10] = {};
    std::uint16_t m_nResultQuality = 0;
    double m_dLastFixValue = 0.0;
    // The time stamp (seconds since 1970) of the newest accepted fix: the time a relocated point
    // is given.
    double m_dLastEpochTime = 0.0;
    bool m_bNotCorrected = false;
    bool m_bDopRejected = false;
    bool m_bFewSatellites = false;
    bool m_bActive = false;
    bool m_bAccepting = false;
    int m_nRequiredEpochs = 1;
    int m_nEpochsAveraged = 0;
    // How many of them had a height.
    int m_nHeightsAveraged = 0;
    bool m_bGpsLost = true;
    bool m_bExternalFeed = false;
    bool m_bShowResetButton = true;
    bool m_bNeedsRedraw = true;
    double m_dHalfWidth = 3.0;
    double m_dHalfHeight = 3.0;
    CRect m_rcMap;
    CTransformer m_transformer{true};

protected:
    void OnPaint();
    void OnReset();
    DECLARE_MESSAGE_MAP()

private:
    void AddFix(const CGPSData& fix);
    void DrawPicture();
    void FreePicture();

    CDC m_dcMem;
    CBitmap m_bmpOffscreen;
    CGdiObject* m_pOldBitmap = nullptr;
    int m_nBitmapWidth = 0;
    int m_nBitmapHeight = 0;
    CPen m_penTrack;
    HICON m_hCursorIcon = nullptr;
    CProgressCtrl m_progress;
    CButton m_resetButton;
    std::deque<Epoch> m_epochs; // the last 30 accepted epochs, oldest first
    Epoch m_average;
    // Welford's running means and sums of squared deviations of easting (X) and northing (Y).
    double m_dMeanX = 0.0, m_dM2X = 0.0, m_dMeanY = 0.0, m_dM2Y = 0.0;
    double m_dStdDev = 0.0;
};
