// A resident script deletes what its handlers hear of (the feature changed, a later point of it, the
// program's way points, a feature its timer is told of) on every road of the program that holds a
// logged feature, point or way point across a call that tells listeners of a change or runs a
// message loop. The program goes on without the record: dialogs say that it is gone and close,
// loops move only what is left, lists drop it, and the project read back from its file is the
// project in memory. The sanitizer build runs this; any freed record used fails it there.
#include "ScriptRoad.h"

#include "devices/tests/PtyPeer.h"
#include "gps/CGPSEngine.h"
#include "logging/CFindDlg.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CNavigateToPointDlg.h"
#include "logging/CPointTextFile.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "logging/LoggingApp.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"
#include "res/NavigationRes.h"
#include "VertexSelection.h"

#include <csignal>
#include <functional>
#include <tuple>

#include <sys/resource.h>

using namespace scriptroad;

namespace
{
constexpr wchar_t kFeatureGone[] = L"The feature has been deleted.";
constexpr wchar_t kPointGone[] = L"The point has been deleted.";

// A feature's points as (point id, latitude, longitude).
using PointRow = std::tuple<std::uint32_t, double, double>;
std::vector<PointRow> PointRows(const CUdfFeatureRecord& feature)
{
    std::vector<PointRow> rows;
    for (POSITION p = feature.m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = feature.m_Points.GetNext(p);
        rows.emplace_back(q->m_nPointId, q->m_dLatitude, q->m_dLongitude);
    }
    return rows;
}

CUdfPointRecord* NthPoint(CUdfFeatureRecord* feature, int index)
{
    return feature->m_Points.GetAt(feature->m_Points.FindIndex(index));
}

// Packed degrees, minutes and seconds (D.MMSSss times 100) of a position in degrees, as way-point
// files hold them.
double WaypointFileDms(double degrees)
{
    const double a = std::fabs(degrees);
    const double d = std::floor(a), m = std::floor((a - d) * 60.0), sec = ((a - d) * 60.0 - m) * 60.0;
    return (degrees < 0 ? -1 : 1) * (d * 100.0 + m + sec / 100.0);
}

// Packed degrees and minutes (DDMM.mmmm) of a position in degrees, as NMEA sentences carry them.
std::string NmeaDegreesMinutes(double degrees, int width)
{
    const double a = std::fabs(degrees);
    const int whole = static_cast<int>(a);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (a - whole) * 60.0);
    return text;
}
} // namespace

