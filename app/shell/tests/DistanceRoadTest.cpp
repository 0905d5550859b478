// Tool > Measurements > Distance Between Points through the program: each end is chosen in Point
// Select over the dialog (a cancelled choice leaves the end unset), and the dialog shows the
// distances between the two places typed on its Location page.
#include "ShellTestUtil.h"

#include "logging/CPointSelectDlg.h"
#include "maptools/SmallToolDialogs.h"
#include "res/MapToolsRes.h"
#include "res/NavigationRes.h"

#include "foundation/CStackDialog.h"
#include "foundation/FoundationServices.h"

#include <vector>

namespace
{
class DistanceRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"distance.udf"));
        app->m_CoordSys = 1; // the program shows grid coordinates, in metres
    }
};

CString Typed(double v)
{
    CString t;
    t.Format(L"%.2f", v);
    return t;
}
} // namespace

// From a place to one 30 m east and 40 m north of it: 50 m apart on the grid, no height between
// them.
TEST_F(DistanceRoad, DistanceBetweenTwoTypedPlaces)
{
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(FoundationServices().LatLonToGrid(0.8, 0.16, 0, x, y, z));
    struct Place
    {
        double x, y;
        bool ok;
    };
    // The first choice is cancelled; then the two ends.
    const std::vector<Place> places = {{x, y, false}, {x, y, true}, {x + 30, y + 40, true}};
    size_t chosen = 0;
    CTestDriver::OnDialog(
        IDD_POINT_SELECT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CPointSelectDlg*>(w);
            const Place& p = places[chosen++];
            ASSERT_TRUE(CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[2]));
            CTestDriver::DispatchPending();
            CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, Typed(p.x));
            CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, Typed(p.y));
            w->SendMessage(WM_COMMAND, p.ok ? IDOK : IDCANCEL, 0);
        },
        3);
    struct
    {
        bool opened = false;
        CString fromBefore, fromAfterCancel, fromChosen, horizontal, vertical;
    } seen;
    CTestDriver::OnDialog(IDD_MT_DISTANCE,
                          [&](CWnd* w)
                          {
                              seen.opened = true;
                              seen.fromBefore = CTestDriver::GetText(w, IDC_DI_FROM_NAME);
                              CTestDriver::PressButton(w, IDC_DI_FROM_SELECT);
                              seen.fromAfterCancel = CTestDriver::GetText(w, IDC_DI_FROM_NAME);
                              CTestDriver::PressButton(w, IDC_DI_FROM_SELECT);
                              seen.fromChosen = CTestDriver::GetText(w, IDC_DI_FROM_NAME);
                              CTestDriver::PressButton(w, IDC_DI_TO_SELECT);
                              seen.horizontal = CTestDriver::GetText(w, IDC_DI_HORIZONTAL);
                              seen.vertical = CTestDriver::GetText(w, IDC_DI_VERTICAL);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_DISTANCE_POINTS, 0);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(chosen, 3u);
    EXPECT_EQ(seen.fromAfterCancel, seen.fromBefore) << "a cancelled choice sets no end";
    EXPECT_NE(seen.fromChosen, seen.fromBefore);
    EXPECT_NEAR(std::wcstod(seen.horizontal, nullptr), 50.0, 0.01);
    EXPECT_NEAR(std::wcstod(seen.vertical, nullptr), 0.0, 0.01);
    EXPECT_EQ(CStackDialog::GetTopDialog(), nullptr);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
