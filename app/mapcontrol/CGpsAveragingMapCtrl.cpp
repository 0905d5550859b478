/*
 * Averages incoming GPS fixes into one position and draws the latest of them as a track on a small
 * map. A fix enters through OnGpsUpdate or OnUpdate; AddFix filters it, adds it to m_epochs and,
 * while m_bAccepting is set, works it into the running means, m_result and m_dStdDev. m_bActive
 * lets fixes in at all, so a fix can be drawn without being averaged. ConfirmQuality judges the
 * counters and flags that AddFix leaves behind. OnPaint builds the off-screen bitmap when there is
 * none and redraws it only when m_bNeedsRedraw is set.
 */
#include "mapcontrol/CGpsAveragingMapCtrl.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/Formatting.h"
#include "gps/CGPSData.h"
#include "mapcontrol/MapApp.h"
#include "res/MapControlRes.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr UINT kResetCommand = 32998;
constexpr int kTrackLength = 30;
// Update hints heard here (the project's numbers).
constexpr UINT kHintSettingsApplied = 3;
constexpr UINT kHintCoordSysChanged = 11;
constexpr UINT kHintGpsData = 12;
constexpr UINT kHintGpsLost = 14;

bool IsCorrected(int quality)
{
    return quality == 2 || quality == 5 || quality == 6 || quality == 7 || quality == 9;
}
} // namespace

BEGIN_MESSAGE_MAP(CGpsAveragingMapCtrl, CWnd)
ON_WM_PAINT()
ON_COMMAND(kResetCommand, &CGpsAveragingMapCtrl::OnReset)
END_MESSAGE_MAP()

CGpsAveragingMapCtrl::CGpsAveragingMapCtrl()
{
    m_pOwnerWnd = this;
    const CMapApp& app = GetMapApp();
    // With averaging switched off a single epoch is enough.
    m_nRequiredEpochs = app.Settings().m_GpsNoAvg ? 1 : app.Settings().m_EpochCount;
}

CGpsAveragingMapCtrl::~CGpsAveragingMapCtrl()
{
    FreePicture();
    m_epochs.clear();
}

// Leaves m_dcMem without a handle, which is the sign for the next OnPaint to build the picture
// again at the window's current size.
void CGpsAveragingMapCtrl::FreePicture()
{
    if (m_dcMem.GetSafeHdc())
    {
        // GDI does not delete a bitmap that is selected into a DC, so the old one is put back
        // before m_bmpOffscreen is deleted.
        if (m_pOldBitmap)
            m_dcMem.SelectObject(m_pOldBitmap);
        m_pOldBitmap = nullptr;
        m_dcMem.DeleteDC();
    }
    m_bmpOffscreen.DeleteObject();
}

void CGpsAveragingMapCtrl::StartAveraging(bool start)
{
    // Stopping throws the average away and ends accepting. Starting keeps the epochs and the
    // average that are there.
    if (!start)
        ResetAverage(false);
    m_bNotCorrected = m_bDopRejected = false;
    m_bActive = start;
    m_bNeedsRedraw = true;
    if (IsWindow())
        Invalidate(FALSE);
}

void CGpsAveragingMapCtrl::ResetAverage(bool accept)
{
    m_bNotCorrected = m_bDopRejected = false;
    m_bAccepting = accept;
    // The epochs must go together with the means: AddFix starts a new mean when it finds its own
    // epoch alone in the list.
    m_epochs.clear();
    m_average = Epoch();
    m_dMeanX = m_dM2X = m_dMeanY = m_dM2Y = 0.0;
    m_dStdDev = 0.0;
    m_nEpochsAveraged = 0;
    m_nHeightsAveraged = 0;
    if (m_progress.IsWindow())
    {
        m_progress.SetPos(0);
        m_progress.SetRange(0, static_cast<short>(m_nRequiredEpochs));
    }
}

void CGpsAveragingMapCtrl::OnReset()
{
    ResetAverage(true);
    // AddFix sets this flag but does not clear it, so one fix with few satellites is remembered
    // until the reset.
    m_bFewSatellites = false;
}

