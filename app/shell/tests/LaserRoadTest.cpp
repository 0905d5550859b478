// Laser logging roads through the program that touch the rest of the project: an instrument that
// shares the GPS receiver's port pauses the receiver for the shot and starts it again, Delete Last
// of the continuous dialog takes back the point just logged, and a reference point that is
// deleted from the project is no longer offered as the laser's reference. The instrument is a
// pseudo-terminal; expected positions are the reference's grid position moved by the measured
// distances, worked out by hand.
#include "PointGrid.h"
#include "ShellTestUtil.h"

#include "attributes/AttributesDlg.h"
#include "devices/LaserMeasurement.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/FoundationServices.h"
#include "gps/CGPSEngine.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/DevicesRes.h"
#include "res/LoggingRes.h"
#include "res/NavigationRes.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kRefLat = 0.8, kRefLon = -2.1, kRefHeight = 100.0;

class LaserRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"laserroad.udf"));
        // Azimuth method with the instrument's own azimuth, the last logged point as the
        // reference, 1.5 m height of instrument; a model-0 instrument at 4800 baud.
        app->WriteProfileInt(L"Persist", L"LsrRefLsr", 0);
        app->WriteProfileString(L"Persist", L"LaserHeight", L"1.5");
        app->m_LaserBrand = 0;
        app->m_LaserBaud = 4800;
        app->m_LaserBluetooth = false;
        app->m_NoLaser = false;
        app->m_NoGps = true;
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->m_AskForLakeDepth = 0;
        app->SetLogWith(2);
        app->ClearReferencePoints();
    }
    // The reference: a point logged in the project (the last logged point).
    CUdfPointRecord* LogReference()
    {
        app->GetActiveDoc()->m_LogTarget.Reset();
        return LogIntoNewFeature(*app, kRefLat, kRefLon, kRefHeight, 0, L"REF", 0, 1, 1, true, true, 0, 0);
    }
    // Log Point with the laser in continuous mode: one shot from the instrument, logged, then
    // the continuous dialog is left to the caller's handler.
    void ShootOnceContinuously(devtest::PtyPeer& instrument, std::function<void(CWnd*)> then)
    {
        COrvaFieldDoc* doc = app->GetActiveDoc();
        const std::uint32_t points = doc->GetPointCount();
        CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                              [&](CWnd* dlg)
                              {
                                  instrument.Send("$PLTIT,HV,10.0,M,90.0,D,0.0,D,10.0,M\r\n");
                                  PumpUntil([&] { return doc->GetPointCount() > points; },
                                            std::chrono::seconds(20));
                                  then(dlg);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    }
    // Every message box, answered with Yes (a question) or OK; their texts are kept.
    void KeepMessages()
    {
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                m_Messages.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
                if (!CTestDriver::PressButton(w, IDC_MSG_YES))
                    static_cast<CDialog*>(w)->EndDialog(IDOK);
            },
            0);
    }
    int Count(const wchar_t* text) const
    {
        int n = 0;
        for (const std::wstring& m : m_Messages)
            n += m.find(text) != std::wstring::npos;
        return n;
    }
    // Select Feature To Log answered with the next of these feature types, an empty one cancelled;
    // the entry form that follows a choice answered with OK, after the next of these point names
    // was typed (when the form asks for one).
    void AnswerFeatureChoices(std::deque<std::wstring> types, std::deque<std::wstring> pointNames)
    {
        m_Types = std::move(types);
        m_PointNames = std::move(pointNames);
        CTestDriver::OnDialog(
            IDD_SELECT_FEATURE,
            [this](CWnd* w)
            {
                ASSERT_FALSE(m_Types.empty()) << "an unexpected feature choice";
                const std::wstring type = m_Types.front();
                m_Types.pop_front();
                auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                if (type.empty())
                {
                    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                    return;
                }
                dlg->m_TabCtrl.SelectPage(0);
                EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(type.c_str()));
                dlg->SendMessage(WM_COMMAND, IDOK, 0);
            },
            0);
        CTestDriver::OnDialog(
            IDD_ATTRIBUTES,
            [this](CWnd* w)
            {
                auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                if (app->m_AskForPointName && !m_PointNames.empty())
                {
                    EXPECT_TRUE(CTestDriver::SetText(&dlg->m_Form, IDC_FORM_FIRST_CONTROL,
                                                     m_PointNames.front().c_str()));
                    m_PointNames.pop_front();
                }
                w->SendMessage(WM_COMMAND, IDOK, 0);
            },
            0);
    }
    // The laser input dialog answered with typed values (horizontal distance, azimuth in degrees,
    // level, 0.5 m target), after its Feature button was pressed the given number of times.
    void AnswerInputWithTypedValues(const wchar_t* horizontal, const wchar_t* azimuth, int featurePresses = 0)
    {
        CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                              [=](CWnd* dlg)
                              {
                                  for (int i = 0; i < featurePresses; ++i)
                                      CTestDriver::PressButton(dlg, IDC_LI_FEATURE);
                                  CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, horizontal);
                                  CTestDriver::SetText(dlg, IDC_LI_VERTICAL, L"0");
                                  CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, azimuth);
                                  CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"0.5");
                                  CTestDriver::PressButton(dlg, IDC_LI_LOG);
                              });
    }
    // The features logged from this one on, each with its points' names in logging order.
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> FeaturesFrom(std::uint32_t first)
    {
        std::vector<std::pair<std::wstring, std::vector<std::wstring>>> out;
        for (const auto& [id, f] : app->GetActiveDoc()->m_Features)
            if (id.Value() >= first)
            {
                out.emplace_back(f->m_strName.Str(), std::vector<std::wstring>());
                for (POSITION p = f->m_Points.GetHeadPosition(); p;)
                    out.back().second.push_back(f->m_Points.GetNext(p)->m_strName.Str());
            }
        return out;
    }
    void Command(UINT id) { app->GetMainFrame()->SendMessage(WM_COMMAND, id, 0); }

    std::vector<std::wstring> m_Messages;
    std::deque<std::wstring> m_Types, m_PointNames;
};
} // namespace

