// The map's Edit menu through the program: in Basemap Feature Edit mode a tap on a vertex of the
// selected basemap element opens it.
#include "BasemapRoad.h"

#include "ui/Menu.h"

#include <cstdio>
#include <sstream>

namespace
{
// Chooses in the program's popup menus while it lives (the menus' own test seam of the window
// layer), and gives the choice back at the end.
struct PopupChooser
{
    explicit PopupChooser(std::function<UINT(HMENU)> choose) { AfxSetPopupMenuHandler(std::move(choose)); }
    ~PopupChooser() { AfxSetPopupMenuHandler(nullptr); }
};

// Two lines in the view of the test. The fence leaves it at both ends, with two vertices before
// it: the drawn line starts with one point on the clipping edge for both. The ditch lies inside
// it, its first two vertices 0.3 m apart (under a pixel): the drawn line keeps one of them.
const char* const kFenceAndDitch =
    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"NAME":"fence"},"geometry":{"type":"LineString","coordinates":[[590000,5339050],[595000,5339050],[601000,5339050],[601050,5339080],[601100,5339050],[606000,5339050]]}},
{"type":"Feature","properties":{"NAME":"ditch"},"geometry":{"type":"LineString","coordinates":[[601000,5338980],[601000.3,5338980],[601060,5338990],[601120,5338980]]}}]})";

// The vertices of the line of a shapefile whose NAME is the given one, as GDAL's ogrinfo reads
// them.
std::vector<CPoint2D> LineVertices(const std::string& shp, const std::string& name)
{
    std::vector<CPoint2D> out;
    FILE* pipe = popen(("ogrinfo -ro -q -al '" + shp + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    const size_t named = text.find("NAME (String) = " + name + "\n");
    const size_t at = named == std::string::npos ? named : text.find("LINESTRING (", named);
    if (at == std::string::npos)
        return out;
    std::string list = text.substr(at + 12, text.find(')', at) - at - 12);
    for (char& c : list)
        if (c == ',')
            c = ' ';
    std::istringstream in(list);
    double x, y;
    while (in >> x >> y)
        out.emplace_back(x, y);
    return out;
}
} // namespace

// The square selected, a second tap on its corner opens the Edit menu; its last item, "Cancel",
// can be chosen and only closes the menu.
TEST_F(BasemapRoad, TheEditMenusCancelCanBeChosen)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"editmenu.udf"));
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
    m_Map->SendMessage(WM_COMMAND, 32855, 0);
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    const CPoint corner = m_Map->GetTransformer().WorldToDevice(601000.0, 5339000.0);
    CTestDriver::Tap(m_Map, corner);
    CTestDriver::DispatchPending();
    ASSERT_NE(m_Basemap->m_SelElement, nullptr) << "the tap selected no square";

    int menus = 0;
    UINT cancel = MF_GRAYED, settings = MF_GRAYED;
    CString last;
    {
        PopupChooser chooser(
            [&](HMENU menu)
            {
                ++menus;
                cancel = ::GetMenuState(menu, 32973, MF_BYCOMMAND);
                settings = ::GetMenuState(menu, 33125, MF_BYCOMMAND);
                wchar_t text[64] = {};
                ::GetMenuString(menu, ::GetMenuItemCount(menu) - 1, text, 64, MF_BYPOSITION);
                last = text;
                return 32973u;
            });
        CTestDriver::Tap(m_Map, corner);
        CTestDriver::DispatchPending();
    }
    ASSERT_EQ(menus, 1) << "the Edit menu did not open";
    EXPECT_EQ(last, CString(L"Cancel"));
    EXPECT_EQ(settings & (MF_GRAYED | MF_DISABLED), 0u);
    EXPECT_EQ(cancel & (MF_GRAYED | MF_DISABLED), 0u) << "Cancel is greyed";
    // Choosing it changed nothing: the square is still there and selected.
    EXPECT_EQ(m_Layer->m_ElementCount, 2);
    EXPECT_NE(m_Basemap->m_SelElement, nullptr);
}

