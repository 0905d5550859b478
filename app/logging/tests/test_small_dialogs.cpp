// The smaller logging dialogs: Manual Log, Line Offset, Log a Way Point, Low Memory and the two
// relocate dialogs, each driven as the view runs it.
#include "LoggingTestUtil.h"

#include "logging/CLogWaypointDlg.h"
#include "logging/CManualLogDlg.h"
#include "logging/CRelocatePointDlg.h"

#include "project/CFeatureType.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace logtest;

namespace
{
// Angles are in radians, and the flat foundation is centred on the position most tests log at. It
// is declared before app, so it is built first and is still alive while app is destroyed.
class SmallDialogTest : public ::testing::Test
{
protected:
    // Each test starts from a new project with one point type. That type becomes the log target
    // before any dialog opens, so the tests have somewhere to log without choosing a type.
    void SetUp() override
    {
        app.NewProject(L"small");
        type = app.AddType(L"Post", UDF_KIND_POINT);
        app.doc->m_LogTarget.m_nMode = 0;
        app.doc->m_LogTarget.m_pFeatureType = type;
    }
    // The driver is reached through static calls, so what it holds would otherwise outlast the
    // fixture and reach the next test.
    void TearDown() override { CTestDriver::Reset(); }
    FlatFoundation foundation{0.6, -1.9};
    FakeApp app;
    CFeatureType* type = nullptr;
};
} // namespace

// The main dialog's handler presses Log Now twice, and each press opens the offset dialog, which
// has a handler of its own. The first offset is cancelled and the second accepted, so a single log
// call must result.
TEST_F(SmallDialogTest, ManualLogKeepsTheManualCodeWithAnOffsetAndEnterDoesNothing)
{
    // The same name as the type made in SetUp; the offset box is expected to start ticked because
    // of it.
    app.OffsetPromptNames().push_back(L"Post");
    int offsets = 0;
    CTestDriver::OnDialog(IDD_MANUAL_LOG,
                          [&](CWnd* w)
                          {
                              EXPECT_EQ(w->IsDlgButtonChecked(IDC_PROMPT_OFFSET), BST_CHECKED);
                              // A dialog turns the Enter key into an IDOK command, so sending that
                              // command stands for the key press. The window handle must still
                              // exist afterwards.
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(w->GetSafeHwnd()) << "Enter neither logs nor closes";
                              CTestDriver::PressButton(w, IDC_LOG_NOW); // offset cancelled: stays
                              EXPECT_TRUE(app.logs.empty());
                              // Cancelling the offset logs nothing, and it must not take the type
                              // off the list of those that prompt either.
                              EXPECT_EQ(app.OffsetPromptNames().size(), 1u);
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                          });
    CTestDriver::OnDialog(
        IDD_POINT_OFFSET,
        [&](CWnd* dlg)
        {
            // The counter tells the two openings apart: 0 cancels, and the next one fills in the
            // offset. The trailing 2 below lets this one handler answer both.
            if (offsets++ == 0)
            {
                dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                return;
            }
            CTestDriver::PressButton(dlg, IDC_OFFSET_NORTH_EAST_MODE);
            // 10 north and 0 east is an azimuth of 0 and a distance of 10, the two values checked
            // in the log entry.
            CTestDriver::SetText(dlg, IDC_OFFSET_NORTH, L"10");
            CTestDriver::SetText(dlg, IDC_OFFSET_EAST, L"0");
            CTestDriver::PressButton(dlg, IDC_OFFSET_OK);
        },
        2);
    CManualLogDlg dlg;
    dlg.m_Lat = 0.6;
    dlg.m_Lon = -1.9;
    dlg.m_Elev = 12;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(app.logs.size(), 1u);
    EXPECT_EQ(app.logs[0].quality, 4) << "manual, also with an offset";
    EXPECT_DOUBLE_EQ(app.logs[0].time, 0.0);
    EXPECT_NEAR(app.logs[0].azimuth, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(app.logs[0].distance, 10.0);
    // The log entry keeps the stylus position unshifted and carries the offset beside it as
    // azimuth and distance. Only the stored point, read further down, has the offset applied.
    EXPECT_DOUBLE_EQ(app.logs[0].lat, 0.6);
    EXPECT_DOUBLE_EQ(app.logs[0].height, 12.0);
    EXPECT_EQ(app.events.front(), L"Log Manual Dlg Opened");
    // The project is opened again so that the checks see what was stored, not the objects still in
    // memory.
    auto reopened = app.Reopen();
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->m_Features.size(), 1u);
    const CUdfPointRecord* p = reopened->m_Features.begin()->second->m_Points.GetHead();
    // Ten metres over the earth radius is about 1.57e-6 rad. The tolerance of 1e-12 rad is only
    // some micrometres on the ground, so a missing offset cannot pass.
    EXPECT_NEAR(p->m_dLatitude, 0.6 + 10 / kEarth, 1e-12) << "10 m north of the stylus position";
    EXPECT_EQ(p->m_nQuality, 4);
}

