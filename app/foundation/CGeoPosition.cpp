/*
 * Answers questions about a place from its source: a linked point record first, then a waypoint,
 * then the object's own coordinates. ReadGeographic makes that choice, Project turns its result
 * into grid coordinates and caches them, and the distance functions work on that cache through
 * GetX, GetY and GetZ. The constructors and the destructor keep a shared list of live objects,
 * which InvalidateAllProjections walks to drop the caches.
 */
#include "foundation/CGeoPosition.h"

#include "foundation/FoundationServices.h"
#include "project/CUdfPointRecord.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// The list is allocated once and not freed, so that objects with static lifetime can still take
// themselves out of it at program end, whatever the order of destruction.
std::vector<CGeoPosition*>& AllRecords()
{
    static std::vector<CGeoPosition*>* records = new std::vector<CGeoPosition*>;
    return *records;
}

// The two-argument arctangent of a over b in [-pi, pi) as the coordinate-system helpers define
// it: the mathematical angle of the vector (b, a), 0 when both are 0.
double AzimuthOfVector(double a, double b)
{
    const double pi = std::numbers::pi;
    if (a == 0.0 && b == 0.0)
        return 0.0;
    if (b == 0.0)
        return a > 0.0 ? pi / 2 : -pi / 2;
    // The angle to the b axis, 0 to pi/2, without regard to sign; the signs of a and b then choose
    // the quadrant. For a = 1, b = -1 it is pi/4 and the result 3pi/4; for a = -1, b = -1 the
    // result is -3pi/4.
    const double t = std::fabs(std::atan(a / b));
    if (a > 0.0)
        return b > 0.0 ? t : pi - t;
    // A zero a with a negative b also ends here: t is 0 and the result -pi, which keeps +pi out of
    // the range.
    return b > 0.0 ? -t : t - pi;
}
} // namespace

CGeoPosition::CGeoPosition()
{
    AllRecords().push_back(this);
}

// A copy must enter its own address, as the default constructor does not run for it; otherwise its
// copied cache would survive a change of coordinate system.
CGeoPosition::CGeoPosition(const CGeoPosition& other)
    : m_pPointRecord(other.m_pPointRecord), m_pWaypoint(other.m_pWaypoint), m_bProjected(other.m_bProjected),
      m_Longitude(other.m_Longitude), m_Latitude(other.m_Latitude), m_Height(other.m_Height), m_X(other.m_X),
      m_Y(other.m_Y), m_Z(other.m_Z)
{
    AllRecords().push_back(this);
}

CGeoPosition::~CGeoPosition()
{
    auto& all = AllRecords();
    auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end())
        all.erase(it);
}

// Both objects are already listed by address, so only the values move, the cached projection and
// its flag among them.
CGeoPosition& CGeoPosition::operator=(const CGeoPosition& other)
{
    if (this != &other)
    {
        m_pPointRecord = other.m_pPointRecord;
        m_pWaypoint = other.m_pWaypoint;
        m_bProjected = other.m_bProjected;
        m_Longitude = other.m_Longitude;
        m_Latitude = other.m_Latitude;
        m_Height = other.m_Height;
        m_X = other.m_X;
        m_Y = other.m_Y;
        m_Z = other.m_Z;
    }
    return *this;
}

void CGeoPosition::Clear()
{
    m_pPointRecord = nullptr;
    m_pWaypoint = nullptr;
    m_bProjected = false;
    m_Longitude = m_Latitude = m_Height = 0.0;
    m_X = m_Y = m_Z = 0.0;
}

bool CGeoPosition::FromProjected(double x, double y, double z, CGeoPosition& position)
{
    CGeoPosition p;
    if (!FoundationServices().GridToLatLon(x, y, z, p.m_Latitude, p.m_Longitude, p.m_Height))
        return false;
    // The grid coordinates it was made from are its projection: converted back from the
    // geographic ones they would move by the conversions' round-off (a vertex would no longer
    // be the vertex).
    p.m_X = x;
    p.m_Y = y;
    p.m_Z = z;
    // Makes Project keep these exact values until InvalidateAllProjections clears the flag; after
    // that they are computed from the geographic ones.
    p.m_bProjected = true;
    position = p;
    return true;
}

CGeoPosition CGeoPosition::FromGeographic(double longitude, double latitude, double height)
{
    CGeoPosition p;
    p.m_Longitude = longitude;
    p.m_Latitude = latitude;
    p.m_Height = height;
    return p;
}

// Only the pointer is kept, and the getters read through it, so the record must outlive this
// position and its copies.
CGeoPosition CGeoPosition::FromPointRecord(const CUdfPointRecord* record)
{
    CGeoPosition p;
    p.m_pPointRecord = record;
    return p;
}

