// The feature list in each kind with column sorting, Select Feature To Log, the Logged items and
// Logged Data Info dialogs (delete, and a point's edited location that survives a reopen), and
// Length/Area of lines and polygons worked out by hand.
#include "FailingAllocation.h"
#include "LoggingTestUtil.h"

#include "logging/CLoggedDataDlgs.h"
#include "logging/CPointTextFile.h"
#include "logging/CSelectFeatureToLogDlg.h"

#include "project/CFeatureType.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/LoggingRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace logtest;

namespace
{
// An aggregate, so tests can write points as nested braces such as {L"b", 3, 4}: name, metres
// east, metres north. Heights are not part of it; Log sends 0.
struct PointRow
{
    const wchar_t* name;
    double x, y; // grid metres on the test's flat earth
};

// Each test gets a fresh fixture. The foundation is declared before the app, so it is constructed
// first and destroyed last. The three type pointers are raw and stay valid only while the types
// exist; one test takes Tree out of the library and deletes it itself.
class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project comes first, then the library is emptied, then the test's types go in.
        // Adding the types any earlier would let DeleteAll sweep them away again.
        app.NewProject(L"lists");
        // Only the test's own feature types.
        GetProjectApp().m_Features.DeleteAll();
        // The display order is a name list kept apart from the type map, so both have to be
        // emptied. A name left over here would make the two disagree, and the type lists would
        // then fall back to the map's order.
        GetProjectApp().m_FeatureOrder.clear();
        AddTypes();
    }
    // The dialog handlers capture test locals by reference, so none of them may run once the test
    // body has returned.
    void TearDown() override { CTestDriver::Reset(); }
    // The order of these calls matters: the feature type list is expected to show Road, Tree,
    // Lake, which differs from the map's order Lake, Road, Tree. That difference lets the first
    // test tell the two orders apart.
    void AddTypes()
    {
        road = app.AddType(L"Road", UDF_KIND_LINE);
        tree = app.AddType(L"Tree", UDF_KIND_POINT);
        lake = app.AddType(L"Lake", UDF_KIND_AREA);
    }
    // Logs a feature of a type with points at grid positions; ends it unless open is asked.
    CUdfFeatureRecord* Log(CFeatureType* type, const std::vector<PointRow>& points, bool open = false)
    {
        COrvaFieldDoc* doc = app.doc;
        // CreateLogFeature takes no arguments, so the type reaches it through the document's log
        // target. The target is reset first so that nothing from an earlier feature or dialog
        // answer is carried along.
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 0;
        doc->m_LogTarget.m_pFeatureType = type;
        CLogFeature feature = app.CreateLogFeature();
        for (const PointRow& p : points)
        {
            double lat = 0, lon = 0, h = 0;
            // Turns grid metres into latitude and longitude in radians around the foundation's
            // origin. The height that comes back is not used; the point is logged with height 0.
            foundation.GridToLatLon(p.x, p.y, 0, lat, lon, h);
            // EXPECT rather than ASSERT, because a fatal gtest assertion only compiles in a
            // function returning void and this one returns the record.
            EXPECT_TRUE(app.LogPointToFeature(feature, lat, lon, 0, 1700000000, p.name, 0, 1, 1, true, false, 0, 0));
        }
        // Only lines and areas are ended, even those with a single point. A point feature needs no
        // ending: the first test expects the in-progress column to be blank for both trees
        // although nothing ended them.
        if (!open && type->m_nKind != UDF_KIND_POINT)
            EXPECT_TRUE(doc->EndFeature(feature.Get()));
        // Leaves the target empty, so a test that reads it after running a dialog sees only what
        // the dialog put there. Callers go on using the returned record after the local
        // CLogFeature is gone.
        doc->m_LogTarget.Reset();
        return feature.Get();
    }
    // Runs the Logged items dialog on a list kind and hands its list to the check.
    void WithList(int kind, const std::function<void(CLoggedItemsDlg&)>& check)
    {
        // The handler has to be registered before DoModal, which does not return until the dialog
        // ends. Capturing the check by reference is fine for the same reason: it is still alive
        // while the dialog runs.
        CTestDriver::OnDialog(IDD_LOGGED_ITEMS,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLoggedItemsDlg*>(w);
                                  check(*dlg);
                                  // The check may already have closed the dialog, hence the window
                                  // test. A failed ASSERT inside the check returns from the check
                                  // alone, so this cancel still runs and DoModal cannot hang.
                                  if (dlg->GetSafeHwnd())
                                      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CLoggedItemsDlg dlg;
        // View mode: OK opens Logged Data Info for the selected row instead of answering with it
        // and closing.
        dlg.m_bSelectMode = false;
        dlg.m_nListKind = kind;
        dlg.DoModal();
    }
    // Reads a column from top to bottom in the current row order, so comparing two results also
    // compares the sorting.
    std::vector<std::wstring> Column(const CFeatureListCtrl& list, int column)
    {
        std::vector<std::wstring> cells;
        for (int i = 0; i < static_cast<int>(list.m_Items.size()); ++i)
            cells.push_back(list.GetCellText(i, column).GetString());
        return cells;
    }
    // The origin is latitude 0.7 and longitude 0.3, both in radians. The location test builds its
    // expected coordinates from the same two numbers.
    FlatFoundation foundation{0.7, 0.3};
    FakeApp app;
    CFeatureType *road = nullptr, *tree = nullptr, *lake = nullptr;
};
} // namespace

