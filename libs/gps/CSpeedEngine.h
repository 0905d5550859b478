// Speed over ground and direction of motion derived from successive positions, for receivers
// that send positions but no motion sentence. The last three positions are averaged.
#pragma once

#include "gps/CGPSData.h"

#include <deque>
#include <memory>

class CSpeedEngine
{
public:
    CSpeedEngine();
    ~CSpeedEngine();
    CSpeedEngine(const CSpeedEngine&) = delete;
    CSpeedEngine& operator=(const CSpeedEngine&) = delete;

    void Reset();
    bool Update(CGPSData& fix);

private:
    std::deque<std::unique_ptr<CGPSData>> m_History; // oldest first, at most 3
    double m_dEastScale = 0;
    double m_dOriginLat = 0, m_dOriginLon = 0;
    double m_dCurTime = 0, m_dCurNorth = 0, m_dCurEast = 0;
    double m_dPrevTime = 0, m_dPrevNorth = 0, m_dPrevEast = 0;
};
