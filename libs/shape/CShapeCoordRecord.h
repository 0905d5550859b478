// The geometry of one shapefile record in memory: its shape type, the points of all its parts
// (part after part), the start of each part, and the measure (M) and height (Z) values with
// their ranges. The M and Z arrays are either empty or hold one value per point.
#pragma once

#include "core/Collections.h"
#include "core/WinTypes.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

#include <cstdint>

class CRect2D;

// Shape type codes of the shapefile format.
enum ShapefileFeatureType : std::int32_t
{
    SHAPE_NULL = 0,
    SHAPE_POINT = 1,
    SHAPE_POLYLINE = 3,
    SHAPE_POLYGON = 5,
    SHAPE_MULTIPOINT = 8,
    SHAPE_POINTZ = 11,
    SHAPE_POLYLINEZ = 13,
    SHAPE_POLYGONZ = 15,
    SHAPE_MULTIPOINTZ = 18,
    SHAPE_POINTM = 21,
    SHAPE_POLYLINEM = 23,
    SHAPE_POLYGONM = 25,
    SHAPE_MULTIPOINTM = 28,
    SHAPE_MULTIPATCH = 31 // neither read nor written
};

class CShapeCoordRecord
{
    friend class CShapefileObject;

public:
    CShapeCoordRecord();
    CShapeCoordRecord(const CShapeCoordRecord& other);
    CShapeCoordRecord& operator=(const CShapeCoordRecord& other);
    explicit CShapeCoordRecord(ShapefileFeatureType type);
    // A point record: the point forms one part.
    explicit CShapeCoordRecord(const CPoint2D& point);
    // A polygon (bPolygon) or polyline record with the polyline's points as one part.
    CShapeCoordRecord(const CPolyline& polyline, bool bPolygon);
    ~CShapeCoordRecord();

    ShapefileFeatureType GetType() const { return m_nType; }
    void SetType(ShapefileFeatureType type) { m_nType = type; }
    bool IsPoint() const;
    bool IsPolyline() const;
    bool IsPolygon() const;
    bool IsMultiPoint() const;

    // Points and parts.
    DWORD GetNumPoints() const { return static_cast<DWORD>(m_Points.GetNumPoints()); }
    const CPolyline& GetPoints() const { return m_Points; }
    // The coordinates of point i (i below GetNumPoints).
    bool GetPoint(DWORD i, double& x, double& y) const;
    DWORD GetNumParts() const { return static_cast<DWORD>(m_PartStarts.GetSize()); }
    // The start of part i (i below GetNumParts).
    DWORD GetPartIndex(DWORD i) const { return m_PartStarts[static_cast<int>(i)]; }
    void AddPartIndex(DWORD dwIndex) { m_PartStarts.Add(dwIndex); }
    // The points of part i; false when there is no such part.
    bool GetPart(DWORD i, CPolyline& part) const;
    // The first point of part i; false when there is no such part.
    bool GetPart(DWORD i, CPoint2D& point) const;
    // Appends a point to the last part.
    void AddPoint(double x, double y);
    // Appends a point that forms a part of its own.
    bool AddPart(const CPoint2D& point);
    bool AddPart(double x, double y);
    // Appends the polyline's points as a new part; false for an empty polyline.
    bool AddPart(const CPolyline& polyline);
    // Appends each part of the other record as a new part (without M and Z values); false when the
    // other record has no part starts or one of its parts is empty.
    bool Append(const CShapeCoordRecord& other);
    // Replace all points (2 x count doubles x, y, x, y, ... or count points) or all part starts.
    bool SetPoints(DWORD dwCount, const double* pXY);
    bool SetPoints(DWORD dwCount, const CPoint2D* pPoints);
    bool SetParts(DWORD dwCount, const DWORD* pStarts);
    // Removes all points and part starts; M, Z, ranges and type stay.
    void RemoveAll();

    // Editing. A closed ring of a polygon record (a part that starts and ends at one place) stays
    // closed: its first and last points are one vertex stored twice, and the point edits treat
    // them so.
    void Move(double dx, double dy);
    // Moves point i; the first or last point of a closed ring takes the other one along.
    bool MovePoint(DWORD i, double x, double y);
    // Inserts a point before point i of a one-part record of at least two points. Inserted at
    // the start (or end) of a closed ring, the new point lies between the ring's last and first
    // vertex: it starts (or ends) the ring, and the point at the other end follows it.
    bool InsertPoint(DWORD i, const CPoint2D& point);
    // Removes point i with its M and Z values and keeps the part starts in step. Removing the
    // first or last point of a closed ring removes that vertex from the ring: the point at the
    // other end follows the ring's new end, so that the ring stays closed.
    bool DeletePoint(DWORD i);
    // The closed ring that point i belongs to: a part of a polygon record of at least four points
    // whose first and last points lie at one place. False when point i lies in no such ring.
    bool GetClosedRing(DWORD i, DWORD& first, DWORD& last) const;
    // Appends a copy of the first point (with its M and Z values) to a one-part polygon record
    // whose ends differ, closing its ring.
    void CloseRing();
    bool GetExtents(CRect2D& rect) const;

    // M and Z values; the range is stored as minimum and maximum of the two values given.
    bool SetMeasure(DWORD dwCount, const double* pValues, double a, double b);
    const double* GetMeasure(DWORD& dwCount) const;
    void GetMeasureMinMax(double& dMin, double& dMax) const;
    bool SetZ(DWORD dwCount, const double* pValues, double a, double b);
    const double* GetZ(DWORD& dwCount) const;
    void GetZMinMax(double& dMin, double& dMax) const;

protected:
    void Set(const CShapeCoordRecord& other);
    // Point `to` takes the place and the M and Z values of point `from`.
    void CopyPoint(DWORD from, DWORD to);

    CPolyline m_Points;
    CDWordArray m_PartStarts;
    CArray<double, double> m_MValues;
    CArray<double, double> m_ZValues;
    double m_dMMin;
    double m_dMMax;
    double m_dZMin;
    double m_dZMax;
    ShapefileFeatureType m_nType;
};
