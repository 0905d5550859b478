// A line or area (type 2) through the points of m_Polyline, which the program fills directly. A
// closed polyline (last point repeating the first) that is not transparent is drawn as a filled
// polygon; anything else as a line. Parts far outside the view are clipped away before drawing.
#pragma once

#include "geometry/CPolyline.h"
#include "geometry/draw/CCADElement.h"

class CCADPolyline : public CCADElement
{
public:
    CPolyline m_Polyline;

    CCADPolyline() = default;
    explicit CCADPolyline(const CPolyline& points) : m_Polyline(points) {}

    void AddPoint(const CPoint2D& p) { m_Polyline.AddPoint(p); }
    void AddPoint(double x, double y) { m_Polyline.AddPoint(x, y); }
    bool IsClosed() const { return m_Polyline.IsClosed(); }

    CCADElement* Copy() const override { return new CCADPolyline(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    // On the line within the tolerance, or inside a filled closed polyline.
    bool HitTest(const CPoint2D& point, double tolerance) const override;
    void Move(double dx, double dy) override { m_Polyline.Move(dx, dy); }
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_POLYLINE; }
    CString GetName() const override { return L"POLYLINE"; }
    bool GetExtents(CRect2D& rect) const override { return m_Polyline.GetExtents(rect); }
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    int GetNumPoints() const override { return m_Polyline.GetNumPoints(); }
    bool GetPoints(CPolyline& points) const override;
    double DistanceTo(const CPoint2D& point) const override { return m_Polyline.DistanceTo(point); }
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;

    // Shared with other line kinds: the device points of a world polyline for the transformer's
    // view, clipped to the view (grown by `margin` pixels) when it reaches outside.
    static void ToDevice(const CTransformer& transformer, const CPolyline& line, int margin,
                         std::vector<POINT>& out);
};
