// The raw-data log control: a running log session is ended only after the user agreed, and the
// receiver, the interval and the log file name change only then; an existing log file is started
// over only on Yes, and Cancel keeps the old name.
#include "ShellTestUtil.h"

#include "core/CFile.h"
#include "core/FileApi.h"
#include "foundation/FileHelpers.h"
#include "gps/CDataLog.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "logging/CLogDlg.h"
#include "res/LoggingRes.h"
#include "shell/ShellHints.h"

namespace
{
class CRawReceiverDouble : public CGPSReceiver
{
public:
    CString GetName() override { return L"Raw Double"; }
    bool HasRawData() override { return true; }
    bool EnablePostProcessing(bool on) override
    {
        postProcessing = on;
        return true;
    }
    bool SetRawDataOutputInterval(double seconds) override
    {
        interval = seconds;
        return true;
    }
    bool postProcessing = false;
    double interval = 0;
};

class CLogDouble : public CDataLog
{
public:
    CLogDouble() : CDataLog(nullptr) {}
    bool StartLogging() override { return logging = true; }
    bool StopLogging() override
    {
        logging = false;
        return true;
    }
    bool IsLogging() override { return logging; }
    CString GetExtension() override { return L".GPB"; }
    bool CanLog() override { return true; }
    bool BeginOccupation() override { return true; }
    bool EndOccupation(int, int) override { return true; }
    bool IsOccupying() override { return false; }
    bool EndOccupation() override { return true; }
    int GetEpochCount() override { return 0; }
    CString GetStatusString() override { return L"Raw log: 12 epochs"; }
    bool OpenFiles() override { return true; }
    bool CloseFiles() override { return true; }
    bool logging = false;
};

const wchar_t kEndSession[] = L"The log session is in progress.\nDo you want to terminate?";
const wchar_t kStartOver[] = L"This log file already exists.\nDo you want to start it over?";

class RawDataLogTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ShellServices().createRawDataLog = [](CGPSReceiver*) { return static_cast<CDataLog*>(new CLogDouble); };
        app->m_GpsEngine.m_pReceiver = &receiver;
        app->m_PostProcessingLogInterval = 5;
    }
    void TearDown() override
    {
        app->StopRawDataLog();
        app->m_GpsEngine.m_pReceiver = nullptr;
        ShellFixture::TearDown();
    }
    static void Answer(const wchar_t* text, int button) { AnswerMessage(text, button); }
    CRawReceiverDouble receiver;
};
} // namespace

TEST_F(RawDataLogTest, NewIntervalWaitsForTheUserToEndTheSession)
{
    ASSERT_TRUE(app->StartRawDataLog());
    EXPECT_EQ(receiver.interval, 5.0);
    for (int declined : {IDNO, IDCANCEL})
    {
        Answer(kEndSession, declined);
        EXPECT_FALSE(app->SetPostProcessingLogInterval(1));
        EXPECT_EQ(receiver.interval, 5.0) << "the receiver was changed before the user agreed";
        EXPECT_EQ(app->m_PostProcessingLogInterval, 5.0);
        EXPECT_TRUE(app->IsRawDataLogOpen());
    }
    Answer(kEndSession, IDYES);
    EXPECT_TRUE(app->SetPostProcessingLogInterval(1));
    EXPECT_EQ(receiver.interval, 1.0);
    EXPECT_EQ(app->m_PostProcessingLogInterval, 1.0);
    EXPECT_FALSE(app->IsRawDataLogOpen());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(RawDataLogTest, ExistingLogFileIsStartedOverOnlyOnYes)
{
    const CString name = app->m_DataFolder + L"Kept.gpb";
    app->m_DataLogFileName = L"Old.gpb";
    ASSERT_TRUE(app->SetDataLogFileName(L"Old.gpb")); // the same name: nothing asked
    {
        CFile f;
        ASSERT_TRUE(f.Open(name, CFile::modeCreate | CFile::modeWrite));
        f.Write("data", 4);
    }
    Answer(kStartOver, IDCANCEL);
    EXPECT_FALSE(app->SetDataLogFileName(name));
    EXPECT_EQ(app->m_DataLogFileName, CString(L"Old.gpb"));
    EXPECT_TRUE(FileExists(name));
    Answer(kStartOver, IDNO);
    EXPECT_TRUE(app->SetDataLogFileName(name));
    EXPECT_EQ(app->m_DataLogFileName, name);
    EXPECT_TRUE(FileExists(name));
    app->m_DataLogFileName = L"Old.gpb";
    Answer(kStartOver, IDYES);
    EXPECT_TRUE(app->SetDataLogFileName(name));
    EXPECT_FALSE(FileExists(name));
    // A running session is ended first; declining keeps both the session and the old name.
    ASSERT_TRUE(app->StartRawDataLog());
    Answer(kEndSession, IDCANCEL);
    EXPECT_FALSE(app->SetDataLogFileName(L"Other.gpb"));
    EXPECT_EQ(app->m_DataLogFileName, name);
    EXPECT_TRUE(app->IsRawDataLogOpen());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// File > New ends a running raw-data session (the user is asked) and forgets its file name, so
// that the next project's data do not go on into the old .gpb file.
TEST_F(RawDataLogTest, FileNewEndsTheSessionOfTheOldProject)
{
    ASSERT_TRUE(NewProject(L"first.udf"));
    app->m_DataLogFileName = L"First.gpb";
    ASSERT_TRUE(app->StartRawDataLog());
    Answer(kEndSession, IDYES);
    ASSERT_TRUE(NewProject(L"second.udf"));
    EXPECT_FALSE(app->IsRawDataLogOpen());
    EXPECT_TRUE(app->m_DataLogFileName.IsEmpty());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// While the raw-data log runs, the Log dialog's GPS Status page shows the log's status line in
// place of the fix quality; without it, the fix quality.
TEST_F(RawDataLogTest, LogDialogShowsTheRunningLogsStatusInPlaceOfTheFixQuality)
{
    ASSERT_TRUE(NewProject(L"status.udf"));
    app->m_AskForAttributes = false;
    CGPSData fix{};
    fix.m_bNewPosition = true;
    fix.m_dLatitude = 0.83;
    fix.m_dLongitude = -2.13;
    fix.m_nQuality = 2; // corrected: averaged whatever "DgpsOnly" says
    fix.m_nSatsUsed = 8;
    fix.m_dHDOP = 0.9;
    for (bool running : {true, false})
    {
        SCOPED_TRACE(running ? "log running" : "no log");
        if (running)
        {
            ASSERT_TRUE(app->StartRawDataLog());
        }
        CString quality;
        CTestDriver::OnDialog(IDD_LOG,
                              [&](CWnd* w)
                              {
                                  ShellHint(SHELL_HINT_GPS_DATA, reinterpret_cast<LPARAM>(&fix));
                                  quality = static_cast<CLogDlg*>(w)->m_PositionPage.m_strQuality;
                                  CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
        EXPECT_EQ(quality, running ? CString(L"Raw log: 12 epochs") : app->FormatGpsQuality(fix))
            << quality.Str();
        app->StopRawDataLog();
    }
}
