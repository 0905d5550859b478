// The Point Offset dialog and its bearing dial: north and east offsets turned into azimuth and
// distance, the refused negative distance, the typed bearing, the stylus on the dial, and the
// arrow drawn at 0, 45 and 270 degrees against vertices worked out by hand.
#include "LoggingTestUtil.h"

#include "logging/CPointOffsetDlg.h"

#include "res/LoggingRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>

using namespace logtest;

namespace
{
// Both fakes are members, so every test starts with a fresh pair, and foundation, declared first,
// is built before app and destroyed after it. TearDown clears the dialog handlers because they
// capture a test's locals by reference.
class OffsetTest : public ::testing::Test
{
protected:
    void TearDown() override { CTestDriver::Reset(); }
    FlatFoundation foundation;
    FakeApp app;
};
} // namespace

TEST_F(OffsetTest, NorthAndEastGiveAzimuthAndDistance)
{
    // Azimuth is atan2(east, north), clockwise from north in radians: north 3 and east 4 give
    // 0.927 and distance 5. West comes back as -pi/2, not 3 * pi / 2. A zero offset is a case of
    // its own: atan2(0, 0) would be 0, but pi/2 is expected.
    const struct
    {
        const wchar_t* north;
        const wchar_t* east;
        double azimuth, distance;
    } cases[] = {
        {L"10", L"0", 0.0, 10.0},
        {L"0", L"-5", -kPi / 2, 5.0},
        {L"-3", L"0", kPi, 3.0},
        {L"0", L"0", kPi / 2, 0.0},
        {L"3", L"4", std::atan2(4.0, 3.0), 5.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.north) + L"," + c.east);
        // The handler has to be in place before DoModal, which returns only when the dialog ends.
        // It uses EXPECT because a failed ASSERT would leave the lambda before the OK press and
        // the dialog would stay open.
        CTestDriver::OnDialog(IDD_POINT_OFFSET,
                              [&](CWnd* dlg)
                              {
                                  // The mode comes first: it enables the north and east edits that
                                  // are filled next and disables the bearing edit.
                                  CTestDriver::PressButton(dlg, IDC_OFFSET_NORTH_EAST_MODE);
                                  EXPECT_FALSE(dlg->GetDlgItem(IDC_OFFSET_BEARING)->IsWindowEnabled());
                                  EXPECT_TRUE(dlg->GetDlgItem(IDC_OFFSET_NORTH)->IsWindowEnabled());
                                  CTestDriver::SetText(dlg, IDC_OFFSET_NORTH, c.north);
                                  CTestDriver::SetText(dlg, IDC_OFFSET_EAST, c.east);
                                  CTestDriver::PressButton(dlg, IDC_OFFSET_OK);
                              });
        CPointOffsetDlg dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_NEAR(dlg.GetBearing(), c.azimuth, 1e-12);
        EXPECT_NEAR(dlg.GetDistance(), c.distance, 1e-12);
        // A handler left from this round would type this row's offsets into the next dialog.
        CTestDriver::Reset();
    }
}

TEST_F(OffsetTest, TypedBearingMovesTheDialNegativeDistanceIsRefusedAndTheStylusSetsTheBearing)
{
    // Collects the message that the refused distance raises, so that the handler can check it
    // while the dialog is still open.
    MessageAnswers messages;
    CString afterDrag;
    CTestDriver::OnDialog(IDD_POINT_OFFSET,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointOffsetDlg*>(w);
                              // The dial measures its angle counter-clockwise from east, so angle
                              // = pi/2 - azimuth: north is pi/2 and azimuth 90 is 0.
                              EXPECT_NEAR(dlg->m_Dial.GetAngle(), kPi / 2, 1e-12) << "opens pointing north";
                              CTestDriver::SetText(w, IDC_OFFSET_BEARING, L"90");
                              // Enter arrives as IDOK, while the dialog's own button is
                              // IDC_OFFSET_OK. Enter takes over the typed bearing, and the button
                              // closes the dialog.
                              w->SendMessage(WM_COMMAND, IDOK, 0); // Enter
                              EXPECT_TRUE(w->GetSafeHwnd()) << "Enter keeps the dialog open";
                              EXPECT_NEAR(dlg->m_Dial.GetAngle(), 0.0, 1e-9) << "azimuth 90 is east";
                              CTestDriver::SetText(w, IDC_OFFSET_DISTANCE, L"-1");
                              CTestDriver::PressButton(w, IDC_OFFSET_OK);
                              EXPECT_TRUE(w->GetSafeHwnd()) << "a negative distance is refused";
                              EXPECT_FALSE(messages.shown.empty());
                              // A drag to the left of the centre points the dial west.
                              CTestDriver::StylusDown(&dlg->m_Dial, {60, 40});
                              // The centre of the 80 by 80 dial is (40, 40), so (40, 70) is
                              // straight below it, azimuth 180, and the release at (10, 40) is
                              // straight left, azimuth 270.
                              CTestDriver::StylusMove(&dlg->m_Dial, {40, 70});
                              CTestDriver::DispatchPending();
                              // Read before the stylus goes up, which shows that the edit follows
                              // the drag and not just its end.
                              afterDrag = CTestDriver::GetText(w, IDC_OFFSET_BEARING);
                              CTestDriver::StylusUp(&dlg->m_Dial, {10, 40});
                              CTestDriver::DispatchPending();
                              // The refused -1 is still in the edit; without a valid distance OK
                              // would be refused again and DoModal would not return.
                              CTestDriver::SetText(w, IDC_OFFSET_DISTANCE, L"12");
                              CTestDriver::PressButton(w, IDC_OFFSET_OK);
                          });
    CPointOffsetDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NEAR(std::wcstod(afterDrag.GetString(), nullptr), 180.0, 1e-6) << "the edit follows the stylus (south)";
    // The dial gives west as 3 * pi / 2, where the north and east mode gives -pi/2 for the same
    // direction.
    EXPECT_NEAR(dlg.GetBearing(), 3 * kPi / 2, 1e-9) << "released west of the centre";
    EXPECT_DOUBLE_EQ(dlg.GetDistance(), 12.0);
}