void CGpsAveragingMapCtrl::OnGpsUpdate(int hint, const CGPSData* fix)
{
    if (hint == static_cast<int>(kHintGpsData) && fix)
        AddFix(*fix);
}

void CGpsAveragingMapCtrl::OnUpdate(UINT hint, LPARAM data)
{
    switch (hint)
    {
    case kHintSettingsApplied:
        FreePicture();
        // Emptying the list also restarts the average, since the next accepted fix is then the
        // first epoch again.
        m_epochs.clear();
        break;
    case kHintCoordSysChanged:
        m_bNeedsRedraw = true;
        if (IsWindow())
            Invalidate(FALSE);
        break;
    case kHintGpsData:
        // With an external feed the fixes come through OnGpsUpdate. Taking the broadcast ones as
        // well would count a fix twice.
        if (!m_bExternalFeed && data)
            AddFix(*reinterpret_cast<const CGPSData*>(data));
        break;
    case kHintGpsLost:
        // The flag stays until AddFix meets the next new position while averaging is active.
        m_bGpsLost = true;
        break;
    default:
        break;
    }
}

void CGpsAveragingMapCtrl::AddFix(const CGPSData& fix)
{
    const CMapApp& app = GetMapApp();
    if (!m_bActive || !fix.m_bNewPosition)
        return;
    // A new position ends the loss even if the tests below reject it. m_bDopRejected is cleared
    // only after the correction test, so it tells of the last fix that got that far.
    m_bGpsLost = false;
    m_bNotCorrected = false;
    if (app.Settings().m_DgpsOnly && !IsCorrected(fix.m_nQuality))
    {
        m_bNotCorrected = true;
        return;
    }
    m_bDopRejected = false;
    // Without the callback no fix is rejected for its DOP.
    if (app.isDopAcceptable && !app.isDopAcceptable(fix.m_dHDOP, fix.m_dPDOP))
    {
        m_bDopRejected = true;
        return;
    }
    double x, y, z;
    // A position that cannot be converted to the grid is dropped without setting a flag.
    if (!FoundationServices().LatLonToGrid(fix.m_dLatitude, fix.m_dLongitude, fix.m_dAltitude, x, y, z))
        return;
    // The previous position is taken before the new epoch is added, for the comparison at the end.
    const double noteX = m_epochs.empty() ? 0.0 : m_epochs.back().Easting();
    const double noteY = m_epochs.empty() ? 0.0 : m_epochs.back().Northing();
    const double f[10] = {fix.m_dLatitude,  fix.m_dLongitude, fix.m_dAltitude, fix.m_dHDOP,
                          fix.m_dPDOP,      fix.m_dVDOP,      fix.m_dAvgSNR,   fix.m_dHorzError,
                          fix.m_dVertError, fix.m_dPosError};
    Epoch e;
    e.heightKnown = fix.m_bAltitudeValid;
    // Slot i takes f[order[i]]: longitude, latitude, altitude, PDOP, HDOP, VDOP, position error,
    // horizontal error, vertical error, SNR. For example e.v[3] takes f[4], the PDOP. The height
    // in slot 2 is the fix's altitude, not the converted z.
    const int order[10] = {1, 0, 2, 4, 3, 5, 9, 7, 8, 6};
    for (int i = 0; i < 10; ++i)
        e.v[i] = f[order[i]];
    e.v[10] = y;
    e.v[11] = x;
    m_epochs.push_back(e);
    // Only the track is limited to 30 epochs. The means are running ones, so dropping the oldest
    // epoch does not change them.
    if (static_cast<int>(m_epochs.size()) > kTrackLength)
        m_epochs.pop_front();

    if (m_bAccepting)
    {
        m_dLastFixValue = fix.m_dTimeOfDay;
        m_dLastEpochTime = static_cast<double>(fix.m_Time);
        // The result is read in the order f1, f0, f2, f4, f3, f5, f6, f9, f7, f8: the epoch's
        // order with its SNR moved in front of the three error values.
        auto toResult = [this](const Epoch& from)
        {
            const int pick[10] = {0, 1, 2, 3, 4, 5, 9, 6, 7, 8};
            for (int i = 0; i < 10; ++i)
                m_result[i] = from.v[pick[i]];
        };
        if (!app.Settings().m_GpsNoAvg)
        {
            const size_t n = m_epochs.size();
            if (n < 1)
                m_nEpochsAveraged = 0;
            else if (n == 1)
            {
                m_average = m_epochs.back();
                m_nEpochsAveraged = 1;
                m_nHeightsAveraged = e.heightKnown ? 1 : 0;
            }
            else
            {
                ++m_nEpochsAveraged;
                // Each mean moves by the difference divided by the new count: a mean of 10 over
                // two epochs and a third value of 16 give 10 + 6 / 3 = 12. Slot 2 has its own
                // count below.
                for (int i = 0; i < 12; ++i)
                    if (i != 2)
                        m_average.v[i] += (e.v[i] - m_average.v[i]) / m_nEpochsAveraged;
                // The height is the mean of the epochs that have one: the 0 of an epoch without
                // a height (a receiver that fell back to a 2D fix) would pull it down.
                if (e.heightKnown)
                {
                    // The count is raised first, so the divisor is at least 1. If the first epoch
                    // had no height, the first real one replaces the start value: 0 + (120 - 0) /
                    // 1 = 120.
                    ++m_nHeightsAveraged;
                    m_average.v[2] += (e.v[2] - m_average.v[2]) / m_nHeightsAveraged;
                }
            }
            toResult(m_average);
            m_nResultQuality =
                std::max<std::uint16_t>(m_nResultQuality, static_cast<std::uint16_t>(fix.m_nQuality));
            if (m_nEpochsAveraged > 0)
            {
                // Welford's update of the easting and northing spread (m_nEpochsAveraged values).
                const double k = m_nEpochsAveraged;
                if (m_nEpochsAveraged == 1)
                {
                    m_dMeanX = x, m_dMeanY = y, m_dM2X = m_dM2Y = 0.0;
                }
                else
                {
                    // The differences are taken before the means move, and the second factor
                    // after. For 1 and then 3: dx is 2, the mean becomes 2, the sum is 2 * (3 - 2)
                    // = 2 and the deviation is sqrt(2 / 1), about 1.41.
                    const double dx = x - m_dMeanX, dy = y - m_dMeanY;
                    m_dMeanX += dx / k;
                    m_dMeanY += dy / k;
                    m_dM2X += dx * (x - m_dMeanX);
                    m_dM2Y += dy * (y - m_dMeanY);
                }
                m_dStdDev = 0.0;
                // A single value has no spread, and k - 1 would be zero. The larger of the two
                // axis deviations is kept, not a combination of them.
                if (m_nEpochsAveraged > 1)
                    m_dStdDev = std::max(std::sqrt(m_dM2X / (k - 1)), std::sqrt(m_dM2Y / (k - 1)));
            }
        }
        else
        {
            // Without averaging the latest fix replaces the result; the means and the spread are
            // not touched.
            m_nEpochsAveraged = 1;
            toResult(e);
            m_nResultQuality = static_cast<std::uint16_t>(fix.m_nQuality);
        }
    }
    if (fix.m_nSatsUsed < 4)
        m_bFewSatellites = true;
    if (x != noteX || y != noteY)
    {
        // The view is centred on the new epoch: a half width of 3 around x = 1000 shows 997 to
        // 1003. The larger y is given first, for the top edge.
        m_transformer.Reset(m_rcMap, x - m_dHalfWidth, x + m_dHalfWidth, y + m_dHalfHeight,
                            y - m_dHalfHeight);
        m_bNeedsRedraw = true;
        if (IsWindow())
            Invalidate(FALSE);
        if (m_progress.IsWindow())
            m_progress.SetPos(m_nEpochsAveraged);
    }
}