// The laser on the receiver's port: the receiver stops for the measurement (the user is asked to
// plug the laser in), the shot is logged, and the receiver runs again afterwards (the user is asked
// to plug the receiver back).
TEST_F(LaserRoad, InstrumentOnTheReceiversPortPausesTheReceiverForTheShot)
{
    constexpr int kPort = 47;
    devtest::PtyPeer port(kPort);
    ASSERT_TRUE(port.Ok());
    app->m_NoGps = false;
    app->m_ReceiverPort = kPort;
    app->m_LaserPort = kPort;
    app->m_GpsEngine.m_bEmulate = false;
    // The prompts come the first time in a run of the program.
    CLaserMeasurement::ResetSessionPrompts();
    ASSERT_TRUE(app->ActivateGpsReceiver());
    CUdfPointRecord* ref = LogReference();
    ASSERT_NE(ref, nullptr);
    const Grid r = ToGrid(*ref);
    KeepMessages();
    bool receiverStopped = false;
    CTestDriver::OnDialog(
        IDD_LASER_AUTO_AZIMUTH,
        [&](CWnd* dlg)
        {
            receiverStopped = !app->m_GpsEngine.IsActive();
            port.Send("$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n");
            PumpUntil(
                [&] {
                    return std::wcstod(CTestDriver::GetText(dlg, IDC_LI_HORIZONTAL).Str().c_str(), nullptr) !=
                           0.0;
                },
                std::chrono::seconds(20));
            CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"0.5");
            CTestDriver::PressButton(dlg, IDC_LI_LOG);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_TRUE(receiverStopped);
    EXPECT_EQ(Count(L"plug the laser serial cable into serial port COM47"), 1);
    EXPECT_EQ(Count(L"plug the GPS serial cable into serial port COM47"), 1);
    EXPECT_TRUE(app->m_GpsEngine.IsActive()) << "the receiver runs again";
    const CUdfPointRecord* last = app->GetActiveDoc()->GetLastPoint();
    ASSERT_NE(last, ref);
    const Grid g = ToGrid(*last);
    EXPECT_NEAR(g.x, r.x + 30.0, 1e-3);
    EXPECT_NEAR(g.y, r.y, 1e-3);
    app->m_GpsEngine.Stop();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Continuous logging: Delete Last takes back the point the last shot logged (after the user said
// Yes); the reference point stays the reference. Deleting the reference point itself from the
// project (Logged Data Info) makes the next laser run ask for a reference again.
TEST_F(LaserRoad, DeletedPointsAndTheDeletedReference)
{
    constexpr int kPort = 48;
    devtest::PtyPeer instrument(kPort);
    ASSERT_TRUE(instrument.Ok());
    app->m_LaserPort = kPort;
    app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2); // continuous azimuth: every shot logs
    CUdfPointRecord* ref = LogReference();
    ASSERT_NE(ref, nullptr);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t points = doc->GetPointCount();
    KeepMessages();
    std::uint32_t afterShot = 0;
    ASSERT_NO_FATAL_FAILURE(ShootOnceContinuously(instrument,
                                                  [&](CWnd* dlg)
                                                  {
                                                      afterShot = doc->GetPointCount();
                                                      CTestDriver::PressButton(dlg, IDC_LI_DELETE_LAST_CONT);
                                                      dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                                  }));
    EXPECT_EQ(afterShot, points + 1) << "the shot was logged";
    EXPECT_EQ(doc->GetPointCount(), points) << "and taken back";
    EXPECT_EQ(Count(L"will be marked deleted"), 1) << "the question before the point goes";
    EXPECT_TRUE(app->IsReferencePointSet(1)) << "the reference was not deleted";

    // The reference point deleted in Logged Data Info: the stored reference is gone with it.
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              info->m_TabCtrl.SelectPage(1);
                              CPointInfoPage& page = info->m_PointPage;
                              CRect row;
                              ASSERT_TRUE(page.m_List.GetItemRect(0, &row, LVIR_BOUNDS));
                              CTestDriver::Tap(&page.m_List, CPoint(20, row.CenterPoint().y));
                              CTestDriver::DispatchPending();
                              ASSERT_EQ(page.m_pCurrent, ref);
                              CTestDriver::PressButton(&page, IDC_INFO_DELETE);
                              if (::IsWindow(w->m_hWnd))
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    ASSERT_TRUE(GetMapApp().showLoggedDataInfo);
    GetMapApp().showLoggedDataInfo(doc->FindFeatureOfPoint(ref), ref, true);
    EXPECT_EQ(Count(L"marked deleted"), 2) << "the question before the point goes";
    EXPECT_FALSE(app->IsReferencePointSet(1));
    EXPECT_FALSE(app->IsReferencePointSet(2));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A reference point taken from a logged point stands where that point stood: once the point is
// relocated (Relocate Point, a vertex moved with the stylus), the stored reference is gone and
// the next laser run asks for one again; relocating another point keeps it.
TEST_F(LaserRoad, RelocatedReferencePointIsNoLongerTheReference)
{
    constexpr int kPort = 49;
    devtest::PtyPeer instrument(kPort);
    ASSERT_TRUE(instrument.Ok());
    app->m_LaserPort = kPort;
    app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2); // continuous azimuth: every shot logs
    CUdfPointRecord* ref = LogReference();
    ASSERT_NE(ref, nullptr);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t points = doc->GetPointCount();
    KeepMessages();
    ASSERT_NO_FATAL_FAILURE(
        ShootOnceContinuously(instrument, [](CWnd* dlg) { dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); }));
    ASSERT_EQ(doc->GetPointCount(), points + 1) << "the shot was logged";
    ASSERT_TRUE(app->IsReferencePointSet(1));
    CUdfPointRecord* shot = doc->GetLastPoint();
    ASSERT_NE(shot, ref);
    ASSERT_TRUE(app->RelocatePoint(shot, shot->m_dLatitude + 1e-6, shot->m_dLongitude, shot->m_dHeight, 0, 0, 4));
    EXPECT_TRUE(app->IsReferencePointSet(1)) << "another point moved";
    ASSERT_TRUE(app->RelocatePoint(ref, kRefLat + 1e-6, kRefLon, kRefHeight, 0, 0, 4));
    EXPECT_FALSE(app->IsReferencePointSet(1)) << "the reference point moved";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The reference picked on the map after zooming in there (Continue before the pick only asks for
// one): the continuous dialog that follows opens its map at the view the user left in the
// reference dialog, not at the main map's.
TEST_F(LaserRoad, InputDialogOpensWhereTheReferenceMapWasLeft)
{
    constexpr int kPort = 49;
    devtest::PtyPeer instrument(kPort);
    ASSERT_TRUE(instrument.Ok());
    app->m_LaserPort = kPort;
    app->WriteProfileInt(L"Persist", L"LsrRefLsr", 1);     // picked on the map
    app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2); // continuous azimuth
    CUdfPointRecord* ref = LogReference();
    ASSERT_NE(ref, nullptr);
    const Grid r = ToGrid(*ref);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_ZOOM_LOGGED, 0);
    KeepMessages();
    CBoundingBox viewed, picked, input;
    View()->GetMap()->GetExtents(viewed);
    CTestDriver::OnDialog(IDD_SELECT_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              auto* map = dynamic_cast<CMapControl*>(dlg->GetDlgItem(IDC_LI_MAP));
                              ASSERT_NE(map, nullptr);
                              // Continue before a point is picked asks for one and stays.
                              CTestDriver::PressButton(dlg, IDC_RP_CONTINUE);
                              map->SendMessage(WM_COMMAND, 32797, 0); // Zoom In
                              map->SendMessage(WM_COMMAND, 32797, 0);
                              CTestDriver::DispatchPending();
                              map->GetExtents(picked);
                              CTestDriver::Tap(map, map->WorldToDevice(r.x, r.y));
                              CTestDriver::DispatchPending();
                              CTestDriver::PressButton(dlg, IDC_RP_CONTINUE);
                          });
    CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                          [&](CWnd* dlg)
                          {
                              auto* map = dynamic_cast<CMapControl*>(dlg->GetDlgItem(IDC_LI_MAP));
                              ASSERT_NE(map, nullptr);
                              map->GetExtents(input);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(Count(L"Select a reference point from the map."), 1);
    ASSERT_TRUE(picked.IsValid() && input.IsValid());
    // Each map fits the extents to its own window, so the views compare by their centre and height.
    const auto height = [](const CBoundingBox& b) { return b.MaxY() - b.MinY(); };
    EXPECT_LT(height(picked), height(viewed) * 0.75) << "the user zoomed in";
    EXPECT_NEAR(height(input), height(picked), height(picked) * 0.05);
    EXPECT_NEAR((input.MinX() + input.MaxX()) / 2, (picked.MinX() + picked.MaxX()) / 2,
                height(picked) * 0.05);
    EXPECT_NEAR((input.MinY() + input.MaxY()) / 2, (picked.MinY() + picked.MaxY()) / 2,
                height(picked) * 0.05);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Log Another Same Reference with "Ask for Feature Information" on while a line is being logged:
// the shot is added to the line in progress, from the reference of the line's first shot, and the
// point is named after the line's first point with its number advanced. No feature type is asked
// for the second point.
TEST_F(LaserRoad, LogAnotherSameReferenceAddsToTheLineInProgress)
{
    app->m_NoLaser = true; // values typed on the input dialog
    CUdfPointRecord* ref = LogReference();
    ASSERT_NE(ref, nullptr);
    const Grid r = ToGrid(*ref);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t first = doc->GetNextFeatureId().Value();
    app->m_AskForAttributes = true;
    KeepMessages();
    AnswerFeatureChoices({L"Stream"}, {});
    AnswerInputWithTypedValues(L"30", L"90");
    Command(ID_LOG_POINT);
    AnswerInputWithTypedValues(L"20", L"0");
    Command(ID_LOG_LASER_OFFSET);

    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> expected = {
        {L"Stream", {L"Stream#1", L"Stream#2"}}};
    EXPECT_EQ(FeaturesFrom(first), expected);
    const CUdfPointRecord* last = doc->GetLastPoint();
    ASSERT_NE(last, nullptr);
    const Grid g = ToGrid(*last);
    EXPECT_NEAR(g.x, r.x, 1e-3) << "azimuth 0 from the first shot's reference: grid north of it";
    EXPECT_NEAR(g.y, r.y + 20.0, 1e-3);
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The laser input dialog's Feature button with the feature type and the point name asked for. A
// cancelled choice keeps the feature and the name the point was to get. Another type chosen, with
// the point name emptied on its entry form, gives the point the name "PT"; the feature first
// chosen, which never got a point, is not logged.
TEST_F(LaserRoad, FeatureButtonCancelledKeepsTheFeatureAndAnEmptiedPointNameBecomesPT)
{
    app->m_NoLaser = true;
    ASSERT_NE(LogReference(), nullptr);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t first = doc->GetNextFeatureId().Value();
    app->m_AskForAttributes = true;
    app->m_AskForPointName = true;
    KeepMessages();
    AnswerFeatureChoices({L"Plot", L""}, {L"P#1"});
    AnswerInputWithTypedValues(L"30", L"90", 1);
    Command(ID_LOG_POINT);
    EXPECT_TRUE(m_Types.empty());

    AnswerFeatureChoices({L"Plot", L"Generic Point"}, {L"P#5", L""});
    AnswerInputWithTypedValues(L"20", L"0", 1);
    Command(ID_LOG_POINT);
    EXPECT_TRUE(m_Types.empty());
    EXPECT_TRUE(m_PointNames.empty());

    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> expected = {
        {L"Plot", {L"P#1"}}, {L"Generic Point", {L"PT"}}};
    EXPECT_EQ(FeaturesFrom(first), expected);
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A Haglof instrument (model 8) sends its distance and its inclination in lines of their own, each
// shown to the user before it is read: only the line that measured a distance is a shot.
// Continuous logging fed "4,100" and then "5,20" logs one point, 10 m from the reference, and its
// map shows that one point: the inclination line does not bring the earlier distance back as a
// second shot.
TEST_F(LaserRoad, AHaglofInclinationLineIsNoSecondShot)
{
    constexpr int kPort = 49;
    devtest::PtyPeer instrument(kPort);
    ASSERT_TRUE(instrument.Ok());
    app->m_LaserPort = kPort;
    app->m_LaserBrand = 8;
    app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2); // continuous azimuth: every shot logs
    CUdfPointRecord* ref = LogReference();
    ASSERT_NE(ref, nullptr);
    const Grid r = ToGrid(*ref);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t points = doc->GetPointCount();
    const CFeatureId feature = doc->GetNextFeatureId();
    KeepMessages();
    // Each received line's box (the device's plain message box), answered with OK.
    std::vector<std::wstring> lines;
    for (const wchar_t* line : {L"4,100", L"5,20", L"9,1"})
        CTestDriver::OnText(
            line,
            [&lines, line](CWnd* box)
            {
                lines.push_back(line);
                CTestDriver::PressButton(box, IDOK);
            },
            0);
    auto shown = [&](const wchar_t* line) { return std::count(lines.begin(), lines.end(), line); };
    std::uint32_t afterLines = 0;
    size_t shownOnMap = 0;
    CTestDriver::OnDialog(
        IDD_LASER_AUTO_CONTINUOUS,
        [&](CWnd* dlg)
        {
            instrument.Send("4,100\r\n");
            ASSERT_TRUE(PumpUntil([&] { return doc->GetPointCount() > points; }, std::chrono::seconds(20)));
            instrument.Send("5,20\r\n");
            // A line that measures nothing after it: once its box is up, whatever
            // the inclination line gave the dialog has reached it (the reader
            // handles the lines in turn, and its messages come in that order).
            instrument.Send("9,1\r\n");
            ASSERT_TRUE(PumpUntil([&] { return shown(L"9,1") == 1; }, std::chrono::seconds(20)));
            CTestDriver::DispatchPending();
            afterLines = doc->GetPointCount();
            // The points the maps draw of the features logged since.
            for (const auto& [id, entry] : CMapControl::GetDrawEntries())
                if (id >= feature && entry)
                    shownOnMap += entry->m_positions.size();
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    Command(ID_LOG_POINT);
    EXPECT_EQ(shown(L"4,100"), 1) << "each line is shown once";
    EXPECT_EQ(shown(L"5,20"), 1);
    EXPECT_EQ(afterLines, points + 1) << "one point for the one distance";
    EXPECT_EQ(shownOnMap, 1u) << "the dialog's map shows one logged point";
    const CUdfPointRecord* last = doc->GetLastPoint();
    ASSERT_NE(last, ref);
    const Grid g = ToGrid(*last);
    EXPECT_NEAR(std::hypot(g.x - r.x, g.y - r.y), 10.0, 1e-3) << "4,100 is 100 decimetres";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
