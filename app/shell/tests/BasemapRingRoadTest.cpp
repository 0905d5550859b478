// A shapefile area's first vertex moved through the program: tapped in the Basemap Feature mode,
// moved with Edit > Move... to a place typed on Point Select's Location page. GDAL's ogrinfo reads
// the ring closed at the new place, and again after Compact File.
#include "BasemapRoad.h"

#include "logging/CPointSelectDlg.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"
#include "res/ShellRes.h"

#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// The ring of the first polygon ogrinfo lists, as its points.
std::vector<std::pair<double, double>> RingOfFirstPolygon(const std::string& info)
{
    std::vector<std::pair<double, double>> ring;
    const size_t at = info.find("POLYGON ((");
    if (at == std::string::npos)
        return ring;
    std::istringstream in(info.substr(at + 10, info.find(')', at) - at - 10));
    double x = 0, y = 0;
    char comma = 0;
    while (in >> x >> y)
    {
        ring.emplace_back(x, y);
        in >> comma;
    }
    return ring;
}

// The ring of the west square with its first corner at (600990, 5338980), to a micrometre: the
// offset the move adds to the stored value is a difference of grid values.
void ExpectMovedRing(const std::string& info)
{
    const std::vector<std::pair<double, double>> expected = {
        {600990, 5338980}, {601000, 5339100}, {601100, 5339100}, {601100, 5339000}, {600990, 5338980}};
    const auto ring = RingOfFirstPolygon(info);
    ASSERT_EQ(ring.size(), expected.size()) << info;
    for (size_t i = 0; i < ring.size(); ++i)
    {
        EXPECT_NEAR(ring[i].first, expected[i].first, 1e-6) << i << "\n" << info;
        EXPECT_NEAR(ring[i].second, expected[i].second, 1e-6) << i << "\n" << info;
    }
    EXPECT_EQ(ring.front(), ring.back()) << "the ring is not closed\n" << info;
    EXPECT_EQ(info.find("Non closed ring"), std::string::npos) << info;
}
} // namespace

TEST_F(BasemapRoad, MovedFirstVertexKeepsTheRingClosedBeforeAndAfterCompact)
{
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"ring.udf"));
    app->m_CoordSys = 1; // positions typed as easting and northing
    app->m_Units = 0;    // in metres
    const CString shp = app->m_DataFolder + L"squares.shp";
    ASSERT_NE(OgrInfoListing(HostPath(shp))
                  .find("POLYGON ((601000 5339000,601000 5339100,601100 5339100,601100 5339000,601000 "
                        "5339000))"),
              std::string::npos)
        << OgrInfoListing(HostPath(shp));

    // The Basemap Feature mode; a tap inside the west square at its first corner selects that
    // corner.
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
    m_Map->SendMessage(WM_COMMAND, 32850, 0);
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601002.0, 5339002.0));
    CTestDriver::DispatchPending();
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    ASSERT_EQ(m_Basemap->m_SelElement->GetNumber(), 1u);
    ASSERT_EQ(m_Basemap->m_SelVertexIndex, 0);

    // Edit > Move...: Move Point opens Point Select, where the new place is typed; the move is
    // confirmed.
    m_YesTo.push_back(L"cannot be undone");
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[2]);
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, L"600990.00");
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, L"5338980.00");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_MOVE_BASEMAP_POINT,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_MBP_MOVE_POINT);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_MOVE, 0);
    CTestDriver::DispatchPending();
    EXPECT_TRUE(RoadToldOf(m_Messages, L"cannot be undone"));

    ExpectMovedRing(OgrInfoListing(HostPath(shp)));

    // Compact File on the map's Edit menu, answered Yes.
    m_YesTo.push_back(L"compact");
    int menus = 0;
    CTestDriver::OnText(L"Compact File...",
                        [&](CWnd* menu)
                        {
                            ++menus;
                            EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Compact File..."));
                        });
    m_Map->SendMessage(WM_COMMAND, 33127, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(RoadToldOf(m_Messages, L"successfully compacted"));
    ExpectMovedRing(OgrInfoListing(HostPath(shp)));
    RoadSnapshot(app->GetMainFrame(), "basemap_ring_moved.png");
}
