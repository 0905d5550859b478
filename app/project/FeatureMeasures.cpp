/*
 * Sums lengths, ring area and height steps point by point, keeping just the first and last
 * positions and heights. Add stores the open sequence; the getters work out the closing segment on
 * demand without storing it, so points can still be added after a reading.
 */
#include "project/FeatureMeasures.h"

#include "foundation/FoundationServices.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectServices.h"

#include <cmath>

namespace
{
double GridDistance(const CFeatureMeasures::GridPoint& a, const CFeatureMeasures::GridPoint& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}
} // namespace

bool CFeatureMeasures::Project(double latitude, double longitude, double height, GridPoint& grid)
{
    double z = 0.0;
    grid = {};
    return ProjectHooks::LatLonToGrid(latitude, longitude, height, grid.x, grid.y, z) &&
           std::isfinite(grid.x) && std::isfinite(grid.y);
}

void CFeatureMeasures::Reset()
{
    *this = CFeatureMeasures(m_bGrid);
}

void CFeatureMeasures::Add(const CUdfPointRecord* point)
{
    if (m_nPoints > 0)
        m_dVertical += std::fabs(point->m_dHeight - m_dLastHeight);
    else
        m_dFirstHeight = point->m_dHeight;
    m_dLastHeight = point->m_dHeight;
    ++m_nPoints;
    GridPoint g;
    // An unplaced point leaves m_Last alone, so the next segment runs straight from the last
    // placed point.
    if (!m_bGrid || !Project(point->m_dLatitude, point->m_dLongitude, point->m_dHeight, g))
        return;
    if (m_nPlaced > 0)
    {
        m_dLength += GridToMetres(GridDistance(m_Last, g));
        // The term is signed by direction, so it must stay signed until the ring is closed.
        m_dArea += (m_Last.x - g.x) * (m_Last.y + g.y) / 2.0;
    }
    else
        m_First = g;
    m_Last = g;
    ++m_nPlaced;
}

double CFeatureMeasures::GetLength(bool closed) const
{
    if (m_nPoints < 2 || m_nPlaced < 2)
        return 0.0;
    return closed ? m_dLength + GridToMetres(GridDistance(m_Last, m_First)) : m_dLength;
}

double CFeatureMeasures::GetArea() const
{
    if (m_nPoints < 3 || m_nPlaced < 3)
        return 0.0;
    // For (0,0), (4,0), (4,3) the stored terms are 0 and the closing one is 4 * 3 / 2 = 6, the
    // triangle's area in grid units.
    return GridAreaToSquareMetres(std::fabs(m_dArea + (m_Last.x - m_First.x) * (m_Last.y + m_First.y) / 2.0));
}

double CFeatureMeasures::GetVerticalLength(bool closed) const
{
    if (m_nPoints < 2)
        return 0.0;
    // Heights 10, 12, 11 give 3 open and 4 closed.
    return closed ? m_dVertical + std::fabs(m_dFirstHeight - m_dLastHeight) : m_dVertical;
}

double CFeatureMeasures::Get3DLength(bool closed) const
{
    const double v = GetVerticalLength(closed);
    const double l = GetLength(closed);
    return std::sqrt(v * v + l * l);
}
