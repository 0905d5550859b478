// A resident script deletes what its handlers hear of (the feature changed, a later point of it, the
// program's way points, a feature its timer is told of) on every road of the program that holds a
// logged feature, point or way point across a call that tells listeners of a change or runs a
// message loop. The program goes on without the record: dialogs say that it is gone and close,
// loops move only what is left, lists drop it, and the project read back from its file is the
// project in memory. The sanitizer build runs this; any freed record used fails it there.
#include "BasemapRoad.h"
#include "ScriptRoad.h"

#include "attributes/AttributesDlg.h"
#include "attributes/CEditFeatureDlg.h"
#include "attributes/CEditThemesDlg.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CActiveLayerDlg.h"
#include "basemapui/CTheme.h"
#include "basemapui/CThemeDialogs.h"
#include "devices/tests/PtyPeer.h"
#include "geometry/draw/CCADLayer.h"
#include "gps/CGPSEngine.h"
#include "logging/CFindDlg.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLogDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CNavigateToPointDlg.h"
#include "logging/CPointTextFile.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "logging/LoggingApp.h"
#include "foundation/FoundationServices.h"
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "mapcontrol/MapApp.h"
#include "maptools/AreaToolDialogs.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/DevicesRes.h"
#include "res/FeatureCodesRes.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/MapToolsRes.h"
#include "res/NavigationRes.h"
#include "res/ShellRes.h"
#include "VertexSelection.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include <sys/resource.h>

using namespace scriptroad;

namespace
{
// The roads count messages by whole-string equality with this text (see countOf), so it has to
// match what the program says letter by letter, full stop included. A reworded message brings
// those counts to 0 and fails the roads even where the record itself was handled rightly.
constexpr wchar_t kFeatureGone[] = L"The feature has been deleted.";
// Two roads that relocate a point expect this text. It is about the point even where the whole
// feature went, as in the Relocate Point road, since the point is what that dialog was opened for.
constexpr wchar_t kPointGone[] = L"The point has been deleted.";

// A feature's points as (point id, latitude, longitude).
using PointRow = std::tuple<CPointId, double, double>;
// Copies ids and coordinates out of the records, so a snapshot taken before a road stays usable
// after a handler deleted points or the feature. Rows keep the order of the point list, so
// comparing two snapshots compares the order too. The coordinates are the record's own, in
// radians: roads that want degrees divide by kDeg.
std::vector<PointRow> PointRows(const CUdfFeatureRecord& feature)
{
    std::vector<PointRow> rows;
    // GetNext hands out the point at p and moves p on, to null after the last one; a feature
    // without points gives an empty vector.
    for (POSITION p = feature.m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = feature.m_Points.GetNext(p);
        rows.emplace_back(q->m_nPointId, q->m_dLatitude, q->m_dLongitude);
    }
    return rows;
}

CUdfPointRecord* NthPoint(CUdfFeatureRecord* feature, int index)
{
    // The index counts from 0 and has to be below the number of points, because FindIndex gives a
    // null position past the end and GetAt needs a real one. The record belongs to the feature, so
    // the pointer must not be kept across a handler that may delete the point.
    return feature->m_Points.GetAt(feature->m_Points.FindIndex(index));
}

// How many times each feature id is written as a live feature record in a project file: a feature
// logged again as new under its own id shows twice.
std::map<CFeatureId, int> FeatureRecordsInFile(const CString& path)
{
    std::map<CFeatureId, int> count;
    CUdfFile file;
    // A file that does not open, or that has no first record, gives an empty map. The caller
    // compares the result with one entry for each feature in memory, so such a failure shows there
    // as a difference as long as the project has features.
    if (!file.Open(path) || !file.SeekFirstRecord())
        return count;
    // The owner holds one record for one turn of the loop and an empty owner ends it; records of
    // other kinds fail the cast and are passed over. A new map entry starts at 0, so an id written
    // once ends at 1 and an id written again as a new record ends at 2.
    while (CUdfOwner<CUdfRecord> record = file.ReadNextRecord(true))
        if (const auto* feature = dynamic_cast<const CUdfFeatureRecord*>(record.get()))
            ++count[feature->GetId()];
    EXPECT_TRUE(file.Close());
    return count;
}

// Two squares of 100 m side by side in grid metres of UTM zone 10, north-east of the fences.
constexpr char kHeldSquares[] =
    R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"VAL":1,"NAME":"west"},"geometry":{"type":"Polygon","coordinates":[[[560000,5280000],[560000,5280100],[560100,5280100],[560100,5280000],[560000,5280000]]]}},
{"type":"Feature","properties":{"VAL":2,"NAME":"east"},"geometry":{"type":"Polygon","coordinates":[[[560100,5280000],[560100,5280100],[560200,5280100],[560200,5280000],[560100,5280000]]]}}]})";

// Packed degrees, minutes and seconds (D.MMSSss times 100) of a position in degrees, as way-point
// files hold them.
double WaypointFileDms(double degrees)
{
    // The sign is set aside here and put back at the end. Floor rounds downwards, so -122.33 taken
    // as it is would split into -123 and 0.67 of a degree instead of 122 and 0.33.
    const double a = std::fabs(degrees);
    // For 47.63 degrees d is 47, the remainder 0.63 * 60 = 37.8 gives m = 37, and the 0.8 left
    // over * 60 gives sec = 48.
    const double d = std::floor(a), m = std::floor((a - d) * 60.0), sec = ((a - d) * 60.0 - m) * 60.0;
    // Degrees weigh 100, minutes 1 and seconds a hundredth: 47 degrees 37 minutes 48 seconds
    // becomes 4700 + 37 + 0.48 = 4737.48, and -122.33 (122, 19, 48) becomes -12219.48.
    return (degrees < 0 ? -1 : 1) * (d * 100.0 + m + sec / 100.0);
}

} // namespace

