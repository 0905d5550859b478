// The GPS track: the recent GPS positions kept as a trail, at most 1000, thinned by time (one
// point per interval, a repeated position dropped), taken from the fixes of the update broadcast
// (hint 12) while the track is shown or monitoring, and drawn on the map as a line, point marks
// or both. Profile section "Track"; the points are not saved.
#pragma once

#include "devices/GpsProfile.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CColorButton.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CStackDialog.h"
#include "mapcontrol/MapApp.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>

class CGpsTrack : public CBroadcastListener, public IMapGpsTrack
{
public:
    static constexpr int kMaxPoints = 1000;

    CGpsTrack();
    ~CGpsTrack() override;

    void Load(CGpsProfile& profile);
    void Save(CGpsProfile& profile) const;

    bool IsShown() const override { return m_bShown; }
    void SetShown(bool shown);
    void OnUpdate(UINT hint, LPARAM data) override;
    void ClearPoints();
    int GetPointCount() const { return static_cast<int>(m_Points.size()); }
    bool GetExtents(CRect2D& box) const override;
    bool GetFirstPoint(CGeoPosition& position);
    bool GetNextPoint(CGeoPosition& position);
    // Draws the track; newest 0 draws it whole, n only its newest n segments.
    void Draw(CDC* dc, const CTransformer& transformer, int newest);
    // The map control's entry (mode 2: the newest two segments).
    void Draw(CDC* dc, const CTransformer& transformer, const CRect& client, double lineScale,
              int mode) override;

    // The clock in whole seconds (tests set their own).
    static void SetClock(std::function<std::int64_t()> clock);

    bool m_bShown = true;
    COLORREF m_Colour = 0x800000;
    int m_nLineWidth = 1;
    int m_nPointSize = 2;
    bool m_bShowLines = true;
    bool m_bShowPoints = false;
    std::int64_t m_LastStored = 0;
    double m_dInterval = 10.0;
    bool m_bMonitor = false;

private:
    std::list<std::unique_ptr<CGeoPosition>> m_Points;
    std::list<std::unique_ptr<CGeoPosition>>::iterator m_Iteration;
};

class CGpsTrackDlg : public CStackDialog
{
public:
    CGpsTrackDlg(CGpsTrack& track, CWnd* parent = nullptr);

    int m_nStyle = -1;
    double m_dInterval = 10.0;
    int m_nStored = 0;
    int m_nMaximum = CGpsTrack::kMaxPoints;
    int m_nMonitor = 0;
    CGpsTrack& m_Track;
    CColorButton m_Colour;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnClear();
    DECLARE_MESSAGE_MAP()
};

// The View Options dialog's "GPS Track..." button.
bool ShowGpsTrackSettings(CGpsTrack& track, CWnd* parent = nullptr);
