// The measures of a feature's points in their order: the lengths and the area on the grid of the
// current coordinate system (each point projected afresh), in metres and square metres whatever
// the grid unit, and the sums of the height steps. A
// point the coordinate system cannot place is left out of the grid measures (counted at the grid
// origin it would add the size of the grid's offsets to every measure); its height still counts.
//
// Points are added one at a time, so that a feature being logged is kept measured as its points
// come; the terms are added in the same order as for the whole list at once, so the two give the
// same values to the last bit. The feature record's measures and the automatic attribute values
// are both this computation.
#pragma once

class CUdfPointRecord;

class CFeatureMeasures
{
public:
    struct GridPoint
    {
        double x = 0.0, y = 0.0;
    };

    // gridMeasures false: only the height steps are summed (no point is projected).
    explicit CFeatureMeasures(bool gridMeasures = true) : m_bGrid(gridMeasures) {}

    void Reset();
    void Add(const CUdfPointRecord* point);

    // The length of the point sequence, closed from the last point back to the first; 0 with
    // fewer than 2 points, or fewer than 2 placed on the grid.
    double GetLength(bool closed) const;
    // The area of the ring (trapezoid rule, either direction); 0 with fewer than 3 points, or
    // fewer than 3 placed on the grid.
    double GetArea() const;
    // The sum of the absolute height steps, closed likewise; 0 with fewer than 2 points.
    double GetVerticalLength(bool closed) const;
    // sqrt(V * V + L * L) of the vertical length and the length.
    double Get3DLength(bool closed) const;

    int GetPointCount() const { return m_nPoints; }
    // The points placed on the grid, and the grid positions of the first and the last of them.
    int GetPlacedCount() const { return m_nPlaced; }
    GridPoint GetFirstPlaced() const { return m_First; }
    GridPoint GetLastPlaced() const { return m_Last; }

    // The grid position of a point (latitude and longitude in radians, height in metres); false
    // when the coordinate system cannot place it.
    static bool Project(double latitude, double longitude, double height, GridPoint& grid);

private:
    bool m_bGrid;
    int m_nPoints = 0;
    int m_nPlaced = 0;
    GridPoint m_First, m_Last;
    double m_dFirstHeight = 0.0, m_dLastHeight = 0.0;
    double m_dLength = 0.0;   // the segments between consecutive placed points
    double m_dArea = 0.0;     // the trapezoid terms of consecutive placed points, the closing one left out
    double m_dVertical = 0.0; // the height steps of consecutive points
};
