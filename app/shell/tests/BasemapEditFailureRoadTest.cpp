// A basemap edit that the storage fails, through the program: a vertex of a shapefile area moved
// with Edit > Move..., a vertex deleted from the map's Edit menu, and a whole area deleted, each
// tried with the first, the second, ... file operation of the edit failing until the edit gets
// through. Every failed try says so once, with the file's name; the program goes on, the layer
// keeps its elements as they were, and GDAL's ogrinfo reads the shapefile as it was before the
// edit. The try that passes leaves the edit made.
#include "BasemapRoad.h"

#include "core/FileFaults.h"
#include "logging/CPointSelectDlg.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"
#include "res/ShellRes.h"

#include <cstdio>

namespace
{
size_t CountHolding(const std::vector<std::wstring>& texts, size_t from, const wchar_t* words)
{
    size_t n = 0;
    for (size_t i = from; i < texts.size(); ++i)
        n += texts[i].find(words) != std::wstring::npos;
    return n;
}
} // namespace

TEST_F(BasemapRoad, BasemapVertexMoveAndDeleteThatTheFileFailsAreToldAndLeaveTheShapefileAsBefore)
{
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"editfail.udf"));
    app->m_CoordSys = 1; // positions typed as easting and northing
    app->m_Units = 0;    // in metres
    m_YesTo = {L"cannot be undone", L"delete this object"};
    const CString shp = app->m_DataFolder + L"squares.shp";
    // The three files of the set: squares.shp, squares.shx and squares.dbf.
    const std::string set = HostPath(app->m_DataFolder + L"squares.");
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));

    // Selects the west square's first corner, where it is now, in the Basemap Feature mode.
    m_Map->SendMessage(WM_COMMAND, 32850, 0);
    const auto selectCorner = [&]
    {
        ASSERT_NO_FATAL_FAILURE(DrawPassNow());
        ASSERT_NE(m_Layer->GetElement(1), nullptr);
        // A tap on nothing first: a second tap where the selection is picks the next candidate.
        CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(600960.0, 5339140.0));
        CTestDriver::DispatchPending();
        CBasemapVertex corner;
        m_Layer->GetElement(1)->GetPoint(0, corner);
        CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(corner.m_Point.x, corner.m_Point.y));
        CTestDriver::DispatchPending();
        ASSERT_NE(m_Basemap->m_SelElement, nullptr);
        ASSERT_EQ(m_Basemap->m_SelElement->GetNumber(), 1u);
        ASSERT_EQ(m_Basemap->m_SelVertexIndex, 0);
    };
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"the corner moved with Edit > Move...",
         [&]
         {
             CTestDriver::OnDialog(IDD_POINT_SELECT,
                                   [](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CPointSelectDlg*>(w);
                                       CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[2]);
                                       CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, L"600990.00");
                                       CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH,
                                                            L"5338980.00");
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             CTestDriver::OnDialog(IDD_MOVE_BASEMAP_POINT,
                                   [](CWnd* w)
                                   {
                                       CTestDriver::PressButton(w, IDC_MBP_MOVE_POINT);
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                       // A move that failed keeps the dialog open: the user
                                       // cancels it.
                                       if (::IsWindow(w->m_hWnd) && w->IsWindowVisible())
                                           w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_MOVE, 0);
         }},
        {"the corner deleted with Delete Vertex", [&] { m_Map->SendMessage(WM_COMMAND, 33123, 0); }},
        {"the square deleted", [&] { app->GetMainFrame()->SendMessage(WM_COMMAND, ID_DELETE, 0); }},
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.what);
        const std::string before = OgrInfoListing(HostPath(shp));
        ASSERT_NE(before.find("POLYGON"), std::string::npos) << before;
        const uint32_t pointsBefore = m_Layer->GetElement(1)->GetPointCount();
        bool made = false;
        for (unsigned n = 1; n < 40 && !made; ++n)
        {
            SCOPED_TRACE(n);
            ASSERT_NO_FATAL_FAILURE(selectCorner());
            const size_t told = m_Messages.size();
            {
                FileFaults::Scope armed(set);
                FileFaults::FailNth(FileFaults::Op::Any, n);
                e.edit();
                CTestDriver::DispatchPending();
                made = FileFaults::Counted().failed == 0;
            }
            if (made)
                break;
            EXPECT_EQ(CountHolding(m_Messages, told, L"could not be written"), 1u);
            EXPECT_EQ(CountHolding(m_Messages, told, L"squares."), 1u) << "the message names the file";
            ASSERT_NE(m_Layer->GetElement(1), nullptr);
            EXPECT_EQ(m_Layer->GetElement(1)->GetPointCount(), pointsBefore);
            EXPECT_EQ(OgrInfoListing(HostPath(shp)), before);
        }
        ASSERT_TRUE(made) << "the edit never got through";
        EXPECT_NE(OgrInfoListing(HostPath(shp)), before) << "the edit that got through is in the file";
    }
    // Of the west square's corner moves and deletions the file keeps the last: the square is gone.
    const std::string after = OgrInfoListing(HostPath(shp));
    EXPECT_EQ(after.find("west"), std::string::npos) << after;
    EXPECT_NE(after.find("east"), std::string::npos) << after;
}