bool CGpsAveragingMapCtrl::ConfirmQuality()
{
    const CMapApp& app = GetMapApp();
    CString text = LoadResString(IDS_AVG_NOT_SATISFIED);
    // ok falls when something is wrong; any falls only when there is no epoch at all to use.
    bool ok = true, any = true;
    if (m_nEpochsAveraged < m_nRequiredEpochs)
    {
        ok = false;
        CString line;
        line.Format(LoadResString(IDS_AVG_FEW_EPOCHS), m_nEpochsAveraged, m_nRequiredEpochs);
        text += line;
        if (m_nEpochsAveraged == 0)
            any = false;
    }
    if (m_bGpsLost)
    {
        ok = false;
        text += LoadResString(IDS_AVG_TIMED_OUT);
    }
    if (app.Settings().m_DgpsOnly && m_bNotCorrected)
    {
        ok = false;
        text += LoadResString(IDS_AVG_NO_DGPS);
    }
    if (m_bDopRejected)
    {
        ok = false;
        text += LoadResString(IDS_AVG_DOP_HIGH);
    }
    if (!ok && any)
    {
        text += LoadResString(IDS_AVG_USE_ANYWAY);
        // Without a message callback nobody can agree, so the answer counts as no.
        const int answer = app.showMessage ? app.showMessage(text, MB_YESNO | MB_ICONEXCLAMATION) : IDNO;
        return answer == IDYES;
    }
    // Here either nothing was wrong or there is no epoch. The second case cannot be accepted, so
    // it is only reported, without a question.
    if (ok || any)
        return true;
    if (app.showMessage)
        app.showMessage(text, 0);
    return false;
}

