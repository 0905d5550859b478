// A receiver with a 2D fix sends its GGA sentences with the height fields empty. Played through a
// pseudo-terminal (a Garmin 15x capture whose GGA heights were blanked, alone or every other epoch),
// every epoch is a position: on the status line and in the point that Log a Point averages. The
// positions and heights expected are gpsd's readings of the original capture.
#include "GpsFeed.h"
#include "GpsdCapture.h"
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "shell/ShellHints.h"

#include "devices/tests/PtyPeer.h"
#include "foundation/CBroadcastListener.h"
#include "logging/CLogDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kPort = 73;
constexpr double kDeg = M_PI / 180.0;

using gpsdcapture::CaptureLines;
using gpsdcapture::GpsdFix;
using gpsdcapture::ReadFile;
using gpsdcapture::ReadGpsdFixes;

// What the view holds after each position record the receiver posts.
class PositionsSeen : public CBroadcastListener
{
public:
    explicit PositionsSeen(COrvaFieldView* view) : m_view(view) {}
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint != SHELL_HINT_GPS_DATA || !KindOfPostedRecord(data).position)
            return;
        Seen seen;
        int quality = 0;
        seen.hasFix = m_view->GetLastFix(seen.lat, seen.lon, seen.height, quality);
        seen.text = m_view->GetPositionText();
        records.push_back(seen);
    }
    struct Seen
    {
        bool hasFix = false;
        double lat = 0, lon = 0, height = 0;
        CString text;
    };
    std::vector<Seen> records;

private:
    COrvaFieldView* m_view;
};

// The capture's lines in epochs: each begins with its GGA sentence (the lines before the first
// one go with the first epoch).
std::vector<std::string> Epochs(const std::vector<std::string>& lines)
{
    std::vector<std::string> epochs(1);
    for (const std::string& line : lines)
    {
        const bool gga = line.rfind("$GPGGA,", 0) == 0;
        if (gga && epochs.back().find("$GPGGA,") != std::string::npos)
            epochs.emplace_back();
        epochs.back() += line;
    }
    return epochs;
}
} // namespace

