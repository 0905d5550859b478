// The Log dialog: the road of one averaged point from a receiver on a pseudo-terminal into the
// project file, the combined quality question, the quality records and the offset-prompt list.
#include "TestPaths.h"
#include "LoggingTestUtil.h"

#include "logging/CLogDlg.h"

#include "project/CFeatureType.h"
#include "project/CPointTagStore.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace logtest;

namespace
{
// Gives null for an empty document and also for one with two or more features, so the callers'
// ASSERT_TRUE checks the count as well. The pointer comes out of the document's own map: keep the
// document alive while using it.
CUdfFeatureRecord* OnlyFeature(COrvaFieldDoc& doc)
{
    return doc.m_Features.size() == 1 ? doc.m_Features.begin()->second : nullptr;
}

// Angles are in radians. The defaults pass the quality checks, and a test spoils one value to make
// one check fail: quality 1 brings the DGPS line, an hdop of 9.0 the DOP line, and 3 satellites a
// kind 11 record.
CLogFix GoodFix(double lat, double lon, int quality = 2, int sats = 8, double hdop = 1.0)
{
    CLogFix f;
    f.latitude = lat;
    f.longitude = lon;
    f.altitude = 100;
    f.pdop = 2.0;
    f.hdop = hdop;
    f.vdop = 1.5;
    f.snr = 40;
    f.posError = 3;
    f.horzError = 2;
    f.vertError = 4;
    f.time = 1600000000;
    f.quality = quality;
    f.satsUsed = sats;
    f.valid = true;
    return f;
}

class LogDialogTest : public ::testing::Test
{
protected:
    // The target and the type belong to the project opened here. A test that opens another project
    // has to add the type and set the target again, while the form answers stay with app.
    void SetUp() override
    {
        app.NewProject(L"logdlg");
        type = app.AddType(L"Tree", UDF_KIND_POINT, {L"Species"});
        app.doc->m_LogTarget.m_nMode = 0;
        app.doc->m_LogTarget.m_pFeatureType = type;
        app.prepareForm = [](FakeForm& form)
        {
            form.pointName = L"T1";
            form.values = {{L"Species", L"Oak"}};
        };
    }
    // The dialog handlers capture locals of the test body by reference, so none may stay
    // registered once that body has returned.
    void TearDown() override { CTestDriver::Reset(); }

    // Member order matters: the foundation is built before app and destroyed after it.
    FlatFoundation foundation{0.77, -2.12};
    FakeApp app;
    CFeatureType* type = nullptr;
};
} // namespace

