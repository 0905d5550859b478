// The GPS cursor: the look of the mark that shows the current GPS position on a map, and its
// drawing (crosshairs or a circle of a fixed or scale-following size that blinks by being drawn
// twice with the not-XOR pen, an arrow turned to the heading while navigating, and a corner
// mark at the edge when the position is off the map). Profile section "GpsCursor".
#pragma once

#include "devices/GpsProfile.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CStackDialog.h"
#include "foundation/CColorButton.h"
#include "foundation/CustomControls.h"
#include "mapcontrol/MapApp.h"

#include "ui/Controls.h"
#include "ui/Rect.h"

class CDC;
class CTransformer;

class CGpsCursor : public IMapGpsCursor
{
public:
    CGpsCursor() = default;

    void Load(CGpsProfile& profile);
    void Save(CGpsProfile& profile) const;

    // The radius in pixels; clipped is set when the variable size was limited to the maximum.
    int GetRadius(const CTransformer& transformer, bool& clipped) const;
    // Draws the cursor once at the position; blink is the caller's counter.
    void Draw(CDC* dc, const CTransformer& transformer, const CRect& clip, CGeoPosition& position, int& blink,
              bool navigation, double heading, double speed);
    void DrawOffScreenMark(CDC* dc, const CRect& clip, CPoint p) const;
    static CPoint OffsetPoint(CPoint p, int dx, int dy) { return CPoint(p.x + dx, p.y + dy); }

    // The map control's entry: a null counter draws without blinking state.
    void Draw(CDC* dc, const CTransformer& transformer, const CRect& client, CGeoPosition& position,
              int* state, bool navigation, double course, double speed) override;

    COLORREF m_Colour = 0;
    int m_nSize = 10;
    double m_dGroundRadius = 5.0;
    int m_nMaxPixels = 20;
    int m_nType = 0;
    bool m_bVariable = false;
    bool m_bNavigationSettings = false;
    CPoint m_LastDrawn{-666, -666};
};

class CGpsCursorDlg : public CStackDialog
{
public:
    CGpsCursorDlg(CGpsCursor& cursor, CWnd* parent = nullptr);

    int m_nType = 0;
    int m_nSize = 10;
    int m_nNavigation = 0;
    int m_nVariable = 0;
    double m_dRadius = 5.0;
    CComboBox m_MaxPixels;
    CDistanceUnitCaption m_Units;
    CGpsCursor& m_Cursor;
    CColorButton m_Colour;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnVariable();
    void EnableSize();
    DECLARE_MESSAGE_MAP()
};

// The View Options dialog's "GPS Cursor..." button.
bool ShowGpsCursorSettings(CGpsCursor& cursor, CWnd* parent = nullptr);