// Feature Editing: a tap beside a vertex selects that vertex, though the drawn line has other
// points than the vertices (clipped ends, a vertex dropped within a pixel of the one before); a
// drag from it moves that vertex in the shapefile and no other. Insert Vertex then keeps the line
// selected, at the new vertex 25 pixels toward the previous one.
TEST_F(BasemapRoad, TapBesideAVertexOfALineLeavingTheViewDragsThatVertex)
{
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithLayer(L"fence.udf", kFenceAndDitch, L"fence.shp"));
    app->m_EditMovesVertex = true;
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601150.0, 5338950.0, 5339150.0)));
    double px = 0, py = 0;
    m_Map->GetPixelSize(px, py);
    ASSERT_GT(px, 0.3) << "the ditch's first two vertices must lie within a pixel";
    m_Map->SendMessage(WM_COMMAND, 32855, 0);
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());

    struct Case
    {
        CPoint2D vertex;
        std::uint32_t element;
        int index;
    };
    const Case cases[] = {{{601120, 5338980}, 2, 3}, {{601060, 5338990}, 2, 2}, {{601100, 5339050}, 1, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "element " << c.element << " vertex " << c.index);
        const CPoint at = m_Map->GetTransformer().WorldToDevice(c.vertex);
        CTestDriver::Tap(m_Map, CPoint(at.x + 3, at.y + 2));
        CTestDriver::DispatchPending();
        ASSERT_NE(m_Basemap->m_SelElement, nullptr) << "the tap selected no line";
        EXPECT_EQ(m_Basemap->m_SelElement->GetNumber(), c.element);
        EXPECT_EQ(m_Basemap->m_SelVertexIndex, c.index);
    }

    // The fence's fifth vertex is selected: dragged from where it stands.
    const CPoint fifth = m_Map->GetTransformer().WorldToDevice(601100.0, 5339050.0);
    const CPoint release(fifth.x + 30, fifth.y + 20);
    CTestDriver::StylusDown(m_Map, fifth);
    for (int i = 1; i <= 5; ++i)
        CTestDriver::StylusMove(m_Map, CPoint(fifth.x + 6 * i, fifth.y + 4 * i));
    CTestDriver::StylusUp(m_Map, release);
    CTestDriver::DispatchPending();
    const CPoint2D to = m_Map->GetTransformer().DeviceToWorld(release);

    const std::string shp = HostPath(app->m_DataFolder + L"fence.shp");
    std::vector<CPoint2D> stored = LineVertices(shp, "fence");
    ASSERT_EQ(stored.size(), 6u);
    const CPoint2D before[6] = {{590000, 5339050}, {595000, 5339050}, {601000, 5339050},
                                {601050, 5339080}, {601100, 5339050}, {606000, 5339050}};
    for (int i = 0; i < 6; ++i)
    {
        const CPoint2D expected = i == 4 ? to : before[i];
        EXPECT_NEAR(stored[i].x, expected.x, 1e-6) << "vertex " << i;
        EXPECT_NEAR(stored[i].y, expected.y, 1e-6) << "vertex " << i;
    }

    // Insert Vertex between the moved vertex and the one before it, 25 pixels from the moved one.
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    ASSERT_EQ(m_Basemap->m_SelVertexIndex, 4);
    m_Map->SendMessage(WM_COMMAND, 33124, 0);
    CTestDriver::DispatchPending();
    ASSERT_NE(m_Basemap->m_SelElement, nullptr) << "Insert Vertex dropped the selection";
    EXPECT_EQ(m_Basemap->m_SelVertexIndex, 4);
    EXPECT_EQ(m_Basemap->m_SelElement->GetPointCount(), 7u);
    const double dx = before[3].x - to.x, dy = before[3].y - to.y, d = std::hypot(dx, dy);
    const CPoint2D inserted(to.x + dx * 25 * py / d, to.y + dy * 25 * py / d);
    EXPECT_NEAR(m_Basemap->m_SelVertex.x, inserted.x, 1e-6);
    EXPECT_NEAR(m_Basemap->m_SelVertex.y, inserted.y, 1e-6);
    stored = LineVertices(shp, "fence");
    ASSERT_EQ(stored.size(), 7u);
    EXPECT_NEAR(stored[4].x, inserted.x, 1e-6);
    EXPECT_NEAR(stored[4].y, inserted.y, 1e-6);
    EXPECT_NEAR(stored[5].x, to.x, 1e-6);
    EXPECT_NEAR(stored[5].y, to.y, 1e-6);
}