// DoModal drives this test. The Log handler plays three epochs and presses Log, which opens the
// offset dialog inside that press; its handler plays two more epochs and accepts. The checks run
// after both dialogs have closed.
TEST_F(LogDialogTest, CapturePlayedOnAPtyIsAveragedOffsetAndStoredWithItsQualityRecords)
{
    const std::string capture = ReadFile(std::string(ORVA_SHARED_TESTDATA) + "/nmea/mt3339.log");
    if (capture.empty())
        GTEST_SKIP() << "shared test data not found";
    const std::vector<std::string> epochs = CaptureEpochs(capture);
    const std::vector<CaptureFix> fixes = ReadCaptureFixes(capture);
    ASSERT_GE(fixes.size(), 4u);
    app.SetAveraging(3);
    app.settings.saveQualityTag = true;
    // With the name in the list beforehand, the box opens checked and the offset is asked for
    // without the test touching the box.
    app.OffsetPromptNames().push_back(L"Tree");
    HintRecorder hints;
    MessageAnswers messages;

    PtyReceiver rx;
    ASSERT_TRUE(rx.Start());
    // Shared by both handlers: the Log dialog plays epochs 0 to 2, and the offset dialog goes on
    // with 3 and 4 instead of starting over.
    int played = 0;
    bool offsetAsked = false;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* dlg)
                          {
                              // The capture at its pace: one epoch a second.
                              for (; played < 3; ++played)
                              {
                                  rx.Send(epochs[static_cast<size_t>(played)]);
                                  const int want = played + 1;
                                  // Waits until the fix count has caught up, so after epoch 0 it
                                  // must reach 1. A failed ASSERT in a lambda leaves the handler
                                  // only, not the test, so the checks after DoModal still run.
                                  ASSERT_TRUE(rx.PumpUntil([&] { return rx.fixes >= want; }, 5000));
                                  rx.Pump(1000);
                              }
                              EXPECT_EQ(CTestDriver::GetText(dlg, IDC_PROMPT_OFFSET), CString(L"Prompt for offset"));
                              EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_PROMPT_OFFSET), BST_CHECKED);
                              CTestDriver::SaveSnapshot(dlg, (SnapshotDir() / "log_dialog.png").string().c_str());
                              auto* log = static_cast<CLogDlg*>(dlg);
                              log->m_TabCtrl.SelectPage(1);
                              // The page change has to be painted before a pixel of the bar is
                              // read.
                              CTestDriver::DispatchPending();
                              // Three of three epochs: the averaging control's bar under the
                              // track is full.
                              CWnd* bar = log->m_Averager.GetDlgItem(1);
                              ASSERT_NE(bar, nullptr);
                              CRect rect;
                              bar->GetClientRect(&rect);
                              // The pixel sits 2 from the right edge, so it takes the highlight
                              // colour only when the fill runs the whole width; at two of three
                              // epochs the bar would end near two thirds.
                              EXPECT_EQ(CTestDriver::GetPixel(bar, {rect.right - 2, rect.bottom - 2}),
                                        ::GetSysColor(COLOR_HIGHLIGHT));
                              CTestDriver::SaveSnapshot(dlg, (SnapshotDir() / "log_dialog_gps.png").string().c_str());
                              CTestDriver::PressButton(dlg, IDC_LOG_NOW);
                          });
    CTestDriver::OnDialog(IDD_POINT_OFFSET,
                          [&](CWnd* dlg)
                          {
                              offsetAsked = true;
                              // The receiver goes on while the offset is asked for: the point is
                              // the averaged position of the moment Log was pressed, every value
                              // of it.
                              for (; played < 5; ++played)
                              {
                                  // If these two epochs leaked into the average, the log would
                                  // report 5 epochs instead of 3 and the stored latitude would no
                                  // longer match the mean of the first three fixes.
                                  rx.Send(epochs[static_cast<size_t>(played)]);
                                  const int want = played + 1;
                                  ASSERT_TRUE(rx.PumpUntil([&] { return rx.fixes >= want; }, 5000));
                              }
                              CTestDriver::PressButton(dlg, IDC_OFFSET_NORTH_EAST_MODE);
                              CTestDriver::SetText(dlg, IDC_OFFSET_NORTH, L"0");
                              CTestDriver::SetText(dlg, IDC_OFFSET_EAST, L"-5");
                              CTestDriver::PressButton(dlg, IDC_OFFSET_OK);
                          });
    EXPECT_TRUE(IsOffsetPromptedForTarget());
    CLogDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(offsetAsked);
    EXPECT_TRUE(messages.shown.empty()) << "three corrected epochs satisfy the settings without a question: "
                                        << (messages.shown.empty() ? std::wstring() : messages.shown[0]);
    EXPECT_EQ(hints.Count(HINT_LOG_DIALOG_OPENED), 1);
    ASSERT_EQ(app.logs.size(), 1u);
    EXPECT_EQ(app.logs[0].epochs, 3);
    EXPECT_EQ(app.logs[0].quality, 3) << "an offset point is a calculated one";
    // The azimuth is signed and measured from north: atan2(east, north) = atan2(-5, 0) = -pi/2,
    // not 3 pi/2. The distance is sqrt(0 + 25) = 5.
    EXPECT_NEAR(app.logs[0].azimuth, -kPi / 2, 1e-12) << "east -5 is due west";
    EXPECT_NEAR(app.logs[0].distance, 5.0, 1e-12);
    EXPECT_EQ(app.events.front(), L"Log GPS Dlg Opened");

    // The reopened project holds the point where the averaged fixes and the offset put it.
    double lat = 0, lon = 0, hdop = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Adding a third of each of the first three fixes gives their plain mean, the value
        // expected of the averaging.
        lat += fixes[static_cast<size_t>(i)].lat / 3;
        lon += fixes[static_cast<size_t>(i)].lon / 3;
        hdop += fixes[static_cast<size_t>(i)].hdop / 3;
    }
    // Five metres along a parallel are 5 / (R cos(lat)) radians of longitude, so at 60 degrees,
    // where the cosine is one half, the shift is twice that at the equator. The north offset is 0,
    // so the latitude stays the mean.
    const double movedLon = lon - 5.0 / (kEarth * std::cos(lat));
    // The checks from here on read the project back from its file, so they cover what was saved
    // and not just what is in memory.
    auto reopened = app.Reopen();
    ASSERT_TRUE(reopened);
    CUdfFeatureRecord* feature = OnlyFeature(*reopened);
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->m_strName, CString(L"Tree"));
    ASSERT_EQ(feature->m_Points.GetCount(), 1);
    const CUdfPointRecord* point = feature->m_Points.GetHead();
    EXPECT_EQ(point->m_strName, CString(L"T1"));
    // 1e-12 radian is about 6 micrometres on the ground, so a coordinate cut to single precision
    // on its way to the file would fail here.
    EXPECT_NEAR(point->m_dLatitude, lat, 1e-12);
    EXPECT_NEAR(point->m_dLongitude, movedLon, 1e-12);
    EXPECT_EQ(point->m_nQuality, 3);
    EXPECT_EQ(point->m_nEpochs, 3);
    ASSERT_TRUE(feature->FindAttribute(L"Species"));
    EXPECT_EQ(feature->FindAttribute(L"Species")->m_strValue, CString(L"Oak"));
    const CPointTag* q9 = reopened->m_PointQuality.Find(point->m_nPointId);
    ASSERT_TRUE(q9);
    CPointId id;
    float p = 0, h = 0, v = 0, snr = 0;
    ASSERT_TRUE(q9->GetKind9(id, p, h, v, snr));
    EXPECT_EQ(id, point->m_nPointId);
    // The record hands its values back as floats, hence a much wider tolerance than for the
    // coordinates.
    EXPECT_NEAR(h, hdop, 1e-5);
    EXPECT_TRUE(reopened->m_Kind12Records.Contains(point->m_nPointId));
}