// The stored distance is in metres whatever the display unit: 3.048 m is shown as 10 ft and must
// come back as 3.048 m after OK.
TEST_F(SmallDialogTest, LineOffsetConvertsUnitsAndRefusesBothSidesInIntervalMode)
{
    foundation.display.nDistanceUnit = 2; // international feet
    app.strings[L"OffsetDistance"] = L"3.048";
    // 2 means both sides, a choice interval mode does not offer. The dialog must fall back to 1,
    // the right side, instead of opening with a disabled button selected.
    app.ints[L"OffsetSides"] = 2;
    CTestDriver::OnDialog(IDD_LINE_OFFSET,
                          [&](CWnd* w)
                          {
                              EXPECT_NEAR(std::wcstod(CTestDriver::GetText(w, IDC_LINE_OFFSET_DISTANCE).GetString(),
                                                      nullptr),
                                          10.0, 1e-6);
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_LINE_OFFSET_UNIT), CString(L"ft"));
                              EXPECT_FALSE(w->GetDlgItem(IDC_LINE_OFFSET_BOTH)->IsWindowEnabled());
                              EXPECT_EQ(w->IsDlgButtonChecked(IDC_LINE_OFFSET_RIGHT), BST_CHECKED);
                              // Here the IDOK command closes the dialog, unlike in Manual Log.
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLineOffsetDlg dlg;
    // Set before DoModal, because the state of the side buttons is already checked when the
    // handler runs.
    dlg.m_bIntervalMode = 1;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nSides, 1);
    EXPECT_NEAR(dlg.m_dDistance, 3.048, 1e-9);
    EXPECT_NEAR(std::wcstod(app.strings[L"OffsetDistance"].c_str(), nullptr), 3.048, 1e-6);
    // The replaced side is also written back over the stored 2, not just returned in the dialog
    // object.
    EXPECT_EQ(app.ints[L"OffsetSides"], 1);
}