TEST_F(ScriptRoad, EveryRoadThatHoldsALoggedRecordGoesOnWithoutItOnceAResidentScriptDeletesIt)
{
    constexpr int kPort = 57;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"held.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    LibraryTypes library;
    library.Add(L"Fence", UDF_KIND_LINE);
    library.Add(L"Post", UDF_KIND_POINT);
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    app->m_FollowLocation = false;
    app->m_EditSnapDistance = 40;
    app->m_EditSnapToLoggedPoints = true;
    app->m_EditSnapToWaypoints = false;
    // The receiver as the Settings dialog leaves it, connected for the roads that need a fix: it
    // sends only what a road gives it.
    struct EngineStop
    {
        COrvaFieldApp& app;
        ~EngineStop() { app.m_GpsEngine.Stop(); }
    } engineStop{*app};
    auto connectReceiver = [&]
    {
        if (!app->m_NoGps)
            return;
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Other";
        app->m_ReceiverPort = kPort;
        ASSERT_TRUE(app->ActivateGpsReceiver());
    };

    // The way points: the project's file, and another one that a script makes the program's.
    const CString campFile = DeviceFile(L"camp.way"), otherFile = DeviceFile(L"other.way");
    const double campLat = 47.6300, campLon = -122.3300;
    for (const CString& file : {campFile, otherFile})
    {
        char line[128];
        std::snprintf(line, sizeof line, "Camp,%.6f,%.6f,10.000000,tents,\r\n", WaypointFileDms(campLat),
                      WaypointFileDms(campLon));
        std::ofstream(HostPath(file), std::ios::binary) << line;
    }
    app->m_WaypointUnits = 0;

    // The resident script: each handler reads the plan (event, action, feature id) that the road
    // left in the program's profile, acts once when its event comes, and marks the plan done.
    auto plan = [&](const wchar_t* event, const wchar_t* action, std::uint32_t id)
    {
        app->WriteProfileString(L"Plan", L"Action", action);
        app->WriteProfileInt(L"Plan", L"Id", static_cast<int>(id));
        app->WriteProfileString(L"Plan", L"Event", event);
    };
    plan(L"none", L"none", 0);
    const std::wstring otherPath = otherFile.GetString();
    const CString resident = DeviceFile(L"deleter.bas");
    WriteScript(resident, L"event create OnRemoveFeatureFromMap removed\n"
                          L"event create OnAddFeatureToMap added\n"
                          L"event create OnNewGPSData fix\n"
                          L"event create OnTimer tick\n"
                          L"timerstart 100\n"
                          L"stayresident\n"
                          L"end\n"
                          L"sub act(ev, id)\n"
                          L"e = orva_getregistryvalue(\"Plan\", \"Event\")\n"
                          L"if e = ev then\n"
                          L"x = orva_setregistryvalue(\"Plan\", \"Event\", \"done\")\n"
                          L"a = orva_getregistryvalue(\"Plan\", \"Action\")\n"
                          L"n = orva_getregistryvalue(\"Plan\", \"Id\")\n"
                          L"if n > 0 then\nid = n\nendif\n"
                          L"if a = \"feature\" then\nx = orva_udf_featuredelete(id)\nendif\n"
                          L"if a = \"lastpoint\" then\nc = orva_udf_getfeaturenumpoints(id)\n"
                          L"x = orva_udf_pointdelete(id, c - 1)\nendif\n"
                          L"if a = \"waypoints\" then\nh = orva_way_open(\"" +
                              otherPath +
                              L"\")\n"
                              L"x = orva_way_loadwaypointfile(h)\nx = orva_way_close(h)\nendif\n"
                              L"endif\n"
                              L"endsub\n"
                              L"sub removed(v)\ncall act(\"removed\", v[0])\nendsub\n"
                              L"sub added(v)\ncall act(\"added\", v[0])\nendsub\n"
                              L"sub fix(v)\ncall act(\"fix\", 0)\nendsub\n"
                              L"sub tick(v)\ncall act(\"timer\", 0)\nendsub\n");
    auto planDone = [&] { return app->GetProfileString(L"Plan", L"Event", L"") == CString(L"done"); };

    // Lines of four points 40 m apart, each road far enough from the others to be tapped alone.
    int place = 0;
    const double step = 40.0 / 111320.0;
    auto logFence = [&](int points, const wchar_t* note = nullptr)
    {
        const double lat0 = 47.60 + 0.004 * place, lon0 = -122.33;
        ++place;
        doc->m_LogTarget.Reset();
        auto* fence = new CUdfFeatureRecord;
        fence->m_strName = L"Fence";
        fence->m_nKind = UDF_KIND_LINE;
        if (note)
        {
            auto* value = new CUdfAttributeRecord;
            value->m_strName = L"Note";
            value->m_nValueKind = UDF_VALUE_TEXT;
            value->m_strValue = note;
            fence->m_Attributes.AddTail(value);
        }
        for (int i = 0; i < points; ++i)
            EXPECT_TRUE(LogPointInto(*doc, fence, lat0 + (i % 2) * step, lon0 + i * step, 4000 + i));
        EXPECT_TRUE(doc->EndFeature(fence));
        doc->m_LogTarget.Reset();
        return fence;
    };
    // Drags a vertex of the feature with the Feature Editing stylus, 25 pixels right and 15 down.
    auto drag = [&](CUdfFeatureRecord* feature, int index)
    {
        const CPoint press = TapVertexWithEditingStylus(*map, feature, NthPoint(feature, index));
        ASSERT_NE(map->GetSelection(), nullptr);
        CTestDriver::StylusDown(map, press);
        for (int i = 1; i <= 5; ++i)
            CTestDriver::StylusMove(map, CPoint(press.x + 5 * i, press.y + 3 * i));
        CTestDriver::StylusUp(map, CPoint(press.x + 25, press.y + 15));
        CTestDriver::DispatchPending();
    };
    // Logged Data Info for a vertex tapped on the map, its dialog answered by the handler.
    auto info = [&](CUdfFeatureRecord* feature, int index, std::function<void(CLoggedDataInfoDlg*)> answer)
    {
        bool opened = false;
        CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  answer(static_cast<CLoggedDataInfoDlg*>(w));
                              });
        TapVertexWithEditingStylus(*map, feature, NthPoint(feature, index));
        ASSERT_NE(map->GetSelection(), nullptr);
        map->SendMessage(WM_COMMAND, 32984, 0);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(opened);
    };
    // Waits inside a dialog's handler until the dialog ended itself.
    auto untilClosed = [](CDialog* dialog)
    { EXPECT_TRUE(PumpUntil([&] { return !dialog->ContinueModal(); }, std::chrono::seconds(30))); };
    // GPS sentences at a position (degrees), corrected (DGPS), moving north at 1 knot.
    int fixNumber = 0;
    auto sendFix = [&](double lat, double lon)
    {
        // A second later each fix, never back (the roads send hundreds).
        const int s = fixNumber++;
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.00", 12 + s / 3600 % 12, s / 60 % 60, s % 60);
        const std::string la = NmeaDegreesMinutes(lat, 2) + (lat < 0 ? ",S," : ",N,");
        const std::string lo = NmeaDegreesMinutes(lon, 3) + (lon < 0 ? ",W," : ",E,");
        receiver.Send(
            devtest::Nmea(std::string("GPRMC,") + time + ",A," + la + lo + "1.0,0.0,010124,,,D") +
            devtest::Nmea(std::string("GPGGA,") + time + "," + la + lo + "2,08,0.9,50.0,M,-17.0,M,,"));
    };
    auto countOf = [&](const wchar_t* text)
    {
        return std::count_if(messages.begin(), messages.end(),
                             [&](const CString& m) { return m == CString(text); });
    };

    struct Road
    {
        const char* name;
        std::function<void()> run;
    };
    const Road roads[] = {
        {"Logged Data Info: a point deleted on the Points tab, the feature deleted by the handler",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId();
             plan(L"removed", L"feature", 0);
             yesTo = {L"The point will be marked deleted"};
             info(fence, 1,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_DELETE);
                      untilClosed(dlg);
                  });
             EXPECT_EQ(doc->FindFeature(id), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1);
         }},
        {"Logged Data Info: a point put at the end by Re-Order, the feature deleted by the handler",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId();
             plan(L"removed", L"feature", 0);
             CTestDriver::OnDialog(IDD_REORDER_POINTS,
                                   [](CWnd* w) { CTestDriver::PressButton(w, IDC_REORDER_TO_END); });
             info(fence, 0,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_ORDER);
                      untilClosed(dlg);
                  });
             EXPECT_EQ(doc->FindFeature(id), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1);
         }},
        {"Logged Data Info: OK after a point was edited, the feature deleted by the handler",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId();
             yesTo = {L"The point's location will be changed"};
             // A new height typed: OK with nothing typed would change nothing.
             CTestDriver::OnDialog(IDD_EDIT_POINT_LOCATION,
                                   [](CWnd* w)
                                   {
                                       CTestDriver::SetText(w, IDC_EDIT_LOC_HEIGHT, L"12.5");
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             bool changed = false;
             info(fence, 2,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_EDIT);
                      changed = dlg->m_PointPage.m_bChanged;
                      plan(L"removed", L"feature", 0);
                      dlg->SendMessage(WM_COMMAND, IDOK, 0);
                  });
             EXPECT_TRUE(changed);
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(id), nullptr);
         }},
        {"Logged Data Info: the Links tab shown, the feature deleted by a timer",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             CUdfFeatureRecord* other = logFence(2);
             const std::uint32_t id = fence->GetId(), otherId = other->GetId();
             CFeatureChange link;
             link.m_nFirstId = id;
             link.m_nFirstValue = NthPoint(fence, 0)->m_nPointId;
             link.m_nSecondId = otherId;
             link.m_nSecondValue = NthPoint(other, 0)->m_nPointId;
             ASSERT_TRUE(doc->AddFeatureChange(link));
             int rows = -1;
             info(fence, 0,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::TapTab(&dlg->m_TabCtrl, 2);
                      rows = dlg->m_LinksPage.m_List.GetItemCount();
                      plan(L"timer", L"feature", id);
                      untilClosed(dlg);
                  });
             EXPECT_EQ(rows, 1);
             EXPECT_EQ(doc->FindFeature(id), nullptr);
             EXPECT_EQ(doc->FindFeature(otherId), other);
             EXPECT_EQ(countOf(kFeatureGone), 1);
         }},
        {"the whole feature dragged, its last point deleted by the handler",
         [&]
         {
             app->m_EditMovesVertex = false;
             CUdfFeatureRecord* fence = logFence(4);
             const std::vector<PointRow> before = PointRows(*fence);
             plan(L"removed", L"lastpoint", 0);
             drag(fence, 1);
             EXPECT_TRUE(planDone());
             const std::vector<PointRow> after = PointRows(*fence);
             ASSERT_EQ(after.size(), 3u);
             const double dLat = std::get<1>(after[0]) - std::get<1>(before[0]);
             const double dLon = std::get<2>(after[0]) - std::get<2>(before[0]);
             EXPECT_NE(dLat, 0.0);
             std::vector<std::uint32_t> moved;
             for (size_t i = 0; i < after.size(); ++i)
             {
                 EXPECT_EQ(std::get<0>(after[i]), std::get<0>(before[i]));
                 EXPECT_NEAR(std::get<1>(after[i]) - std::get<1>(before[i]), dLat, 1e-12);
                 EXPECT_NEAR(std::get<2>(after[i]) - std::get<2>(before[i]), dLon, 1e-12);
                 moved.push_back(std::get<0>(after[i]));
             }
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_MOVE_FEATURE);
             EXPECT_EQ(doc->m_Undo.m_MovedPointIds, moved);

             // Undo moves the points back, and the handler deletes the last one again.
             if (!map->GetSelection())
                 TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             plan(L"removed", L"lastpoint", 0);
             map->SendMessage(WM_COMMAND, 33137, 0); // Undo
             CTestDriver::DispatchPending();
             EXPECT_TRUE(planDone());
             const std::vector<PointRow> undone = PointRows(*fence);
             ASSERT_EQ(undone.size(), 2u);
             for (size_t i = 0; i < undone.size(); ++i)
                 EXPECT_EQ(undone[i], before[i]);
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
         }},
        {"the whole feature snapped onto a logged point, its last point deleted by the handler",
         [&]
         {
             app->m_EditMovesVertex = false;
             CUdfFeatureRecord* fence = logFence(4);
             const std::vector<PointRow> before = PointRows(*fence);
             // A post 3 m east of the fence's second point.
             doc->m_LogTarget.Reset();
             auto* post = new CUdfFeatureRecord;
             post->m_strName = L"Post";
             post->m_nKind = UDF_KIND_POINT;
             const CUdfPointRecord* second = NthPoint(fence, 1);
             ASSERT_TRUE(LogPointInto(*doc, post, second->m_dLatitude / kDeg,
                                      second->m_dLongitude / kDeg + 3.0 / 111320.0 / std::cos(47.6 * kDeg),
                                      4100));
             doc->m_LogTarget.Reset();
             const double postLat = post->m_Points.GetHead()->m_dLatitude;
             TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             ASSERT_NE(map->GetSelection(), nullptr);
             plan(L"removed", L"lastpoint", 0);
             map->SendMessage(WM_COMMAND, 33131, 0); // Edit > Snap to > Logged Point
             CTestDriver::DispatchPending();
             EXPECT_TRUE(planDone());
             const std::vector<PointRow> after = PointRows(*fence);
             ASSERT_EQ(after.size(), 3u);
             EXPECT_NEAR(std::get<1>(after[1]), postLat, 1e-12) << "the second point is on the post";
             const double dLat = std::get<1>(after[1]) - std::get<1>(before[1]);
             for (size_t i = 0; i < after.size(); ++i)
                 EXPECT_NEAR(std::get<1>(after[i]) - std::get<1>(before[i]), dLat, 1e-12);
             EXPECT_EQ(doc->m_Undo.m_MovedPointIds.size(), 3u);
         }},
        {"a vertex dragged, the feature deleted by the handler",
         [&]
         {
             app->m_EditMovesVertex = true;
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId();
             plan(L"removed", L"feature", 0);
             drag(fence, 1);
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(id), nullptr);
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
         }},
        {"Duplicate Element, the copy deleted by the handler as it is added",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t next = doc->GetNextFeatureId();
             const std::vector<PointRow> before = PointRows(*fence);
             TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             ASSERT_NE(map->GetSelection(), nullptr);
             plan(L"added", L"feature", 0);
             map->SendMessage(WM_COMMAND, 33136, 0); // Edit > Duplicate Element
             CTestDriver::DispatchPending();
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(next), nullptr);
             EXPECT_EQ(PointRows(*fence), before);
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
         }},
        {"Relocate Point, the feature deleted by a timer while the relocation dialog is open",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId();
             TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             ASSERT_NE(map->GetSelection(), nullptr);
             app->SetLogWith(0);
             CGeoPosition destination = CGeoPosition::FromGeographic(
                 NthPoint(fence, 1)->m_dLongitude, NthPoint(fence, 1)->m_dLatitude + step * kDeg, 0);
             app->m_ManualPositionValid = true;
             app->m_LastManualX = destination.GetX();
             app->m_LastManualY = destination.GetY();
             CTestDriver::OnDialog(IDD_POINT_SELECT, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             bool opened = false;
             CTestDriver::OnDialog(IDD_RELOCATE_POINT_MANUAL,
                                   [&](CWnd* w)
                                   {
                                       opened = true;
                                       plan(L"timer", L"feature", id);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_RELOCATE_POINT, 0);
             EXPECT_TRUE(opened);
             EXPECT_EQ(doc->FindFeature(id), nullptr);
             EXPECT_EQ(countOf(kPointGone), 1);
         }},
        {"Edit > Move of a point, that point deleted by a timer while the relocation dialog is open",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::vector<PointRow> before = PointRows(*fence);
             TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 2));
             ASSERT_NE(map->GetSelection(), nullptr);
             app->SetLogWith(0);
             app->m_ManualPositionValid = true;
             CTestDriver::OnDialog(IDD_POINT_SELECT, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             bool opened = false;
             CTestDriver::OnDialog(IDD_RELOCATE_POINT_MANUAL,
                                   [&](CWnd* w)
                                   {
                                       opened = true;
                                       plan(L"timer", L"lastpoint", fence->GetId());
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_MOVE, 0);
             EXPECT_TRUE(opened);
             EXPECT_EQ(PointRows(*fence), std::vector<PointRow>(before.begin(), before.begin() + 2));
             EXPECT_EQ(countOf(kPointGone), 1);
         }},
        {"Find's list, the feature found deleted by a timer before Edit...",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(2, L"findme");
             const std::uint32_t id = fence->GetId();
             int found = -1;
             CTestDriver::OnDialog(IDD_FIND,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CFindDlg*>(w);
                                       CTestDriver::SetText(w, IDC_FIND_TEXT, L"findme");
                                       CTestDriver::PressButton(w, IDC_FIND_FIND);
                                       CString idText;
                                       idText.Format(L"%u", static_cast<unsigned>(id));
                                       for (int i = 0; i < dlg->m_List.GetItemCount(); ++i)
                                           if (dlg->m_List.GetItemText(i, 1) == idText)
                                               found = i;
                                       plan(L"timer", L"feature", id);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       CRect row;
                                       if (found >= 0 && dlg->m_List.GetItemRect(found, &row, LVIR_BOUNDS))
                                       {
                                           CTestDriver::Tap(&dlg->m_List, CPoint(20, row.CenterPoint().y));
                                           CTestDriver::DispatchPending();
                                       }
                                       CTestDriver::PressButton(w, IDC_FIND_EDIT);
                                       dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_FIND_FEATURE, 0);
             EXPECT_GE(found, 0) << "the search lists the feature";
             EXPECT_EQ(doc->FindFeature(id), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1) << "Edit... says that the feature is gone";
         }},
        {"End Feature's In Progress list, the open line deleted by a timer",
         [&]
         {
             doc->m_LogTarget.Reset();
             auto* line = new CUdfFeatureRecord;
             line->m_strName = L"Fence";
             line->m_nKind = UDF_KIND_LINE;
             ASSERT_TRUE(LogPointInto(*doc, line, 47.70, -122.33, 4200));
             doc->m_LogTarget.Reset();
             const std::uint32_t id = line->GetId();
             int before = -1, after = -1;
             CTestDriver::OnDialog(IDD_LOGGED_ITEMS,
                                   [&](CWnd* w)
                                   {
                                       auto& list = static_cast<CLoggedItemsDlg*>(w)->m_List;
                                       before = list.GetItemCount();
                                       plan(L"timer", L"feature", id);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       after = list.GetItemCount();
                                       for (int row = 0; row < after; ++row)
                                           EXPECT_NE(list.GetCellText(row, 0), CString()); // read as painted
                                       w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_END_FEATURE, 0);
             EXPECT_EQ(after, before - 1);
             EXPECT_EQ(doc->FindFeature(id), nullptr);
         }},
        {"Navigate to a way point, the program's way points reloaded by the GPS handler",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             Run(L"h = orva_way_open(\"" + std::wstring(campFile.GetString()) +
                 L"\")\nx = orva_way_loadwaypointfile(h)\nx = orva_way_close(h)\n");
             ASSERT_EQ(LoggingApp().Waypoints().size(), 1u);
             const CWaypoint* target = LoggingApp().Waypoints().front();
             map->ZoomToAll();
             CTestDriver::DispatchPending();
             map->UpdateWindow();
             // The way point tapped in the Logged Data stylus mode is Navigate's target.
             app->m_StylusMode = 4;
             CGeoPosition at = CGeoPosition::FromWaypoint(target);
             CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(at.GetX(), at.GetY()));
             CTestDriver::DispatchPending();
             ASSERT_NE(map->GetSelection(), nullptr);
             ASSERT_EQ(map->GetSelection()->m_pWaypoint, target);
             bool close = false;
             CTestDriver::OnDialog(IDD_NAVIGATE, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             CTestDriver::OnDialog(
                 IDD_NAVIGATE_TO_POINT,
                 [&](CWnd* w)
                 {
                     auto* dlg = static_cast<CNavigateToPointDlg*>(w);
                     plan(L"fix", L"waypoints", 0);
                     // The receiver stands 2 m north of the way point.
                     PumpUntil(
                         [&]
                         {
                             sendFix(campLat + 2.0 / 111320.0, campLon);
                             return planDone() && dlg->m_dDistance > 0 && dlg->m_dDistance < 6;
                         },
                         std::chrono::seconds(30));
                     close = dlg->m_dDistance > 0 && dlg->m_dDistance < 6;
                     // The close view is drawn: it marks the target visited if it is still listed.
                     dlg->m_Display.Invalidate(FALSE);
                     EXPECT_TRUE(CTestDriver::SaveSnapshot(w, HostPath(DeviceFile(L"navigate.png")).c_str()));
                     dlg->EndDialog(IDCANCEL);
                 });
             CTestDriver::OnDialog(IDD_NAVIGATE,
                                   [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
             View()->SendMessage(WM_COMMAND, ID_NAVIGATE, 0);
             EXPECT_TRUE(close);
             EXPECT_TRUE(planDone());
             ASSERT_EQ(LoggingApp().Waypoints().size(), 1u);
             EXPECT_NE(LoggingApp().Waypoints().front(), target) << "the list was loaded again";
             EXPECT_EQ(LoggingApp().Waypoints().front()->m_bVisited, 0)
                 << "only the way point navigated to could be marked, and it left the list";
         }},
        {"Log by Interval, the line being logged deleted by the handler as it is added",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             app->SetLogWith(1);
             // The line chosen in Select Feature To Log, logged by time, a point a second.
             app->m_AskForAttributes = true;
             CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             app->WriteProfileInt(L"Persist", L"IntervalType", 0);
             app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
             const std::uint32_t next = doc->GetNextFeatureId();
             CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                                       dlg->m_TabCtrl.SelectPage(0);
                                       EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Fence"));
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             bool stopped = false;
             CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                                       double lat = 47.75;
                                       const auto feed = [&]
                                       {
                                           sendFix(lat, -122.33);
                                           lat += 0.00002;
                                       };
                                       EXPECT_TRUE(PumpUntil(
                                           [&]
                                           {
                                               feed();
                                               return dlg->m_bGpsValid != 0;
                                           },
                                           std::chrono::seconds(30)));
                                       plan(L"added", L"feature", 0);
                                       CTestDriver::PressButton(w, IDC_INT_START);
                                       stopped = PumpUntil(
                                           [&]
                                           {
                                               feed();
                                               return planDone() && !dlg->m_bActive;
                                           },
                                           std::chrono::seconds(60));

                                       w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
             app->m_AskForAttributes = false;
             EXPECT_TRUE(stopped) << "the script's plan done: " << planDone();
             EXPECT_EQ(doc->FindFeature(next), nullptr) << "the line the handler deleted";
             EXPECT_EQ(countOf(kFeatureGone), 1);
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
         }},
    };
    RunScriptCommand(resident);
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        messages.clear();
        yesTo.clear();
        road.run();
        plan(L"none", L"none", 0);
        EXPECT_TRUE(CTestDriver::Unanswered().empty()) << Narrow(CTestDriver::Unanswered().front().c_str());
        // The message loop's idle turn frees what left the project; the map draws what is left.
        app->OnIdle(0);
        map->Invalidate(FALSE);
        map->UpdateWindow();
        CTestDriver::DispatchPending();
    }

    // The project read back from its file is the project in memory.
    std::map<std::uint32_t, std::vector<PointRow>> held;
    for (const auto& [id, feature] : doc->m_Features)
        held[id] = PointRows(*feature);
    const auto back = ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    std::map<std::uint32_t, std::vector<PointRow>> stored;
    for (const auto& [id, feature] : back->m_Features)
        stored[id] = PointRows(*feature);
    EXPECT_EQ(stored, held);
}