namespace
{
// One row: the settings to apply, the fixes to broadcast, whether a GPS loss follows them, and the
// text that pressing Log must then bring up.
struct QualityCase
{
    const char* name;
    int epochsRequired;
    bool dgpsOnly;
    std::vector<CLogFix> fixes;
    bool gpsLost;
    std::vector<const wchar_t*> lines; // in the order they must appear
    // False where nothing has been averaged: there is no point to use, so there is nothing to say
    // Yes to.
    bool question;                     // Yes/No (else a plain message)
};
} // namespace

TEST_F(LogDialogTest, FailingSettingsAreListedInOneQuestionInTheirOrder)
{
    const double lat = 0.77, lon = -2.12;
    CLogFix uncorrected = GoodFix(lat, lon, 1);
    CLogFix highDop = GoodFix(lat, lon, 2, 8, 9.0);
    // In "all four" the high-DOP and the uncorrected fix are both left out of the average, which
    // leaves 1 measurement of the 4 required. Its DOP line is expected although the last fix has
    // an hdop of 1.0 again. In "nothing averaged" the time-out line appears without a loss being
    // broadcast, as no fix ever came.
    const QualityCase cases[] = {
        {"epochs", 5, false, {GoodFix(lat, lon), GoodFix(lat, lon)}, false,
         {L"-Only 2 measurements (epochs) have been averaged.  Your settings require 5 measurements.\n"}, true},
        {"time-out", 1, false, {GoodFix(lat, lon)}, true, {L"-Gps position currently not valid (timed-out).\n"},
         true},
        {"dgps", 1, true, {GoodFix(lat, lon), uncorrected}, false, {L"-You are not receiving DGPS.\n"}, true},
        {"dop", 1, false, {GoodFix(lat, lon), highDop}, false,
         {L"-A DOP value is now greater than the maximum acceptable value.\n"}, true},
        {"all four", 4, true, {GoodFix(lat, lon), highDop, uncorrected}, true,
         {L"-Only 1 measurements", L"-Gps position currently", L"-You are not receiving DGPS.",
          L"-A DOP value is now greater"},
         true},
        {"nothing averaged", 1, false, {}, false,
         {L"-Only 0 measurements (epochs) have been averaged.  Your settings require 1 measurements.\n",
          L"-Gps position currently not valid (timed-out).\n"},
         false},
    };
    for (const QualityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.SetAveraging(c.epochsRequired, c.dgpsOnly);
        app.logs.clear();
        MessageAnswers messages;
        messages.Answer(L"Your GPS data quality settings are not satisfied:\n", IDNO);
        int presses = 0;
        CTestDriver::OnDialog(IDD_LOG,
                              [&](CWnd* dlg)
                              {
                                  for (const CLogFix& f : c.fixes)
                                      BroadcastFix(f);
                                  // Sent after the fixes, since a later valid fix could make the
                                  // position current again.
                                  if (c.gpsLost)
                                      BroadcastUpdate(HINT_GPS_LOST, 0);
                                  CTestDriver::PressButton(dlg, IDC_LOG_NOW);
                                  ++presses;
                                  // Refused: the dialog stays open and averaging goes on.
                                  CTestDriver::PressButton(dlg, IDC_LOG_CANCEL);
                              });
        CLogDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(presses, 1);
        // Several failing settings must share one message box, not bring up one each.
        ASSERT_EQ(messages.shown.size(), 1u);
        const std::wstring& text = messages.shown[0];
        EXPECT_EQ(text.find(L"Your GPS data quality settings are not satisfied:\n"), 0u);
        // Each search starts where the previous line was found, so a line standing before its
        // predecessor counts as missing. After a miss the position stays put and the remaining
        // lines are still checked.
        size_t at = 0;
        for (const wchar_t* line : c.lines)
        {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::wstring::npos) << "missing or out of order: " << std::wstring(line);
            at = found == std::wstring::npos ? at : found;
        }
        EXPECT_EQ(text.find(L"Do you want to use this point now anyway?") != std::wstring::npos, c.question);
        EXPECT_TRUE(app.logs.empty());
        // The handler refers to this round's locals, so it has to go before the next round begins.
        CTestDriver::Reset();
    }
}