CGeoPosition CGeoPosition::FromWaypoint(const CWaypoint* waypoint)
{
    CGeoPosition p;
    p.m_pWaypoint = waypoint;
    return p;
}

void CGeoPosition::SetPointRecord(const CUdfPointRecord* record)
{
    // Drops the other kind of source and the cached grid values; with the flag left set, Project
    // would go on returning the former place.
    Clear();
    m_pPointRecord = record;
}

void CGeoPosition::SetWaypoint(const CWaypoint* waypoint)
{
    Clear();
    m_pWaypoint = waypoint;
}

// A linked source is read anew at each call, so its later changes show in the geographic getters,
// while a projection already cached stays as it was.
void CGeoPosition::ReadGeographic(double& lat, double& lon, double& height) const
{
    if (m_pPointRecord)
    {
        lat = m_pPointRecord->m_dLatitude;
        lon = m_pPointRecord->m_dLongitude;
        height = m_pPointRecord->m_dHeight;
        return;
    }
    if (m_pWaypoint)
    {
        CWaypointFields f;
        if (FoundationServices().ReadWaypoint(m_pWaypoint, f))
        {
            lat = f.dLatitude;
            lon = f.dLongitude;
            height = f.dHeight;
        }
        else
            lat = lon = height = 0.0;
        return;
    }
    lat = m_Latitude;
    lon = m_Longitude;
    height = m_Height;
}

bool CGeoPosition::Project()
{
    if (m_bProjected)
        return true;
    double lat, lon, height;
    ReadGeographic(lat, lon, height);
    // A failed conversion leaves the flag clear, so the next call tries again.
    m_bProjected = FoundationServices().LatLonToGrid(lat, lon, height, m_X, m_Y, m_Z);
    return m_bProjected;
}

double CGeoPosition::GetX()
{
    Project();
    return m_X;
}

double CGeoPosition::GetY()
{
    Project();
    return m_Y;
}

double CGeoPosition::GetZ()
{
    Project();
    return m_Z;
}

double CGeoPosition::GetLatitude() const
{
    double lat, lon, height;
    ReadGeographic(lat, lon, height);
    return lat;
}

double CGeoPosition::GetLongitude() const
{
    double lat, lon, height;
    ReadGeographic(lat, lon, height);
    return lon;
}

double CGeoPosition::GetHeight() const
{
    double lat, lon, height;
    ReadGeographic(lat, lon, height);
    return height;
}

CString CGeoPosition::GetSourceName() const
{
    if (m_pPointRecord)
        return m_pPointRecord->m_strName;
    CWaypointFields f;
    if (m_pWaypoint && FoundationServices().ReadWaypoint(m_pWaypoint, f))
        return f.strName;
    return CString();
}

CString CGeoPosition::GetSourceDescription() const
{
    CWaypointFields f;
    if (!m_pPointRecord && m_pWaypoint && FoundationServices().ReadWaypoint(m_pWaypoint, f))
        return f.strDescription;
    return CString();
}

int CGeoPosition::GetWaypointIcon() const
{
    CWaypointFields f;
    if (!m_pPointRecord && m_pWaypoint && FoundationServices().ReadWaypoint(m_pWaypoint, f))
        return f.nIcon;
    return -1;
}

void CGeoPosition::InvalidateAllProjections()
{
    for (CGeoPosition* p : AllRecords())
    {
        p->m_bProjected = false;
        p->m_X = p->m_Y = p->m_Z = 0.0;
    }
}

int CGeoPosition::GetRecordCount()
{
    return static_cast<int>(AllRecords().size());
}

void CGeoPosition::GetDistanceAndBearing(CGeoPosition& a, CGeoPosition& b, double& distance,
                                         double& heightDiff, double& direction)
{
    heightDiff = b.GetZ() - a.GetZ();
    const double dx = b.GetX() - a.GetX();
    const double dy = b.GetY() - a.GetY();
    distance = GridToMetres(std::sqrt(dx * dx + dy * dy));
    // Only the ratio and signs of the differences count, so no unit conversion is needed. With dx
    // = 3 and dy = 4 the distance is 5 grid units before GridToMetres, and the direction about
    // 0.927.
    direction = AzimuthOfVector(dy, dx);
}

double CGeoPosition::HorizontalDistance(CGeoPosition& a, CGeoPosition& b)
{
    double d, h, dir;
    GetDistanceAndBearing(a, b, d, h, dir);
    return d;
}

double CGeoPosition::SlopeDistance(CGeoPosition& a, CGeoPosition& b)
{
    double d, h, dir;
    GetDistanceAndBearing(a, b, d, h, dir);
    return std::sqrt(d * d + h * h);
}

bool CanProjectPosition(CGeoPosition& position)
{
    return position.Project();
}
