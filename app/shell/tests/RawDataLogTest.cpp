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
#include "logging/LoggingApp.h"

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
    CString GetStatusString() override { return L"Epochs: 12, Ephemeris: 4, Time: 2 min."; }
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
    static void Answer(const wchar_t* text, int button)
    {
        CTestDriver::OnText(text, [button](CWnd* box) { CTestDriver::PressButton(box, button); });
    }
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

// While a raw data log runs, the Log dialog's quality line is the log's status.
TEST_F(RawDataLogTest, TheLogDialogsQualityLineIsTheRunningLogsStatus)
{
    CString status;
    EXPECT_FALSE(LoggingApp().GetRawDataLogStatus(status));
    ASSERT_TRUE(app->StartRawDataLog());
    ASSERT_TRUE(LoggingApp().GetRawDataLogStatus(status));
    EXPECT_EQ(status, CString(L"Epochs: 12, Ephemeris: 4, Time: 2 min."));
    ASSERT_TRUE(app->StopRawDataLog());
    EXPECT_FALSE(LoggingApp().GetRawDataLogStatus(status));
}