TEST_F(SmallDialogTest, WayPointJoinsTheListOnlyOnceWrittenAndBadTextsAreRefused)
{
    // Gathers the message texts raised by the refusals. It has to live through every attempt,
    // since the texts are checked at the very end.
    MessageAnswers messages;
    app.SetWaypointFileName(L"wpts.txt");
    // The list needs one entry before the first attempt: the handler reads the last element, which
    // an empty list does not have. Ownership then moves into app.
    CWaypointOwner existing = CWaypointDeleter::Make();
    existing->m_strName = L"Gate";
    app.AddWaypoint(std::move(existing));
    // Longitude comes first here, then latitude and height, the reverse of the order in which the
    // log calls take them.
    const CGeoPosition where = CGeoPosition::FromGeographic(-1.9, 0.6, 5.0);
    // The file does not exist yet: nothing is written, the list stays as it was, and a retry
    // after the file appears is not refused as a duplicate.
    std::filesystem::remove(Root() / "data" / "wpts.txt");
    // Runs the dialog once and returns the logged way point, or null if it was refused. The
    // pointer stays usable after the dialog object is gone because the way point belongs to the
    // list in app.
    auto attempt = [&](const wchar_t* name, const wchar_t* comment, bool expectClosed)
    {
        CTestDriver::OnDialog(IDD_LOG_WAYPOINT,
                              [&](CWnd* w)
                              {
                                  EXPECT_EQ(CTestDriver::GetText(w, IDC_WPT_LAST_NAME),
                                            app.Waypoints().back()->m_strName);
                                  CTestDriver::SetText(w, IDC_WPT_NAME, name);
                                  CTestDriver::SetText(w, IDC_WPT_COMMENT, comment);
                                  CTestDriver::PressButton(w, IDC_WPT_LOG_NOW);
                                  // A refusal leaves the dialog open, so it has to be cancelled
                                  // here or DoModal would not return.
                                  if (!static_cast<CLogWaypointDlg*>(w)->m_pLogged)
                                      w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CLogWaypointDlg dlg(where);
        const int result = dlg.DoModal();
        EXPECT_EQ(result == IDOK, expectClosed) << std::wstring(name);
        return dlg.m_pLogged;
    };
    EXPECT_EQ(attempt(L"Well", L"", false), nullptr);
    EXPECT_EQ(app.Waypoints().size(), 1u) << "not in the list without the file";
    // An empty file is enough; it only has to exist.
    WriteFile(Root() / "data" / "wpts.txt", "");
    CWaypoint* logged = attempt(L"Well", L"deep", true);
    ASSERT_NE(logged, nullptr);
    EXPECT_EQ(app.Waypoints().back(), logged);
    EXPECT_EQ(attempt(L"Well", L"", false), nullptr) << "now a duplicate";
    // Names are compared with case, so "well" is accepted beside "Well".
    EXPECT_NE(attempt(L"well", L"", true), nullptr) << "names differ in case";
    EXPECT_NE(attempt(L"", L"", true), nullptr) << "an empty name is never a duplicate";
    EXPECT_NE(attempt(L"", L"", true), nullptr);
    // Fields in the text file are separated by commas, so one inside a name or comment would shift
    // the fields after it.
    EXPECT_EQ(attempt(L"a,b", L"", false), nullptr);
    EXPECT_EQ(attempt(L"ok", L"x,y", false), nullptr);
    // Gate, Well, well and the two unnamed points make five; none of the refused attempts added
    // anything.
    EXPECT_EQ(app.Waypoints().size(), 5u);
    const std::string text = ReadFile(Root() / "data" / "wpts.txt");
    EXPECT_EQ(text.find("a,b"), std::string::npos);
    EXPECT_NE(text.find("Well,"), std::string::npos);
    EXPECT_TRUE(messages.Shown(L"The same Way Point name already exists."));
    EXPECT_TRUE(messages.Shown(L"The symbol ',' is not allowed in the name."));
    EXPECT_TRUE(messages.Shown(L"The symbol ',' is not allowed in the comment."));
}

TEST_F(SmallDialogTest, WayPointsWrittenWithFeetSetReadBackAtTheirPositions)
{
    app.waypointFormat = 2;
    app.SetWaypointFileName(L"feet.txt");
    WriteFile(Root() / "data" / "feet.txt", "");
    const CGeoPosition where = CGeoPosition::FromGeographic(-1.9 + 0.001, 0.6 + 0.002, 7.5);
    foundation.display.nCoordinateMode = 0;
    CTestDriver::OnDialog(IDD_LOG_WAYPOINT,
                          [&](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_WPT_NAME, L"Corner");
                              CTestDriver::PressButton(w, IDC_WPT_LOG_NOW);
                          });
    CLogWaypointDlg dlg(where);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // A separate list, so that what is compared comes from the file alone and not from the way
    // points held by app.
    std::vector<CWaypointOwner> list;
    CPointTextFile file;
    ASSERT_TRUE(file.LoadInto(L"\\data\\feet.txt", list));
    ASSERT_EQ(list.size(), 1u);
    // Two tolerances are at work. The file must match the logged way point to 1e-10 rad, under a
    // millimetre, while the logged position may differ from the original by 2.5e-8 rad, about 16
    // cm, through rounding in packed degrees.
    EXPECT_NEAR(list[0]->m_dLatitude, dlg.m_pLogged->m_dLatitude, 1e-10);
    EXPECT_NEAR(list[0]->m_dLongitude, dlg.m_pLogged->m_dLongitude, 1e-10);
    EXPECT_NEAR(list[0]->m_dLatitude, 0.602, 2.5e-8) << "as typed (packed degrees)";
    EXPECT_NEAR(list[0]->m_dHeight, 7.5, 1e-5);
}

TEST_F(SmallDialogTest, LowMemoryAndTheRelocateDialogs)
{
    CTestDriver::OnDialog(IDD_LOW_MEMORY,
                          [&](CWnd* w)
                          {
                              // Ticked before OK, since the flag is read from the dialog object
                              // after it has closed.
                              w->CheckDlgButton(IDC_LOW_MEMORY_DONT_REPEAT, BST_CHECKED);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLowMemoryDlg low;
    EXPECT_EQ(low.DoModal(), IDOK);
    EXPECT_EQ(low.m_bDontRepeat, 1);

    // A logged point moved by hand keeps its height, takes deviation 0 and the manual code.
    CLogFeature feature = app.CreateLogFeature();
    CUdfPointRecord* point =
        app.LogPointToFeature(feature, 0.6, -1.9, 33.0, 1600000000, L"P", 2.5, 5, 2, true, true, 0, 0);
    ASSERT_TRUE(point);
    // The cancelled run comes first, so that the relocation count can be checked while it must
    // still be 0.
    CTestDriver::OnDialog(IDD_RELOCATE_POINT_MANUAL, [&](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    {
        CRelocatePointManualDlg dlg;
        dlg.m_pPoint = point;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(app.relocations, 0);
    CTestDriver::OnDialog(IDD_RELOCATE_POINT_MANUAL, [&](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    {
        CRelocatePointManualDlg dlg;
        // The dialog is only lent the point, and the caller supplies just a new latitude and
        // longitude. The height of 33 therefore has to come from the point itself.
        dlg.m_pPoint = point;
        dlg.m_dLat = 0.6001;
        dlg.m_dLon = -1.9001;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    auto reopened = app.Reopen();
    ASSERT_TRUE(reopened);
    // This pointer leads into the reopened project, which must stay alive until the last check.
    const CUdfPointRecord* moved = reopened->m_Features.begin()->second->m_Points.GetHead();
    EXPECT_DOUBLE_EQ(moved->m_dLatitude, 0.6001);
    EXPECT_DOUBLE_EQ(moved->m_dLongitude, -1.9001);
    EXPECT_DOUBLE_EQ(moved->m_dHeight, 33.0);
    EXPECT_DOUBLE_EQ(moved->m_dStdDev, 0.0);
    EXPECT_EQ(moved->m_nQuality, 4);
}

TEST_F(SmallDialogTest, GpsRelocationWithOneEpochWritesDeviationZeroAndCancelLeavesThePoint)
{
    // With averaging at 1, a single broadcast is enough for OK to be accepted. One sample has no
    // spread, hence the deviation of 0.
    app.SetAveraging(1);
    CLogFeature feature = app.CreateLogFeature();
    CUdfPointRecord* point =
        app.LogPointToFeature(feature, 0.6, -1.9, 33.0, 1600000000, L"P", 2.5, 5, 2, true, true, 0, 0);
    ASSERT_TRUE(point);
    // Latitude, longitude and height all differ from the logged point, so each check below shows
    // whether the value came from the receiver.
    CLogFix fix;
    fix.latitude = 0.6002;
    fix.longitude = -1.9002;
    fix.altitude = 40;
    fix.quality = 2;
    fix.satsUsed = 8;
    fix.time = 1600000100;
    fix.valid = true;
    CTestDriver::OnDialog(IDD_RELOCATE_POINT,
                          [&](CWnd* w)
                          {
                              // The fix is sent while the dialog is open, so the cancelled run has
                              // a new position at hand and must still leave the point alone.
                              BroadcastFix(fix);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    {
        CRelocatePointDlg dlg;
        dlg.m_pPoint = point;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(app.relocations, 0);
    EXPECT_DOUBLE_EQ(point->m_dLatitude, 0.6);
    CTestDriver::OnDialog(IDD_RELOCATE_POINT,
                          [&](CWnd* w)
                          {
                              // Sent again, because this is a new dialog object that has not
                              // received the earlier fix.
                              BroadcastFix(fix);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    {
        CRelocatePointDlg dlg;
        dlg.m_pPoint = point;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(app.relocations, 1);
    EXPECT_DOUBLE_EQ(point->m_dLatitude, 0.6002);
    // Unlike the manual relocation, which keeps the old height, this one takes height and quality
    // from the fix: 40 replaces 33, and the quality is 2, not the manual 4.
    EXPECT_DOUBLE_EQ(point->m_dHeight, 40.0);
    EXPECT_DOUBLE_EQ(point->m_dStdDev, 0.0);
    EXPECT_EQ(point->m_nQuality, 2);
}