TEST_F(OffsetTest, DialArrowAtZeroFortyFiveAndTwoSeventyDegrees)
{
    struct Case
    {
        const char* name;
        double azimuthDeg;
        // The tip comes first, then the outline by way of the wing on the arrow's right. At
        // azimuth 0 the tip is at 40 - 32 = 8, the wings are 16 below it and 8 to either side, and
        // the shaft is 8 wide and ends 8 past the centre. At 45 the tip is 40 + 22.6 = 63 across
        // and 40 - 22.6 = 17 down.
        std::vector<POINT> vertices; // worked out by hand, R = 80 / 2 - 8 = 32
        POINT inside;
        POINT outside;
    };
    const Case cases[] = {
        {"0", 0, {{40, 8}, {48, 24}, {44, 24}, {44, 48}, {36, 48}, {36, 24}, {32, 24}}, {40, 14}, {40, 64}},
        {"45", 45, {{63, 17}, {57, 34}, {54, 32}, {37, 48}, {32, 43}, {48, 26}, {46, 23}}, {55, 25}, {20, 60}},
        {"270", 270, {{8, 40}, {24, 32}, {24, 36}, {48, 36}, {48, 44}, {24, 44}, {24, 48}}, {16, 40}, {64, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Azimuth 270 gives -pi, so the dial also has to draw angles below zero.
        const double angle = kPi / 2 - c.azimuthDeg * kPi / 180;
        const std::vector<POINT> got = CBearingCtrl::ArrowVertices(angle, 80, 80);
        // The loop below indexes seven points, so a shorter result must end the test here.
        ASSERT_EQ(got.size(), 7u);
        for (size_t i = 0; i < 7; ++i)
        {
            EXPECT_EQ(got[i].x, c.vertices[i].x) << i;
            EXPECT_EQ(got[i].y, c.vertices[i].y) << i;
        }
        CTestDriver::OnDialog(IDD_POINT_OFFSET,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CPointOffsetDlg*>(w);
                                  CRect client;
                                  dlg->m_Dial.GetClientRect(&client);
                                  // The vertices were worked out for this size; at another one the
                                  // pixel checks below would mean nothing.
                                  EXPECT_EQ(client.Width(), 80);
                                  EXPECT_EQ(client.Height(), 80);
                                  dlg->m_Dial.SetAngle(angle);
                                  CTestDriver::DispatchPending();
                                  EXPECT_EQ(CTestDriver::GetPixel(&dlg->m_Dial, c.inside), RGB(0, 0, 0));
                                  EXPECT_EQ(CTestDriver::GetPixel(&dlg->m_Dial, c.outside), RGB(255, 255, 255));
                                  for (const POINT& v : c.vertices)
                                      EXPECT_EQ(CTestDriver::GetPixel(&dlg->m_Dial, v), RGB(0, 0, 0))
                                          << v.x << "," << v.y;
                                  const std::string file = std::string("bearing_dial_") + c.name + ".png";
                                  CTestDriver::SaveSnapshot(w, (SnapshotDir() / file).string().c_str());
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CPointOffsetDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        CTestDriver::Reset();
    }
}
