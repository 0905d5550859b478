// The graphic controls of the navigation dialogs. Both draw into a back buffer of their client
// size (a memory DC kept between paints, dropped on hint 3 and at destruction) and copy it to the
// window in one BitBlt, so the repaint on every GPS fix does not flicker.
//
// CNavPointDisplay (Navigate to Point): without a fix "No Position\nData"; standing still more
// than 6 m from the target a walking hint with the compass word of the bearing; walking, a
// compass with the grey direction of travel (always up) and the black direction to the target;
// within 6 m a 12 m map of the target (circle) and the user (cross). CNavLineDisplay (line and
// route navigation) adds a white arrow that turns to the line and names the near target.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "geometry/CPoint2D.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"

#include <array>

class CNavDisplayBase : public CStatic, public CBroadcastListener
{
public:
    CNavDisplayBase() = default;
    ~CNavDisplayBase() override;

    // String id of the compass word of a direction (mathematical angle in [0, 2 pi)).
    static UINT CompassWordId(double bearing);
    // The seven arrow vertices around the centre for the radius, turned clockwise on the screen
    // by the angle, each coordinate truncated toward zero.
    static std::array<POINT, 7> ArrowVertices(POINT centre, int radius, double turn);
    // The square dial of a client rectangle whose bottom lies at `bottom` (shrinks the longer side
    // equally from both ends).
    static CRect SquareIn(CRect rect);

    bool HasBackBuffer() const { return m_bBuffer; }
    void FreeBackBuffer();

    bool HasFix() const { return m_bHasFix; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnDestroy();
    // The picture of the moment: no fix, the walking hint (more than 6 m from the near target
    // and standing still), the compass or the close view.
    void Draw(CDC& dc);
    virtual double WalkingBearing() const = 0;
    virtual void DrawCompass(CDC& dc, const CRect& client) = 0;
    virtual void DrawClose(CDC& dc, const CRect& client) = 0;
    // Hints 3 (settings: a new back buffer) and 14 (GPS lost).
    void OnCommonHint(UINT hint);
    bool CreateBackBuffer(CDC& compatible);

    // Shared pictures.
    void DrawNoFix(CDC& dc, const CRect& client);
    void DrawWalkingHint(CDC& dc, const CRect& client, double bearing);
    void DrawArrow(CDC& dc, POINT centre, int radius, double turn, int brush);
    // Draws the white dial in the largest square of `area` above the legend, with its north arrow
    // (light grey); gives the dial's centre and radius for the display's own arrows.
    void DrawDial(CDC& dc, CRect area, POINT& centre, int& radius);
    // The close view around the target point with the user's point; returns the map square.
    CRect DrawCloseView(CDC& dc, const CRect& client, const CPoint2D& target, const CPoint2D& position);
    CFont* SelectDisplayFont(CDC& dc);

    int m_nWidth = 0;
    int m_nHeight = 0;
    CDC m_MemDC;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    bool m_bBuffer = false;
    CTransformer m_Transformer{true};
    bool m_bHasFix = false;
    double m_dDistance = 0.0; // to the near target, metres
    double m_dSpeed = 0.0;

    DECLARE_MESSAGE_MAP()
};

class CNavPointDisplay : public CNavDisplayBase
{
public:
    void SetTarget(const CGeoPosition& target);
    void OnUpdate(UINT hint, LPARAM data) override;

    double GetTurnAngle() const { return m_dTurnAngle; }
    double GetBearing() const { return m_dBearing; }
    double GetDistance() const { return m_dDistance; }

protected:
    double WalkingBearing() const override { return m_dBearing; }
    void DrawCompass(CDC& dc, const CRect& client) override;
    void DrawClose(CDC& dc, const CRect& client) override;

    CGeoPosition m_Position;
    CGeoPosition m_Target;
    double m_dBearing = 0.0;
    double m_dTurnAngle = 0.0;
};

class CNavLineDisplay : public CNavDisplayBase
{
public:
    void SetLabels(const CString& endLegend, const CString& lineLegend, const CString& nearName);
    void Update(const CPoint2D& position, double speed, double course, double endBearing, double lineBearing,
                double distance, int number, const CPoint2D& target);
    void OnUpdate(UINT hint, LPARAM data) override;

    double GetEndTurn() const { return m_dEndTurn; }
    double GetLineTurn() const { return m_dLineTurn; }
    int GetNumber() const { return m_nNumber; }

protected:
    double WalkingBearing() const override;
    void DrawCompass(CDC& dc, const CRect& client) override;
    void DrawClose(CDC& dc, const CRect& client) override;

    CPoint2D m_Position;
    double m_dEndBearing = 0.0;
    double m_dEndTurn = 0.0;
    double m_dLineTurn = 0.0;
    int m_nNumber = 0;
    CPoint2D m_Target;
    CString m_strEnd;
    CString m_strLine;
    CString m_strNear;
};
