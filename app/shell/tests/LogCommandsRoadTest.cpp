// Commands of the Log menu through the program, answered as the user answers them: End Feature
// lets the user choose which open feature to end, a cancelled offset or point choice starts
// nothing, and Log by Interval's "Log a Point" runs the Log a Point command over it.
#include "ShellTestUtil.h"

#include "coordsys/GeodeticTransform.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CNavigateDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "res/NavigationRes.h"

#include <vector>

namespace
{

class LogCommandsRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"logcommands.udf"));
        doc = app->GetActiveDoc();
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->m_AskForLakeDepth = 0;
    }
    void Command(UINT id) { View()->SendMessage(WM_COMMAND, id, 0); }
    // A line of the type begun with one point and left open.
    CUdfFeatureRecord* OpenLine(CFeatureType* type, double lat)
    {
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        doc->m_LogTarget.m_pFeatureType = type;
        CLogFeature line = app->CreateLogFeature();
        EXPECT_NE(app->LogPointToFeature(line, lat, -2.1, 0, 0, L"P1", 0, 1, 1, true, true, 0, 0), nullptr);
        return line.Get();
    }

    COrvaFieldDoc* doc = nullptr;
};
} // namespace

// End Feature with two lines open: the Logged Items list of the features in progress asks which;
// the one tapped there is ended, the other stays open.
TEST_F(LogCommandsRoad, EndFeatureEndsTheOpenFeatureChosenInTheList)
{
    LibraryTypes library;
    CUdfFeatureRecord* fence = OpenLine(library.Add(L"Fence", UDF_KIND_LINE), 0.8);
    CUdfFeatureRecord* trail = OpenLine(library.Add(L"Trail", UDF_KIND_LINE), 0.8001);
    ASSERT_EQ(doc->m_OpenFeatures.size(), 2u);
    std::vector<CString> listed;
    CTestDriver::OnDialog(IDD_LOGGED_ITEMS,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLoggedItemsDlg*>(w);
                              CFeatureListCtrl& list = dlg->m_List;
                              for (int i = 0; i < list.GetItemCount(); ++i)
                                  listed.push_back(list.GetItemText(i, 0));
                              for (int i = 0; i < list.GetItemCount(); ++i)
                                  if (list.GetItemText(i, 0) == CString(L"Fence"))
                                  {
                                      CRect row;
                                      ASSERT_TRUE(list.GetItemRect(i, &row, LVIR_BOUNDS));
                                      CTestDriver::Tap(&list, row.CenterPoint());
                                      CTestDriver::DispatchPending();
                                  }
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    Command(ID_END_FEATURE);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_NE(fence->m_pEndRecord, nullptr) << "the fence chosen is ended";
    EXPECT_EQ(trail->m_pEndRecord, nullptr);
    ASSERT_EQ(doc->m_OpenFeatures.size(), 1u);
    EXPECT_EQ(doc->m_OpenFeatures.front(), trail);

    // Cancelled: nothing is ended.
    CTestDriver::OnDialog(IDD_LOGGED_ITEMS, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    Command(ID_END_FEATURE);
    EXPECT_EQ(trail->m_pEndRecord, nullptr);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Choices the user cancels start nothing: the offset of Log by Interval / Offset (no interval
// dialog follows) and the point of Relocate Point (no relocation dialog follows).
TEST_F(LogCommandsRoad, CancelledChoicesStartNothing)
{
    LibraryTypes library;
    OpenLine(library.Add(L"Fence", UDF_KIND_LINE), 0.8);
    app->m_NoGps = false;
    app->SetLogWith(1);
    int offsets = 0, points = 0;
    CTestDriver::OnDialog(IDD_LINE_OFFSET,
                          [&](CWnd* w)
                          {
                              ++offsets;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    Command(ID_LOG_INTERVAL_OFFSET);
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              ++points;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    Command(ID_RELOCATE_POINT);
    EXPECT_EQ(offsets, 1);
    EXPECT_EQ(points, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty()) << "no interval or relocation dialog opened";
}

// "Log a Point" on the Log by Interval dialog runs the program's Log a Point over it: its choice
// of feature opens, and the interval dialog is the top dialog again when it is cancelled.
TEST_F(LogCommandsRoad, IntervalLogAPointRunsTheLogAPointCommand)
{
    LibraryTypes library;
    library.Add(L"Fence", UDF_KIND_LINE);
    library.Add(L"Well", UDF_KIND_POINT);
    app->m_NoGps = false;
    app->SetLogWith(1);
    app->m_AskForAttributes = true;
    int intervals = 0, choices = 0;
    CWnd* interval = nullptr;
    bool overInterval = false;
    CTestDriver::OnDialog(
        IDD_SELECT_FEATURE,
        [&](CWnd* w)
        {
            ++choices;
            auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
            if (choices == 1)
            {
                dlg->m_TabCtrl.SelectPage(0);
                ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Fence"));
                w->SendMessage(WM_COMMAND, IDOK, 0);
                return;
            }
            overInterval = interval && !interval->IsWindowEnabled();
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        },
        2);
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              ++intervals;
                              interval = w;
                              CTestDriver::PressButton(w, IDC_INT_LOG_SINGLE);
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(CStackDialog::GetTopDialog(), w);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    Command(ID_LOG_INTERVAL);
    EXPECT_EQ(intervals, 1);
    EXPECT_EQ(choices, 2) << "Log a Point asked for its feature";
    EXPECT_TRUE(overInterval) << "the interval dialog waits below Log a Point";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The Navigate Line dialog's "Log" runs the program's Log a Point over it (the line is set on the
// Navigate dialog from two places typed in grid coordinates). Navigation logs by hand: without a
// place tapped on the map, Log a Point says so.
TEST_F(LogCommandsRoad, NavigateLineLogRunsLogAPoint)
{
    app->m_CoordSys = 1; // the program shows grid coordinates
    double x = 0, y = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(0.8, 0.16, 0, x, y, h, true));
    const auto typed = [](double v)
    {
        CString t;
        t.Format(L"%.2f", v);
        return t;
    };
    int navigates = 0, lines = 0;
    CTestDriver::OnDialog(
        IDD_NAVIGATE,
        [&](CWnd* w)
        {
            ++navigates;
            auto* dlg = static_cast<CNavigateDlg*>(w);
            if (navigates > 1)
            {
                w->SendMessage(WM_COMMAND, IDCANCEL, 0); // after the line
                return;
            }
            dlg->m_TypeTabs.SelectPage(1);
            dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[2]);
            CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, typed(x));
            CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, typed(y));
            CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_SET_START);
            CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, typed(y + 100));
            CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_SET_END);
            w->SendMessage(WM_COMMAND, IDOK, 0);
        },
        2);
    int said = 0;
    CTestDriver::OnText(L"In Manual log mode, you must first use the stylus to select a valid screen point",
                        [&](CWnd* box)
                        {
                            ++said;
                            CTestDriver::PressButton(box, IDCANCEL); // its OK button
                        });
    CTestDriver::OnDialog(IDD_NAVIGATE_LINE,
                          [&](CWnd* w)
                          {
                              ++lines;
                              CTestDriver::PressButton(w, IDC_NAVD_LOG);
                              CTestDriver::DispatchPending();
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    Command(ID_NAVIGATE);
    EXPECT_EQ(navigates, 2);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(said, 1) << "Log a Point ran";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
