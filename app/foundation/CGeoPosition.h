// A place passed between the map, the logging and navigation dialogs and the script functions: a
// logged point, a waypoint, or free geographic or projected coordinates. Geographic coordinates
// are the master values; the projected ones (grid easting, northing and height in the current
// coordinate system) are computed on first use and cached. Every record is in one process-wide
// list so that a change of coordinate system can drop all cached projections at once. The
// conversions go through FoundationServices() (LatLonToGrid, GridToLatLon) and waypoints are read
// through its ReadWaypoint.
#pragma once

#include "core/CString.h"

class CUdfPointRecord;
class CWaypoint;

class CGeoPosition
{
public:
    CGeoPosition();
    CGeoPosition(const CGeoPosition& other);
    virtual ~CGeoPosition();
    CGeoPosition& operator=(const CGeoPosition& other);

    // The position of grid coordinates of the current system; false, with position unchanged,
    // when they do not convert (no zone yet, outside the system): such a position has no
    // geographic coordinates and must not be stored or used.
    [[nodiscard]] static bool FromProjected(double x, double y, double z, CGeoPosition& position);
    static CGeoPosition FromGeographic(double longitude, double latitude, double height);
    static CGeoPosition FromPointRecord(const CUdfPointRecord* record);
    static CGeoPosition FromWaypoint(const CWaypoint* waypoint);

    void SetPointRecord(const CUdfPointRecord* record);
    void SetWaypoint(const CWaypoint* waypoint);
    bool HasWaypoint() const { return m_pWaypoint != nullptr; }

    // Computes the projected coordinates when they are not cached; true when they are valid.
    bool Project();
    double GetX();
    double GetY();
    double GetZ();
    double GetLatitude() const;
    double GetLongitude() const;
    double GetHeight() const;
    CString GetSourceName() const;
    CString GetSourceDescription() const;
    int GetWaypointIcon() const;

    // Clears the projection of every record in existence.
    static void InvalidateAllProjections();
    // Number of records in existence (for tests of the list).
    static int GetRecordCount();

    // Horizontal distance (metres, whatever the grid unit) and height difference from a to b, and
    // the direction of b seen from a as a mathematical angle (radians counter-clockwise from grid
    // east).
    static void GetDistanceAndBearing(CGeoPosition& a, CGeoPosition& b, double& distance, double& heightDiff,
                                      double& direction);
    static double HorizontalDistance(CGeoPosition& a, CGeoPosition& b);
    static double SlopeDistance(CGeoPosition& a, CGeoPosition& b);

    const CUdfPointRecord* m_pPointRecord = nullptr;
    const CWaypoint* m_pWaypoint = nullptr;
    bool m_bProjected = false;
    double m_Longitude = 0.0;
    double m_Latitude = 0.0;
    double m_Height = 0.0;
    double m_X = 0.0;
    double m_Y = 0.0;
    double m_Z = 0.0;

private:
    void Clear();
    void ReadGeographic(double& lat, double& lon, double& height) const;
};

bool CanProjectPosition(CGeoPosition& position);