// The test has three parts: the set-up with its helper lambdas, the table of roads, and a loop
// that runs the table before the file is read back. The roads run in table order on one project,
// one map and one resident script, so features left by a road stay for the next ones. A road that
// lets another project open must reopen this one before it ends, because the last check compares
// doc with its file.
TEST_F(ScriptRoad, EveryRoadThatHoldsALoggedRecordGoesOnWithoutItOnceAResidentScriptDeletesIt)
{
    // These numbers tie the simulated devices to the program: connectReceiver gives the first to
    // the receiver's port setting and continuousLaser the second to the laser's. A peer and its
    // setting have to change together.
    constexpr int kPort = 57, kLaserPort = 58;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    devtest::PtyPeer instrument(kLaserPort);
    ASSERT_TRUE(instrument.Ok());
    // Another project, which a handler may open, with a basemap configuration of its own (which
    // replaces the layers when it opens); then this project.
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"elsewhere.udf"));
    // A configuration file left in the folder by an earlier run goes first, so that Save As below
    // makes the file under a free name.
    std::filesystem::remove(HostPath(DeviceFile(L"elsewhere.BMC")));
    // An answer to a dialog has to be registered before the command that opens it, since
    // SendMessage comes back after the modal dialog has closed. The same holds one level down: the
    // answer for the options file dialog is in place before the Config button is pressed. The
    // whole test is built in this way.
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE, [](CWnd* o)
                                                    { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"elsewhere"); });
                              CTestDriver::PressButton(w, IDC_ML_CONFIG);
                              RoadPress(w, IDOK);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"elsewhere.BMC"), 0);
    ASSERT_TRUE(NewProject(L"held.udf"));
    {
        CMainSettingsDlg settings(app->GetMainFrame());
        ChooseProjection(settings, 1, L"UTM", L"WGS84", L"Zone 10");
    }
    // The lambdas take doc by reference because it changes: after another project was opened,
    // reopenHeld stores the new document here. The map control below is fetched once and serves
    // the roads before and after such a switch.
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    // The feature types the roads log by name. Opening another project can replace the library,
    // which is why typeWithNote and typeWithPickAndLink look a type up before they add it.
    LibraryTypes library;
    library.Add(L"Fence", UDF_KIND_LINE);
    library.Add(L"Post", UDF_KIND_POINT);
    // With the prompts off, logging a point from a helper needs no dialog answers. A road that
    // wants the attribute box turns this setting on just before its command and off again after
    // it.
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    app->m_FollowLocation = false;
    app->m_EditSnapDistance = 40;
    // The road that snaps a whole fence onto a post relies on this setting and on the distance
    // above; way points are left out so that the logged post is what the snap finds.
    app->m_EditSnapToLoggedPoints = true;
    app->m_EditSnapToWaypoints = false;
    // The receiver as the Settings dialog leaves it, connected for the roads that need a fix: it
    // sends only what a road gives it.
    struct EngineStop
    {
        COrvaFieldApp& app;
        // Runs on an early return from a failed ASSERT as well. The struct is declared after the
        // receiver's peer, so it is destroyed first, and the engine stops while the peer it talks
        // to still exists.
        ~EngineStop() { app.m_GpsEngine.Stop(); }
    } engineStop{*app};
    auto connectReceiver = [&]
    {
        // The first road that needs a fix connects the receiver, and m_NoGps being cleared makes
        // later calls return here. Roads before it run without a receiver.
        if (!app->m_NoGps)
            return;
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Other";
        app->m_ReceiverPort = kPort;
        // An ASSERT in a lambda leaves the lambda, not the test. The callers therefore wrap the
        // call in ASSERT_NO_FATAL_FAILURE, without which a road would go on with no receiver. The
        // other helpers that use ASSERT are wrapped in the same way where the road depends on
        // them.
        ASSERT_TRUE(app->ActivateGpsReceiver());
    };

    // The way points: the project's file, and another one that a script makes the program's.
    const CString campFile = DeviceFile(L"camp.way"), otherFile = DeviceFile(L"other.way");
    // In the file's packed form this position reads 4737.480000,-12219.480000. The navigation road
    // uses the same two values to place the receiver 2 m away from the way point.
    const double campLat = 47.6300, campLon = -122.3300;
    for (const CString& file : {campFile, otherFile})
    {
        char line[128];
        std::snprintf(line, sizeof line, "Camp,%.6f,%.6f,10.000000,tents,\r\n", WaypointFileDms(campLat),
                      WaypointFileDms(campLon));
        // Binary mode keeps the CR LF as written. The stream is a temporary, so the file is
        // flushed and closed at the end of this statement, before a script can read it.
        std::ofstream(HostPath(file), std::ios::binary) << line;
    }
    app->m_WaypointUnits = 0;

    // The resident script: each handler reads the plan (event, action, feature id) that the road
    // left in the program's profile, acts once when its event comes, and marks the plan done.
    auto plan = [&](const wchar_t* event, const wchar_t* action, std::uint32_t id)
    {
        // Action and Id go in before Event, because Event is what arms the plan: the script
        // compares Event first and reads the other two values when it matches. Written the other
        // way round, a handler could act on the action or the id of the plan before.
        app->WriteProfileString(L"Plan", L"Action", action);
        app->WriteProfileInt(L"Plan", L"Id", static_cast<int>(id));
        app->WriteProfileString(L"Plan", L"Event", event);
    };
    // No handler passes the event name "none", so the script stays idle until a road arms a plan.
    plan(L"none", L"none", 0);
    // The path goes into the script's text below, so it is needed as a wide string that can be
    // joined to the literals.
    const std::wstring otherPath = otherFile.GetString();
    // In the script an id above 0 in the plan wins over the one that came with the event. A plan
    // with id 0 therefore acts on the feature the event is about, while plans for the timer and
    // the GPS handler, which pass 0, have to name their feature if the action needs one.
    const CString resident = DeviceFile(L"deleter.bas");
    // The handler writes "done" before it acts. Its own action can raise the same event again
    // (deleting a feature raises a removal), and the mark keeps that nested call from acting
    // twice. It also means that "done" says that the action has begun: the roads whose action
    // opens the Feature Codes editor therefore wait for a flag set in the editor as well.
    WriteScript(resident, L"event create OnRemoveFeatureFromMap removed\n"
                          L"event create OnAddFeatureToMap added\n"
                          L"event create OnFoundFeature found\n"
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
                              L"if a = \"open\" then\nx = orva_udf_openproject(\"elsewhere.udf\")\nendif\n"
                              L"if a = \"codes\" then\nx = orva_dialog_editfeaturecodes()\nendif\n"
                              L"endif\n"
                              L"endsub\n"
                              L"sub removed(v)\ncall act(\"removed\", v[0])\nendsub\n"
                              L"sub added(v)\ncall act(\"added\", v[0])\nendsub\n"
                              L"sub found(v)\ncall act(\"found\", v[0])\nendsub\n"
                              L"sub fix(v)\ncall act(\"fix\", 0)\nendsub\n"
                              L"sub tick(v)\ncall act(\"timer\", 0)\nendsub\n");
    // Reads the mark the script leaves in the profile. It tells that the handler was called and
    // took the plan, so roads use it both to wait and to prove that the event came at all.
    auto planDone = [&] { return app->GetProfileString(L"Plan", L"Event", L"") == CString(L"done"); };

    // Lines of four points 40 m apart, each road far enough from the others to be tapped alone.
    int place = 0;
    // 40 m of latitude as degrees, at about 111,320 m to a degree: 0.000359. The same figure is
    // used for longitude, where at 47.6 degrees north it spans about 27 m on the ground.
    const double step = 40.0 / 111320.0;
    auto logFence = [&](int points, const wchar_t* note = nullptr, const wchar_t* name = L"Fence")
    {
        // Fences are stacked northwards, 0.004 degrees or about 445 m apart: the first starts at
        // 47.600, the second at 47.604. A fence is some 40 m high, so a tap on a vertex of one
        // cannot meet its neighbour.
        const double lat0 = 47.60 + 0.004 * place, lon0 = -122.33;
        ++place;
        // Clears what an earlier road left as log target, so that the points below go into the new
        // fence. It is cleared again after EndFeature, which lets the road start with nothing
        // being logged.
        doc->m_LogTarget.Reset();
        CLogFeature fence(MakeUdfRecord<CUdfFeatureRecord>());
        fence->m_strName = name;
        fence->m_nKind = UDF_KIND_LINE;
        if (note)
        {
            auto* value = new CUdfAttributeRecord;
            value->m_strName = L"Note";
            value->m_nValueKind = UDF_VALUE_TEXT;
            value->m_strValue = note;
            fence->m_Attributes.AddTail(value);
        }
        // Even points lie on lat0 and odd ones 40 m north of it, while the longitude grows by one
        // step a point. The zigzag keeps the vertices apart on the screen, so that one can be
        // tapped without its neighbours.
        for (int i = 0; i < points; ++i)
            EXPECT_TRUE(LogPointInto(*doc, fence, lat0 + (i % 2) * step, lon0 + i * step, 4000 + i));
        EXPECT_TRUE(doc->EndFeature(fence.Get()));
        doc->m_LogTarget.Reset();
        // The record returned is the one the project holds, and a handler may delete it. Roads
        // that lose the whole feature therefore read its id first and look it up by that id
        // afterwards.
        return fence.Get();
    };
    // Drags a vertex of the feature with the Feature Editing stylus, 25 pixels right and 15 down.
    auto drag = [&](CUdfFeatureRecord* feature, int index)
    {
        // Tapping selects the vertex and gives back the screen point where it was tapped, which is
        // where the drag has to begin. Whether the vertex or the whole feature follows the stylus
        // is decided by m_EditMovesVertex, set by the road before.
        const CPoint press = TapVertexWithEditingStylus(*map, feature, NthPoint(feature, index));
        ASSERT_NE(map->GetSelection(), nullptr);
        CTestDriver::StylusDown(map, press);
        // Five moves of 5 by 3 pixels end at 25 by 15, the place where the stylus is lifted, so
        // the lift adds no further movement.
        for (int i = 1; i <= 5; ++i)
            CTestDriver::StylusMove(map, CPoint(press.x + 5 * i, press.y + 3 * i));
        CTestDriver::StylusUp(map, CPoint(press.x + 25, press.y + 15));
        // Handles the messages the drag has posted, so that the edit and the handler it calls are
        // over before the road looks at the feature.
        CTestDriver::DispatchPending();
    };
    // Logged Data Info for a vertex tapped on the map, its dialog answered by the handler.
    auto info = [&](CUdfFeatureRecord* feature, int index, std::function<void(CLoggedDataInfoDlg*)> answer)
    {
        // Set in the handler and checked at the end: without it a dialog that did not open would
        // skip the road's steps in the answer without a failure here. The locals may be captured
        // by reference because the command returns after the dialog has closed.
        bool opened = false;
        CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  answer(static_cast<CLoggedDataInfoDlg*>(w));
                              });
        TapVertexWithEditingStylus(*map, feature, NthPoint(feature, index));
        ASSERT_NE(map->GetSelection(), nullptr);
        // Opens Logged Data Info for the vertex selected just before; the modal loop, with the
        // road's answer in it, runs inside this call.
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
        receiver.Send(devtest::NmeaFix(fixNumber++, lat, lon));
    };
    // Compares the whole text, not a part of it. The loop over the roads empties messages before
    // each road, so a count covers the road that is running.
    auto countOf = [&](const wchar_t* text)
    {
        return std::count_if(messages.begin(), messages.end(),
                             [&](const CString& m) { return m == CString(text); });
    };
    // Sends fixes (feed) until Log by Interval's dialog has one.
    auto feedUntilFix = [&](CLogByIntervalDlg* dlg, const std::function<void()>& feed)
    {
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                // A fix is sent on each look at the condition, so data keeps coming while the
                // dialog's messages are handled, until it has taken a position or 30 seconds are
                // over.
                feed();
                return dlg->m_bGpsValid != 0;
            },
            std::chrono::seconds(30)));
    };
    // Log a Point from the receiver with two epochs averaged, the feature type chosen in Select
    // Feature To Log and its attribute box answered; `inLog` gets the Log dialog once two fixes
    // sent north from lat are averaged in it.
    auto logPointFromReceiver = [&](const wchar_t* type, double lat, const std::function<void(CWnd*)>& inLog)
    {
        // The roads use 1 for the receiver and 2 for the laser, and go back to 0 when they are
        // done, so that the next road starts from manual positions.
        app->SetLogWith(1);
        // Two epochs make an average, which is why the wait below ends at two epochs averaged and
        // not at the first fix.
        app->m_EpochCount = 2;
        app->m_AskForAttributes = true;
        AnswerFeatureTypeToLog(type);
        // The last argument says how often the answer serves, and 0 leaves it standing for as many
        // boxes as come. Without an argument it answers one dialog.
        CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); }, 0);
        CTestDriver::OnDialog(
            IDD_LOG,
            [&](CWnd* w)
            {
                auto* dlg = static_cast<CLogDlg*>(w);
                EXPECT_TRUE(PumpUntil(
                    [&]
                    {
                        sendFix(lat, -122.33);
                        // Moves about 1.1 m north with each fix sent. lat is the lambda's own copy
                        // of the argument, so the caller's value does not change.
                        lat += 0.00001;
                        return dlg->m_Averager.m_nEpochsAveraged >= 2;
                    },
                    std::chrono::seconds(30)));
                inLog(w);
            });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
        app->SetLogWith(0);
        app->m_AskForAttributes = false;
    };
    // Log by Interval from the view's command, a point a second from fixes sent north from lat:
    // once the dialog has a fix, Start; once two points are logged, `meanwhile` runs, and fixes go
    // on for up to `wait` until the dialog ends itself (Cancel ends it otherwise). True when it
    // ended itself; `logged` is its point count then.
    auto intervalRun = [&](double lat, const std::function<void()>& meanwhile, std::chrono::seconds wait,
                           int& logged)
    {
        // The kind of interval and its length are read from the profile, so they have to be
        // written before the command opens the dialog. With type 0 and 1.0 seconds a point is
        // logged for each second of the receiver's time.
        app->SetLogWith(1);
        app->WriteProfileInt(L"Persist", L"IntervalType", 0);
        app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
        bool ended = false;
        CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                                  const auto feed = [&]
                                  {
                                      sendFix(lat, -122.33);
                                      lat += 0.00002;
                                  };
                                  // Start is pressed after the dialog has a fix, so that the run
                                  // begins with a known position.
                                  feedUntilFix(dlg, feed);
                                  CTestDriver::PressButton(w, IDC_INT_START);
                                  EXPECT_TRUE(PumpUntil(
                                      [&]
                                      {
                                          feed();
                                          return dlg->m_nPoints >= 2;
                                      },
                                      std::chrono::seconds(60)));
                                  // Runs with at least two points logged, so the caller can check
                                  // afterwards that points from before its event have stayed. It
                                  // may just arm a plan, as the hedge road does, or wait for it,
                                  // as the generic points road does.
                                  meanwhile();
                                  // Fixes go on while waiting: a dialog that wrongly goes on
                                  // logging would get the data to do it with, and its count would
                                  // then differ from what the project holds.
                                  ended = PumpUntil(
                                      [&]
                                      {
                                          feed();
                                          return !dlg->ContinueModal();
                                      },
                                      wait);
                                  // Read while the dialog still exists, and before Cancel ends a
                                  // run that did not end itself.
                                  logged = dlg->m_nPoints;
                                  if (!ended)
                                      w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        View()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
        app->SetLogWith(0);
        return ended;
    };

    // A line logged and left open: the log target as logging the line leaves it.
    auto openLine = [&](double lat)
    {
        // Like logFence but without EndFeature: the line has one point, stays in progress and
        // stays the log target. Roads that want it merely listed as in progress reset the target
        // afterwards; the orva_log roads keep it.
        doc->m_LogTarget.Reset();
        CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
        line->m_strName = L"Fence";
        line->m_nKind = UDF_KIND_LINE;
        EXPECT_TRUE(LogPointInto(*doc, line, lat, -122.33, 4300));
        return line.Get();
    };
    // Log At's Point Select answered with a logged point, chosen on its Point page.
    auto logAtFrom = [](CPointId point)
    {
        // The answer runs later, after this lambda has returned, so the point id is captured by
        // value. chooseOpenLine does the same with its pointer.
        CTestDriver::OnDialog(IDD_POINT_SELECT,
                              [point](CWnd* w)
                              {
                                  auto* dlg = static_cast<CPointSelectDlg*>(w);
                                  // The page index is taken from the dialog's own table, so the
                                  // Point page is found wherever the dialog has put it.
                                  dlg->m_Tabs.SelectPage(dlg->m_nTab[0]);
                                  EXPECT_TRUE(dlg->m_PointPage.m_List.SelectPointById(point));
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
    };
    // Select Feature To Log answered with a line in progress.
    auto chooseOpenLine = [](const CUdfFeatureRecord* line)
    {
        CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                              [line](CWnd* w)
                              {
                                  auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                                  dlg->m_TabCtrl.SelectPage(2);
                                  CFeatureListCtrl& list = dlg->m_InProgressPage.m_List;
                                  bool listed = false;
                                  for (int row = 0; row < list.GetItemCount(); ++row)
                                  {
                                      // The pointer serves as an address to compare with and is
                                      // not followed here.
                                      const bool it = list.m_Items[row] == static_cast<const void*>(line);
                                      listed = listed || it;
                                      // Clears the other rows as it goes, so that OK is pressed
                                      // with the wanted line as the one selected row, whatever the
                                      // dialog had selected before.
                                      list.SetItemState(row, it ? LVIS_SELECTED : 0, LVIS_SELECTED);
                                  }
                                  EXPECT_TRUE(listed) << "the open line is not in progress";
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
    };
    // A dialog answered once a timer's handler acted on the plan (deleted the feature of the id,
    // opened the other project) while it was open: then the user's last step there.
    auto whileOpen =
        [&](UINT dialog, const wchar_t* action, std::uint32_t id, std::function<void(CWnd*)> then)
    {
        // action, id and then are captured by value because the answer runs after whileOpen has
        // returned. The plan is armed inside the dialog, not before it: a tick on the way there
        // would otherwise act too early and leave nothing to happen while the dialog is open.
        CTestDriver::OnDialog(dialog,
                              [&, action, id, then](CWnd* w)
                              {
                                  plan(L"timer", action, id);
                                  // Waiting pumps messages, which lets the script's timer tick
                                  // inside the open dialog. The user's step comes after that, so
                                  // the dialog has to cope with a record that went while it was
                                  // showing.
                                  EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                  then(w);
                              });
    };
    // The plain last step for dialogs where the user changes nothing more and just agrees.
    const auto pressOk = [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); };
    auto deleteWhileAttributesOpen = [&](std::uint32_t id)
    { whileOpen(IDD_ATTRIBUTES, L"feature", id, pressOk); };
    // Continuous laser logging with the last logged point as the reference, each shot a point
    // feature of the type chosen first: a shot comes while the Feature list is open, which is then
    // answered with the same type (OK) or cancelled, and another shot comes after it.
    auto continuousLaser = [&](bool ok)
    {
        // Gives the project a last logged point for the laser to measure from. It is logged before
        // the counts below are taken, so its two points are not part of them.
        logFence(2);
        app->m_LaserPort = kLaserPort;
        app->m_LaserBrand = 0;
        app->m_LaserBaud = 4800;
        app->m_LaserBluetooth = false;
        app->m_NoLaser = false;
        // The laser dialog's choices as the profile keeps them; together with the cleared
        // reference points they make the last logged point the place the shots are measured from.
        app->WriteProfileInt(L"Persist", L"LsrRefLsr", 0);
        app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2);
        app->WriteProfileString(L"Persist", L"LaserHeight", L"1.5");
        app->ClearReferencePoints();
        app->SetLogWith(2);
        app->m_AskForAttributes = true;
        // Counted once before the first shot. From here on the road expects two more features and
        // two more points, one pair for each shot.
        const size_t features = doc->m_Features.size();
        const std::uint32_t points = doc->GetPointCount();
        const auto shot = [&](std::uint32_t count)
        {
            // A range finder sentence: horizontal distance 10 m, azimuth 90 degrees, inclination 0
            // and slope distance 10 m. The road waits for the point count to rise, because the
            // shot comes in over the port and is logged from the message loop.
            instrument.Send("$PLTIT,HV,10.0,M,90.0,D,0.0,D,10.0,M\r\n");
            return PumpUntil([&] { return doc->GetPointCount() >= count; }, std::chrono::seconds(30));
        };
        AnswerFeatureTypeToLog(L"Post");
        // With OK the type is chosen a second time, so its attribute box comes twice; with Cancel
        // it comes once, for the first choice. The exact number matters, as an answer left over
        // would be taken by a later road's attribute box.
        CTestDriver::OnDialog(
            IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); }, ok ? 2 : 1);
        bool inList = false, after = false;
        CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                              [&](CWnd* dlg)
                              {
                                  // Registered inside the laser dialog, since the first Feature
                                  // list, answered just above, comes before that dialog opens.
                                  // This one belongs to the Feature button.
                                  CTestDriver::OnDialog(
                                      IDD_SELECT_FEATURE,
                                      [&](CWnd* w)
                                      {
                                          // The shot arrives while the list is open above the
                                          // laser dialog: its modal loop has to let the shot
                                          // through and log it with the type chosen before.
                                          inList = shot(points + 1);
                                          auto* list = static_cast<CSelectFeatureToLogDlg*>(w);
                                          list->m_TabCtrl.SelectPage(0);
                                          list->m_AllPage.m_List.SelectFeatureTypeByName(L"Post");
                                          w->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
                                      });
                                  CTestDriver::PressButton(dlg, IDC_LI_FEATURE);
                                  // The second shot shows that logging goes on after the list has
                                  // closed, both with the type chosen again and after Cancel.
                                  after = shot(points + 2);
                                  dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
        app->SetLogWith(0);
        app->m_AskForAttributes = false;
        EXPECT_TRUE(inList) << "the shot while the list was open";
        EXPECT_TRUE(after) << "the shot after it";
        // Exact counts catch a shot logged twice as well as one lost: with 10 points before the
        // shots there have to be 12, and the number of features grows by 2 in the same way.
        EXPECT_EQ(doc->GetPointCount(), points + 2);
        EXPECT_EQ(doc->m_Features.size(), features + 2) << "each shot is a feature of its own";
    };
    // A script that logs a post with orva_log at a latitude (degrees), noting the result.
    auto logPostByScript = [&](double lat)
    {
        wchar_t text[400];
        // The angles are turned into radians, which is what the script function gets, and printed
        // with 15 decimals so that little of the position is lost on the way through the text.
        std::swprintf(text, 400,
                      L"dim la[1]\nla[0] = %.15f\ndim lo[1]\nlo[0] = %.15f\ndim h[1]\nh[0] = 5\n"
                      L"dim n[1]\nn[0] = \"Note\"\ndim v[1]\nv[0] = \"scripted\"\n",
                      lat * kDeg, -122.33 * kDeg);
        // Note records the function's result under the key "log", so that the road can compare it
        // after the script has run.
        return Run(text + Note(L"log", L"orva_log(\"Post\", \"P\", la, lo, h, n, v)"));
    };
    // This project opened again by a script, after a handler opened the other one.
    auto reopenHeld = [&]
    {
        Run(L"x = orva_udf_openproject(\"held.udf\")\n");
        // The document from before the switch is gone, and the feature pointers taken from it with
        // it. Roads that go on after this look their features up again by id in the new doc.
        doc = app->GetActiveDoc();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"held.udf")), 0);
    };
    // The squares as a shapefile layer added in Map Layers (once more after it was removed or
    // another project's configuration replaced the layers).
    const CString squaresFile = DeviceFile(L"squares.shp");
    // The shapefile is written once for the whole test; adding the layer again after a switch or a
    // removal uses the same files.
    bool squaresMade = false;
    // Looks the layer up by its file name on each call and gives null if it is not on the map. The
    // roads call it again after a switch or a removal instead of keeping the pointer, because the
    // layer object may be gone by then.
    auto squares = []() -> CVectorLayer*
    {
        if (CBasemap* basemap = CBasemap::GetApp())
            for (CVectorLayer* layer : basemap->GetLayers())
                if (layer && layer->m_FileName.CompareNoCase(L"squares.shp") == 0)
                    return layer;
        return nullptr;
    };
    // Opens Map Layers from the main frame's command, lets the road act in it, and closes it with
    // OK. All of this happens within the SendMessage below.
    auto mapLayers = [&](const std::function<void(CMapLayersDlg*)>& step)
    {
        bool opened = false;
        CTestDriver::OnDialog(IDD_MAP_LAYERS,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  step(static_cast<CMapLayersDlg*>(w));
                                  // The road's step may have closed the dialog already, so OK is
                                  // pressed just where the window still exists and is visible.
                                  if (::IsWindow(w->m_hWnd) && w->IsWindowVisible())
                                      RoadPress(w, IDOK);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(opened) << "Map Layers did not open";
    };
    auto addSquares = [&]
    {
        if (!squaresMade)
        {
            ASSERT_TRUE(MakeShapefile(squaresFile, kHeldSquares));
            // Layer settings are kept in files beside the shapefile. Removing both kinds gives the
            // layer its default settings, whatever an earlier run left there.
            for (int kind : {0, 1})
                std::remove(HostPath(BuildLayerInfoPath(squaresFile, kind)).c_str());
            squaresMade = true;
        }
        // The layer is added when it is missing, so a road may ask for it without knowing how the
        // road before it ended.
        if (squares())
            return;
        // With the legend on, loading or zooming may bring up the Legend Help, for which just one
        // road has an answer; that road turns the setting on for itself.
        app->m_ShowLegend = false;
        mapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"squares.shp"); });
        ASSERT_NE(squares(), nullptr);
        ASSERT_TRUE(squares()->m_Loaded);
    };
    // The Basemap Feature mode on a view of the squares, once the basemap's pass of it ended.
    auto showSquares = [&]
    {
        map->SendMessage(WM_COMMAND, 32850, 0);
        // The squares cover 560000 to 560200 east and 5280000 to 5280100 north. The box leaves 50
        // m around them, so that both are in view with room for taps near their edges.
        ASSERT_TRUE(map->ZoomToBox(CBoundingBox(559950.0, 560250.0, 5279950.0, 5280150.0)));
        map->UpdateWindow();
        CBasemap* basemap = CBasemap::GetApp();
        ASSERT_NE(basemap, nullptr);
        // Read before the draw is asked for. Read after it, a pass that ended in between would be
        // counted already, and the wait would look for one more pass that nobody asked for.
        const int before = basemap->m_CompletionsPosted.load();
        basemap->RequestDraw();
        ASSERT_TRUE(BasemapPassEnded(*basemap, before, std::chrono::seconds(30)));
        CTestDriver::DispatchPending();
    };
    // Turns grid metres into the pixel they have on the map at this moment, so a tap is right for
    // the view as last drawn; showSquares comes first for that reason.
    auto tapGrid = [&](double x, double y)
    {
        CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(x, y));
        CTestDriver::DispatchPending();
    };
    // The squares shown in the Basemap Feature mode, one of them selected with a tap.
    auto selectSquare = [&](double x, double y)
    {
        ASSERT_NO_FATAL_FAILURE(addSquares());
        ASSERT_NO_FATAL_FAILURE(showSquares());
        // The point also decides which part of the square is near the tap: the Move road taps 2 m
        // in from a corner, the Merge road the middle of the square.
        tapGrid(x, y);
        ASSERT_NE(CBasemap::GetApp()->m_SelElement, nullptr);
    };
    // The value the docked list shows for a field, or "<none>".
    auto shown = [](CAttributeValueList& list, const wchar_t* field)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == field)
            {
                CString value = list.GetItemText(i, 1);
                value.Trim();
                return std::wstring(value.GetString());
            }
        return std::wstring(L"<none>");
    };

    // Map Layers opened on this project with the squares' row selected; another project opened by a
    // timer while it is open, or while the dialog it opens for the row (dialog: the Layer Properties
    // sheet or the Legend Editor) is open, which the user then ends with OK. Then the squares' row is
    // tapped (its check box) and Map Layers closed with OK. The user is told goneSaid times that the
    // layer is gone and once that the configuration was not saved; nothing is done to the squares
    // (the sheet writes no settings beside them), and the other project keeps its configuration:
    // its name, and the file's bytes.
    auto switchInsideMapLayers = [&](UINT dialog, int goneSaid)
    {
        ASSERT_NO_FATAL_FAILURE(addSquares());
        const std::filesystem::path elsewhereConfig = HostPath(DeviceFile(L"elsewhere.BMC"));
        const std::filesystem::path squaresInfo = HostPath(BuildLayerInfoPath(squaresFile, 0));
        auto bytes = [](const std::filesystem::path& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        // The bytes are taken before anything can change them. A file that is not there reads as
        // an empty string, so whether the settings file exists is kept separately: one made empty
        // during the road would otherwise go unnoticed.
        const std::string configBefore = bytes(elsewhereConfig), infoBefore = bytes(squaresInfo);
        const bool infoThere = std::filesystem::exists(squaresInfo);
        bool opened = false;
        mapLayers(
            [&](CMapLayersDlg* d)
            {
                const int row = RoadVectorRow(d, L"squares.shp");
                ASSERT_GE(row, 0);
                EXPECT_TRUE(RoadTapRow(d, row));
                // 0 means that no further dialog is opened and the switch happens in Map Layers
                // itself. Otherwise the switch happens one level deeper, and two dialogs hold the
                // layer when it goes.
                if (dialog == 0)
                {
                    plan(L"timer", L"open", 0);
                    EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                }
                else
                {
                    // Registered before the button below is pressed; when that press returns, the
                    // sheet or the editor has been closed and opened tells whether it came up.
                    whileOpen(dialog, L"open", 0,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  RoadPress(w, IDOK);
                              });
                    CTestDriver::PressButton(d, dialog == IDD_LAYER_SHEET ? IDC_ML_PROPERTIES : IDC_ML_LEGEND);
                    EXPECT_TRUE(opened);
                }
                // The row still lists the squares, which went with this project.
                d->TapCell(row, 0, 5);
            });
        // The layer must be off the map at this point. The other checks would say nothing about a
        // layer that went if the switch had not replaced the layers.
        EXPECT_EQ(squares(), nullptr);
        // The count depends on who still holds the row. With Map Layers alone the tap on the row
        // says it once; with the Layer Properties sheet its OK says it first and the tap makes it
        // two; after the Legend Editor the list has been filled anew, so the editor's message is
        // the one.
        EXPECT_EQ(countOf(L"The layer is no longer on the map."), goneSaid);
        EXPECT_EQ(countOf(L"Another project was opened meanwhile: the basemap configuration of the project "
                          L"before it was not saved."),
                  1);
        EXPECT_EQ(app->m_BasemapConfigName.CompareNoCase(L"elsewhere.BMC"), 0)
            << "the other project was given this project's configuration";
        // The name alone would not show a file overwritten under the right name, so the contents
        // are compared too.
        EXPECT_EQ(bytes(elsewhereConfig), configBefore);
        EXPECT_EQ(std::filesystem::exists(squaresInfo), infoThere);
        EXPECT_EQ(bytes(squaresInfo), infoBefore) << "the sheet wrote the settings of a layer that went";
        ASSERT_NO_FATAL_FAILURE(reopenHeld());
    };

    // A line type of the library with a text attribute "Note" (once more when a project opened
    // since replaced the library).
    auto typeWithNote = [&](const wchar_t* name)
    {
        CFeatureType* type = nullptr;
        // Adding a type that is there already would leave two of one name; the lookup makes the
        // call repeatable.
        if (GetProjectApp().m_Features.Lookup(name, type) && type)
            return;
        type = library.Add(name, UDF_KIND_LINE);
        auto* note = new CAttributeDef;
        note->m_strName = L"Note";
        note->m_nKind = ATTR_KIND_TEXT;
        type->AddAttribute(note);
    };
    // A line type of the library with a pick list "Species" (oak, with the sub-items young and old;
    // pine) and a text "Photo" whose link button fills in the newest JPG of the folder "Photos"
    // beside the data folder.
    auto typeWithPickAndLink = [&](const wchar_t* name)
    {
        CFeatureType* type = nullptr;
        if (GetProjectApp().m_Features.Lookup(name, type) && type)
            return;
        type = library.Add(name, UDF_KIND_LINE);
        auto* species = new CAttributeDef;
        species->m_strName = L"Species";
        species->m_nKind = ATTR_KIND_MENU;
        auto* oak = new CMenuItemNode(L"oak");
        for (const wchar_t* age : {L"young", L"old"})
            oak->m_SubItems.m_Items.push_back(new CMenuItemNode(age));
        // The count is a member of its own beside the vector and has to be set to the number of
        // items pushed, here two ages; the same goes for the two species below.
        oak->m_SubItems.m_nCount = 2;
        species->m_Items.m_Items.push_back(oak);
        species->m_Items.m_Items.push_back(new CMenuItemNode(L"pine"));
        species->m_Items.m_nCount = 2;
        type->AddAttribute(species);
        auto* photo = new CAttributeDef;
        photo->m_strName = L"Photo";
        photo->m_nKind = ATTR_KIND_TEXT;
        photo->m_nMaxLength = 64;
        photo->m_Hyperlink.SetLinkState(CHyperlinkSettings::StateOn);
        // The form shows a button next to the text when this is set, and the tree road presses
        // that button. The folder and file type below tell it where to look for the picture.
        photo->m_Hyperlink.SetShowLinkButton(1);
        photo->m_Hyperlink.SetFolder(L"Photos");
        photo->m_Hyperlink.SetFileType(L"JPG");
        type->AddAttribute(photo);
    };
    // The Feature Codes editor, when a timer's handler opens it next, deletes the feature type and
    // saves the feature codes (the first time under a file name of their own), then closes.
    auto deleteTypeInEditor = [&](const wchar_t* name, bool& done)
    {
        // This only registers the answer; the editor opens when the script carries out a plan with
        // the action "codes". done is held by reference and name as a pointer, so both have to
        // live until then: the roads pass locals of their own and string literals.
        CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                              [name, &done](CWnd* w)
                              {
                                  SelectFeatureCode(w, name);
                                  CTestDriver::PressButton(w, IDC_FC_DELETE);
                                  // The file dialog comes when the codes have no file name yet.
                                  // Its answer is registered in that case alone, because an answer
                                  // with no dialog to take it would wait for the next file dialog
                                  // of some later road.
                                  if (GetProjectApp().m_strFeatureFile.IsEmpty())
                                      CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                            [](CWnd* f)
                                                            {
                                                                CTestDriver::SetText(f, IDC_FILE_NAME,
                                                                                     L"heldcodes");
                                                                CTestDriver::PressButton(f, IDC_FILE_OK);
                                                            });
                                  CTestDriver::PressButton(w, IDC_FC_SAVE);
                                  CFeatureType* left = nullptr;
                                  // Looked up in the library after Save and not assumed from the
                                  // key press, so a road goes on when the type has really gone.
                                  done = !GetProjectApp().m_Features.Lookup(name, left);
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
    };

    // The same editor, when a timer's handler opens it next, deletes one attribute of a feature type
    // in Edit Feature and saves, then closes.
    auto deleteAttributeInEditor = [&](const wchar_t* name, const wchar_t* attribute, bool& done)
    {
        CTestDriver::OnDialog(
            IDD_EDIT_FEATURE_CODES,
            [name, attribute, &done](CWnd* w)
            {
                // The answer for Edit Feature has to be there before the Edit button is pressed
                // further down. The order of the steps is: select the type, edit it, save the
                // codes, close the editor.
                CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                                      [attribute](CWnd* d)
                                      {
                                          auto* edit = static_cast<CEditFeatureDlg*>(d);
                                          const int row = edit->m_List.FindStringExact(-1, attribute);
                                          ASSERT_GE(row, 0);
                                          edit->m_List.SetCurSel(row);
                                          // SetCurSel sends no notification by itself, so the
                                          // dialog is told of the selection as a tap would tell
                                          // it, before Delete is pressed.
                                          d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EF_LIST, LBN_SELCHANGE), 0);
                                          CTestDriver::PressButton(d, IDC_EF_DEL);
                                          d->SendMessage(WM_COMMAND, IDOK, 0);
                                      });
                SelectFeatureCode(w, name);
                CTestDriver::PressButton(w, IDC_FC_EDIT);
                if (GetProjectApp().m_strFeatureFile.IsEmpty())
                    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                          [](CWnd* f)
                                          {
                                              CTestDriver::SetText(f, IDC_FILE_NAME, L"heldcodes");
                                              CTestDriver::PressButton(f, IDC_FILE_OK);
                                          });
                CTestDriver::PressButton(w, IDC_FC_SAVE);
                CFeatureType* left = nullptr;
                // True when the type is still in the library and the attribute is not. A type that
                // went altogether would be another case than the one the road is about, and gives
                // false.
                done = GetProjectApp().m_Features.Lookup(name, left) && left && !left->FindAttribute(attribute);
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            });
    };

    // Find's search for a text: the row of the feature of this id in its results (-1: none).
    auto findRow = [](CFindDlg* dlg, const wchar_t* text, std::uint32_t id)
    {
        // The id is compared as text with column 1 of the results. Other features can match the
        // same search, so the row is found by id rather than taken from the top of the list.
        CTestDriver::SetText(dlg, IDC_FIND_TEXT, text);
        CTestDriver::PressButton(dlg, IDC_FIND_FIND);
        CString idText;
        idText.Format(L"%u", static_cast<unsigned>(id));
        int found = -1;
        for (int i = 0; i < dlg->m_List.GetItemCount(); ++i)
            if (dlg->m_List.GetItemText(i, 1) == idText)
                found = i;
        return found;
    };
    // A tap on a row of Find's results.
    auto tapRow = [](CFindDlg* dlg, int index)
    {
        CRect row;
        // A row of -1, which is what findRow gives when nothing matches, or one without a
        // rectangle is not tapped. The road then goes on, and its own check of the row or of the
        // messages reports the failure.
        if (index >= 0 && dlg->m_List.GetItemRect(index, &row, LVIR_BOUNDS))
        {
            CTestDriver::Tap(&dlg->m_List, CPoint(20, row.CenterPoint().y));
            CTestDriver::DispatchPending();
        }
    };

    struct Road
    {
        // Goes into the failure trace of the loop, so that a check in a shared helper can be told
        // apart by road.
        const char* name;
        std::function<void()> run;
    };
    // The entries are closures over the test's locals and run after the whole table is built. They
    // are not independent: ids, points and settings from earlier roads remain, so a road compares
    // with counts it took itself and not with fixed numbers.
    const Road roads[] = {
        {"Logged Data Info: a point deleted on the Points tab, the feature deleted by the handler",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId().Value();
             // Id 0 makes the handler take the fence's id from the event. Deleting the point
             // raises the removal; the script then deletes the fence while the Points page is
             // still busy with it.
             plan(L"removed", L"feature", 0);
             yesTo = {L"The point will be marked deleted"};
             info(fence, 1,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_DELETE);
                      // The dialog has to end itself once its feature is gone. The road presses
                      // neither OK nor Cancel, so a dialog that stays open fails here after 30
                      // seconds.
                      untilClosed(dlg);
                  });
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1);
         }},
        {"Logged Data Info: a point put at the end by Re-Order, the feature deleted by the handler",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId().Value();
             plan(L"removed", L"feature", 0);
             // Registered ahead of the Order button, whose dialog moves the tapped point to the
             // end. The first of three points is used, so that the move really changes the order.
             CTestDriver::OnDialog(IDD_REORDER_POINTS,
                                   [](CWnd* w) { CTestDriver::PressButton(w, IDC_REORDER_TO_END); });
             info(fence, 0,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_ORDER);
                      untilClosed(dlg);
                  });
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1);
         }},
        {"Logged Data Info: OK after a point was edited, the feature deleted by the handler",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId().Value();
             // The question asked before a point is moved, answered with Yes; without it the edit
             // would not take place and changed would stay false.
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
                      // Armed after the point was edited and just before OK, so that the deletion
                      // happens while OK stores the changes and not during the edit itself.
                      plan(L"removed", L"feature", 0);
                      dlg->SendMessage(WM_COMMAND, IDOK, 0);
                  });
             EXPECT_TRUE(changed);
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
         }},
        {"Logged Data Info: the Links tab shown, the feature deleted by a timer",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             CUdfFeatureRecord* other = logFence(2);
             const std::uint32_t id = fence->GetId().Value(), otherId = other->GetId().Value();
             CFeatureChange link;
             // The link joins the first points of two features. It gives the Links page one row
             // that names both, and the road then takes one of the two away while that row is
             // showing.
             link.m_nFirstId = CFeatureId(id);
             link.m_nFirstValue = NthPoint(fence, 0)->m_nPointId;
             link.m_nSecondId = CFeatureId(otherId);
             link.m_nSecondValue = NthPoint(other, 0)->m_nPointId;
             ASSERT_TRUE(doc->AddFeatureChange(link));
             int rows = -1;
             info(fence, 0,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::TapTab(&dlg->m_TabCtrl, 2);
                      rows = dlg->m_LinksPage.m_List.GetItemCount();
                      // The timer's handler passes 0, so the plan has to name the fence. Nothing
                      // else touches the dialog in the meantime: it must notice the loss from the
                      // deletion alone.
                      plan(L"timer", L"feature", id);
                      untilClosed(dlg);
                  });
             EXPECT_EQ(rows, 1);
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             // The linked feature has to stay, and as the same record: losing one end of a link
             // must not take the other.
             EXPECT_EQ(doc->FindFeature(CFeatureId(otherId)), other);
             EXPECT_EQ(countOf(kFeatureGone), 1);
         }},
        {"the whole feature dragged, its last point deleted by the handler",
         [&]
         {
             app->m_EditMovesVertex = false;
             CUdfFeatureRecord* fence = logFence(4);
             const std::vector<PointRow> before = PointRows(*fence);
             // The handler deletes the point at index 3 of this four-point fence while the points
             // are being moved, so a loop that counted its points beforehand would reach for one
             // that is gone.
             plan(L"removed", L"lastpoint", 0);
             drag(fence, 1);
             EXPECT_TRUE(planDone());
             const std::vector<PointRow> after = PointRows(*fence);
             ASSERT_EQ(after.size(), 3u);
             // The shift of the first point is the measure for the others. If the move stopped at
             // the deletion, or moved a point twice, the later points would show another shift.
             const double dLat = std::get<1>(after[0]) - std::get<1>(before[0]);
             const double dLon = std::get<2>(after[0]) - std::get<2>(before[0]);
             EXPECT_NE(dLat, 0.0);
             std::vector<CPointId> moved;
             for (size_t i = 0; i < after.size(); ++i)
             {
                 EXPECT_EQ(std::get<0>(after[i]), std::get<0>(before[i]));
                 // The unit is radians, so 1e-12 is a few thousandths of a millimetre on the
                 // ground: rounding passes, a missed point does not.
                 EXPECT_NEAR(std::get<1>(after[i]) - std::get<1>(before[i]), dLat, 1e-12);
                 EXPECT_NEAR(std::get<2>(after[i]) - std::get<2>(before[i]), dLon, 1e-12);
                 moved.push_back(std::get<0>(after[i]));
             }
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_MOVE_FEATURE);
             // Undo may list just the three points that are left, in their order. The id of the
             // deleted one would send Undo after a point that no longer exists.
             EXPECT_EQ(doc->m_Undo.m_MovedPointIds, moved);

             // Undo moves the points back, and the handler deletes the last one again.
             if (!map->GetSelection())
                 TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             // The first plan is done, so it is armed again: the handler now deletes the last of
             // the three points while Undo is moving them back.
             plan(L"removed", L"lastpoint", 0);
             map->SendMessage(WM_COMMAND, 33137, 0); // Undo
             CTestDriver::DispatchPending();
             EXPECT_TRUE(planDone());
             const std::vector<PointRow> undone = PointRows(*fence);
             ASSERT_EQ(undone.size(), 2u);
             // The two points left are compared exactly, without a tolerance: Undo has to put back
             // the stored positions and not compute them from the shift.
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
             CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
             post->m_strName = L"Post";
             post->m_nKind = UDF_KIND_POINT;
             const CUdfPointRecord* second = NthPoint(fence, 1);
             // The post keeps the second point's latitude and gets 3 m more of longitude. A degree
             // of longitude is shorter than one of latitude by the cosine, so 3 / 111320 /
             // cos(47.6 degrees) gives about 0.00004 degrees.
             ASSERT_TRUE(LogPointInto(*doc, post, second->m_dLatitude / kDeg,
                                      second->m_dLongitude / kDeg + 3.0 / 111320.0 / std::cos(47.6 * kDeg),
                                      4100));
             doc->m_LogTarget.Reset();
             // Copied now as a number, so that the check after the snap does not depend on the
             // post's record.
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
             // The fourth point went during the snap, so the undo list has three entries, as after
             // the drag.
             EXPECT_EQ(doc->m_Undo.m_MovedPointIds.size(), 3u);
         }},
        {"a vertex dragged, the feature deleted by the handler",
         [&]
         {
             app->m_EditMovesVertex = true;
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId().Value();
             plan(L"removed", L"feature", 0);
             // With m_EditMovesVertex set, one point moves and not the fence. The handler deletes
             // the fence on the event of that change, while the edit still has its undo to store.
             drag(fence, 1);
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
         }},
        {"Duplicate Element, the copy deleted by the handler as it is added",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             // The copy gets the next free id. It is read before the command, because the copy is
             // deleted as it is added and could not be asked afterwards.
             const std::uint32_t next = doc->GetNextFeatureId().Value();
             const std::vector<PointRow> before = PointRows(*fence);
             TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             ASSERT_NE(map->GetSelection(), nullptr);
             plan(L"added", L"feature", 0);
             map->SendMessage(WM_COMMAND, 33136, 0); // Edit > Duplicate Element
             CTestDriver::DispatchPending();
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(CFeatureId(next)), nullptr);
             EXPECT_EQ(PointRows(*fence), before);
             EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
             // The duplicate must not remain the feature being logged once it is gone, or the next
             // logged point would go into a deleted record.
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
         }},
        {"Relocate Point, the feature deleted by a timer while the relocation dialog is open",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId().Value();
             TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
             ASSERT_NE(map->GetSelection(), nullptr);
             app->SetLogWith(0);
             // A place one step, 40 m, north of the point. It is given as the last manual
             // position, so that Point Select can be answered with OK and without typing.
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
                                       // Armed inside the second dialog: by then the point has
                                       // been picked and the new place chosen, and the deletion
                                       // falls between the question and its answer.
                                       plan(L"timer", L"feature", id);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_RELOCATE_POINT, 0);
             EXPECT_TRUE(opened);
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(countOf(kPointGone), 1);
         }},
        {"Edit > Move of a point, that point deleted by a timer while the relocation dialog is open",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::vector<PointRow> before = PointRows(*fence);
             // Index 2 is the last of three points, so the script's "lastpoint" deletes just the
             // point that is being moved, and the fence itself stays.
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
                                       plan(L"timer", L"lastpoint", fence->GetId().Value());
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_MOVE, 0);
             EXPECT_TRUE(opened);
             // The first two points have to be the same as before, values and order: the OK for a
             // point that is gone may not move one of its neighbours instead.
             EXPECT_EQ(PointRows(*fence), std::vector<PointRow>(before.begin(), before.begin() + 2));
             EXPECT_EQ(countOf(kPointGone), 1);
         }},
        {"Find's list, the feature found deleted by a timer before Edit...",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(2, L"findme");
             const std::uint32_t id = fence->GetId().Value();
             int found = -1;
             CTestDriver::OnDialog(IDD_FIND,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CFindDlg*>(w);
                                       found = findRow(dlg, L"findme", id);
                                       // Deleted after the search, while the row is in the list.
                                       // The tap and Edit... then work on a result whose feature
                                       // no longer exists.
                                       plan(L"timer", L"feature", id);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       tapRow(dlg, found);
                                       CTestDriver::PressButton(w, IDC_FIND_EDIT);
                                       dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_FIND_FEATURE, 0);
             EXPECT_GE(found, 0) << "the search lists the feature";
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1) << "Edit... says that the feature is gone";
         }},
        {"Record Info from Find's View, the second feature found deleted by a timer, then Next",
         [&]
         {
             // Two features with the same note give the search two results, so that Record Info
             // has a next one to go to.
             CUdfFeatureRecord* first = logFence(2, L"pageme");
             CUdfFeatureRecord* second = logFence(2, L"pageme");
             const std::uint32_t firstId = first->GetId().Value(), secondId = second->GetId().Value();
             bool paged = false;
             CTestDriver::OnDialog(IDD_FOUND_RECORD,
                                   [&](CWnd* w)
                                   {
                                       // The page shows the first feature when the second one is
                                       // deleted, so Next has to find out that the result it turns
                                       // to is gone.
                                       plan(L"timer", L"feature", secondId);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       CTestDriver::PressButton(w, IDC_RECORD_NEXT);
                                       paged = true;
                                       static_cast<CDialog*>(w)->EndDialog(IDOK);
                                   });
             CTestDriver::OnDialog(IDD_FIND,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CFindDlg*>(w);
                                       tapRow(dlg, findRow(dlg, L"pageme", firstId));
                                       CTestDriver::PressButton(w, IDC_FIND_VIEW);
                                       dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_FIND_FEATURE, 0);
             EXPECT_TRUE(paged) << "Record Info opened";
             EXPECT_EQ(doc->FindFeature(CFeatureId(secondId)), nullptr);
             EXPECT_EQ(countOf(kFeatureGone), 1) << "Next says that the feature is gone";
         }},
        {"End Feature's In Progress list, the open line deleted by a timer",
         [&]
         {
             doc->m_LogTarget.Reset();
             CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
             line->m_strName = L"Fence";
             line->m_nKind = UDF_KIND_LINE;
             ASSERT_TRUE(LogPointInto(*doc, line, 47.70, -122.33, 4200));
             // The target is cleared but EndFeature is not called, so the line stays in progress
             // and End Feature lists it.
             doc->m_LogTarget.Reset();
             const std::uint32_t id = line->GetId().Value();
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
             // Other lines may be in progress from the helpers above, so the count is compared
             // with the one taken before and not with a fixed number.
             EXPECT_EQ(after, before - 1);
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
         }},
        {"Navigate to a way point, the program's way points reloaded by the GPS handler",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             Run(L"h = orva_way_open(\"" + std::wstring(campFile.GetString()) +
                 L"\")\nx = orva_way_loadwaypointfile(h)\nx = orva_way_close(h)\n");
             ASSERT_EQ(LoggingApp().Waypoints().size(), 1u);
             // Kept as the address of the way point that Navigate will hold. The handler loads the
             // other file, which replaces the list and so frees the object the target stands for.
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
             // The answers are taken in the order they were registered: this OK starts the
             // navigation, and the Cancel registered after the next answer closes the same dialog
             // when it comes back at the end.
             CTestDriver::OnDialog(IDD_NAVIGATE, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             CTestDriver::OnDialog(
                 IDD_NAVIGATE_TO_POINT,
                 [&](CWnd* w)
                 {
                     auto* dlg = static_cast<CNavigateToPointDlg*>(w);
                     // Armed once the navigation dialog is up, so that the way points are replaced
                     // on the first fix it gets while it already has its target.
                     plan(L"fix", L"waypoints", 0);
                     // The receiver stands 2 m north of the way point.
                     PumpUntil(
                         [&]
                         {
                             sendFix(campLat + 2.0 / 111320.0, campLon);
                             // Both have to be true: the list has been replaced, and the dialog
                             // still reckons a distance to its target. 2 m of latitude are about
                             // 0.000018 degrees, well within the 6 m allowed.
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
             // The way point in the new list has the same name and place as the old target.
             // Marking it visited would show that the dialog looked for its target by something
             // other than the record itself.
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
             // The id the line will get when its first point is logged, read now because the
             // handler deletes the line in that very event.
             const std::uint32_t next = doc->GetNextFeatureId().Value();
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
                                       feedUntilFix(dlg, feed);
                                       // Armed after the dialog has a fix and before Start, so
                                       // that the first event of an added feature is the line of
                                       // this run.
                                       plan(L"added", L"feature", 0);
                                       CTestDriver::PressButton(w, IDC_INT_START);
                                       stopped = PumpUntil(
                                           [&]
                                           {
                                               feed();
                                               // The plan done alone would not be enough: the run
                                               // must also have stopped, because it has no line to
                                               // log into any more.
                                               return planDone() && !dlg->m_bActive;
                                           },
                                           std::chrono::seconds(60));

                                       w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
             app->m_AskForAttributes = false;
             EXPECT_TRUE(stopped) << "the script's plan done: " << planDone();
             EXPECT_EQ(doc->FindFeature(CFeatureId(next)), nullptr) << "the line the handler deleted";
             EXPECT_EQ(countOf(kFeatureGone), 1);
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
         }},
        {"continuous laser logging, a shot while the Feature list is open, then OK",
         [&] { continuousLaser(true); }},
        {"continuous laser logging, a shot while the Feature list is open, then Cancel",
         [&] { continuousLaser(false); }},
        {"Log At into an open line, the line deleted by a timer while its attribute box is open",
         [&]
         {
             CUdfFeatureRecord* source = logFence(2);
             // Copied by value: Point Select looks the source point up by this id, whatever
             // happens to the records meanwhile.
             const CPointId sourcePoint = source->m_Points.GetHead()->m_nPointId;
             CUdfFeatureRecord* line = openLine(47.80);
             // The line stays in progress, but it is no longer the log target. Log At therefore
             // asks for a feature, and the line is chosen from the In Progress page.
             doc->m_LogTarget.Reset();
             const std::uint32_t id = line->GetId().Value();
             const std::uint32_t points = doc->GetPointCount();
             app->m_AskForAttributes = true;
             // The command asks three things in turn: the source point, the feature to log into,
             // and its attributes. The line is deleted in the third dialog, after it was chosen in
             // the second.
             logAtFrom(sourcePoint);
             chooseOpenLine(line);
             deleteWhileAttributesOpen(id);
             View()->SendMessage(WM_COMMAND, ID_LOG_AT, 0);
             app->m_AskForAttributes = false;
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             // The line has one point. With 20 points before, 19 have to be left: 20 would mean
             // that another point was logged after all.
             EXPECT_EQ(doc->GetPointCount(), points - 1)
                 << "the line's point went with it, and no other was logged";
             EXPECT_EQ(countOf(kFeatureGone), 1);
             EXPECT_EQ(countOf(L"Point not logged."), 1);
         }},
        {"Log by Interval into an open line, the line deleted by a timer while the dialog's attribute box is "
         "open",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             CUdfFeatureRecord* line = openLine(47.81);
             doc->m_LogTarget.Reset();
             const std::uint32_t id = line->GetId().Value();
             const std::uint32_t points = doc->GetPointCount();
             app->m_AskForAttributes = true;
             chooseOpenLine(line);
             // This answer is for the attribute box that comes with the choice of the line. The
             // box that sees the deletion is the one behind the Attributes button, and its answer
             // is registered later, inside the interval dialog, so that the two are not mixed up.
             CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             bool opened = false;
             CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                                   [&](CWnd* w)
                                   {
                                       opened = true;
                                       deleteWhileAttributesOpen(id);
                                       CTestDriver::PressButton(w, IDC_INT_ATTR);
                                       w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_LOG_INTERVAL, 0);
             app->m_AskForAttributes = false;
             EXPECT_TRUE(opened);
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(doc->GetPointCount(), points - 1)
                 << "the line's point went with it, and no other was logged";
             EXPECT_EQ(countOf(kFeatureGone), 1);
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
         }},
        {"orva_select on a line, the line deleted by the handler told that it was found",
         [&]
         {
             CUdfFeatureRecord* fence = logFence(3);
             const std::uint32_t id = fence->GetId().Value();
             app->SetStylusMode(4);
             map->ZoomToFeature(fence);
             CTestDriver::DispatchPending();
             map->UpdateWindow();
             // The middle of the first side, away from the points.
             CGeoPosition a = CGeoPosition::FromPointRecord(NthPoint(fence, 0));
             CGeoPosition b = CGeoPosition::FromPointRecord(NthPoint(fence, 1));
             const CPoint at =
                 map->GetTransformer().WorldToDevice((a.GetX() + b.GetX()) / 2, (a.GetY() + b.GetY()) / 2);
             // The event "found" is raised in the middle of the selection. The feature is deleted
             // between being hit and being highlighted, so nothing may be highlighted afterwards.
             plan(L"found", L"feature", 0);
             Run(L"x = orva_select(" + std::to_wstring(at.x) + L", " + std::to_wstring(at.y) + L")\n");
             EXPECT_TRUE(planDone());
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(map->GetHighlightedFeature(), nullptr);
         }},
        {"orva_log while a line is logged, that line deleted by the handler as the script's post is added",
         [&]
         {
             CUdfFeatureRecord* line = openLine(47.82);
             const std::uint32_t id = line->GetId().Value();
             // The id is given here because the event carries the new post's id, while the feature
             // to delete is the line being logged.
             plan(L"added", L"feature", id);
             const Notes notes = logPostByScript(47.83);
             EXPECT_TRUE(planDone());
             // The script's own post is logged with success even though the handler deleted
             // another feature in between.
             EXPECT_EQ(notes.at("log"), std::vector<std::string>{"1.000000"});
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr) << "the deleted line is no log target";
             EXPECT_NE(doc->m_LogTarget.m_nMode, 2);
         }},
        {"Log At into a new post, another project opened by a timer while its attribute box is open",
         [&]
         {
             CUdfFeatureRecord* source = logFence(2);
             const CPointId sourcePoint = source->m_Points.GetHead()->m_nPointId;
             app->m_AskForAttributes = true;
             logAtFrom(sourcePoint);
             // The post is a new feature of a type chosen here, so at the moment of the switch it
             // exists in no project yet.
             AnswerFeatureTypeToLog(L"Post");
             whileOpen(IDD_ATTRIBUTES, L"open", 0, pressOk);
             View()->SendMessage(WM_COMMAND, ID_LOG_AT, 0);
             app->m_AskForAttributes = false;
             EXPECT_EQ(countOf(L"Point not logged."), 1);
             // Fetched again, since the document that doc pointed to was closed with its project.
             doc = app->GetActiveDoc();
             ASSERT_NE(doc, nullptr);
             EXPECT_TRUE(doc->m_Features.empty()) << "the post asked for in this project went into the other";
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
        {"orva_log while a line is logged, another project opened by the handler as the script's post is "
         "added",
         [&]
         {
             CUdfFeatureRecord* line = openLine(47.84);
             // The id is kept by value: the line's record goes when its project closes, and the id
             // finds it again once the project is reopened.
             const CFeatureId id = line->GetId();
             plan(L"added", L"open", 0);
             logPostByScript(47.85);
             EXPECT_TRUE(planDone());
             EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"elsewhere.udf")), 0);
             doc = app->GetActiveDoc();
             ASSERT_NE(doc, nullptr);
             EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr)
                 << "nothing of the other project is a log target";
             // The other project had no features, so an empty list shows that neither the script's
             // post nor the open line was carried over.
             EXPECT_TRUE(doc->m_Features.empty());
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
             EXPECT_NE(doc->FindFeature(id), nullptr) << "the line is in the file";
         }},
        {"Move Basemap Point, another project opened by a timer while Point Select is open",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(selectSquare(560002.0, 5280002.0));
             bool gone = false;
             whileOpen(IDD_POINT_SELECT, L"open", 0,
                       [&](CWnd* w)
                       {
                           // Looked up inside the dialog, after the switch and before OK, to prove
                           // that OK was pressed with the layer already gone.
                           gone = squares() == nullptr;
                           w->SendMessage(WM_COMMAND, IDOK, 0);
                       });
             View()->SendMessage(WM_COMMAND, ID_MOVE, 0);
             EXPECT_TRUE(gone) << "the other project's basemap has the squares";
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
        {"Merge with the west square as the first side, another project opened by a timer while the dialog "
         "is open",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(selectSquare(560050.0, 5280050.0));
             bool preset = false;
             whileOpen(IDD_MERGE_FEATURES, L"open", 0,
                       [&](CWnd* w)
                       {
                           // Taken before the buttons are pressed. It shows that the dialog really
                           // held the square's layer, without which the road would prove nothing
                           // about a side whose layer went.
                           preset = static_cast<CMergeFeaturesDlg*>(w)->m_firstRegion.layer != nullptr;
                           // The second side from the selection there is now (none); the first side's
                           // layer went with this project's configuration.
                           CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                           w->SendMessage(WM_COMMAND, IDOK, 0);
                       });
             View()->SendMessage(WM_COMMAND, ID_MERGE_POLYGONS, 0);
             EXPECT_TRUE(preset) << "the Merge dialog did not start from the square";
             EXPECT_EQ(squares(), nullptr);
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
        {"Find's list of a square, another project opened by a timer, then View, Find again and Go To",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(addSquares());
             ASSERT_NO_FATAL_FAILURE(showSquares());
             int listed = 0, pages = 0;
             // The answer stands for as many record pages as come and counts them, because View
             // may open a page for a result whose layer is gone or may refuse to. One page at most
             // is accepted.
             CTestDriver::OnDialog(
                 IDD_FOUND_RECORD,
                 [&](CWnd* w)
                 {
                     ++pages;
                     w->SendMessage(WM_COMMAND, IDOK, 0);
                 },
                 0);
             CTestDriver::OnDialog(IDD_FIND,
                                   [&](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CFindDlg*>(w);
                                       CTestDriver::SetText(w, IDC_FIND_TEXT, L"west");
                                       CTestDriver::PressButton(w, IDC_FIND_FIND);
                                       listed = dlg->m_List.GetItemCount();
                                       plan(L"timer", L"open", 0);
                                       EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                                       CRect row;
                                       if (listed > 0 && dlg->m_List.GetItemRect(0, &row, LVIR_BOUNDS))
                                       {
                                           CTestDriver::Tap(&dlg->m_List, CPoint(20, row.CenterPoint().y));
                                           CTestDriver::DispatchPending();
                                       }
                                       // Record Info over the results, the search run again over the
                                       // layers listed before, and Go To.
                                       CTestDriver::PressButton(w, IDC_FIND_VIEW);
                                       // The dialog remembers the layers it can search. Running
                                       // the search again makes it go through them after the
                                       // switch, when the squares' layer is no longer among the
                                       // map's.
                                       CTestDriver::PressButton(w, IDC_FIND_FIND);
                                       if (dlg->m_List.GetItemRect(0, &row, LVIR_BOUNDS))
                                       {
                                           CTestDriver::Tap(&dlg->m_List, CPoint(20, row.CenterPoint().y));
                                           CTestDriver::DispatchPending();
                                       }
                                       CTestDriver::PressButton(w, IDC_FIND_GOTO);
                                       // Go To can close the dialog by itself, so Cancel is sent
                                       // when it is still there.
                                       if (::IsWindow(w->m_hWnd) && w->IsWindowVisible())
                                           dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_FIND_FEATURE, 0);
             CTestDriver::DispatchPending();
             EXPECT_GT(listed, 0) << "the search lists the west square";
             EXPECT_EQ(squares(), nullptr);
             EXPECT_LE(pages, 1);
             CBasemap* basemap = CBasemap::GetApp();
             ASSERT_NE(basemap, nullptr);
             EXPECT_EQ(basemap->m_SelElement, nullptr) << "Go To selected an element of a layer that went";
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
        {"Active Layer, another project opened by a timer while it is open, then the squares chosen",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(addSquares());
             CString attribute;
             whileOpen(IDD_ACTIVE_LAYER, L"open", 0,
                       [&](CWnd* w)
                       {
                           // The list was filled with this project's layers; the squares went with it.
                           auto* d = static_cast<CActiveLayerDlg*>(w);
                           d->m_cbLayer.SetCurSel(d->m_cbLayer.FindStringExact(-1, L"squares.shp"));
                           // SetCurSel does not notify the dialog. The message tells it of the
                           // choice as a user's pick would, which is what makes it look for the
                           // layer behind the text.
                           w->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AL_LAYER, CBN_SELCHANGE),
                                          reinterpret_cast<LPARAM>(d->m_cbLayer.m_hWnd));
                           attribute = CTestDriver::GetText(w, IDC_AL_ATTRIBUTE);
                           RoadPress(w, IDOK);
                       });
             map->SendMessage(WM_COMMAND, 32842, 0);
             CTestDriver::DispatchPending();
             EXPECT_EQ(squares(), nullptr);
             EXPECT_EQ(attribute, CString(L"NOT LOADED")) << "the fields of the squares that went";
             CBasemap* basemap = CBasemap::GetApp();
             ASSERT_NE(basemap, nullptr);
             const std::vector<CVectorLayer*>& layers = basemap->GetLayers();
             // Searches the list for the address of the active layer: it has to be none or one of
             // the layers on the map. The pointer is not followed, so the check itself is sound
             // for a layer that went.
             EXPECT_TRUE(!basemap->GetActiveLayer() ||
                         std::find(layers.begin(), layers.end(), basemap->GetActiveLayer()) != layers.end())
                 << "a layer that went was made active";
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
        {"Map Layers' zoom to the squares, which a nested Map Layers opened from the Legend Help removed",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(addSquares());
             // Begins without an active layer, so that the tap in the active column below makes
             // the squares the active one.
             CBasemap::GetApp()->SetActiveLayer(nullptr, false);
             app->m_ShowLegend = true;
             app->m_ShowSatellites = false;
             app->m_DockedAttr = false;
             // Two questions are answered with Yes: the zoom asked in the outer Map Layers and the
             // removal asked in the inner one.
             yesTo = {L"Zoom to layer", L"remove layer"};
             const CTransformer& t = map->GetTransformer();
             // Copied as numbers, because t refers to the map's live transformer and would show
             // the new extents after a zoom.
             const double minX = t.GetMinWorldX(), maxX = t.GetMaxWorldX();
             int helps = 0, opened = 0;
             CTestDriver::OnDialog(IDD_LEGEND_HELP,
                                   [&](CWnd* w)
                                   {
                                       ++helps;
                                       CTestDriver::PressButton(w, IDC_LH_GO_TO_LAYERS);
                                   });
             CTestDriver::OnDialog(
                 IDD_MAP_LAYERS,
                 [&](CWnd* w)
                 {
                     auto* d = static_cast<CMapLayersDlg*>(w);
                     const int row = RoadVectorRow(d, L"squares.shp");
                     EXPECT_GE(row, 0);
                     // The same answer serves both times. On the first opening it zooms, which
                     // leads by way of the Legend Help to the second; there it removes the layer
                     // and closes. The outer dialog then goes on with a zoom whose layer is gone.
                     if (++opened == 1 && row >= 0)
                     {
                         d->TapCell(row, 3, 60); // the active column
                         EXPECT_TRUE(RoadTapRow(d, row));
                         CTestDriver::PressButton(d, IDC_ML_ZOOM);
                     }
                     else if (row >= 0)
                     {
                         EXPECT_TRUE(RoadTapRow(d, row));
                         CTestDriver::PressButton(d, IDC_ML_REMOVE);
                     }
                     if (::IsWindow(w->m_hWnd) && w->IsWindowVisible())
                         RoadPress(w, IDOK);
                 },
                 2);
             app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
             CTestDriver::DispatchPending();
             app->m_ShowLegend = false;
             EXPECT_EQ(helps, 1);
             EXPECT_EQ(opened, 2) << "Map Layers, then once more from the Legend Help";
             EXPECT_EQ(squares(), nullptr);
             EXPECT_DOUBLE_EQ(map->GetTransformer().GetMinWorldX(), minX)
                 << "the map zoomed to a removed layer";
             EXPECT_DOUBLE_EQ(map->GetTransformer().GetMaxWorldX(), maxX);
         }},
        {"Map Layers, another project opened by a timer while it is open, then the squares' row tapped and OK",
         [&] { ASSERT_NO_FATAL_FAILURE(switchInsideMapLayers(0, 1)); }},
        {"Layer Properties of the squares, another project opened by a timer while the sheet is open, then OK",
         // Said by the sheet's OK, then by the tap on the row Map Layers still shows.
         [&] { ASSERT_NO_FATAL_FAILURE(switchInsideMapLayers(IDD_LAYER_SHEET, 2)); }},
        {"the Legend Editor of the squares from Map Layers, another project opened by a timer while it is "
         "open, then OK",
         // Said by the editor's OK; Map Layers then lists the other project's layers.
         [&] { ASSERT_NO_FATAL_FAILURE(switchInsideMapLayers(IDD_LEGEND_EDITOR, 1)); }},
        {"the docked attribute list of a square, its layer removed in Map Layers, then Edit > Delete of the "
         "square",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(addSquares());
             ASSERT_NO_FATAL_FAILURE(showSquares());
             CTestDriver::OnDialog(IDD_ACTIVE_LAYER,
                                   [](CWnd* w)
                                   {
                                       auto* d = static_cast<CActiveLayerDlg*>(w);
                                       // Neither floating nor taken from the map: the attributes
                                       // then show in the docked list of the panel, which is what
                                       // the road watches.
                                       d->CheckDlgButton(IDC_AL_FLOATING, 0);
                                       d->CheckDlgButton(IDC_AL_FROM_MAP, 0);
                                       RoadPress(w, IDOK);
                                   });
             map->SendMessage(WM_COMMAND, 32842, 0);
             CTestDriver::DispatchPending();
             ASSERT_TRUE(app->m_DockedAttr);
             auto* list =
                 dynamic_cast<CAttributeValueList*>(View()->m_Panel.GetDlgItem(IDC_PANEL_ATTRIBUTES));
             ASSERT_NE(list, nullptr);
             // "Show full attribute list" on the layer's Attributes page: the list follows each pick.
             const auto fullList = [&]
             {
                 squares()->m_ShowPopup = false;
                 squares()->m_ShowAttr = true;
             };
             // These settings belong to the layer object. They are made again further down,
             // because adding the layer a second time makes a new object with the defaults.
             fullList();
             tapGrid(560050.0, 5280050.0);
             EXPECT_EQ(shown(*list, L"NAME"), L"west");

             yesTo = {L"remove layer"};
             mapLayers(
                 [](CMapLayersDlg* d)
                 {
                     EXPECT_TRUE(RoadTapRow(d, RoadVectorRow(d, L"squares.shp")));
                     CTestDriver::PressButton(d, IDC_ML_REMOVE);
                 });
             EXPECT_EQ(squares(), nullptr);
             // The list has to be emptied when the layer goes: its rows came from a record of that
             // layer.
             EXPECT_EQ(list->GetItemCount(), 0) << "the list still shows the removed layer's record";
             EXPECT_FALSE(list->IsWindowVisible());

             // The layer added again, the west square selected and deleted with Edit > Delete.
             ASSERT_NO_FATAL_FAILURE(addSquares());
             ASSERT_NO_FATAL_FAILURE(showSquares());
             fullList();
             tapGrid(560050.0, 5280050.0);
             EXPECT_EQ(shown(*list, L"NAME"), L"west");
             yesTo = {L"delete this object"};
             View()->SendMessage(WM_COMMAND, ID_DELETE, 0);
             CTestDriver::DispatchPending();
             EXPECT_EQ(CBasemap::GetApp()->m_SelElement, nullptr);
             EXPECT_EQ(list->GetItemCount(), 0) << "the list still shows the deleted square";
             EXPECT_FALSE(list->IsWindowVisible());
         }},
        {"Edit Themes' Theme Settings on the gates' Note, a gate deleted by a timer while it is up, then "
         "Compute",
         [&]
         {
             typeWithNote(L"Gate");
             logFence(2, L"oak", L"Gate");
             logFence(2, L"pine", L"Gate");
             // Three gates give the attribute three values. The one with "elm" is deleted while
             // the settings are open, and its id is read at once from the record logFence returns.
             const std::uint32_t id = logFence(2, L"elm", L"Gate")->GetId().Value();
             yesTo = {L"Exit without saving changes?"};
             std::set<std::wstring> classes;
             bool computed = false;
             CTestDriver::OnDialog(
                 IDD_EDIT_FEATURE_CODES,
                 [&](CWnd* w)
                 {
                     SelectFeatureCode(w, L"Gate");
                     CTestDriver::OnDialog(
                         IDD_EDIT_FEATURE,
                         [&](CWnd* e)
                         {
                             CTestDriver::OnDialog(
                                 IDD_EDIT_THEMES,
                                 [&](CWnd* t)
                                 {
                                     // The first theme in the list is the one that gets edited.
                                     // The answers are nested four deep in the order the dialogs
                                     // open: codes, feature, themes, settings.
                                     static_cast<CEditThemesDlg*>(t)->m_List.SetCurSel(0);
                                     whileOpen(IDD_THEME_SETTINGS, L"feature", id,
                                               [&](CWnd* ts)
                                               {
                                                   // The classes are made from the features at this
                                                   // press, after the deletion, so with oak, pine and
                                                   // elm logged and the elm gone two classes are
                                                   // expected.
                                                   CTestDriver::PressButton(ts, IDC_TS_COMPUTE);
                                                   CTestDriver::DispatchPending();
                                                   CTheme& theme =
                                                       static_cast<CThemeSettingsDlg*>(ts)->m_Theme;
                                                   computed = true;
                                                   for (int i = 0; i < theme.GetClassCount(); ++i)
                                                   {
                                                       CString value = theme.GetClass(i)->GetValue();
                                                       // Lower case makes the comparison independent of how
                                                       // the theme writes its values, and the set makes it
                                                       // independent of their order.
                                                       value.MakeLower();
                                                       classes.insert(value.GetString());
                                                   }
                                                   ts->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                               });
                                     CTestDriver::PressButton(t, IDC_ET_EDIT);
                                     t->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                 });
                             CTestDriver::PressButton(e, IDC_EF_THEMES);
                             e->SendMessage(WM_COMMAND, IDCANCEL, 0);
                         });
                     CTestDriver::PressButton(w, IDC_FC_EDIT);
                     w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                 });
             app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
             EXPECT_TRUE(computed);
             EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
             EXPECT_EQ(classes, (std::set<std::wstring>{L"oak", L"pine"}))
                 << "the classes are those of the gates in the project when Compute is pressed";
         }},
        {"Logged Data Info's Attributes of a gate, its feature type deleted in the Feature Codes editor that "
         "a "
         "timer opened meanwhile, then OK",
         [&]
         {
             typeWithNote(L"Gate");
             CUdfFeatureRecord* gate = logFence(3, L"old", L"Gate");
             bool deleted = false, typed = false;
             info(gate, 1,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      whileOpen(IDD_ATTRIBUTES, L"codes", 0,
                                [&](CWnd* w)
                                {
                                    // whileOpen waits for the plan's mark, which is written before
                                    // the editor opens. This second wait is for the type having
                                    // really been deleted in it.
                                    EXPECT_TRUE(PumpUntil([&] { return deleted; }, std::chrono::seconds(30)));
                                    if (CWnd* note =
                                            static_cast<CAttributesDlg*>(w)->m_Form.FindControl(L"Note"))
                                    {
                                        // A new value is typed after the type went. OK must not
                                        // store it, so the gate has to keep "old".
                                        note->SetWindowText(L"new");
                                        typed = true;
                                    }
                                    w->SendMessage(WM_COMMAND, IDOK, 0);
                                });
                      // The editor's answer is registered before the Edit button is pressed: once
                      // the attribute box is up, the next tick opens the editor above it.
                      deleteTypeInEditor(L"Gate", deleted);
                      CTestDriver::PressButton(&dlg->m_FeaturePage, IDC_INFO_EDIT);
                      dlg->SendMessage(WM_COMMAND, IDOK, 0);
                  });
             EXPECT_TRUE(deleted);
             EXPECT_TRUE(typed);
             EXPECT_EQ(
                 countOf(L"The feature type \"Gate\" has been deleted or changed in the feature library."),
                 1);
             const CUdfAttributeRecord* note = gate->FindAttribute(L"Note");
             ASSERT_NE(note, nullptr);
             EXPECT_EQ(note->m_strValue, CString(L"old")) << "a value typed against a deleted type was kept";
         }},
        {"Logged Data Info's Attributes of a tree with a pick list and a link, its feature type deleted in the "
         "Feature Codes editor that a timer opened meanwhile, then a tap on the pick list, on the link, and OK",
         [&]
         {
             typeWithPickAndLink(L"Tree");
             std::wstring data = app->m_DataFolder.Str();
             while (!data.empty() && data.back() == L'\\')
                 data.pop_back();
             const std::string shot =
                 HostPath(CString(data.substr(0, data.rfind(L'\\') + 1).c_str()) + L"Photos\\IMG_0007.JPG");
             std::filesystem::create_directories(std::filesystem::path(shot).parent_path());
             std::ofstream(shot) << "jpeg";
             CUdfFeatureRecord* tree = logFence(3, nullptr, L"Tree");
             // The tree starts with pine, which has no sub-items, and with an empty Photo for the
             // link button to fill. Both must still be so at the end, apart from what the record
             // itself says.
             for (const auto& [name, kind, value] :
                  {std::tuple{L"Species", UDF_VALUE_MENU, L"pine"}, std::tuple{L"Photo", UDF_VALUE_TEXT, L""}})
             {
                 auto* record = new CUdfAttributeRecord;
                 record->m_strName = name;
                 record->m_nValueKind = kind;
                 record->m_strValue = value;
                 tree->m_Attributes.AddTail(record);
             }
             // Counted at three moments: after the pick, after the link and at the end. The first
             // tap has to say that the type is gone and the later ones have to stay silent, so the
             // count is 1 each time.
             const wchar_t kTreeGone[] = L"The feature type \"Tree\" has been deleted or changed in the feature library.";
             bool deleted = false;
             long saidAtPick = -1, saidAtLink = -1;
             int subItems = -1;
             CString linkText = L"?";
             info(tree, 1,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      whileOpen(IDD_ATTRIBUTES, L"codes", 0,
                                [&](CWnd* w)
                                {
                                    EXPECT_TRUE(PumpUntil([&] { return deleted; }, std::chrono::seconds(30)));
                                    CAttributeForm& form = static_cast<CAttributesDlg*>(w)->m_Form;
                                    auto* species = dynamic_cast<CComboBox*>(form.FindControl(L"Species"));
                                    CWnd* photo = form.FindControl(L"Photo");
                                    ASSERT_TRUE(species && photo);
                                    // The user picks oak, whose sub-items the row below would offer.
                                    species->SetCurSel(0);
                                    form.SendMessage(WM_COMMAND,
                                                     MAKEWPARAM(species->GetDlgCtrlID(), CBN_SELCHANGE),
                                                     reinterpret_cast<LPARAM>(species->GetSafeHwnd()));
                                    CTestDriver::DispatchPending();
                                    saidAtPick = countOf(kTreeGone);
                                    // The box for the sub-items comes two entries after the pick
                                    // list in the form, hence the bound of i + 2. If it is not
                                    // found there, subItems stays -1, which fails the check for 0.
                                    for (size_t i = 0; i + 2 < form.Entries().size(); ++i)
                                        if (form.Entries()[i]->control == species)
                                            if (auto* sub = dynamic_cast<CComboBox*>(form.Entries()[i + 2]->control))
                                                subItems = sub->GetCount();
                                    // The link button of the empty Photo.
                                    EXPECT_TRUE(CTestDriver::PressButton(&form, 3));
                                    CTestDriver::DispatchPending();
                                    photo->GetWindowText(linkText);
                                    saidAtLink = countOf(kTreeGone);
                                    w->SendMessage(WM_COMMAND, IDOK, 0);
                                });
                      deleteTypeInEditor(L"Tree", deleted);
                      CTestDriver::PressButton(&dlg->m_FeaturePage, IDC_INFO_EDIT);
                      dlg->SendMessage(WM_COMMAND, IDOK, 0);
                  });
             EXPECT_TRUE(deleted);
             EXPECT_EQ(saidAtPick, 1) << "the tap on the pick list did not say that the type is gone";
             EXPECT_EQ(subItems, 0) << "the sub-items of a type that is gone were offered";
             EXPECT_EQ(std::wstring(linkText.GetString()), L"") << "the link of a type that is gone filled in a file";
             EXPECT_EQ(saidAtLink, 1);
             EXPECT_EQ(countOf(kTreeGone), 1) << "said more than once";
             const CUdfAttributeRecord* species = tree->FindAttribute(L"Species");
             ASSERT_NE(species, nullptr);
             EXPECT_EQ(species->m_strValue, CString(L"pine"));
             EXPECT_EQ(species->m_strSubValue, CString(L""));
         }},
        {"Logged Data Info's Attributes of a grove with a linked table, its feature type deleted in the Feature "
         "Codes editor that a timer opened while Query's record list is up, then OK there and on the form",
         [&]
         {
             // A key value (NAME) and a linked value (HEIGHT) of the table trees.dbf in the data folder;
             // the key's matches are offered in a list.
             std::filesystem::copy_file(std::string(ORVA_APP_SOURCE_DIR) + "/attributes/tests/data/trees.dbf",
                                        HostPath(app->m_DataFolder + L"trees.dbf"),
                                        std::filesystem::copy_options::overwrite_existing);
             CFeatureType* type = library.Add(L"Grove", UDF_KIND_LINE);
             for (const auto& [name, mode, field] :
                  {std::tuple{L"Species", CDataLink::ModeKeyValue, L"NAME"},
                   std::tuple{L"Height", CDataLink::ModeLinkedValue, L"HEIGHT"}})
             {
                 auto* def = new CAttributeDef;
                 def->m_strName = name;
                 def->m_nKind = ATTR_KIND_TEXT;
                 def->m_nMaxLength = 32;
                 def->m_DataLink.SetMode(mode);
                 def->m_DataLink.SetDatabaseFile(app->m_DataFolder + L"trees.dbf");
                 def->m_DataLink.SetFieldName(field);
                 // Partial match on and first match off make Query offer a list of the records
                 // that fit instead of taking one. The road needs that list, because it is the
                 // dialog that is open when the type goes.
                 def->m_DataLink.SetPartialMatch(1);
                 def->m_DataLink.SetFirstMatch(0);
                 type->AddAttribute(def);
             }
             CUdfFeatureRecord* grove = logFence(3, nullptr, L"Grove");
             // Both values start empty in the record, so anything found in them at the end would
             // have been written by this road.
             for (const wchar_t* name : {L"Species", L"Height"})
             {
                 auto* record = new CUdfAttributeRecord;
                 record->m_strName = name;
                 record->m_nValueKind = UDF_VALUE_TEXT;
                 grove->m_Attributes.AddTail(record);
             }
             const wchar_t kGroveGone[] =
                 L"The feature type \"Grove\" has been deleted or changed in the feature library.";
             bool deleted = false, listed = false;
             long saidAtQuery = -1;
             CString key = L"?", height = L"?";
             info(grove, 1,
                  [&](CLoggedDataInfoDlg* dlg)
                  {
                      CTestDriver::OnDialog(
                          IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              CAttributeForm& form = static_cast<CAttributesDlg*>(w)->m_Form;
                              CWnd* species = form.FindControl(L"Species");
                              CWnd* linked = form.FindControl(L"Height");
                              ASSERT_TRUE(species && linked);
                              species->SetWindowText(L"OAK");
                              // The list that Query opens is the dialog in which the type is
                              // deleted; when its OK is pressed, the form has to take up a choice
                              // for attributes it no longer has.
                              whileOpen(IDD_RECORD_INFO, L"codes", 0,
                                        [&](CWnd* r)
                                        {
                                            listed = true;
                                            EXPECT_TRUE(PumpUntil([&] { return deleted; }, std::chrono::seconds(30)));
                                            r->SendMessage(WM_COMMAND, IDOK, 0);
                                        });
                              deleteTypeInEditor(L"Grove", deleted);
                              CTestDriver::PressButton(&form, IDC_FORM_QUERY);
                              CTestDriver::DispatchPending();
                              // Read right after Query and before the form's OK, which shows that
                              // Query itself gave the message; the last count shows that OK did
                              // not repeat it.
                              saidAtQuery = countOf(kGroveGone);
                              species->GetWindowText(key);
                              linked->GetWindowText(height);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
                      CTestDriver::PressButton(&dlg->m_FeaturePage, IDC_INFO_EDIT);
                      dlg->SendMessage(WM_COMMAND, IDOK, 0);
                  });
             EXPECT_TRUE(listed) << "Query offered no list of records";
             EXPECT_TRUE(deleted);
             EXPECT_EQ(saidAtQuery, 1) << "Query did not say that the type is gone";
             // The user's own text stays as typed: a record taken from the list would have
             // completed it to the table's name.
             EXPECT_EQ(std::wstring(key.GetString()), L"OAK") << "the key was completed from a type that is gone";
             EXPECT_EQ(std::wstring(height.GetString()), L"") << "a linked value was read for a type that is gone";
             EXPECT_EQ(countOf(kGroveGone), 1) << "said more than once";
             EXPECT_EQ(grove->FindAttribute(L"Species")->m_strValue, CString(L""));
         }},
        {"Log a Point of a shrub from the receiver with its attribute form up, its pick list deleted in the "
         "Feature Codes editor that a timer opened meanwhile, then Log",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             typeWithPickAndLink(L"Shrub");
             // If nothing is logged, the next free id stays the same. This proves it without
             // searching the project for a shrub.
             const std::uint32_t next = doc->GetNextFeatureId().Value();
             bool deleted = false, formShown = false;
             logPointFromReceiver(L"Shrub", 47.79,
                                  [&](CWnd* w)
                                  {
                                      // Just the attribute is deleted here and the type stays, so
                                      // a check for the type's name alone would miss the change.
                                      deleteAttributeInEditor(L"Shrub", L"Species", deleted);
                                      plan(L"timer", L"codes", 0);
                                      EXPECT_TRUE(PumpUntil([&] { return deleted; }, std::chrono::seconds(30)));
                                      formShown = CTestDriver::FindChildByText(w, L"Species") != nullptr;
                                      CTestDriver::PressButton(w, IDC_LOG_NOW);
                                      // The refused Log may leave the dialog open or close it.
                                      // Cancel is pressed when it is still running, so that the
                                      // command can return either way.
                                      if (w->GetSafeHwnd() && static_cast<CStackDialog*>(w)->ContinueModal())
                                          CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                                  });
             EXPECT_TRUE(deleted);
             EXPECT_TRUE(formShown) << "the Log dialog did not show the shrub's form";
             EXPECT_EQ(
                 countOf(L"The feature type \"Shrub\" has been deleted or changed in the feature library."), 1);
             EXPECT_EQ(doc->GetNextFeatureId().Value(), next)
                 << "a shrub was logged with the values of an attribute its type no longer has";
         }},
        {"Log by Interval of a hedge, its feature type deleted in the Feature Codes editor that a timer "
         "opened "
         "while it logs",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             library.Add(L"Hedge", UDF_KIND_LINE);
             const std::uint32_t next = doc->GetNextFeatureId().Value();
             // The type chosen in Select Feature To Log, its attribute box answered.
             app->m_AskForAttributes = true;
             AnswerFeatureTypeToLog(L"Hedge");
             CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
             bool deleted = false;
             int logged = 0;
             const bool ended = intervalRun(
                 47.76,
                 [&]
                 {
                     // The answer for the editor comes first, then the plan: a tick may open the
                     // editor as soon as the plan is armed. The interval run goes on feeding fixes
                     // while that happens.
                     deleteTypeInEditor(L"Hedge", deleted);
                     plan(L"timer", L"codes", 0);
                 },
                 std::chrono::seconds(60), logged);
             app->m_AskForAttributes = false;
             EXPECT_TRUE(deleted);
             EXPECT_TRUE(ended) << "the dialog went on logging a type that is gone";
             EXPECT_EQ(
                 countOf(L"The feature type \"Hedge\" has been deleted or changed in the feature library."),
                 1);
             // The line got the id read before the run. It has to be in the project still, with as
             // many points as the dialog counted: the end of its type stops the logging but takes
             // nothing back.
             const CUdfFeatureRecord* hedge = doc->FindFeature(CFeatureId(next));
             ASSERT_NE(hedge, nullptr);
             EXPECT_GE(logged, 2);
             EXPECT_EQ(static_cast<int>(hedge->m_Points.GetCount()), logged)
                 << "the points logged before the type went stay";
         }},
        {"Log by Interval of generic points, another project with a type of the same name opened by a timer "
         "while it logs",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             const std::uint32_t next = doc->GetNextFeatureId().Value();
             // The type chosen in Select Feature To Log, its attribute boxes answered.
             app->m_AskForAttributes = true;
             AnswerFeatureTypeToLog(L"Generic Point");
             CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); }, 0);
             // The other project has a type of the same name, so a look in the library by name
             // would find one. The dialog has to notice that its project changed.
             bool switched = false;
             int logged = 0;
             COrvaFieldDoc* other = nullptr;
             std::size_t otherFeatures = 0;
             // Fixes go on coming for a few intervals after the switch.
             const bool ended = intervalRun(
                 47.77,
                 [&]
                 {
                     plan(L"timer", L"open", 0);
                     switched = PumpUntil(planDone, std::chrono::seconds(30));
                     other = app->GetActiveDoc();
                     // The number of features in the other project just after the switch. Any
                     // growth after it would be points of this run.
                     otherFeatures = other ? other->m_Features.size() : 0;
                 },
                 std::chrono::seconds(5), logged);
             app->m_AskForAttributes = false;
             EXPECT_TRUE(switched);
             ASSERT_NE(other, nullptr);
             EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"elsewhere.udf")), 0);
             EXPECT_TRUE(ended) << "the dialog went on logging after its project closed";
             EXPECT_EQ(countOf(L"The project has been closed: interval logging has stopped."), 1);
             EXPECT_EQ(app->GetActiveDoc()->m_Features.size(), otherFeatures)
                 << "points of the run were logged into the other project";
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
             EXPECT_GE(logged, 2);
             int points = 0;
             // Each generic point is a feature of its own, so the run's points are counted as the
             // features with this name whose id is not below the one read before the run. The
             // project has to be reopened first.
             for (const auto& [id, feature] : doc->m_Features)
                 points += id.Value() >= next && feature->m_strName == CString(L"Generic Point");
             EXPECT_EQ(points, logged) << "the points logged before the switch stay";
         }},
        {"Log a Point from the receiver with its offset asked, another project opened by a timer while the "
         "offset question is up, then OK",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(connectReceiver());
             const std::uint32_t next = doc->GetNextFeatureId().Value();
             bool switched = false, asked = false;
             std::size_t otherFeatures = 0;
             logPointFromReceiver(
                 L"Generic Point", 47.78,
                 [&](CWnd* w)
                 {
                     CTestDriver::OnDialog(IDD_POINT_OFFSET,
                                           [&](CWnd* offset)
                                           {
                                               asked = true;
                                               plan(L"timer", L"open", 0);
                                               switched = PumpUntil(planDone, std::chrono::seconds(30));
                                               // Counted while the offset question is still open,
                                               // before its OK could log the point anywhere.
                                               if (COrvaFieldDoc* other = app->GetActiveDoc())
                                                   otherFeatures = other->m_Features.size();
                                               CTestDriver::PressButton(offset, IDC_OFFSET_NORTH_EAST_MODE);
                                               CTestDriver::SetText(offset, IDC_OFFSET_NORTH, L"0");
                                               CTestDriver::SetText(offset, IDC_OFFSET_EAST, L"-5");
                                               CTestDriver::PressButton(offset, IDC_OFFSET_OK);
                                           });
                     // "Prompt for offset" ticked, as a tap leaves it.
                     if (w->IsDlgButtonChecked(IDC_PROMPT_OFFSET) != BST_CHECKED)
                         CTestDriver::PressButton(w, IDC_PROMPT_OFFSET);
                     CTestDriver::PressButton(w, IDC_LOG_NOW);
                     if (w->GetSafeHwnd() && static_cast<CStackDialog*>(w)->ContinueModal())
                         CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                 });
             EXPECT_TRUE(asked);
             EXPECT_TRUE(switched);
             EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"elsewhere.udf")), 0);
             EXPECT_EQ(countOf(L"The project has been closed: the point was not logged."), 1);
             EXPECT_EQ(app->GetActiveDoc()->m_Features.size(), otherFeatures)
                 << "the point asked for in the closed project was logged into the other one";
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
             EXPECT_EQ(doc->GetNextFeatureId().Value(), next) << "a point was logged";
         }},
        {"a layer loaded from Map Layers while memory is low, another project opened by a timer while the "
         "question is up, then Yes",
         [&]
         {
             MemInfo memory;
             // Enough elements for the load to look at the memory figure again after it fell.
             std::string grid = R"({"type":"FeatureCollection","features":[)";
             for (int i = 0; i < 200; ++i)
             {
                 // Twenty squares to a row and ten rows, 10 m apart with sides of 5 m. Number 25
                 // stands in column 5 of row 1, at 560050, 5281010.
                 const int x = 560000 + (i % 20) * 10, y = 5281000 + (i / 20) * 10;
                 grid += (i ? "," : "") + std::string(R"({"type":"Feature","properties":{"VAL":)") +
                         std::to_string(i) + R"(},"geometry":{"type":"Polygon","coordinates":[[[)" +
                         std::to_string(x) + "," + std::to_string(y) + "],[" + std::to_string(x) + "," +
                         std::to_string(y + 5) + "],[" + std::to_string(x + 5) + "," + std::to_string(y + 5) +
                         "],[" + std::to_string(x + 5) + "," + std::to_string(y) + "],[" + std::to_string(x) +
                         "," + std::to_string(y) + "]]]}}";
             }
             grid += "]}";
             const CString gridFile = DeviceFile(L"grid.shp");
             ASSERT_TRUE(MakeShapefile(gridFile, grid));
             // Like squares(), but for this road's layer. It is asked anew after each step that
             // may have replaced the layers.
             auto gridLayer = []() -> CVectorLayer*
             {
                 if (CBasemap* basemap = CBasemap::GetApp())
                     for (CVectorLayer* layer : basemap->GetLayers())
                         if (layer && layer->m_FileName.CompareNoCase(L"grid.shp") == 0)
                             return layer;
                 return nullptr;
             };
             app->m_ShowLegend = false;
             mapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"grid.shp"); });
             ASSERT_NE(gridLayer(), nullptr);
             ASSERT_TRUE(gridLayer()->m_Loaded);
             const wchar_t kLow[] = L"Low program memory";
             yesTo = {kLow};
             bool asked = false, unloaded = false;
             // Runs while a message box is up, and for other messages it returns at once. The
             // project is switched inside the load's own question, so the load comes back from the
             // box without its layer.
             whileMessageUp = [&](CMessageBoxDlg* box)
             {
                 if (box->m_strText.Find(kLow) < 0)
                     return;
                 asked = true;
                 // Memory is given back before the switch, so that the other project opens under
                 // normal conditions and no further warning comes between.
                 memory.Set(1048576);
                 // Nothing of the layer is there while the question is up.
                 const CVectorLayer* layer = gridLayer();
                 unloaded =
                     layer && !layer->m_Loaded && layer->m_PointCount == 0 && layer->m_ElementCount == 0;
                 plan(L"timer", L"open", 0);
                 EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
             };
             mapLayers(
                 [&](CMapLayersDlg* d)
                 {
                     const int row = RoadVectorRow(d, L"grid.shp");
                     ASSERT_GE(row, 0);
                     EXPECT_TRUE(RoadTapRow(d, row));
                     // The button works both ways: on a loaded layer it unloads, and the second
                     // press below loads it again, now with little memory.
                     CTestDriver::PressButton(d, IDC_ML_LOAD);
                     ASSERT_FALSE(gridLayer()->m_Loaded);
                     memory.Set(200);
                     // The figure the load reads is sampled at most every quarter of a second.
                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                     CTestDriver::PressButton(d, IDC_ML_LOAD);
                 });
             // The hook holds references to locals of this road, so it has to be cleared before
             // they go out of scope.
             whileMessageUp = nullptr;
             EXPECT_TRUE(asked);
             EXPECT_TRUE(unloaded) << "the question came with the layer half loaded";
             EXPECT_EQ(countOf(L"The layer is no longer on the map."), 1);
             EXPECT_EQ(gridLayer(), nullptr);
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
        {"a large layer loaded from Map Layers while a timer is due to open another project as its Cancel "
         "button shows",
         [&]
         {
             // Points 10 m apart in grid metres: enough of them for the load to show its Cancel
             // button (a file of more than 350,000 bytes).
             constexpr int kPoints = 13000;
             std::string many = R"({"type":"FeatureCollection","features":[)";
             for (int i = 0; i < kPoints; ++i)
                 many += (i ? "," : "") + std::string(R"({"type":"Feature","properties":{"VAL":)") +
                         std::to_string(i) + R"(},"geometry":{"type":"Point","coordinates":[)" +
                         std::to_string(561000 + (i % 100) * 10) + "," + std::to_string(5282000 + (i / 100) * 10) +
                         "]}}";
             many += "]}";
             const CString manyFile = DeviceFile(L"many.shp");
             ASSERT_TRUE(MakeShapefile(manyFile, many));
             ASSERT_GT(std::filesystem::file_size(HostPath(manyFile)), 350000u);
             auto manyLayer = []() -> CVectorLayer*
             {
                 if (CBasemap* basemap = CBasemap::GetApp())
                     for (CVectorLayer* layer : basemap->GetLayers())
                         if (layer && layer->m_FileName.CompareNoCase(L"many.shp") == 0)
                             return layer;
                 return nullptr;
             };
             app->m_ShowLegend = false;
             mapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"many.shp"); });
             ASSERT_NE(manyLayer(), nullptr);
             ASSERT_TRUE(manyLayer()->m_Loaded);
             const std::filesystem::path elsewhereConfig = HostPath(DeviceFile(L"elsewhere.BMC"));
             auto bytes = [](const std::filesystem::path& path)
             {
                 std::ifstream in(path, std::ios::binary);
                 return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             };
             const std::string configBefore = bytes(elsewhereConfig);
             yesTo = {L"Do you want to unload layer many.shp?"};
             bool loaded = false, heldDuringLoad = false;
             mapLayers(
                 [&](CMapLayersDlg* d)
                 {
                     const int row = RoadVectorRow(d, L"many.shp");
                     ASSERT_GE(row, 0);
                     EXPECT_TRUE(RoadTapRow(d, row));
                     CTestDriver::PressButton(d, IDC_ML_LOAD);
                     ASSERT_FALSE(manyLayer()->m_Loaded);
                     // The script's timer is due when the load starts: the first look at the queue
                     // is the one the Cancel button makes before it shows. (The tap is sent as the
                     // button's click: the test driver's tap would dispatch the tick first.)
                     plan(L"timer", L"open", 0);
                     // Sleeping does not handle messages, so the tick becomes due and stays
                     // waiting in the queue for the load to meet it.
                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                     d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ML_LOAD, BN_CLICKED), 0);
                     // Looked up right after the load and before messages are pumped again: the
                     // project is still this one if the load did not let the timer through.
                     heldDuringLoad = GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"held.udf")) == 0;
                     const CVectorLayer* layer = manyLayer();
                     loaded = layer && layer->m_Loaded && layer->m_PointCount == kPoints;
                     // Now the held-back tick is handled and the project changes. This shows that
                     // the timer was really due, and that the load put it off instead of losing
                     // it.
                     EXPECT_TRUE(PumpUntil(planDone, std::chrono::seconds(30)));
                 });
             EXPECT_TRUE(heldDuringLoad) << "the timer's handler ran inside the load";
             EXPECT_TRUE(loaded) << "the load did not end with every point";
             EXPECT_EQ(GetProjectApp().m_strProjectPath.CompareNoCase(DeviceFile(L"elsewhere.udf")), 0);
             EXPECT_EQ(app->m_BasemapConfigName.CompareNoCase(L"elsewhere.BMC"), 0);
             EXPECT_EQ(bytes(elsewhereConfig), configBefore) << "the other project's configuration changed";
             EXPECT_EQ(manyLayer(), nullptr);
             ASSERT_NO_FATAL_FAILURE(reopenHeld());
         }},
    };
    // The script is started after the table is built and before the first road; it stays resident
    // through the whole loop.
    RunScriptCommand(resident);
    // The table is long, and on a slow build (ThreadSanitizer) the receiver's 20-second no-data
    // watchdog can fire between two fixes of the emulation; that box belongs to the outside
    // world, not to a road, and is closed whenever it comes.
    CTestDriver::OnDialog(IDD_NO_GPS_DATA, [](CWnd* w) { EndModal(w, IDCANCEL); }, 0);
    // The once-a-minute memory check can fall in the moments a road holds the device's memory
    // low; its warning is right then, comes or not by the clock, and is closed whenever it comes.
    CTestDriver::OnDialog(IDD_LOW_MEMORY, [](CWnd* w) { EndModal(w, IDOK); }, 0);
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        messages.clear();
        yesTo.clear();
        road.run();
        // Disarms a plan that a failed road left open, which the next road's events would
        // otherwise set off.
        plan(L"none", L"none", 0);
        // The stream part is evaluated when the check fails, so front() is called on a list that
        // has an entry.
        EXPECT_TRUE(CTestDriver::Unanswered().empty()) << Narrow(CTestDriver::Unanswered().front().c_str());
        // The message loop's idle turn frees what left the project; the map draws what is left.
        app->OnIdle(0);
        // Drawing after each road makes the map go through what it holds. A leftover reference to
        // a deleted record is met here, inside the road's own trace, and not in a later road.
        map->Invalidate(FALSE);
        map->UpdateWindow();
        CTestDriver::DispatchPending();
    }

    // The project read back from its file is the project in memory, and no feature is written
    // twice as new: each id names one live feature record of the file.
    std::map<CFeatureId, std::vector<PointRow>> held;
    // Filled with 1 for each feature in memory. Compared with the counts from the file it shows a
    // feature written twice, one that is missing, and one that should have been deleted.
    std::map<CFeatureId, int> once;
    for (const auto& [id, feature] : doc->m_Features)
    {
        held[id] = PointRows(*feature);
        once[id] = 1;
    }
    // The path is copied before ReadBack, so that the file can be opened again for the count
    // whatever state the document is in by then.
    const CString file = doc->m_UdfFile.m_strPath;
    const auto back = ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    std::map<CFeatureId, std::vector<PointRow>> stored;
    for (const auto& [id, feature] : back->m_Features)
        stored[id] = PointRows(*feature);
    // Compares ids, order and coordinates without a tolerance, so the file has to give back the
    // very numbers that are in memory.
    EXPECT_EQ(stored, held);
    // The project read back lets go of the file before FeatureRecordsInFile opens it once more.
    EXPECT_TRUE(back->m_UdfFile.Close());
    EXPECT_EQ(FeatureRecordsInFile(file), once);
}