TEST_F(ListTest, EveryKindListsItsRowsAndTapsSortAscendingThenDescending)
{
    // The names mix upper and lower case on purpose: A, b, c and Tree1, tree9 come out in this
    // order only when case is ignored. A plain character comparison would put Tree1 ahead of b.
    CUdfFeatureRecord* r = Log(road, {{L"b", 0, 0}, {L"A", 10, 0}, {L"c", 20, 0}});
    CUdfFeatureRecord* t1 = Log(tree, {{L"tree9", 5, 5}});
    Log(tree, {{L"Tree1", 6, 6}});
    Log(lake, {{L"shore", 0, 0}, {L"shore", 0, 10}, {L"shore", 10, 10}});
    CUdfFeatureRecord* open = Log(road, {{L"start", 30, 0}}, true);
    CWaypointOwner made = CWaypointDeleter::Make();
    // The raw pointer is taken before the owner is moved into the app, since the moved-from owner
    // can no longer give it. SelectWaypoint later looks for this same object.
    CWaypoint* gate = made.get();
    gate->m_strName = L"gate";
    gate->m_dLatitude = 0.5;
    gate->m_bVisited = 1;
    CWaypointOwner anchor = CWaypointDeleter::Make();
    anchor->m_strName = L"Anchor";
    app.AddWaypoint(std::move(made));
    app.AddWaypoint(std::move(anchor));

    WithList(FLK_POINTS,
             [&](CLoggedItemsDlg& d)
             {
                 CFeatureListCtrl& list = d.m_List;
                 // Three points of the first road, one for each of the two trees, three of the
                 // lake and one of the open road: 3 + 1 + 1 + 3 + 1 = 9.
                 EXPECT_EQ(list.GetItemCount(), 9);
                 EXPECT_EQ(CTestDriver::GetText(&d, IDC_LOGGED_ITEMS_TEXT), CString(L"Double tap on an item to view it."));
                 EXPECT_EQ(list.GetCellText(0, 2), CString(L"Road"));
                 EXPECT_EQ(list.GetCellText(0, 3), CString(L"Line"));
                 // The direction belongs to the list and not to a column, and it flips at each
                 // tap. The four taps here go Name ascending, ID descending, Name ascending, Name
                 // descending. The three equal "shore" rows cannot upset the comparison with the
                 // first result, as only their texts are compared.
                 list.SortByColumn(0);
                 const std::vector<std::wstring> up = Column(list, 0);
                 EXPECT_EQ(up, (std::vector<std::wstring>{L"A", L"b", L"c", L"shore", L"shore", L"shore", L"start",
                                                          L"Tree1", L"tree9"}));
                 list.SortByColumn(1);
                 std::vector<int> ids;
                 // The cells are text, so they are turned into numbers first; as text "10" would
                 // come before "9". Walking them backwards with is_sorted then checks for
                 // descending order.
                 for (const std::wstring& id : Column(list, 1))
                     ids.push_back(std::stoi(id));
                 EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend())) << "the ID tap after Name sorts descending";
                 list.SortByColumn(0);
                 EXPECT_EQ(Column(list, 0), up) << "and the next tap ascending again";
                 list.SortByColumn(0);
                 EXPECT_EQ(Column(list, 0).front(), L"tree9") << "a second tap on Name sorts descending";
                 CTestDriver::SaveSnapshot(&d, (SnapshotDir() / "logged_points.png").string().c_str());
             });
    WithList(FLK_FEATURES,
             [&](CLoggedItemsDlg& d)
             {
                 CFeatureListCtrl& list = d.m_List;
                 // One row for each feature in the order they were logged. Column 2 names the
                 // feature's last point, and column 4 says Yes only for the road that was never
                 // ended.
                 EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"Road", L"Tree", L"Tree", L"Lake", L"Road"}));
                 EXPECT_EQ(Column(list, 2)[0], L"c") << "the last point";
                 EXPECT_EQ(Column(list, 4), (std::vector<std::wstring>{L"", L"", L"", L"", L"Yes"}));
                 EXPECT_EQ(list.GetSelectedFeature(), r) << "row 0 starts selected";
             });
    // The two trees drop out, while the road still in progress stays in as the second Line.
    WithList(FLK_LINES_AND_AREAS,
             [&](CLoggedItemsDlg& d) { EXPECT_EQ(Column(d.m_List, 3), (std::vector<std::wstring>{L"Line", L"Area", L"Line"})); });
    WithList(FLK_IN_PROGRESS,
             [&](CLoggedItemsDlg& d)
             {
                 ASSERT_EQ(d.m_List.m_Items.size(), 1u);
                 EXPECT_EQ(d.m_List.GetSelectedFeature(), open);
                 EXPECT_EQ(d.m_List.GetCellText(0, 4), CString(L"Yes"));
             });
    WithList(FLK_WAYPOINTS,
             [&](CLoggedItemsDlg& d)
             {
                 CFeatureListCtrl& list = d.m_List;
                 EXPECT_EQ(Column(list, 1), (std::vector<std::wstring>{L"Visited", L""}));
                 // The rows start in the order the waypoints were added, gate then Anchor, so the
                 // sort has to swap them to pass.
                 list.SortByColumn(0);
                 EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"Anchor", L"gate"}));
                 EXPECT_TRUE(list.SelectWaypoint(gate));
                 CGeoPosition where;
                 ASSERT_TRUE(list.GetSelectedPosition(where));
                 EXPECT_DOUBLE_EQ(where.GetLatitude(), 0.5);
                 EXPECT_FALSE(list.SelectPointById(CPointId(1))) << "not a point list";
             });
    WithList(FLK_FEATURE_TYPES,
             [&](CLoggedItemsDlg& d)
             {
                 EXPECT_EQ(Column(d.m_List, 0), (std::vector<std::wstring>{L"Road", L"Tree", L"Lake"})) << "library order";
                 // The lookup ignores case: "tree" finds the type named Tree.
                 EXPECT_TRUE(d.m_List.SelectFeatureTypeByName(L"tree"));
                 EXPECT_EQ(d.m_List.GetSelectedFeatureType(), tree);
             });
    WithList(FLK_AREA_TYPES, [&](CLoggedItemsDlg& d) { EXPECT_EQ(Column(d.m_List, 0), (std::vector<std::wstring>{L"Lake"})); });
    // A name list that disagrees with the library: the map's order, areas only for kind 7.
    GetProjectApp().m_FeatureOrder.push_back(L"Ghost");
    // Ghost names no type in the library, so the name list is no longer used for the order. The
    // same list kind that gave Road, Tree, Lake above now gives Lake, Road, Tree, and Ghost gets
    // no row.
    WithList(FLK_FEATURE_TYPES,
             [&](CLoggedItemsDlg& d) { EXPECT_EQ(Column(d.m_List, 0), (std::vector<std::wstring>{L"Lake", L"Road", L"Tree"})); });
    WithList(FLK_AREA_TYPES, [&](CLoggedItemsDlg& d) { EXPECT_EQ(Column(d.m_List, 0), (std::vector<std::wstring>{L"Lake"})); });
    WithList(FLK_RECENT_FEATURES, [&](CLoggedItemsDlg& d) { EXPECT_FALSE(d.m_List.m_Items.empty()); });
    // 99 is not a kind the list knows. It stays empty, and the dialog still opens and closes
    // normally.
    WithList(99, [&](CLoggedItemsDlg& d) { EXPECT_TRUE(d.m_List.m_Items.empty()); });
    (void)t1;
}

