// A logged point's place on the project's grid, as the laser road tests compare it with the
// offsets the instrument measured.
#pragma once

#include "foundation/FoundationServices.h"
#include "project/CUdfPointRecord.h"

#include <gtest/gtest.h>

struct Grid
{
    double x = 0, y = 0, z = 0;
};

inline Grid ToGrid(const CUdfPointRecord& point)
{
    Grid g;
    EXPECT_TRUE(FoundationServices().LatLonToGrid(point.m_dLatitude, point.m_dLongitude, point.m_dHeight, g.x,
                                                  g.y, g.z));
    return g;
}