// A whole fence dragged on the map while the card is full after two more records: the move is
// one edit, so the third point that cannot be written takes the first two back, the failure is
// said once, and every point stays where it was logged, in memory and in the file. Another
// fence's move that is written, then an Undo that meets a full card, is one message too, and
// leaves its points moved; the Undo tried again puts every point back where it was logged.
TEST_F(ScriptRoad, AMoveStoppedByAFailedWriteLeavesTheFenceAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"full.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    // A drag has to move all four points for these checks, since the write must fail in the middle
    // of one edit that consists of several records.
    app->m_EditMovesVertex = false;
    // A failed write may be reported in a box found by this text or as a program message. Both are
    // counted and their sum has to be 1, wherever the report comes from.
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
        CLogFeature fence(MakeUdfRecord<CUdfFeatureRecord>());
        fence->m_strName = L"Fence";
        fence->m_nKind = UDF_KIND_LINE;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(LogPointInto(*doc, fence, lat0 + (i % 2) * step, -122.33 + i * step, 5000 + i));
        EXPECT_TRUE(doc->EndFeature(fence.Get()));
        doc->m_LogTarget.Reset();
        return fence.Get();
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
    // The drag moved four points, so a quarter of the growth is what one point costs. Measuring it
    // keeps the limit below right if the size of a record changes.
    const ULONGLONG perPoint = (doc->m_UdfFile.m_File.GetLength() - before) / 4;
    ASSERT_GT(perPoint, 0u);

    CUdfFeatureRecord* fence = logFence(47.62);
    const std::uint32_t id = fence->GetId().Value();
    const std::vector<PointRow> logged = PointRows(*fence);
    // Writing past the size limit sends this signal, and its default action ends the process.
    // Ignored, the write fails with an error instead, which the program then takes for a full
    // card.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Room for two and a half records: with a length of 10,000 and 100 bytes a point the limit is
    // 10,250, so the records ending at 10,100 and 10,200 fit and the third, up to 10,300, does
    // not. The soft limit alone is changed, which is what allows it to be raised again afterwards.
    limit.rlim_cur = static_cast<rlim_t>(doc->m_UdfFile.m_File.GetLength() + 2 * perPoint + perPoint / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    messages.clear();
    writeErrors = 0;
    drag(fence);
    // Put back before the checks, because the limit holds for each file the process writes, not
    // just for the project.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(messages.size() + static_cast<size_t>(writeErrors), 1u) << "the failure is said once";
    EXPECT_EQ(PointRows(*fence), logged);
    // A move that was taken back must leave nothing to undo: undoing it would move the points away
    // from where they were logged.
    EXPECT_NE(doc->m_Undo.m_nKind, UNDO_MOVE_FEATURE);

    // The same move of another fence with room for it: every point moves, and it can be undone.
    fence = logFence(47.63);
    const std::uint32_t movedId = fence->GetId().Value();
    // The positions before the move serve twice: to see that the four points have moved, and to
    // see that the last Undo brings them back exactly.
    const std::vector<PointRow> beforeMove = PointRows(*fence);
    drag(fence);
    const std::vector<PointRow> moved = PointRows(*fence);
    ASSERT_EQ(moved.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(moved[i], beforeMove[i]) << "point " << i << " moved";
    EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_MOVE_FEATURE);

    // An Undo stopped by a failed write (no room for the first record it writes) is one message
    // too, and the points stay where they are.
    if (!map->GetSelection())
        TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
    // The limit is the present length of the file, so not one more byte can be added and the first
    // record Undo writes fails.
    limit.rlim_cur = static_cast<rlim_t>(doc->m_UdfFile.m_File.GetLength());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    messages.clear();
    writeErrors = 0;
    map->SendMessage(WM_COMMAND, 33137, 0); // Undo
    CTestDriver::DispatchPending();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(messages.size() + static_cast<size_t>(writeErrors), 1u) << "the failure is said once";
    // The points stay where the drag had put them, and the move stays undoable, as the second Undo
    // below shows.
    EXPECT_EQ(PointRows(*fence), moved);

    if (!map->GetSelection())
        TapVertexWithEditingStylus(*map, fence, NthPoint(fence, 1));
    map->SendMessage(WM_COMMAND, 33137, 0); // Undo
    CTestDriver::DispatchPending();
    EXPECT_EQ(PointRows(*fence), beforeMove);
    EXPECT_EQ(doc->m_Undo.m_nKind, UNDO_NONE);
    const auto back = ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    // Checked in the file as well as in memory: the fence whose move failed and the one moved and
    // undone must both be stored where they were logged.
    for (const auto& [fenceId, rows] : {std::pair{id, logged}, std::pair{movedId, beforeMove}})
    {
        const CUdfFeatureRecord* stored = back->FindFeature(CFeatureId(fenceId));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(PointRows(*stored), rows);
    }
}

// A resident script's timer deletes every redlining mark while a mark's Note dialog or its object
// dialog is up, and OK is pressed afterwards: the program says that the mark is gone and writes
// nothing (the sanitizer build fails on any freed mark read or written).
TEST_F(ScriptRoad, AMarkDeletedByAScriptsTimerWhileItsDialogIsUpIsSaidToBeGone)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"marks.udf"));
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    CCADLayer* layer = GetMapApp().m_pRedlineLayer;
    ASSERT_NE(layer, nullptr);
    // The resident script deletes every mark on the tick after the road asked for it.
    app->WriteProfileString(L"Plan", L"Marks", L"keep");
    const CString resident = DeviceFile(L"marks.bas");
    // The answer "deleted" is written before the marks go. Both happen within one tick, so the
    // road, which sees the value between messages, finds the marks already deleted.
    WriteScript(resident, L"event create OnTimer tick\ntimerstart 100\nstayresident\nend\n"
                          L"sub tick(v)\n"
                          L"if orva_getregistryvalue(\"Plan\", \"Marks\") = \"delete\" then\n"
                          L"x = orva_setregistryvalue(\"Plan\", \"Marks\", \"deleted\")\n"
                          L"x = orva_caddeleteall()\n"
                          L"endif\n"
                          L"endsub\n");
    RunScriptCommand(resident);
    // Waits on the value the script writes back, which also proves that the timer ticked inside
    // the open dialog.
    auto deleted = [&] { return app->GetProfileString(L"Plan", L"Marks", L"") == CString(L"deleted"); };

    struct Row
    {
        const char* name;
        const wchar_t* draw; // the script's line that draws mark 0
        UINT dialog;
        std::function<void(CWnd*)> edit; // what the user changes in the dialog
    };
    const Row rows[] = {
        {"note dialog", L"x = orva_cadtext(0, 560000, 5280000, \"Gate\")\n", IDD_NOTE,
         [](CWnd* w) { CTestDriver::SetText(w, IDC_NOTE_TEXT, L"Gate, locked"); }},
        {"object dialog", L"x = orva_cadrectangle(0, 560000, 5280000, 560050, 5280050)\n",
         IDD_CAD_OBJECT_INFO, [](CWnd* w) { CTestDriver::SetText(w, IDC_CAD_WIDTH, L"7"); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Draws mark 0 and selects it. The command below opens the dialog for the selected mark,
        // so the selection decides which record the dialog holds.
        Run(std::wstring(row.draw) + L"x = orva_cadsetsel(0)\n");
        ASSERT_EQ(layer->GetCount(), 1);
        ASSERT_EQ(layer->GetSelection(), 0);
        messages.clear();
        bool opened = false;
        CTestDriver::OnDialog(row.dialog,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  // Something is changed before the mark goes, so that OK has a
                                  // real edit to write and cannot pass merely because nothing was
                                  // different.
                                  row.edit(w);
                                  app->WriteProfileString(L"Plan", L"Marks", L"delete");
                                  EXPECT_TRUE(PumpUntil(deleted, std::chrono::seconds(30)));
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        // A tap on the selected mark opens its dialog.
        map->SendMessage(WM_COMMAND, 32982, 0);
        CTestDriver::DispatchPending();
        EXPECT_TRUE(opened);
        EXPECT_EQ(layer->GetCount(), 0);
        // The whole list is compared: the message comes once and no other one comes with it.
        EXPECT_EQ(messages, std::vector<CString>{CString(L"The redlining mark has been deleted.")});
        app->WriteProfileString(L"Plan", L"Marks", L"keep");
    }
}

// A resident script opens a project that has no basemap configuration while the project before
// it shows a layer from its own: the layers hidden for the new project, and an edit saved as the
// legend saves its edits, leave the first project's configuration file as the user left it.
TEST_F(ScriptRoad, AProjectOpenedByAScriptLeavesThePreviousProjectsBasemapConfigurationAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"plain.udf"));
    // The second project is the one in use from here on; the first stays without a configuration
    // of its own and serves as the project to switch to.
    ASSERT_TRUE(NewProject(L"shown.udf"));
    const CString squaresFile = DeviceFile(L"squares.shp");
    ASSERT_TRUE(MakeShapefile(squaresFile, kHeldSquares));
    for (int kind : {0, 1})
        std::remove(HostPath(BuildLayerInfoPath(squaresFile, kind)).c_str());
    app->m_ShowLegend = false;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [](CWnd* w)
                          {
                              RoadChooseFile(w, IDC_ML_ADD, L"squares.shp");
                              // The layer is added before the configuration is saved, so that the
                              // file contains the squares, which the check of its text further
                              // down makes sure of.
                              CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE, [](CWnd* o)
                                                    { RoadChooseFile(o, IDC_BOF_SAVE_AS, L"shown"); });
                              CTestDriver::PressButton(w, IDC_ML_CONFIG);
                              RoadPress(w, IDOK);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_MAP_LAYERS, 0);
    ASSERT_EQ(app->m_BasemapConfigName.CompareNoCase(L"shown.BMC"), 0);
    const std::filesystem::path config = HostPath(DeviceFile(L"shown.BMC"));
    auto bytes = [&config]
    {
        std::ifstream in(config, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The file as the user left it, which both rounds compare with. It has to name the squares, or
    // an overwritten file without layers might pass for the same.
    const std::string before = bytes();
    ASSERT_NE(before.find("squares"), std::string::npos) << before;
    // The second round starts from the configuration loaded by reopening the project, not from the
    // one the user has just made in Map Layers.
    for (int round = 0; round < 2; ++round)
    {
        Run(L"x = orva_udf_openproject(\"plain.udf\")\n");
        ASSERT_NE(app->GetActiveDoc()->m_UdfFile.m_strPath.Find(L"plain"), -1);
        // What an edit in the legend does.
        BasemapUiServices().SaveBasemapConfig();
        EXPECT_EQ(bytes(), before) << "after opening the project without a configuration";
        Run(L"x = orva_udf_openproject(\"shown.udf\")\n");
        ASSERT_NE(app->GetActiveDoc()->m_UdfFile.m_strPath.Find(L"shown"), -1);
    }
    EXPECT_EQ(bytes(), before);
}

// Create Buffer, Split Feature and Merge Features with their preview up while a resident script's
// timer deletes the program's redlining marks and draws closed lines far away under the same ids,
// then OK: each tool makes its areas from its own preview (none from the script's lines), and the
// program's marks are the script's. With the tool's own preview deleted on its map (the Redlining
// pop-up's Delete Last) OK says so and makes nothing. An Auto Backup tick while Merge's preview is
// up writes the redlining file exactly as it was.
TEST_F(ScriptRoad, AMapToolMakesAreasOnlyFromItsOwnPreviewWhileAScriptRedrawsTheMarks)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"tools.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    // The prompts and the following of the location are off, so that the dialogs and the view are
    // moved by the test alone.
    app->m_AskForAttributes = false;
    app->m_FollowLocation = false;
    app->SetStylusMode(4);
    View()->LayoutPanel(1);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    CCADLayer* marks = GetMapApp().m_pRedlineLayer;
    ASSERT_NE(marks, nullptr);
    LibraryTypes library;
    library.Add(L"Pond", UDF_KIND_AREA);

    // Grid metres of UTM zone 10: each tool works on squares of its own, the script's lines lie
    // 5 km away from all of them.
    const double X = 560000, Y = 5280000, scriptX = X + 5000;
    auto logArea = [&](const wchar_t* name, std::vector<CPoint2D> corners, bool closed) -> CUdfFeatureRecord*
    {
        // The program's areas repeat their first point at the end. A line such as the cut is
        // passed with closed false and keeps its two ends.
        if (closed)
            corners.push_back(corners.front());
        CPolyline line;
        for (const CPoint2D& p : corners)
        {
            double lat = 0, lon = 0, h = 0;
            EXPECT_TRUE(FoundationServices().GridToLatLon(p.x, p.y, 0, lat, lon, h));
            // The x of the line is the longitude and its y the latitude, the reverse of the order
            // in which GridToLatLon gives them back.
            line.AddPoint(lon, lat);
        }
        CStringArray names, values;
        names.Add(L"Name");
        values.Add(name);
        EXPECT_TRUE(app->CopyToUdfFeature(name, line, 0, names, values));
        CUdfFeatureRecord* last = nullptr;
        // Ids grow as features are added, so the highest one belongs to the feature just copied.
        for (auto& entry : doc->m_Features)
            if (!last || entry.first > last->GetId())
                last = entry.second;
        CTestDriver::DispatchPending();
        map->UpdateWindow();
        return last;
    };
    auto square = [](double x, double y, double side)
    { return std::vector<CPoint2D>{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; };
    // A feature's vertices in grid metres, the closing point left out.
    auto gridOf = [](const CUdfFeatureRecord* f)
    {
        std::vector<CPoint2D> out;
        for (POSITION p = f->m_Points.GetHeadPosition(); p;)
        {
            const CUdfPointRecord* pt = f->m_Points.GetNext(p);
            double x = 0, y = 0, z = 0;
            EXPECT_TRUE(FoundationServices().LatLonToGrid(pt->m_dLatitude, pt->m_dLongitude, 0, x, y, z));
            out.emplace_back(x, y);
        }
        // A closed area comes back with its first corner twice. The last one is dropped when both
        // agree within a millionth of a metre, so that a square gives four corners.
        if (out.size() > 1 && std::fabs(out.front().x - out.back().x) < 1e-6 &&
            std::fabs(out.front().y - out.back().y) < 1e-6)
            out.pop_back();
        return out;
    };
    auto tapAt = [](CMapControl* on, double x, double y)
    {
        // The view is brought up to date first, because the tap is computed with the transformer
        // of the map as it stands.
        on->UpdateWindow();
        CTestDriver::DispatchPending();
        CTestDriver::Tap(on, on->GetTransformer().WorldToDevice(x, y));
        CTestDriver::DispatchPending();
    };
    // The user taps a feature's edge on the view's map, zoomed to it.
    auto pick = [&](const CUdfFeatureRecord* f, double x, double y)
    {
        // A feature that is highlighted already is left so, since the goal is the selection and
        // not the tap. Otherwise the map zooms to it, which makes its edge easy to hit.
        map->UpdateWindow();
        if (map->GetHighlightedFeature() == f)
            return;
        map->ZoomToFeature(f);
        tapAt(map, x, y);
        ASSERT_EQ(map->GetHighlightedFeature(), f);
    };

    // The sources: a square of 100 m to widen, a square to split with a line at half its height
    // that sticks out 10 m on both sides, and two squares that overlap by 40 m in both directions.
    CUdfFeatureRecord* buffered = logArea(L"Stand", square(X, Y, 100), true);
    CUdfFeatureRecord* halved = logArea(L"Stand", square(X + 1000, Y, 100), true);
    CUdfFeatureRecord* cut = logArea(L"Cut", {{X + 990, Y + 50}, {X + 1110, Y + 50}}, false);
    CUdfFeatureRecord* first = logArea(L"Lot", square(X + 2000, Y, 100), true);
    CUdfFeatureRecord* second = logArea(L"Lot", square(X + 2060, Y + 60, 100), true);
    ASSERT_TRUE(buffered && halved && cut && first && second);
    // Kept as an id, by which the Merge road looks the second lot up after its dialog has opened.
    const CFeatureId secondId = second->GetId();

    // The user's marks, saved by an Auto Backup tick: the redlining file as the tools find it.
    const std::wstring closedLine = L"dim xs[10]\n"
                                    L"xs[0] = " + std::to_wstring(scriptX) + L"\nxs[1] = " + std::to_wstring(Y) +
                                    L"\nxs[2] = " + std::to_wstring(scriptX + 300) + L"\nxs[3] = " +
                                    std::to_wstring(Y) + L"\nxs[4] = " + std::to_wstring(scriptX + 300) +
                                    L"\nxs[5] = " + std::to_wstring(Y + 300) + L"\nxs[6] = " +
                                    std::to_wstring(scriptX) + L"\nxs[7] = " + std::to_wstring(Y + 300) +
                                    L"\nxs[8] = " + std::to_wstring(scriptX) + L"\nxs[9] = " + std::to_wstring(Y) +
                                    L"\n";
    // The user's marks take the ids 0 to 3, low ids that a tool's preview could use as well. The
    // same ids are what the script deletes and draws again later.
    std::wstring draw = closedLine;
    for (int id = 0; id < 4; ++id)
        draw += L"x = orva_cadpolyline(" + std::to_wstring(id) + L", 5, xs)\n";
    Run(draw);
    ASSERT_EQ(marks->GetCount(), 4);
    app->m_AutoBackup = true;
    // Sends the view's timer message directly, so that the backup happens at a chosen moment and
    // not by the clock.
    auto backupTick = [&] { View()->SendMessage(WM_TIMER, 668, 0); };
    backupTick();
    const std::filesystem::path redFile = HostPath(marks->GetRedliningPath());
    auto bytes = [&redFile]
    {
        std::ifstream in(redFile, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The redlining file with the user's marks in it. A backup made while a preview is up has to
    // give the same bytes.
    const std::string saved = bytes();
    ASSERT_FALSE(saved.empty()) << Narrow(marks->GetRedliningPath());

    // The resident script deletes marks 0 to 3 and draws them again on the tick after the road
    // asked for it.
    app->WriteProfileString(L"Plan", L"Marks", L"keep");
    std::wstring tick = L"event create OnTimer tick\ntimerstart 100\nstayresident\nend\n"
                        L"sub tick(v)\n"
                        L"if orva_getregistryvalue(\"Plan\", \"Marks\") = \"redraw\" then\n"
                        L"x = orva_setregistryvalue(\"Plan\", \"Marks\", \"redrawn\")\n" +
                        closedLine;
    // Deletes and redraws one id after the other, so the count ends at four again and the ids are
    // the old ones while the marks are new objects.
    for (int id = 0; id < 4; ++id)
        tick += L"x = orva_caddelete(" + std::to_wstring(id) + L")\nx = orva_cadpolyline(" + std::to_wstring(id) +
                L", 5, xs)\n";
    tick += L"endif\nendsub\n";
    const CString resident = DeviceFile(L"redraw.bas");
    WriteScript(resident, tick);
    RunScriptCommand(resident);
    auto redrawn = [&] { return app->GetProfileString(L"Plan", L"Marks", L"") == CString(L"redrawn"); };

    // The type of a buffer or a merged area: Pond.
    CTestDriver::OnDialog(
        IDD_SELECT_FEATURE,
        [](CWnd* w)
        {
            auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
            dlg->m_TabCtrl.SelectPage(0);
            EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Pond"));
            w->SendMessage(WM_COMMAND, IDOK, 0);
        },
        0);

    // Their attribute form, with OK.
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); }, 0);

    const CString gone = L"The preview has been deleted. Nothing was created from it.";
    // One entry for each tool. The steps run in the order pickSource, the command, preview inside
    // its dialog, then check on what was added to the project.
    struct Tool
    {
        const char* name;
        UINT command, dialog;
        std::function<void()> pickSource;
        // What the user does on the dialog until its preview shows; the map the tool draws on.
        std::function<CMapControl*(CWnd*)> preview;
        // The areas the tool made, in grid metres.
        std::function<void(const std::vector<std::vector<CPoint2D>>&)> check;
    };
    // Finds the map inside a tool's dialog by its control id; the cast gives null if that control
    // is something else, which the loop asserts against.
    auto ownMap = [](CWnd* w) { return dynamic_cast<CMapControl*>(w->GetDlgItem(0xFFFF)); };
    const Tool tools[] = {
        {"Create Buffer", ID_BUFFER, IDD_MT_BUFFER, [&] { pick(buffered, X + 30, Y); },
         [&](CWnd* w)
         {
             w->SetDlgItemText(IDC_MT_BUFFER_WIDTH, L"5");
             static_cast<CComboBox*>(w->GetDlgItem(IDC_MT_BUFFER_TYPE))->SetCurSel(1); // Outside
             CTestDriver::PressButton(w, IDC_MT_CREATE_BUFFER);
             // The widened square is a single ring, so the preview has one mark, and one area is
             // expected from it.
             EXPECT_EQ(static_cast<CBufferDlg*>(w)->m_PreviewIds.size(), 1u);
             return ownMap(w);
         },
         [&](const std::vector<std::vector<CPoint2D>>& made)
         {
             // A ring 5 m outside the square: its extents are the square's widened by 5 m.
             ASSERT_EQ(made.size(), 1u);
             // The corners of the ring may be rounded, so its points are not compared one by one.
             // The extents must be 5 m wider on each side: X - 5 to X + 105 and the same in Y,
             // within 0.1 m.
             CRect2D box;
             CPolyline ring;
             for (const CPoint2D& p : made[0])
                 ring.AddPoint(p);
             ASSERT_TRUE(ring.GetExtents(box));
             EXPECT_NEAR(box.GetMinX(), X - 5, 0.1);
             EXPECT_NEAR(box.GetMaxX(), X + 105, 0.1);
             EXPECT_NEAR(box.GetMinY(), Y - 5, 0.1);
             EXPECT_NEAR(box.GetMaxY(), Y + 105, 0.1);
         }},
        {"Split Feature", ID_SPLIT_POLYGON, IDD_MT_SPLIT_FEATURE, [&] { pick(halved, X + 1030, Y); },
         [&](CWnd* w)
         {
             CMapControl* own = ownMap(w);
             // The tap on the dialog's map chooses the cut. The point is in the middle of the
             // square's height, well away from its edges, so the line is what is hit.
             tapAt(own, X + 1030, Y + 50);
             EXPECT_EQ(own->GetHighlightedFeature(), cut);
             CTestDriver::PressButton(w, IDC_MT_SPLIT);
             EXPECT_EQ(static_cast<CSplitFeatureDlg*>(w)->m_PreviewIds.size(), 2u);
             return own;
         },
         [&](const std::vector<std::vector<CPoint2D>>& made)
         {
             // The two halves of the square on either side of the line at 50 m.
             ASSERT_EQ(made.size(), 2u);
             std::set<std::pair<double, double>> halves;
             for (const auto& piece : made)
             {
                 double minY = 1e12, maxY = -1e12;
                 for (const CPoint2D& p : piece)
                 {
                     // Clamping leaves a value inside the range as it is, so this says that the
                     // point lies between X + 1000 and X + 1100, give or take 1 cm: the ends of
                     // the cut that stick out must not be part of a piece.
                     EXPECT_NEAR(std::clamp(p.x, X + 1000, X + 1100), p.x, 0.01);
                     minY = std::min(minY, p.y);
                     maxY = std::max(maxY, p.y);
                 }
                 // Keeps the lower and upper edge of the piece relative to Y, rounded to metres.
                 // The halves give 0 to 50 and 50 to 100, in whichever order they were made.
                 halves.insert({std::round(minY - Y), std::round(maxY - Y)});
             }
             EXPECT_EQ(halves, (std::set<std::pair<double, double>>{{0, 50}, {50, 100}}));
         }},
        {"Merge Features", ID_MERGE_POLYGONS, IDD_MERGE_FEATURES, [&] { pick(first, X + 2030, Y); },
         [&](CWnd* w)
         {
             auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
             // A point on the west edge of the second lot, which runs at 2060 from 60 to 160. At
             // 80 it is clear of the places where the edges of the two lots cross.
             tapAt(&dlg->m_map, X + 2060, Y + 80);
             EXPECT_EQ(dlg->m_map.GetHighlightedFeature(), doc->FindFeature(secondId));
             CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
             CTestDriver::PressButton(w, IDC_MERGE_MERGE);
             EXPECT_EQ(dlg->m_previewIds.size(), 1u);
             // Auto Backup while the preview is up: the user's marks, as they were saved.
             backupTick();
             EXPECT_EQ(bytes(), saved) << "the redlining file holds the user's marks";
             return &dlg->m_map;
         },
         [&](const std::vector<std::vector<CPoint2D>>& made)
         {
             // The union of the two squares, by hand: their outer corners and the two crossings.
             ASSERT_EQ(made.size(), 1u);
             std::set<std::pair<long, long>> corners;
             for (const CPoint2D& p : made[0])
                 corners.insert({std::lround(p.x - X - 2000), std::lround(p.y - Y)});
             // The second lot begins at 60, 60 and the first ends at 100, 100. Their edges cross
             // at 100, 60 and 60, 100, and the corners that lie inside the other lot, 100, 100 and
             // 60, 60, are not part of the outline.
             EXPECT_EQ(corners, (std::set<std::pair<long, long>>{
                                    {0, 0}, {100, 0}, {100, 60}, {160, 60}, {160, 160}, {60, 160}, {60, 100}, {0, 100}}));
         }},
    };
    for (const Tool& tool : tools)
        for (const bool ownDeleted : {false, true})
        {
            SCOPED_TRACE(std::string(tool.name) + (ownDeleted ? ", its preview deleted" : ""));
            ASSERT_NO_FATAL_FAILURE(tool.pickSource());
            // Taken anew on each turn, because the first turn of a tool adds areas that the second
            // must not count as its own.
            std::set<CFeatureId> before;
            for (auto& entry : doc->m_Features)
                before.insert(entry.first);
            messages.clear();
            bool opened = false;
            CTestDriver::OnDialog(tool.dialog,
                                  [&](CWnd* w)
                                  {
                                      opened = true;
                                      CMapControl* own = tool.preview(w);
                                      ASSERT_NE(own, nullptr);
                                      // Asked for when the preview is up, so that the script
                                      // deletes and redraws ids while the tool still holds its own
                                      // list of preview marks.
                                      app->WriteProfileString(L"Plan", L"Marks", L"redraw");
                                      EXPECT_TRUE(PumpUntil(redrawn, std::chrono::seconds(30)));
                                      // The Redlining pop-up of the dialog's map: Delete Last.
                                      if (ownDeleted)
                                          own->SendMessage(WM_COMMAND, 32969, 0);
                                      // OK is pressed after the script has redrawn, and in the
                                      // second turn also after Delete Last on the dialog's map,
                                      // which takes the preview itself away.
                                      w->SendMessage(WM_COMMAND, IDOK, 0);
                                  });
            View()->SendMessage(WM_COMMAND, tool.command, 0);
            CTestDriver::DispatchPending();
            ASSERT_TRUE(opened);
            // The areas made are the features whose ids were not there before the command, turned
            // back into grid metres for the tool's check.
            std::vector<std::vector<CPoint2D>> made;
            for (auto& entry : doc->m_Features)
                if (!before.count(entry.first))
                    made.push_back(gridOf(entry.second));
            if (ownDeleted)
            {
                // Both halves matter: nothing is created, and the user is told so with this one
                // message. A quiet refusal would fail as well.
                EXPECT_TRUE(made.empty());
                EXPECT_EQ(messages, std::vector<CString>{gone});
            }
            else
            {
                tool.check(made);
                EXPECT_EQ(messages, std::vector<CString>{});
            }
            // The program's marks are the script's lines, 5 km away.
            ASSERT_EQ(marks->GetCount(), 4);
            for (std::uint16_t id = 0; id < 4; ++id)
            {
                CPolyline line;
                ASSERT_TRUE(marks->GetElement(id) && marks->GetElement(id)->GetPoints(line));
                // The first x of a script line is exactly scriptX. The equality shows that the
                // mark under this id is the script's, and not one left or put back by the tool.
                EXPECT_DOUBLE_EQ(line.GetPointX(0), scriptX);
            }
            app->WriteProfileString(L"Plan", L"Marks", L"keep");
        }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