void CGpsAveragingMapCtrl::OnPaint()
{
    CPaintDC paint(this);
    if (!m_dcMem.GetSafeHdc())
    {
        CRect client;
        GetClientRect(&client);
        m_rcMap = client;
        // The lowest 10 pixels are left for the progress bar.
        m_rcMap.bottom -= 10;
        m_dHalfWidth = m_dHalfHeight = 3.0;
        const int w = std::max(1, m_rcMap.Width()), h = std::max(1, m_rcMap.Height());
        // The shorter side shows 3 units each way and the longer one proportionally more, so both
        // axes have one scale: a map of 200 x 100 pixels gets half sizes of 6 and 3.
        if (w < h)
            m_dHalfHeight = h * 3.0 / w;
        else
            m_dHalfWidth = w * 3.0 / h;
        // If the bitmap cannot be made the DC is deleted again, so nothing is drawn now and the
        // next paint makes a new attempt.
        if (m_dcMem.CreateCompatibleDC(&paint) && m_bmpOffscreen.CreateCompatibleBitmap(&paint, w, h))
        {
            m_pOldBitmap = m_dcMem.SelectObject(&m_bmpOffscreen);
            m_nBitmapWidth = w;
            m_nBitmapHeight = h;
            m_dcMem.SetBkMode(OPAQUE);
            // The extents text is written in the program's font.
            if (CFont* font = FoundationServices().GetAppFont())
                m_dcMem.SelectObject(font);
            if (!m_penTrack.GetSafeHandle())
                m_penTrack.CreatePen(PS_SOLID, 0, RGB(192, 192, 192));
            m_hCursorIcon = static_cast<HICON>(LoadSmallIcon(179));
        }
        else if (m_dcMem.GetSafeHdc())
            m_dcMem.DeleteDC();
        m_bNeedsRedraw = true;
        // Epochs that came before the first paint are placed in the rectangle now known.
        if (!m_epochs.empty())
        {
            const double x = m_epochs.back().Easting(), y = m_epochs.back().Northing();
            m_transformer.Reset(m_rcMap, x - m_dHalfWidth, x + m_dHalfWidth, y + m_dHalfHeight,
                                y - m_dHalfHeight);
        }
        // The child windows outlive FreePicture, so they are created only if they do not exist
        // yet.
        if (!m_progress.IsWindow())
        {
            m_progress.Create(WS_CHILD | WS_VISIBLE,
                              CRect(client.left, m_rcMap.bottom, client.right, client.bottom), this, 1);
            m_progress.SetRange(0, static_cast<short>(m_nRequiredEpochs));
            m_progress.SetPos(m_nEpochsAveraged);
        }
        // The reset button shows icon 171 (drawn in place of its "R").
        if (m_bShowResetButton && !m_resetButton.IsWindow() &&
            m_resetButton.Create(
                L"R", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                CRect(m_rcMap.right - 20, m_rcMap.bottom - 20, m_rcMap.right, m_rcMap.bottom), this,
                kResetCommand))
            m_resetButton.SetIcon(static_cast<HICON>(LoadSmallIcon(171)));
    }
    if (m_bNeedsRedraw && m_dcMem.GetSafeHdc())
    {
        DrawPicture();
        m_bNeedsRedraw = false;
    }
    if (m_dcMem.GetSafeHdc())
        paint.BitBlt(0, 0, m_nBitmapWidth, m_nBitmapHeight, &m_dcMem, 0, 0, SRCCOPY);
}

