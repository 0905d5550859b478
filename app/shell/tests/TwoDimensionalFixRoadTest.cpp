// A receiver with a 2D fix sends its GGA sentences with the height fields empty. Played through a
// pseudo-terminal (a Garmin 15x capture whose GGA heights were blanked), every epoch is a position:
// on the status line and in the point that Log a Point averages. The positions expected are
// gpsd's readings of the original capture.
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

TEST_F(ShellFixture, GgaWithoutHeightGivesEveryEpochOnTheStatusLineAndInTheAveragedPoint)
{
    const std::string log = ReadFile(std::string(ORVA_TEST_DATA) + "/garmin15x-2d.log");
    const std::vector<GpsdFix> gpsd =
        ReadGpsdFixes(ReadFile(std::string(ORVA_SHARED_TESTDATA) + "/nmea/garmin15x.log.chk"));
    ASSERT_FALSE(log.empty());
    if (gpsd.empty())
        GTEST_SKIP() << "gpsd's readings of the capture are not in " << ORVA_SHARED_TESTDATA;
    const std::vector<std::string> epochs = Epochs(CaptureLines(log));
    ASSERT_EQ(epochs.size(), gpsd.size());
    for (const std::string& epoch : epochs)
        ASSERT_NE(epoch.find(",1.1,,,,,,*"), std::string::npos) << epoch; // the heights are empty

    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(NewProject(L"twod.udf"));
    app->m_ShowStatusLine = true;
    app->m_CoordSys = 0;
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverBrand = L"Garmin 17-N";
    app->m_ReceiverPort = kPort;
    app->m_AntennaHeight = 2.0; // not taken from an unknown height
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

    // Every epoch was a position on the status line, of unknown height.
    ASSERT_EQ(seen.records.size(), gpsd.size());
    for (std::size_t i = 0; i < gpsd.size(); ++i)
    {
        SCOPED_TRACE("epoch " + std::to_string(i));
        ASSERT_TRUE(seen.records[i].hasFix);
        EXPECT_NEAR(seen.records[i].lat / kDeg, gpsd[i].lat, 1e-8);
        EXPECT_NEAR(seen.records[i].lon / kDeg, gpsd[i].lon, 1e-8);
        EXPECT_EQ(seen.records[i].height, 0.0);
        EXPECT_NE(seen.records[i].text.Find(L"Lat:"), -1) << seen.records[i].text.Str();
    }
    // The point logged is the mean of the epochs averaged: all those after the first.
    ASSERT_EQ(averaged, static_cast<int>(epochs.size()) - 1);
    ASSERT_EQ(doc->GetPointCount(), pointsBefore + 1);
    const CUdfPointRecord* point = doc->GetLastPoint();
    ASSERT_NE(point, nullptr);
    double lat = 0, lon = 0;
    for (std::size_t i = 1; i < gpsd.size(); ++i)
        lat += gpsd[i].lat / averaged, lon += gpsd[i].lon / averaged;
    EXPECT_NEAR(point->m_dLatitude / kDeg, lat, 1e-8);
    EXPECT_NEAR(point->m_dLongitude / kDeg, lon, 1e-8);
    EXPECT_EQ(point->m_nEpochs, averaged);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