// A whole fence dragged on the map while the card is full after two more records: the first two
// points are written at their new places, the third cannot be, and the move stops there with one
// message. Undo then moves back the two points that moved, and no other: every point is where the
// file read back has it, which is where it was logged.
TEST_F(ScriptRoad, AMoveStoppedByAFailedWriteIsUndoneAsFarAsItWent)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"full.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    app->m_EditMovesVertex = false;
    int writeErrors = 0;
    CTestDriver::OnText(
        L"Write Error",
        [&](CWnd* w)
        {
            ++writeErrors;
            CTestDriver::PressButton(w, IDOK);
        },
        0);
    const double step = 40.0 / 111320.0;
    auto logFence = [&](double lat0)
    {
        doc->m_LogTarget.Reset();
        auto* fence = new CUdfFeatureRecord;
        fence->m_strName = L"Fence";
        fence->m_nKind = UDF_KIND_LINE;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(LogPointInto(*doc, fence, lat0 + (i % 2) * step, -122.33 + i * step, 5000 + i));
        EXPECT_TRUE(doc->EndFeature(fence));
        doc->m_LogTarget.Reset();
        return fence;
    };
    auto drag = [&](CUdfFeatureRecord* fence)
    {
        const CPoint press = TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
        ASSERT_NE(map->GetSelection(), nullptr);
        CTestDriver::StylusDown(map, press);
        for (int i = 1; i <= 5; ++i)
            CTestDriver::StylusMove(map, CPoint(press.x + 5 * i, press.y + 3 * i));
        CTestDriver::StylusUp(map, CPoint(press.x + 25, press.y + 15));
        CTestDriver::DispatchPending();
    };
    // What one point moved adds to the file (the record of where it was logged), measured on a
    // fence of its own.
    CUdfFeatureRecord* measured = logFence(47.61);
    const ULONGLONG before = doc->m_UdfFile.m_File.GetLength();
    drag(measured);
    const ULONGLONG perPoint = (doc->m_UdfFile.m_File.GetLength() - before) / 4;
    ASSERT_GT(perPoint, 0u);

    CUdfFeatureRecord* fence = logFence(47.62);
    const std::vector<PointRow> logged = PointRows(*fence);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = static_cast<rlim_t>(doc->m_UdfFile.m_File.GetLength() + 2 * perPoint + perPoint / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    messages.clear();
    drag(fence);
    setrlimit(RLIMIT_FSIZE, &old);
    // One message for the failure: the relocation's, with the file's reason under it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Find(L"File error, unable to relocate point\n\nError:"), 0);
    EXPECT_EQ(writeErrors, 0);
    const std::vector<PointRow> moved = PointRows(*fence);
    ASSERT_EQ(moved.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        if (i < 2)
            EXPECT_NE(moved[i], logged[i]) << "point " << i << " moved";
        else
            EXPECT_EQ(moved[i], logged[i]) << "point " << i << " stayed";
    EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_MOVE_FEATURE);
    EXPECT_EQ(doc->m_Undo.m_MovedPointIds,
              (std::vector<std::uint32_t>{std::get<0>(logged[0]), std::get<0>(logged[1])}));

    // An Undo stopped by a failed write (no room for the first record it writes) is one message
    // too, and the points stay where they are.
    if (!map->GetSelection())
        TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
    limit.rlim_cur = static_cast<rlim_t>(doc->m_UdfFile.m_File.GetLength());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    messages.clear();
    map->SendMessage(WM_COMMAND, 33137, 0); // Undo
    CTestDriver::DispatchPending();
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Find(L"Error occured while undoing last operation.\n\nError:"), 0);
    EXPECT_EQ(writeErrors, 0);
    EXPECT_EQ(PointRows(*fence), moved);

    if (!map->GetSelection())
        TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
    map->SendMessage(WM_COMMAND, 33137, 0); // Undo
    CTestDriver::DispatchPending();
    EXPECT_EQ(PointRows(*fence), logged);
    EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
    const std::uint32_t id = fence->GetId();
    const auto back = ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    const CUdfFeatureRecord* stored = back->FindFeature(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(PointRows(*stored), logged);
}