void CGpsAveragingMapCtrl::DrawPicture()
{
    CDC& dc = m_dcMem;
    CRect r(0, 0, m_nBitmapWidth, m_nBitmapHeight);
    CBrush back(::GetSysColor(COLOR_STATIC));
    dc.FillRect(r, &back);
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(r);
    // The drawing area shrinks by one pixel and becomes the clip region, so that the track cannot
    // draw over the frame.
    r.DeflateRect(1, 1);
    dc.IntersectClipRect(r);
    dc.SelectObject(&m_penTrack);
    std::vector<POINT> track;
    const int count = std::min<int>(kTrackLength, static_cast<int>(m_epochs.size()));
    // The loop runs from the newest epoch back, so track.front() is the current position. The
    // sizes are cast to int so that an empty list starts at -1 and ends at once.
    for (int i = static_cast<int>(m_epochs.size()) - 1; i >= static_cast<int>(m_epochs.size()) - count; --i)
    {
        const CPoint p = m_transformer.WorldToDevice(m_epochs[static_cast<size_t>(i)].Easting(),
                                                     m_epochs[static_cast<size_t>(i)].Northing());
        // Only points inside get a mark, but all go into the track, so that a line to a point
        // outside still runs to the edge.
        if (r.PtInRect(p))
            dc.PatBlt(p.x - 1, p.y - 1, 3, 3, BLACKNESS);
        track.push_back(p);
    }
    if (track.size() >= 2)
        dc.Polyline(track.data(), static_cast<int>(track.size()));
    if (!track.empty())
    {
        if (m_hCursorIcon)
            dc.DrawIcon(track.front().x - 5, track.front().y - 5, m_hCursorIcon);
        else
        {
            dc.SelectStockObject(BLACK_PEN);
            dc.MoveTo(track.front().x - 5, track.front().y);
            // LineTo leaves out its end pixel, so + 6 makes the arm reach 5 pixels to the right,
            // as to the left.
            dc.LineTo(track.front().x + 6, track.front().y);
            dc.MoveTo(track.front().x, track.front().y - 5);
            dc.LineTo(track.front().x, track.front().y + 6);
        }
    }
    // The corner is whitened so that the track does not run through the N and the arrow drawn
    // there.
    dc.PatBlt(r.left, r.top, 12, 32, WHITENESS);
    dc.SelectStockObject(BLACK_PEN);
    const POINT n[] = {
        {r.left + 2, r.top + 10}, {r.left + 2, r.top + 2}, {r.left + 8, r.top + 10}, {r.left + 8, r.top + 1}};
    dc.Polyline(n, 4);
    const POINT arrow[] = {{r.left + 2, r.top + 20}, {r.left + 8, r.top + 14}, {r.left + 8, r.top + 30}};
    dc.Polyline(arrow, 3);
    const CString extents =
        FormatDistance(2 * m_dHalfWidth, 0, false) + L" x " + FormatDistance(2 * m_dHalfHeight, 0, false);
    CRect textRect = r;
    textRect.OffsetRect(-3, 1);
    dc.DrawText(extents, textRect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    // The memory DC is used again for the next picture, so the clip region and the first pen and
    // brush are put back; otherwise the next background fill would be clipped too.
    dc.SelectClipRgn(nullptr);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}
