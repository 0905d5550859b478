// The last fix of a real receiver stays the program's position between the receiver's positions:
// a Garmin 15x capture played through a pseudo-terminal posts a satellite cycle, an estimated
// precision and a proprietary sentence after each position. After every one of them the status
// line still shows the position, and Snap To GPS moves a vertex to it. The positions expected are
// gpsd's readings of the same capture.
#include "GpsFeed.h"
#include "GpsdCapture.h"
#include "ShellTestUtil.h"
#include "TestPaths.h"
#include "VertexSelection.h"

#include "shell/ShellHints.h"

#include "devices/tests/PtyPeer.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/MessageDialogs.h"
#include "gps/CGPSEngine.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/FoundationRes.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int kPort = 58;
constexpr double kDeg = M_PI / 180.0;

using gpsdcapture::CaptureLines;
using gpsdcapture::GpsdFix;
using gpsdcapture::ReadFile;
using gpsdcapture::ReadGpsdFixes;

// Watches every record the receiver posts, after the view has taken it: what the view then holds.
class PostedRecords : public CBroadcastListener
{
public:
    explicit PostedRecords(COrvaFieldView* view) : m_view(view) {}
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == SHELL_HINT_GPS_LOST && positions > 0)
            ++lostAfterFix;
        if (hint != SHELL_HINT_GPS_DATA)
            return;
        const PostedRecordKind kind = KindOfPostedRecord(data);
        Seen seen;
        seen.kind = kind;
        int quality = 0;
        seen.hasFix = m_view->GetLastFix(seen.lat, seen.lon, seen.height, quality);
        seen.positionText = m_view->GetPositionText();
        if (kind.position)
            ++positions;
        seen.positionsSoFar = positions;
        records.push_back(seen);
    }
    struct Seen
    {
        PostedRecordKind kind;
        bool hasFix = false;
        double lat = 0, lon = 0, height = 0;
        CString positionText;
        int positionsSoFar = 0;
    };
    std::vector<Seen> records;
    int positions = 0;
    int lostAfterFix = 0;

private:
    COrvaFieldView* m_view;
};
// The kinds of the records seen, for the reader of a failure: P position, S satellites,
// R proprietary, - other.
std::string Kinds(const PostedRecords& posted)
{
    std::string out;
    for (const auto& seen : posted.records)
        out += seen.kind.position ? 'P' : seen.kind.satellites ? 'S' : seen.kind.proprietary ? 'R' : '-';
    return out;
}
} // namespace

TEST_F(ShellFixture, LastFixStaysOnTheStatusLineAndForSnapBetweenTheReceiversPositions)
{
    const std::string dir = std::string(ORVA_SHARED_TESTDATA) + "/nmea/";
    const std::string log = ReadFile(dir + "garmin15x.log");
    const std::vector<GpsdFix> gpsd = ReadGpsdFixes(ReadFile(dir + "garmin15x.log.chk"));
    if (log.empty() || gpsd.empty())
        GTEST_SKIP() << "the receiver captures are not in " << dir;
    ASSERT_EQ(gpsd.size(), 7u);
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(NewProject(L"lastfix.udf"));
    ReceiverOnPort(kPort);
    ASSERT_TRUE(app->ActivateGpsReceiver());
    // The receiver's altitude is the one above the geoid unless the settings add the separation.
    const auto height = [&](const GpsdFix& fix)
    { return app->m_GgaElevCorrect == 1 ? fix.altHae : fix.altMsl; };

    // A logged line near the capture's place, its first vertex selected with the editing stylus.
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
    line->m_strName = L"Fence";
    line->m_nKind = UDF_KIND_LINE;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(app->LogPointToFeature(line, (32.6490 + i * 0.0004) * kDeg, (-108.3750 + i * 0.0004) * kDeg,
                                         1500.0, 0, L"V", 0, 1, 1, true, true, 0, 0),
                  nullptr);
    EXPECT_TRUE(doc->EndFeature(line.Get()));
    CUdfPointRecord* vertex = line->m_Points.GetHead();
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    app->m_EditMovesVertex = true;

    std::vector<std::wstring> messages;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            messages.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        0);
    // The vertex is chosen where it stands now, then snapped.
    const auto snapsTo = [&](const GpsdFix& fix)
    {
        TapVertexWithEditingStylus(*map, line.Get(), vertex);
        EXPECT_TRUE(map->GetSelection() && map->GetSelection()->m_pPointRecord == vertex);
        messages.clear();
        map->SendMessage(WM_COMMAND, 33130, 0); // Snap To GPS
        CTestDriver::DispatchPending();
        EXPECT_TRUE(messages.empty()) << "Snap To GPS said: " << (messages.empty() ? L"" : messages.front());
        EXPECT_NEAR(vertex->m_dLatitude / kDeg, fix.lat, 1e-8);
        EXPECT_NEAR(vertex->m_dLongitude / kDeg, fix.lon, 1e-8);
        EXPECT_NEAR(vertex->m_dHeight, height(fix), 1e-6);
    };

    PostedRecords posted(View());
    const std::vector<std::string> lines = CaptureLines(log);
    // The first epoch up to the end of its satellite cycle: position, then the satellites.
    std::size_t next = 0;
    std::string first;
    while (next < lines.size() && lines[next].rfind("$GPGSV,3,3,", 0) != 0)
        first += lines[next++];
    ASSERT_LT(next, lines.size());
    first += lines[next++];
    receiver.Send(first);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return !posted.records.empty() && posted.records.back().kind.satellites &&
                   !posted.records.back().kind.position;
        },
        std::chrono::seconds(30)))
        << Kinds(posted);
    ASSERT_EQ(posted.positions, 1);
    {
        SCOPED_TRACE("after the first satellite cycle");
        snapsTo(gpsd[0]);
    }

    // The rest of the capture: the last record is the proprietary sentence that ends it.
    std::string rest;
    for (; next < lines.size(); ++next)
        rest += lines[next];
    receiver.Send(rest);
    ASSERT_TRUE(PumpUntil([&] { return posted.positions == 7 && posted.records.back().kind.proprietary; },
                          std::chrono::seconds(60)));
    {
        SCOPED_TRACE("after the closing proprietary sentence");
        snapsTo(gpsd.back());
    }
    app->m_GpsEngine.Stop();

    // Every record after the first position left the position of the latest one on the status
    // line and for the program; the records between positions were of every kind.
    int satelliteCycles = 0, proprietary = 0;
    for (std::size_t i = 0; i < posted.records.size(); ++i)
    {
        const PostedRecords::Seen& seen = posted.records[i];
        SCOPED_TRACE("record " + std::to_string(i));
        if (seen.positionsSoFar == 0)
            continue;
        ASSERT_TRUE(seen.hasFix);
        const GpsdFix& fix = gpsd[static_cast<std::size_t>(seen.positionsSoFar - 1)];
        EXPECT_NEAR(seen.lat / kDeg, fix.lat, 1e-8);
        EXPECT_NEAR(seen.lon / kDeg, fix.lon, 1e-8);
        EXPECT_NEAR(seen.height, height(fix), 1e-6);
        EXPECT_NE(seen.positionText.Find(L"Lat:"), -1) << seen.positionText.Str();
        if (seen.kind.position)
            continue;
        if (seen.kind.satellites)
            ++satelliteCycles;
        else if (seen.kind.proprietary)
            ++proprietary;
    }
    EXPECT_GE(satelliteCycles, 7);
    EXPECT_GE(proprietary, 7);
    EXPECT_EQ(posted.lostAfterFix, 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