// Two receivers: one whose every GGA leaves its height empty, and one that falls back to a 2D fix
// every other epoch. Every epoch is a position; the averaged point's height is the mean of the
// heights the receiver gave (none: 0), never pulled down by the epochs without one.
TEST_F(ShellFixture, GgaWithoutHeightGivesEveryEpochOnTheStatusLineAndInTheAveragedPoint)
{
    const std::string flat = ReadFile(std::string(ORVA_TEST_DATA) + "/garmin15x-2d.log");
    const std::string full = ReadFile(std::string(ORVA_SHARED_TESTDATA) + "/nmea/garmin15x.log");
    const std::vector<GpsdFix> gpsd =
        ReadGpsdFixes(ReadFile(std::string(ORVA_SHARED_TESTDATA) + "/nmea/garmin15x.log.chk"));
    ASSERT_FALSE(flat.empty());
    if (gpsd.empty() || full.empty())
        GTEST_SKIP() << "the capture and gpsd's readings of it are not in " << ORVA_SHARED_TESTDATA;
    const std::vector<std::string> flatEpochs = Epochs(CaptureLines(flat));
    const std::vector<std::string> fullEpochs = Epochs(CaptureLines(full));
    ASSERT_EQ(flatEpochs.size(), gpsd.size());
    ASSERT_EQ(fullEpochs.size(), gpsd.size());
    for (const std::string& epoch : flatEpochs)
        ASSERT_NE(epoch.find(",1.1,,,,,,*"), std::string::npos) << epoch; // the heights are empty

    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    constexpr double kAntenna = 2.0;
    struct Row
    {
        const char* name;
        bool everyOtherHasAHeight;
    };
    for (const Row& row : {Row{"every epoch without a height", false}, Row{"a 2D fix every other epoch", true}})
    {
        SCOPED_TRACE(row.name);
        const auto hasHeight = [&](std::size_t i) { return row.everyOtherHasAHeight && i % 2 == 0; };
        std::vector<std::string> epochs;
        for (std::size_t i = 0; i < gpsd.size(); ++i)
            epochs.push_back(hasHeight(i) ? fullEpochs[i] : flatEpochs[i]);

        ASSERT_TRUE(NewProject(row.everyOtherHasAHeight ? L"mixed.udf" : L"twod.udf"));
        ReceiverOnPort(kPort);
        app->m_AntennaHeight = kAntenna; // not taken from an unknown height
        app->m_GgaElevCorrect = 0;       // the height above the geoid, as the receiver gives it
        ASSERT_TRUE(app->ActivateGpsReceiver());
        PositionsSeen seen(View());

        receiver.Send(epochs[0]);
        ASSERT_TRUE(PumpUntil([&] { return seen.records.size() == 1; }, std::chrono::seconds(30)));

        // Log a Point averages the other epochs, one at a time as the receiver sends them.
        COrvaFieldDoc* doc = app->GetActiveDoc();
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->m_EpochCount = static_cast<int>(epochs.size()) - 1;
        int averaged = 0;
        CTestDriver::OnDialog(
            IDD_LOG,
            [&](CWnd* w)
            {
                auto* dlg = static_cast<CLogDlg*>(w);
                for (std::size_t i = 1; i < epochs.size(); ++i)
                {
                    receiver.Send(epochs[i]);
                    PumpUntil([&] { return seen.records.size() == i + 1; }, std::chrono::seconds(30));
                    PumpUntil([&] { return dlg->m_Averager.m_nEpochsAveraged >= static_cast<int>(i); },
                              std::chrono::seconds(30));
                }
                averaged = dlg->m_Averager.m_nEpochsAveraged;
                CTestDriver::PressButton(w, IDC_LOG_NOW);
                if (::IsWindow(w->m_hWnd) && ::IsWindowVisible(w->m_hWnd))
                    CTestDriver::PressButton(w, IDC_LOG_CANCEL);
            });
        const std::size_t pointsBefore = doc->GetPointCount();
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
        app->m_GpsEngine.Stop();

        // Every epoch was a position on the status line; a height only where the receiver gave one.
        ASSERT_EQ(seen.records.size(), gpsd.size());
        for (std::size_t i = 0; i < gpsd.size(); ++i)
        {
            SCOPED_TRACE("epoch " + std::to_string(i));
            ASSERT_TRUE(seen.records[i].hasFix);
            EXPECT_NEAR(seen.records[i].lat / kDeg, gpsd[i].lat, 1e-8);
            EXPECT_NEAR(seen.records[i].lon / kDeg, gpsd[i].lon, 1e-8);
            EXPECT_NEAR(seen.records[i].height, hasHeight(i) ? gpsd[i].altMsl - kAntenna : 0.0, 1e-9);
            EXPECT_NE(seen.records[i].text.Find(L"Lat:"), -1) << seen.records[i].text.Str();
        }
        // The point logged is the mean of the epochs averaged (all those after the first), its
        // height the mean of those that had one.
        ASSERT_EQ(averaged, static_cast<int>(epochs.size()) - 1);
        ASSERT_EQ(doc->GetPointCount(), pointsBefore + 1);
        const CUdfPointRecord* point = doc->GetLastPoint();
        ASSERT_NE(point, nullptr);
        double lat = 0, lon = 0, height = 0;
        int heights = 0;
        for (std::size_t i = 1; i < gpsd.size(); ++i)
        {
            lat += gpsd[i].lat / averaged, lon += gpsd[i].lon / averaged;
            if (hasHeight(i))
                height += gpsd[i].altMsl - kAntenna, ++heights;
        }
        EXPECT_NEAR(point->m_dLatitude / kDeg, lat, 1e-8);
        EXPECT_NEAR(point->m_dLongitude / kDeg, lon, 1e-8);
        EXPECT_NEAR(point->m_dHeight, heights ? height / heights : 0.0, 1e-6);
        EXPECT_EQ(point->m_nEpochs, averaged);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}
