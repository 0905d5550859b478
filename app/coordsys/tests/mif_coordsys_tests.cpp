// The CoordSys clause of MapInfo interchange files as GDAL's ogr2ogr writes it: the unit, the
// latitude/longitude state and the system, which PROJ finds the same as the EPSG system the file
// was written in.
#include "coordsys/MifCoordSys.h"

#include <gtest/gtest.h>

#ifdef ORVA_HAVE_GDAL
#include <proj.h>
#endif

#include <string>

TEST(MifCoordSys, ClausesAsGdalWritesThem)
{
    const struct
    {
        const wchar_t* line;
        bool parsed;
        bool latLon;
        double unitMetres;
        const char* sameAs; // the system PROJ must find equivalent; null: no definition
    } cases[] = {
        // ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF -a_srs EPSG:32610
        {L"CoordSys Earth Projection 8, 104, \"m\", -123, 0, 0.9996, 500000, 0", true, false, 1.0,
         "EPSG:32610"},
        // ... -a_srs EPSG:32048 (false easting in the file's US survey feet)
        {L"CoordSys Earth Projection 3, 62, \"survey ft\", -120.833333333333, 47, 47.5, 48.7333333333333, "
         L"2000000, 0",
         true, false, 1200.0 / 3937.0, "EPSG:32048"},
        // ... -a_srs "+proj=tmerc +lat_0=47 +lon_0=-122 +k=1 +x_0=500000 +y_0=0 +datum=WGS84 +units=ft"
        {L"CoordSys Earth Projection 8, 104, \"ft\", -122, 47, 1, 1640419.94750656, 0", true, false, 0.3048,
         "+proj=tmerc +lat_0=47 +lon_0=-122 +k=1 +x_0=500000 +y_0=0 +datum=WGS84 +units=ft +type=crs"},
        // ... -a_srs EPSG:4326
        {L"CoordSys Earth Projection 1, 104", true, true, 0.0, "EPSG:4326"},
        // A plane: a unit and no system.
        {L"CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)", true, false, 1.0, nullptr},
        // A datum given by its parameters (9999) is not read; nor is a line that is no clause.
        {L"CoordSys Earth Projection 8, 9999, 3, 0, 0, 0, 0, 0, 0, 0, 0, \"m\", 9, 0, 0.9996, 500000, 0",
         false, false, 0.0, nullptr},
        {L"Version 300", false, false, 0.0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.line).size());
        MifCoordSys out;
        ASSERT_EQ(ParseMifCoordSys(c.line, out), c.parsed);
        if (!c.parsed)
            continue;
        EXPECT_EQ(out.latLon, c.latLon);
        EXPECT_NEAR(out.unitMetres, c.unitMetres, 1e-15);
        EXPECT_EQ(out.definition.empty(), c.sameAs == nullptr) << out.definition;
#ifdef ORVA_HAVE_GDAL
        if (!c.sameAs)
            continue;
        PJ_CONTEXT* ctx = proj_context_create();
        PJ* ours = proj_create(ctx, out.definition.c_str());
        PJ* theirs = proj_create(ctx, c.sameAs);
        ASSERT_TRUE(ours && theirs) << out.definition;
        EXPECT_TRUE(
            proj_is_equivalent_to_with_ctx(ctx, ours, theirs, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            << out.definition << " is not " << c.sameAs;
        proj_destroy(ours);
        proj_destroy(theirs);
        proj_context_destroy(ctx);
#endif
    }
}
