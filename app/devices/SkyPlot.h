// The satellite displays: a bar chart of the satellites' signal-to-noise ratios
// (CSignalBarsCtrl), a polar plot of the satellites in the sky (CSkyPlotCtrl, zenith at the
// centre, north up, east right; used satellites blink, and after 14 ticks of 1.5 s without a fix
// it shows "No Satellite Data"), and the Satellite Signal dialog that holds both. Both controls
// follow the fixes of the update broadcast (hint 12), the loss of the GPS (14) and, for the plot,
// a settings change (3).
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CPreciseTimer.h"
#include "foundation/CStackDialog.h"
#include "gps/CGPSData.h"

#include "ui/Gdi.h"
#include "ui/Wnd.h"

class CSignalBarsCtrl : public CWnd, public CBroadcastListener
{
public:
    CSignalBarsCtrl();
    void OnUpdate(UINT hint, LPARAM data) override;
    CGPSData m_GpsData;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CSkyPlotCtrl : public CWnd, public CBroadcastListener
{
public:
    CSkyPlotCtrl();
    ~CSkyPlotCtrl() override;
    void OnUpdate(UINT hint, LPARAM data) override;

    // The plot's square inside a client rectangle (4 pixels in, the longer side shortened).
    static CRect PlotSquare(const CRect& client);
    // The screen point of a satellite in the square.
    static CPoint SatellitePoint(const CRect& square, double elevation, double azimuth);

    CGPSData m_GpsData;
    CGPSSatelliteData m_DrawnSatellites[CGPSData::MAX_SATELLITES];
    CPoint m_Points[CGPSData::MAX_SATELLITES];
    int m_nDrawnCount = 0;
    CDC m_MemDC;
    CBitmap m_Bitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nBlink = 0;
    int m_nTicksWithoutData = 0;
    bool m_bRedraw = false;
    CPreciseTimer m_Timer;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    LRESULT OnTick(WPARAM wParam, LPARAM lParam);
    void ComputePoints(bool force);
    bool MakeResources();
    void ReleaseResources();
    void PaintBitmap();
    DECLARE_MESSAGE_MAP()
};

// One satellite symbol, 11 x 11 pixels from its top-left: a light-grey disc with a black rim and
// red (kind 0) or olive (kind 1) corner marks for a used satellite, a dark-grey disc (kind 2) for
// one outside the solution.
void DrawSatelliteSymbol(CDC* dc, int left, int top, int kind);

class CSatelliteSignalDlg : public CStackDialog
{
public:
    explicit CSatelliteSignalDlg(CWnd* parent = nullptr);
    CSignalBarsCtrl m_Bars;
    CSkyPlotCtrl m_SkyPlot;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The View menu's "Satellite Sky Plot ..." command.
void ShowSatelliteSignalDialog(CWnd* parent = nullptr);
