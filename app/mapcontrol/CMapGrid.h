// The map grid: a graticule of projected-coordinate lines (or crosses) drawn over every normal
// map, with a spacing chosen for the zoom or fixed by the user, optionally aligned to a
// geographic point and rotated, and the snapping of points onto its lines or crossings. One grid
// serves the whole program; its settings live in the profile section "Grid".
#pragma once

#include "core/WinTypes.h"
#include "geometry/CPoint2D.h"
#include "ui/Rect.h"

class CDC;
class CTransformer;

class CMapGrid
{
public:
    CMapGrid() = default;

    void Load();
    void Save() const;
    void Draw(CDC* dc, const CTransformer& transformer, const CRect& client);
    bool SnapToGrid(CPoint& point, double& x, double& y, const CTransformer& transformer, const CRect& client,
                    bool force);
    bool IsSnapOn() const { return m_nSnap != 0 && m_bShow && m_bSpacingValid; }
    bool IsSpacingShown() const { return m_bSpacingValid && m_bShow; }
    bool IsOn() const { return m_bShow; }
    double GetSpacing() const { return m_dSpacing; }
    bool IsVisibleAtWidth(double width) const;
    double ComputeSpacing(double width) const;
    bool CheckLineCount(double width, double spacing) const;
    bool ComputeOrigin(CPoint2D& origin, double x, double y, double spacing);
    bool ComputeRotatedLines(double angle, double spacing, double x1, double x2, double y1, double y2,
                             double& start, double& shift, double& step, double& count);

    // Most lines one family may draw in one pass; a profile value that asks for more (a spacing
    // far below the pixel size) leaves the grid undrawn instead of looping for ever.
    static constexpr int kMaxLinesPerPass = 2000;

    bool m_bShow = false;
    double m_dSpacing = 1.0;
    bool m_bMaxZoomOn = false;
    bool m_bMinZoomOn = false;
    double m_dMaxZoom = 0.0;
    double m_dMinZoom = 0.0;
    bool m_bShowVertical = true;
    bool m_bShowHorizontal = true;
    COLORREF m_color = 0x808080;
    int m_nWidth = 1;
    int m_nPointSize = 4;
    double m_dUserSpacing = 100.0;
    int m_nMaxLines = 8;
    int m_nLineCount = 4;
    int m_nSpacingMode = 0;
    int m_nStyle = 1;
    int m_nAlignment = 0;
    int m_nSnap = 0;
    bool m_bSpacingValid = false;
    double m_dAlignLon = 0.0;
    double m_dAlignLat = 0.0;
    bool m_bRotate = false;
    double m_dRotation = 0.0;

private:
    bool WindowBox(const CTransformer& transformer, const CRect& client, double& x1, double& x2, double& y1,
                   double& y2) const;
    bool AlignmentPoint(CPoint2D& g) const;
    // Style 0: a cross at every crossing of the unrotated grid from the origin o up to x2, y2.
    void DrawCrosses(CDC* dc, const CTransformer& transformer, const CPoint2D& o, double spacing, double x2,
                     double y2);
};
