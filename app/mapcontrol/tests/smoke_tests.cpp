/*
 * Checks that a new map control is ready at redraw level 2.
 */
#include "mapcontrol/CMapControl.h"

#include <gtest/gtest.h>

TEST(MapControlSmoke, Constructs)
{
    CMapControl map;
    EXPECT_TRUE(map.IsReady());
    EXPECT_EQ(map.GetRedrawLevel(), 2);
}
