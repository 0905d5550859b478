// The map's Edit menu through the program: in Basemap Feature Edit mode a tap on a vertex of the
// selected basemap element opens it.
#include "BasemapRoad.h"

#include "ui/Menu.h"

namespace
{
// Chooses in the program's popup menus while it lives (the menus' own test seam of the window
// layer), and gives the choice back at the end.
struct PopupChooser
{
    explicit PopupChooser(std::function<UINT(HMENU)> choose) { AfxSetPopupMenuHandler(std::move(choose)); }
    ~PopupChooser() { AfxSetPopupMenuHandler(nullptr); }
};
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