// Two dialogs are nested here. OK in the list opens Logged Data Info, whose handler presses
// Delete; the warning is answered with Yes, the info dialog ends, and control comes back to the
// list's handler.
TEST_F(ListTest, DeletingInLoggedDataInfoRefillsTheListAndEmptySelectionsAsk)
{
    Log(tree, {{L"T1", 1, 1}});
    CUdfFeatureRecord* second = Log(tree, {{L"T2", 2, 2}});
    MessageAnswers messages;
    messages.Answer(L"WARNING: The feature will be marked deleted", IDYES);
    // Registered before the list is shown, because this dialog opens from inside the list's own
    // handler. It sends no closing command: the confirmed delete ends the dialog.
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              EXPECT_EQ(CTestDriver::GetText(&info->m_FeaturePage, IDC_INFO_NAME), CString(L"Tree"));
                              CTestDriver::PressButton(&info->m_FeaturePage, IDC_INFO_DELETE);
                          });
    WithList(FLK_FEATURES,
             [&](CLoggedItemsDlg& d)
             {
                 ASSERT_EQ(d.m_List.m_Items.size(), 2u);
                 // Row 0 starts selected, so it is cleared as well, which leaves row 1 as the only
                 // selection. Without that the wrong feature could be viewed and deleted.
                 d.m_List.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                 d.m_List.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
                 EXPECT_EQ(d.m_List.GetSelectedFeature(), second);
                 // SendMessage returns only after the nested dialog has ended and the list has
                 // been filled again, so the count can be checked on the next line.
                 d.SendMessage(WM_COMMAND, IDOK, 0); // view mode: OK views
                 EXPECT_EQ(d.m_List.m_Items.size(), 1u) << "refilled without the deleted feature";
             });
    EXPECT_EQ(app.doc->m_Features.size(), 1u);
    // An empty list asks for an item and stays open.
    app.NewProject(L"empty");
    CTestDriver::OnDialog(IDD_LOGGED_ITEMS,
                          [&](CWnd* w)
                          {
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(w->GetSafeHwnd());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CLoggedItemsDlg pick;
    // The new project has no features, so nothing is in progress and OK has no row to answer with.
    // The window must survive that OK, and the cancel afterwards is what ends DoModal.
    pick.m_nListKind = FLK_IN_PROGRESS;
    EXPECT_EQ(pick.DoModal(), IDCANCEL);
    EXPECT_TRUE(messages.Shown(L"Please select an item."));
}

// The tab depends on what was logged before: 0 with nothing logged, 2 when the last feature is
// still open, 1 when the last feature is finished. The mode left in the log target is the index of
// the tab that was used.
TEST_F(ListTest, SelectFeatureToLogOpensOnTheRightTabAndAnswersIntoTheLogTarget)
{
    MessageAnswers messages;
    // Runs the dialog once with the given action and returns how it ended. The dialog object is
    // gone by then, so the tests read the answer from the document's log target.
    auto run = [&](const std::function<void(CSelectFeatureToLogDlg&)>& act)
    {
        CTestDriver::OnDialog(IDD_SELECT_FEATURE, [&](CWnd* w) { act(*static_cast<CSelectFeatureToLogDlg*>(w)); });
        CSelectFeatureToLogDlg dlg;
        return dlg.DoModal();
    };
    // Nothing logged yet: "All"; a double tap answers like OK.
    EXPECT_EQ(run([&](CSelectFeatureToLogDlg& d)
                  {
                      EXPECT_EQ(d.m_TabCtrl.GetCurSel(), 0);
                      d.m_AllPage.m_List.SelectFeatureTypeByName(L"Lake");
                      // A list control reports a double click to its parent as WM_NOTIFY with an
                      // NMHDR. The test builds that message itself and sends it to the page; the
                      // header may live on the stack because SendMessage waits for the handler.
                      NMHDR hdr{d.m_AllPage.m_List.GetSafeHwnd(), IDC_FEATURE_LIST, static_cast<UINT>(NM_DBLCLK)};
                      d.m_AllPage.SendMessage(WM_NOTIFY, IDC_FEATURE_LIST, reinterpret_cast<LPARAM>(&hdr));
                  }),
              IDOK);
    EXPECT_EQ(app.doc->m_LogTarget.m_nMode, 0);
    EXPECT_EQ(app.doc->m_LogTarget.m_pFeatureType, lake);
    // A line still open: "In Progress".
    CUdfFeatureRecord* open = Log(road, {{L"s", 0, 0}}, true);
    EXPECT_EQ(run([&](CSelectFeatureToLogDlg& d)
                  {
                      EXPECT_EQ(d.m_TabCtrl.GetCurSel(), 2);
                      // No row is picked first: the open road is the only one in progress and is
                      // already selected. The answer holds both the feature and its type, so
                      // logging can go on in that same feature.
                      d.SendMessage(WM_COMMAND, IDOK, 0);
                  }),
              IDOK);
    EXPECT_EQ(app.doc->m_LogTarget.m_nMode, 2);
    EXPECT_EQ(app.doc->m_LogTarget.m_pFeature, open);
    EXPECT_EQ(app.doc->m_LogTarget.m_pFeatureType, road);
    // A point logged last: "Recent"; its type removed from the library: 523, then 522, stays.
    Log(tree, {{L"t", 1, 1}});
    // The point has to be logged before its type is removed, because Log needs the type. The
    // finished feature still knows its type by name, which is where "Tree" in the message comes
    // from. The road is still open, yet the later point decides the tab.
    GetProjectApp().m_Features.RemoveKey(L"Tree");
    EXPECT_EQ(run([&](CSelectFeatureToLogDlg& d)
                  {
                      EXPECT_EQ(d.m_TabCtrl.GetCurSel(), 1);
                      d.SendMessage(WM_COMMAND, IDOK, 0);
                      EXPECT_TRUE(d.GetSafeHwnd());
                      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
                  }),
              IDCANCEL);
    // The check must be fatal: size() is unsigned, so with fewer than two messages the index below
    // would wrap round to a huge number.
    ASSERT_GE(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[messages.shown.size() - 2], L"Feature Code not found: Tree");
    EXPECT_EQ(messages.shown.back(), L"Please select a feature.");
    EXPECT_EQ(app.doc->m_LogTarget.m_nMode, 1) << "the target was reset to the tab's mode";
    EXPECT_EQ(app.doc->m_LogTarget.m_pFeatureType, nullptr);
    // RemoveKey only took the type out of the library without freeing it, so the test has to.
    delete tree;
}

// Info, Edit and the warning are nested: pressing Edit opens the location dialog, whose OK asks
// for confirmation and stores the point, and only then does the info handler go on and close its
// own dialog. Both handlers must therefore be in place before DoModal.
TEST_F(ListTest, AnEditedPointLocationSurvivesAReopen)
{
    // Must be set before the dialogs open, so that the edit fields take east and north in metres
    // and not angles.
    foundation.display.nCoordinateMode = 1; // grid metres in the dialogs
    CUdfFeatureRecord* line = Log(road, {{L"p1", 0, 0}, {L"p2", 10, 0}});
    CUdfPointRecord* p2 = line->m_Points.GetTail();
    MessageAnswers messages;
    messages.Answer(L"WARNING: The point's location will be changed.", IDYES);
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              EXPECT_EQ(info->m_TabCtrl.GetCurSel(), 1) << "opened for a point";
                              EXPECT_EQ(info->m_PointPage.m_pCurrent, p2);
                              EXPECT_EQ(CTestDriver::GetText(&info->m_PointPage, IDC_INFO_NAME), CString(L"p2"));
                              EXPECT_TRUE(info->m_PointPage.GetDlgItem(IDC_INFO_ORDER)->IsWindowEnabled());
                              CTestDriver::SaveSnapshot(w, (SnapshotDir() / "logged_data_info.png").string().c_str());
                              CTestDriver::PressButton(&info->m_PointPage, IDC_INFO_EDIT);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_EDIT_POINT_LOCATION,
                          [&](CWnd* w)
                          {
                              EXPECT_FALSE(w->GetDlgItem(IDC_EDIT_LOC_HINT)->IsWindowVisible());
                              CTestDriver::SetText(w, IDC_EDIT_LOC_EAST, L"100");
                              CTestDriver::SetText(w, IDC_EDIT_LOC_NORTH, L"200");
                              CTestDriver::SetText(w, IDC_EDIT_LOC_HEIGHT, L"7");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLoggedDataInfoDlg info(p2, true);
    EXPECT_EQ(info.DoModal(), IDOK);
    EXPECT_TRUE(info.m_bChanged);
    // On the flat earth 200 m north adds 200 / kEarth radians to latitude 0.7. A radian of
    // longitude is shorter away from the equator, so 100 m east is also divided by cos(0.7), about
    // 0.765, giving a larger angle for each metre.
    const double lat = 0.7 + 200 / kEarth, lon = 0.3 + 100 / (kEarth * std::cos(0.7));
    EXPECT_NEAR(p2->m_dLatitude, lat, 1e-12);
    auto reopened = app.Reopen();
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->m_Features.size(), 1u);
    const CUdfFeatureRecord* again = reopened->m_Features.begin()->second;
    // The count rules out a lost point and also an edit saved as an additional third one.
    ASSERT_EQ(again->m_Points.GetCount(), 2) << "the point did not vanish";
    const CUdfPointRecord* moved = again->m_Points.GetTail();
    EXPECT_EQ(moved->m_strName, CString(L"p2"));
    EXPECT_NEAR(moved->m_dLatitude, lat, 1e-12);
    EXPECT_NEAR(moved->m_dLongitude, lon, 1e-12);
    EXPECT_DOUBLE_EQ(moved->m_dHeight, 7.0);
}

// Memory runs out while the Points tab fills its list for the first time: the tab says so and
// opens empty, with no current point, and the dialog still opens and closes.
TEST_F(ListTest, PointsTabThatRunsOutOfMemorySaysSoAndOpensEmpty)
{
    if (!logtest::AllocationFailuresMade())
        GTEST_SKIP() << "the thread sanitizer's build cannot make an allocation fail";
    // 4097 points: the tab's list of them grows to room for 8192, one block of 64 KiB.
    const std::vector<PointRow> rows(4097, PointRow{L"p", 0, 0});
    // Logged before the failure is armed, so that logging the points cannot use it up. One point
    // beyond 4096 is what makes the list grow to the watched size.
    CUdfFeatureRecord* line = Log(road, rows);
    ASSERT_EQ(line->m_Points.GetCount(), 4097);
    MessageAnswers messages;
    bool opened = false;
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              // The checks in this handler would be skipped silently if the dialog
                              // never opened, so the flag is checked after DoModal.
                              opened = true;
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              EXPECT_TRUE(AllocationFailureSpent()) << "the fill ran into the failure";
                              EXPECT_EQ(info->m_PointPage.m_List.GetItemCount(), 0);
                              EXPECT_EQ(info->m_PointPage.m_pCurrent, nullptr);
                              EXPECT_EQ(CTestDriver::GetText(&info->m_PointPage, IDC_INFO_NAME), CString());
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    // Armed at the last moment and for this one size, so that other allocations go through. The
    // braces end the dialog's life before the call with 0 below switches the failure off again.
    FailNextAllocationOfSize(8192 * sizeof(CUdfPointRecord*));
    {
        CLoggedDataInfoDlg info(line, true);
        info.DoModal();
    }
    FailNextAllocationOfSize(0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(messages.shown, std::vector<std::wstring>{L"Low memory, unable to display list."});
    EXPECT_EQ(line->m_Points.GetCount(), 4097) << "nothing of the feature was lost";
}

TEST_F(ListTest, LengthAndAreaOfLinesAndPolygonsWorkedOutByHand)
{
    // Lengths in metres, areas in square metres. An area counts its closing side: two points 3 and
    // 4 apart give 5 out and 5 back, 10. A line does not, so the L is 10 + 10 = 20 long, but its
    // area is still taken as if closed: half of 10 × 10 is 50. Both squares give +100, so the
    // winding direction does not change the sign.
    const struct
    {
        const char* name;
        CFeatureType** type;
        std::vector<PointRow> points;
        double length, area;
    } cases[] = {
        {"one point", &road, {{L"a", 5, 5}}, 0, 0},
        {"two-point line", &road, {{L"a", 0, 0}, {L"b", 3, 4}}, 5, 0},
        {"two-point area", &lake, {{L"a", 0, 0}, {L"b", 3, 4}}, 10, 0},
        {"square clockwise", &lake, {{L"a", 0, 0}, {L"b", 0, 10}, {L"c", 10, 10}, {L"d", 10, 0}}, 40, 100},
        {"square counter-clockwise", &lake, {{L"a", 0, 0}, {L"b", 10, 0}, {L"c", 10, 10}, {L"d", 0, 10}}, 40, 100},
        {"L-shaped line", &road, {{L"a", 0, 0}, {L"b", 10, 0}, {L"c", 10, 10}}, 20, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUdfFeatureRecord* feature = Log(*c.type, c.points);
        CLengthAreaDlg dlg;
        // Measure works without a window, so the cases need no dialog run.
        dlg.Measure(feature);
        // The points went from grid metres to angles and are measured from those, so a small
        // rounding error has to be allowed for.
        EXPECT_NEAR(dlg.m_dLength, c.length, 1e-6);
        EXPECT_NEAR(dlg.m_dArea, c.area, 1e-6);
        EXPECT_DOUBLE_EQ(dlg.m_dAreaCopy, dlg.m_dArea);
    }
    // Through the dialog: "Select..." picks a line or area from the logged items.
    CTestDriver::OnDialog(IDD_LENGTH_AREA,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_LA_SELECT);
                              CTestDriver::SaveSnapshot(w, (SnapshotDir() / "length_area.png").string().c_str());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_ITEMS,
                          [&](CWnd* w)
                          {
                              auto* items = static_cast<CLoggedItemsDlg*>(w);
                              EXPECT_EQ(items->m_List.m_nKind, FLK_LINES_AND_AREAS);
                              // The rows follow the logging order, so the last one is the L-shaped
                              // line from the table. That is where the 20 and 50 expected at the
                              // end come from.
                              const int last = static_cast<int>(items->m_List.m_Items.size()) - 1;
                              items->m_List.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
                              items->m_List.SetItemState(last, LVIS_SELECTED, LVIS_SELECTED);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLengthAreaDlg dlg;
    dlg.DoModal();
    // Read after the dialog was cancelled: the name and the results stay in the object once the
    // window is gone.
    EXPECT_EQ(dlg.m_strFeatureName, CString(L"Road"));
    EXPECT_NEAR(dlg.m_dLength, 20, 1e-6);
    EXPECT_NEAR(dlg.m_dArea, 50, 1e-6);
}

// Neither handler sends OK or Cancel. Go To has to end the info dialog and then the list behind
// it, both from the one button press; if either stayed open, DoModal would not return.
TEST_F(ListTest, GoToInLoggedDataInfoEndsItAndTheListThatOpenedIt)
{
    CUdfFeatureRecord* t = Log(tree, {{L"T1", 1, 1}});
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              CTestDriver::PressButton(&info->m_FeaturePage, IDC_INFO_GOTO);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_ITEMS, [&](CWnd* w) { static_cast<CLoggedItemsDlg*>(w)->ViewInfo(); });
    CLoggedItemsDlg dlg;
    dlg.m_bSelectMode = false;
    dlg.m_nListKind = FLK_FEATURES;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(app.wentTo, t);
}

// The Type column shows the link's direction as a picture (two arrows both ways, the right arrow
// towards the other feature, the left arrow from it) and no text.
TEST_F(ListTest, LinksTabListsTheOtherSideOfEachLink)
{
    CUdfFeatureRecord* a = Log(road, {{L"a1", 0, 0}, {L"a2", 10, 0}});
    CUdfFeatureRecord* b = Log(road, {{L"b1", 0, 10}, {L"b2", 10, 10}});
    const std::uint32_t a2 = a->m_Points.GetTail()->m_nPointId.Value();
    const std::uint32_t b1 = b->m_Points.GetHead()->m_nPointId.Value();
    // The two low bits give the direction as seen from the first feature: 1 is right, 2 is left,
    // and none or both mean both ways. Other bits must not disturb this: 0x11 has only the lowest
    // of the two set and shows the same arrow as 1.
    const struct
    {
        DWORD flags;
        int image;
    } directions[] = {
        {1, CFeatureLinksPage::kImageLinkRight},    {2, CFeatureLinksPage::kImageLinkLeft},
        {0, CFeatureLinksPage::kImageLinkBoth},     {3, CFeatureLinksPage::kImageLinkBoth},
        {0x11, CFeatureLinksPage::kImageLinkRight},
    };
    for (const auto& direction : directions)
    {
        SCOPED_TRACE(direction.flags);
        CFeatureChange link;
        // The link runs from point a2 of the first road to point b1 of the second. Opened from the
        // first road, the row must therefore show Road and b1, the far end.
        link.m_nFirstId = a->GetId();
        link.m_nFirstValue = CPointId(a2);
        link.m_nSecondId = b->GetId();
        link.m_nSecondValue = CPointId(b1);
        link.m_nFlags = direction.flags;
        ASSERT_TRUE(app.doc->AddFeatureChange(link));
        CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                              [&](CWnd* w)
                              {
                                  auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                                  info->m_TabCtrl.SelectPage(2);
                                  CReportListCtrl& list = info->m_LinksPage.m_List;
                                  ASSERT_EQ(list.GetItemCount(), 1);
                                  EXPECT_EQ(info->m_LinksPage.m_Images.GetImageCount(), 6);
                                  // Only the image is asked for; the zeroed structure leaves the
                                  // subitem at 0, which is the Type column.
                                  LVITEM item{};
                                  item.mask = LVIF_IMAGE;
                                  item.iItem = 0;
                                  ASSERT_TRUE(list.GetItem(&item));
                                  EXPECT_EQ(item.iImage, direction.image);
                                  EXPECT_EQ(list.GetItemText(0, 0), CString());
                                  EXPECT_EQ(list.GetItemText(0, 1), CString(L"Road"));
                                  EXPECT_EQ(list.GetItemText(0, 2), CString(L"b1"));
                                  // Only the links of the point chosen in the combo box.
                                  info->m_LinksPage.m_Points.SetCurSel(1); // a1
                                  // Changing the selection from code does not make a combo box
                                  // send its change notification, so the page's handler is called
                                  // by hand. The points start at index 1 in the box.
                                  info->m_LinksPage.OnPointChanged();
                                  EXPECT_EQ(list.GetItemCount(), 0);
                                  info->m_LinksPage.m_Points.SetCurSel(2); // a2
                                  info->m_LinksPage.OnPointChanged();
                                  EXPECT_EQ(list.GetItemCount(), 1);
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CLoggedDataInfoDlg info(a, false);
        info.DoModal();
        EXPECT_FALSE(info.WasDeleted());
        // Each round removes its link again, otherwise the next direction would find two rows
        // where it expects one.
        ASSERT_TRUE(app.doc->RemoveFeatureChange(link));
    }
}

// The stored attributes are matched by name with the type's definitions. A menu value is stored as
// its code and shown as its text, so G1 appears as Grass.
TEST_F(ListTest, FeatureTabShowsMenuItemTextsSubItemsAndOnlyKnownAttributes)
{
    auto* def = new CAttributeDef;
    def->m_strName = L"Cover";
    def->m_nKind = ATTR_KIND_MENU;
    def->m_Items.m_Codes.push_back(new CMenuItemCode(L"Cover", L"Grass", L"G1"));
    lake->AddAttribute(def);
    auto* note = new CAttributeDef;
    note->m_strName = L"Note";
    note->m_nKind = ATTR_KIND_TEXT;
    lake->AddAttribute(note);
    CUdfFeatureRecord* feature = Log(lake, {{L"a", 0, 0}});
    auto add = [&](const wchar_t* name, int kind, const wchar_t* text, const wchar_t* sub)
    {
        auto* v = new CUdfAttributeRecord;
        v->m_strName = name;
        v->m_nValueKind = kind;
        v->m_strValue = text;
        v->m_strSubValue = sub;
        feature->m_Attributes.AddTail(v);
    };
    add(L"Cover", UDF_VALUE_MENU, L"G1", L"tall");
    add(L"Note", UDF_VALUE_TEXT, L"wet", L"");
    // The Lake type defines no attribute called Gone, so this value is stored with the feature but
    // gets no row.
    add(L"Gone", UDF_VALUE_TEXT, L"x", L"");
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              CReportListCtrl& list = static_cast<CLoggedDataInfoDlg*>(w)->m_FeaturePage.m_List;
                              // Cover takes two rows, its value and the indented Submenu row for
                              // "tall". Note has an empty sub value and takes one, which makes
                              // three.
                              ASSERT_EQ(list.GetItemCount(), 3);
                              EXPECT_EQ(list.GetItemText(0, 1), CString(L"Grass"));
                              EXPECT_EQ(list.GetItemText(1, 0), CString(L"    Submenu"));
                              EXPECT_EQ(list.GetItemText(1, 1), CString(L"tall"));
                              EXPECT_EQ(list.GetItemText(2, 1), CString(L"wet"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLoggedDataInfoDlg info(feature, true);
    info.DoModal();
}
