/*
 * Derives speed and heading from positions. Update projects each usable fix onto a flat plane
 * around the first one, averages up to three, and divides the shift between the old and new
 * averages by the time between the last two fixes. It returns false when the quality is 0 or no
 * time has passed, as on the first fix.
 */
#include "gps/CSpeedEngine.h"

#include <cmath>

namespace
{
constexpr double kEarthRadius = 6.378e6;
constexpr double kSecondsPerDay = 86400.0;
} // namespace

CSpeedEngine::CSpeedEngine()
{
    Reset();
}

CSpeedEngine::~CSpeedEngine() = default;

void CSpeedEngine::Reset()
{
    m_History.clear();
    m_dEastScale = m_dOriginLat = m_dOriginLon = 0;
    m_dCurTime = m_dCurNorth = m_dCurEast = 0;
    m_dPrevTime = m_dPrevNorth = m_dPrevEast = 0;
}

bool CSpeedEngine::Update(CGPSData& fix)
{
    if (fix.m_nQuality == 0)
        return false;
    // A zero scale means no origin is set yet. Latitude and longitude must be in radians for the
    // products to be metres.
    if (m_dEastScale == 0)
    {
        m_dOriginLat = fix.m_dLatitude;
        m_dOriginLon = fix.m_dLongitude;
        m_dEastScale = std::cos(m_dOriginLat) * kEarthRadius;
    }
    fix.m_dLocalNorth = (fix.m_dLatitude - m_dOriginLat) * kEarthRadius;
    fix.m_dLocalEast = (fix.m_dLongitude - m_dOriginLon) * m_dEastScale;

    auto mean = [this](double& north, double& east)
    {
        north = east = 0;
        for (const auto& h : m_History)
        {
            north += h->m_dLocalNorth;
            east += h->m_dLocalEast;
        }
        const double n = static_cast<double>(m_History.size());
        north /= n;
        east /= n;
    };

    const std::size_t n = m_History.size();
    if (n == 0)
    {
        m_dPrevNorth = fix.m_dLocalNorth;
        m_dPrevEast = fix.m_dLocalEast;
        m_dPrevTime = fix.m_dTimeOfDay;
    }
    else
    {
        // Must run before the new fix joins the history.
        mean(m_dPrevNorth, m_dPrevEast);
        m_dPrevTime = m_History.back()->m_dTimeOfDay;
    }
    m_History.push_back(std::make_unique<CGPSData>(fix));
    // n is the count before the push, so this keeps three.
    if (n > 2)
        m_History.pop_front();
    mean(m_dCurNorth, m_dCurEast);
    m_dCurTime = fix.m_dTimeOfDay;
    if (n == 0)
    {
        m_dPrevNorth = m_dCurNorth;
        m_dPrevEast = m_dCurEast;
        m_dPrevTime = m_dCurTime;
    }

    double dt = m_dCurTime - m_dPrevTime;
    // Time of day restarts at midnight: from 86399 to 1 gives -86398 + 86400 = 2 seconds.
    if (dt < 0)
        dt += kSecondsPerDay;
    if (dt > 0)
    {
        const double de = m_dCurEast - m_dPrevEast;
        const double dn = m_dCurNorth - m_dPrevNorth;
        fix.m_dSpeed = std::sqrt(de * de + dn * dn) / dt;
        // The angle runs counter-clockwise from east, so due north is pi/2.
        fix.m_dHeading = (de == 0 && dn == 0) ? 0.0 : std::atan2(dn, de);
        fix.m_bNewMotion = true;
        return true;
    }
    return false;
}
