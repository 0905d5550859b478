// The event log on a card that fills up: its write fails while points are logged and fixes come
// in. The points are logged whole (each is returned and counted), the failure is said once, and
// the log is closed: no later point or fix tries it again.
#include "ShellTestUtil.h"

#include "core/FileFaults.h"
#include "gps/CGPSData.h"
#include "gps/GPSMessages.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"

TEST_F(ShellFixture, AnEventLogThatCannotBeWrittenIsClosedAndSaidOnceWhileLoggingGoesOn)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"eventlog.udf"));
    const CString log = app->m_DataFolder + L"events.txt";
    app->OpenEventLog(log);
    ASSERT_NE(app->m_pEventLog, nullptr);
    int said = 0;
    CTestDriver::OnText(
        L"cannot be written",
        [&](CWnd* w)
        {
            ++said;
            EndModal(w, IDOK);
        },
        0);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t before = doc->GetPointCount();
    {
        // The card takes nothing more: the log's next line cannot be written.
        FileFaults::Scope full(HostPath(log));
        FileFaults::VolumeFullAfter(0);
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        CLogFeature line = NewFeatureToLog(*doc, L"Path", UDF_KIND_LINE);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NE(app->LogPointToFeature(line, 0.8 + i * 1e-6, -2.1, 100.0, 0, L"P", 0, 1, 1, i == 2,
                                             true, 0, 0),
                      nullptr)
                << "point " << i;
            doc->m_LogTarget.m_nMode = 2;
        }
        // A fix that reaches the main window writes the log too (its position line).
        auto* fix = new CGPSData;
        fix->m_nQuality = 1;
        fix->m_bNewPosition = true;
        fix->m_dLatitude = 0.8;
        fix->m_dLongitude = -2.1;
        app->m_LastFixTime = 0;
        app->GetMainFrame()->SendMessage(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(fix), 0);
    }
    PumpUntil([&] { return said > 0; }, std::chrono::seconds(10));
    CTestDriver::DispatchPending();
    EXPECT_EQ(doc->GetPointCount(), before + 3);
    EXPECT_EQ(said, 1);
    EXPECT_EQ(app->m_pEventLog, nullptr) << "the log is closed";
    for (const std::wstring& box : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(box.begin(), box.end());
}
