// The program's one modal-UI flag and its one road for recent features, through the running
// program: a watchdog that fires while a message box (or the Settings container, or a message of
// the document) is open opens nothing over it; the recent list keeps 20 names, each once, on every
// road that logs; Sticky Log Mode taps extend one line while another line is open.
#include "GpsFeed.h"
#include "ShellTestUtil.h"

#include "devices/tests/PtyPeer.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/MessageDialogs.h"
#include "gps/CGPSEngine.h"
#include "gps/GPSMessages.h"
#include "shell/ShellHints.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "logging/LoggingApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <utility>

namespace
{
constexpr UINT kWatchdogTimer = 666;

std::string Narrow(const CString& text)
{
    std::string out;
    for (wchar_t c : text.Str())
        out.push_back(static_cast<char>(c));
    return out;
}

} // namespace

// A receiver on a pseudo-terminal goes quiet while a modal window is open: the main frame's
// no-data watchdog and a receiver notice open nothing over it. Once it is closed, the notice shows
// and the same tick opens the "No data from the GPS receiver" dialog, so the tick did reach the
// watchdog.
TEST_F(ShellFixture, WatchdogOpensNoDialogOverAnOpenModalWindow)
{
    constexpr int kGpsPort = 66;
    devtest::PtyPeer receiver(kGpsPort);
    ASSERT_TRUE(receiver.Ok());
    app->WriteProfileInt(L"Persist", L"NoGps", 0);
    StartFrame();
    ASSERT_TRUE(NewProject(L"watchdog.udf"));
    CMainFrame* frame = app->GetMainFrame();
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverPort = kGpsPort;
    ASSERT_TRUE(app->ActivateGpsReceiver());
    ASSERT_TRUE(app->m_GpsEngine.IsActive());
    // A position from the receiver: data has been received.
    receiver.Send("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    ASSERT_TRUE(PumpUntil([&] { return frame->m_pLastFix != nullptr; }, std::chrono::seconds(20)));

    int noDataDialogs = 0;
    const auto countNoDataDialogs = [&]
    {
        CTestDriver::OnDialog(
            IDD_NO_GPS_DATA,
            [&](CWnd* w)
            {
                ++noDataDialogs;
                EndModal(w, IDCANCEL);
            },
            0);
    };
    countNoDataDialogs();
    // While the modal window is open: the 20-second watchdog fires and the receiver has a notice.
    const auto fireWatchdogs = [&]
    {
        app->m_GpsEngine.m_bGotData = true;
        frame->SendMessage(WM_TIMER, kWatchdogTimer, 0);
        frame->SendMessage(WM_GPS_NOTICE, reinterpret_cast<WPARAM>(new CString(L"Receiver notice")),
                           GPS_NOTICE_ERROR);
    };
    struct Case
    {
        const char* name;
        UINT templateId;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"message box", IDD_MESSAGEBOX, [] { ShowMessage(L"Is the antenna connected?"); }},
        {"message of the document", IDD_MESSAGEBOX, [] { ProjectMessage(L"The project was saved.", MB_OK); }},
        {"Settings container", IDD_SETTINGS,
         [&]
         {
             CSettingsDlg dlg(frame);
             dlg.DoModal();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        noDataDialogs = 0;
        int boxes = 0, opened = 0, boxesWhileOpen = -1;
        bool flagWhileOpen = false;
        std::vector<std::wstring> boxTexts;
        // The window of the case first; any message box after it is one opened over it.
        CTestDriver::OnDialog(c.templateId,
                              [&](CWnd* w)
                              {
                                  ++opened;
                                  flagWhileOpen = app->m_ModalUiActive;
                                  fireWatchdogs();
                                  boxesWhileOpen = boxes;
                                  EndModal(w, IDCANCEL);
                              });
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [&](CWnd* w)
            {
                ++boxes;
                boxTexts.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
                CTestDriver::PressButton(w, IDCANCEL);
            },
            0);
        c.open();
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(flagWhileOpen);
        EXPECT_EQ(noDataDialogs, 0) << "the no-data dialog opened over the modal window";
        EXPECT_EQ(boxesWhileOpen, 0) << "the receiver's notice opened over the modal window";
        // The notice is not lost: it shows once the modal window has closed.
        EXPECT_TRUE(PumpUntil([&] { return boxes == 1; }, std::chrono::seconds(30)));
        EXPECT_EQ(boxTexts, std::vector<std::wstring>{L"Receiver notice"});
        EXPECT_FALSE(app->m_ModalUiActive);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::Arm();
        countNoDataDialogs();
        // Nothing open: the same tick opens the dialog.
        app->m_GpsEngine.m_bGotData = true;
        frame->SendMessage(WM_TIMER, kWatchdogTimer, 0);
        EXPECT_EQ(noDataDialogs, 1);
    }
    app->m_GpsEngine.Stop();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A pause line of the emulation log that comes while a modal window is open: its text shows once
// the window has closed, and the playback waits for that box; the position behind the pause line
// comes only after it was closed.
TEST_F(ShellFixture, PauseLineDuringAModalWindowShowsAfterItAndHoldsThePlayback)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"pause.udf"));
    const CString log = app->m_DataFolder + L"pause.log";
    {
        std::ofstream out(HostPath(log), std::ios::binary);
        out << devtest::Nmea("GPGGA,120000,4807.0000,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,")
            << "QNV PAUSE,Walk to the second corner\r\n"
            << devtest::Nmea("GPGGA,120100,4808.0000,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,");
    }
    // Positions that reached the program, in order (latitude's whole minutes).
    class Positions : public CBroadcastListener
    {
    public:
        void OnUpdate(UINT hint, LPARAM data) override
        {
            if (hint == SHELL_HINT_GPS_DATA && KindOfPostedRecord(data).position)
                ++count;
        }
        int count = 0;
    } positions;
    int positionsAtPauseBox = -1, positionsWhileOpen = -1, pauseBoxesWhileOpen = -1;
    std::vector<std::wstring> pauseTexts;
    CTestDriver::OnText(
        L"Walk to the second corner",
        [&](CWnd* w)
        {
            pauseTexts.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
            if (positionsAtPauseBox < 0)
                positionsAtPauseBox = positions.count;
            EndModal(w, IDOK);
        },
        0);
    CTestDriver::OnText(
        L"Is the antenna connected?",
        [&](CWnd* w)
        {
            // The first position arrives, then the pause line is read while the
            // box stays open.
            EXPECT_TRUE(PumpUntil([&] { return positions.count >= 1; }, std::chrono::seconds(30)));
            PumpUntil([&] { return positions.count >= 2 || !pauseTexts.empty(); }, std::chrono::seconds(3));
            positionsWhileOpen = positions.count;
            pauseBoxesWhileOpen = static_cast<int>(pauseTexts.size());
            EndModal(w, IDOK);
        });
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = true;
    app->m_GpsEngine.m_EmulationFile = log;
    app->m_GpsEngine.m_nEmulationLineMs = 50;
    ASSERT_TRUE(app->ActivateGpsReceiver());
    ShowMessage(L"Is the antenna connected?");
    EXPECT_EQ(pauseBoxesWhileOpen, 0) << "the pause box opened over the modal window";
    EXPECT_EQ(positionsWhileOpen, 1) << "the playback went on past the pause line";
    ASSERT_TRUE(PumpUntil([&] { return !pauseTexts.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(pauseTexts.front(), L"Walk to the second corner");
    EXPECT_EQ(positionsAtPauseBox, 1) << "the playback did not wait for the pause box";
    // Closed: the playback goes on with the position behind the pause line.
    EXPECT_TRUE(PumpUntil([&] { return positions.count >= 2; }, std::chrono::seconds(30)));
    app->m_GpsEngine.Stop();
    CTestDriver::DispatchPending();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Each road that logs a feature makes it the recent one the same way: after 21 features of
// distinct names and two of one more name, the list holds 20 entries, each name once, the newest
// first; the two oldest names are gone.
TEST_F(ShellFixture, RecentFeaturesKeepTwentyNamesEachOnceOnEveryLoggingRoad)
{
    StartFrame();
    std::vector<CString> names;
    for (int i = 0; i <= 20; ++i)
    {
        CString name;
        name.Format(L"F%02d", i);
        names.push_back(name);
    }
    names.push_back(L"Q");
    names.push_back(L"Q");

    using Road = std::function<CUdfFeatureRecord*(COrvaFieldDoc*, CFeatureType*, int)>;
    const auto newFeature = [&](COrvaFieldDoc* doc, CFeatureType* type)
    {
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        doc->m_LogTarget.m_pFeatureType = type;
        return app->CreateLogFeature();
    };
    struct Case
    {
        const char* name;
        Road log;
    };
    const Case roads[] = {
        {"the application's logging (Log dialog, laser, manual)",
         [&](COrvaFieldDoc* doc, CFeatureType* type, int i) -> CUdfFeatureRecord*
         {
             CLogFeature f = newFeature(doc, type);
             return app->LogPointToFeature(f, 0.8 + i * 1e-6, -2.1, 0, 0, L"1", 0, 1, 4, true, true, 0, 0)
                        ? f.Get()
                        : nullptr;
         }},
        {"interval logging (its first point registers the feature)",
         [&](COrvaFieldDoc* doc, CFeatureType* type, int i) -> CUdfFeatureRecord*
         {
             CLogFeature f = newFeature(doc, type);
             if (!LoggingApp().LogPointToFeature(f, 0.8 + i * 1e-6, -2.1, 0, 0, L"1", 0, 1, 1, false, true, 0,
                                                 0))
                 return nullptr;
             LoggingApp().RegisterRecentFeature(f.Get());
             return f.Get();
         }},
        {"the document's sequence (map edit commands)",
         [&](COrvaFieldDoc* doc, CFeatureType* type, int i) -> CUdfFeatureRecord*
         {
             CLogFeature f = newFeature(doc, type);
             CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
             point->m_dLatitude = 0.8 + i * 1e-6;
             point->m_dLongitude = -2.1;
             point->m_nEpochs = 1;
             point->m_nQuality = UDF_SIGNAL_MANUAL;
             if (!doc->LogPosition(f, std::move(point), true))
                 return nullptr;
             return f.Get();
         }},
    };
    int project = 0;
    for (const Case& road : roads)
    {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(NewProject(CString(L"recent") + CString(std::to_wstring(++project).c_str()) + L".udf"));
        COrvaFieldDoc* doc = app->GetActiveDoc();
        // The project's feature library (a new project starts with its own).
        LibraryTypes library;
        for (size_t i = 0; i + 1 < names.size(); ++i)
            library.Add(names[i], UDF_KIND_POINT);
        CUdfFeatureRecord* last = nullptr;
        for (size_t i = 0; i < names.size(); ++i)
        {
            CFeatureType* type = nullptr;
            ASSERT_TRUE(GetProjectApp().m_Features.Lookup(names[i], type));
            last = road.log(doc, type, static_cast<int>(i));
            ASSERT_NE(last, nullptr) << i;
        }
        std::set<std::wstring> seen;
        for (const CUdfFeatureRecord* f : doc->m_RecentFeatures)
            EXPECT_TRUE(seen.insert(f->m_strName.GetString()).second) << "repeated: " << Narrow(f->m_strName);
        EXPECT_EQ(doc->m_RecentFeatures.size(), 20u);
        ASSERT_FALSE(doc->m_RecentFeatures.empty());
        EXPECT_EQ(doc->m_RecentFeatures.front(), last) << "the newest feature heads the list";
        std::set<std::wstring> expected;
        for (int i = 2; i <= 20; ++i)
            expected.insert(names[static_cast<size_t>(i)].GetString());
        expected.insert(L"Q");
        EXPECT_EQ(seen, expected);
    }
}

// Sticky Log Mode with the "Fence" line still open: the first tap starts a "Trail" line (the user
// picks the type and answers its form), every later tap adds a point to that same line, and the
// fence keeps its one point.
TEST_F(ShellFixture, StickyTapsExtendOneLineWhileAnotherLineIsOpen)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"sticky.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    LibraryTypes library;
    CFeatureType* fence = library.Add(L"Fence", UDF_KIND_LINE);
    library.Add(L"Trail", UDF_KIND_LINE);
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = false;

    // A fence line begun and left open.
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    doc->m_LogTarget.m_pFeatureType = fence;
    CLogFeature fenceLine = app->CreateLogFeature();
    ASSERT_NE(app->LogPointToFeature(fenceLine, 0.8, -2.1, 0, 0, L"F1", 0, 1, 4, true, true, 0, 0), nullptr);
    ASSERT_EQ(doc->m_OpenFeatures.size(), 1u);

    int picks = 0;
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [&](CWnd* w)
                          {
                              ++picks;
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Trail"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
    View()->OnStickyLog();
    ASSERT_TRUE(app->m_StickyLogMode);
    for (int tap = 0; tap < 4; ++tap)
        app->LogPointAtMapLocation(0.8001 + tap * 1e-5, -2.1001, 0, false);

    EXPECT_EQ(picks, 1);
    std::vector<CUdfFeatureRecord*> roads;
    for (const auto& entry : doc->m_Features)
        if (entry.second->m_strName == L"Trail")
            roads.push_back(entry.second);
    ASSERT_EQ(roads.size(), 1u) << "each tap after the first started a new feature";
    EXPECT_EQ(roads[0]->m_Points.GetCount(), 4);
    EXPECT_EQ(fenceLine->m_Points.GetCount(), 1);
    // The road is the newest open line, ahead of the fence.
    ASSERT_EQ(doc->m_OpenFeatures.size(), 2u);
    EXPECT_EQ(doc->m_OpenFeatures.front(), roads[0]);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