TEST_F(LogDialogTest, YesLogsDespiteTheQuestionAndFewSatellitesWriteKindElevenWithoutTheSetting)
{
    struct Case
    {
        const char* name;
        int sats;
        bool saveTag;
        bool kind11, kind9, kind12;
    };
    const Case cases[] = {
        {"3 satellites, tag off", 3, false, true, false, false},
        {"8 satellites, tag off", 8, false, false, false, false},
        {"8 satellites, tag on", 8, true, false, true, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // OnlyFeature needs a document with exactly one feature, so each case gets a project of
        // its own: quality0, quality1, quality2.
        app.NewProject(L"quality" + std::to_wstring(n++));
        type = app.AddType(L"Tree", UDF_KIND_POINT, {L"Species"});
        app.doc->m_LogTarget.m_nMode = 0;
        app.doc->m_LogTarget.m_pFeatureType = type;
        // Two epochs are required and one is sent, so the question comes up in each case and the
        // point is logged through the Yes answer.
        app.SetAveraging(2);
        app.settings.saveQualityTag = c.saveTag;
        MessageAnswers messages;
        messages.Answer(L"Do you want to use this point now anyway?", IDYES);
        CTestDriver::OnDialog(IDD_LOG,
                              [&](CWnd* dlg)
                              {
                                  BroadcastFix(GoodFix(0.77, -2.12, 2, c.sats));
                                  CTestDriver::PressButton(dlg, IDC_LOG_NOW);
                              });
        CLogDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(messages.Shown(L"-Only 1 measurements"));
        CUdfFeatureRecord* feature = OnlyFeature(*app.doc);
        ASSERT_TRUE(feature);
        // Copied by value, so the lookups in the reopened document do not depend on the feature in
        // app.doc.
        const CPointId id = feature->m_Points.GetHead()->m_nPointId;
        auto reopened = app.Reopen();
        ASSERT_TRUE(reopened);
        const CPointTag* q = reopened->m_PointQuality.Find(id);
        CPointId pid;
        float a, b, d, e;
        int three = 0;
        // A point without a quality record gives null, which the && turns into false; that is the
        // outcome for 8 satellites with the tag off. A getter asked for another kind than the
        // record holds must return false too, as kind 9 does for 3 satellites.
        EXPECT_EQ(q && q->GetKind11(pid, a, b, d, e, three), c.kind11);
        if (c.kind11)
        {
            EXPECT_EQ(three, 3);
        }
        EXPECT_EQ(q && q->GetKind9(pid, a, b, d, e), c.kind9);
        EXPECT_EQ(reopened->m_Kind12Records.Contains(id), c.kind12);
        CTestDriver::Reset();
    }
}

TEST_F(LogDialogTest, OffsetPromptListFollowsTheBoxAndCancelsLeaveNoRecord)
{
    // One fix then satisfies the settings, so no quality question gets in the way of the offset
    // dialogs.
    app.SetAveraging(1);
    MessageAnswers messages;
    HintRecorder hints;
    // Checked for Tree: the name joins the list; the offset dialog cancelled logs nothing.
    CTestDriver::OnDialog(
        IDD_LOG,
        [&](CWnd* dlg)
        {
            BroadcastFix(GoodFix(0.77, -2.12));
            EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_PROMPT_OFFSET), BST_UNCHECKED);
            dlg->CheckDlgButton(IDC_PROMPT_OFFSET, BST_CHECKED);
            CTestDriver::PressButton(dlg, IDC_LOG_NOW);
            EXPECT_TRUE(app.logs.empty()) << "offset cancelled";
            // The cancelled offset has left the Log dialog open, so the same averaged point can be
            // logged by a second press.
            CTestDriver::PressButton(dlg, IDC_LOG_NOW);
        },
        1);
    // Tells the two offset dialogs apart: the first is cancelled, the second accepted.
    int offsets = 0;
    CTestDriver::OnDialog(
        IDD_POINT_OFFSET,
        [&](CWnd* dlg)
        {
            if (offsets++ == 0)
                dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
            else
                CTestDriver::PressButton(dlg, IDC_OFFSET_OK);
        },
        2);
    {
        CLogDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    // Log was pressed twice with the box checked, yet the name must stand in the list once.
    EXPECT_EQ(app.OffsetPromptNames(), std::list<CString>{L"Tree"});
    EXPECT_EQ(app.doc->m_Features.size(), 1u) << "the cancelled try left no feature behind";

    // Reopened for Tree it is checked; unchecking it and cancelling keeps the list, logging removes.
    app.doc->m_LogTarget.m_nMode = 0;
    // Set again so that the second run does not depend on what the first log left in the target.
    app.doc->m_LogTarget.m_pFeatureType = type;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* dlg)
                          {
                              BroadcastFix(GoodFix(0.77, -2.12));
                              EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_PROMPT_OFFSET), BST_CHECKED);
                              dlg->CheckDlgButton(IDC_PROMPT_OFFSET, BST_UNCHECKED);
                              CTestDriver::PressButton(dlg, IDC_LOG_NOW);
                          });
    {
        CLogDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_TRUE(app.OffsetPromptNames().empty());
    ASSERT_EQ(app.logs.size(), 2u);
    EXPECT_EQ(app.logs[1].quality, 2) << "without an offset the averaged code stays";

    // Cancel raises hint 27, remembers the tab and writes its event line.
    app.ints[L"SetPgLogger"] = 1;
    CTestDriver::OnDialog(IDD_LOG,
                          [&](CWnd* dlg)
                          {
                              // The page index stored in the settings before opening decides which
                              // tab is shown.
                              EXPECT_EQ(static_cast<CLogDlg*>(dlg)->m_TabCtrl.GetCurSel(), 1);
                              CTestDriver::PressButton(dlg, IDC_LOG_CANCEL);
                          });
    {
        CLogDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    // The recorder has been listening since the start of the test, through two dialogs that ended
    // with OK. A count of 1 therefore shows that logging does not raise this hint and cancelling
    // does.
    EXPECT_EQ(hints.Count(HINT_LOG_DIALOG_CLOSED), 1);
    EXPECT_EQ(app.ints[L"SetPgLogger"], 1);
    EXPECT_EQ(app.events.back(), L"Log GPS dlg Canceled");
    EXPECT_TRUE(app.idleAllowed);
}
