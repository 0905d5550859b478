// The Send/Receive dialog with the engine's capture buffer: the button rule, the full buffer
// stopping the capture at hint 13 and refusing a new one, and Save replacing a file only with
// complete new content (an old file survives a failed save).
#include "LaserDialogFakes.h"

#include "devices/GpsPortDlg.h"
#include "gps/CGPSEngine.h"
#include "gps/PlainReceivers.h"
#include "res/DevicesRes.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace dlgtest;

namespace
{
// Stands in for a receiver at the end of the engine's send path. Each text the dialog sends is
// appended in order, so a test can compare the whole list and notice a duplicate as well as a
// missing send.
class SendRecorder : public COtherGps
{
public:
    CString GetName() override { return L"Send Recorder"; }
    void Send(const CString& text) override { sent.push_back(text.Str()); }
    std::vector<std::wstring> sent;
};

// Reads in binary mode so that \r\n and bytes above 0x7F come back exactly as Save wrote them. A
// file that cannot be opened gives an empty string, which then fails the comparison.
std::string ReadHost(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test its own temporary folder as ORVA_ROOT, so a device path such as \old.log lands
// in root / "old.log". The engine lives as long as the fixture, so several dialogs in one test
// share one capture buffer.
class GpsPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string. Afterwards it holds the name of the folder that was created.
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-port-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // The old value is copied into a string because setenv may invalidate the pointer from
        // getenv. An unset variable is remembered as empty, and TearDown then unsets it again.
        const char* old = std::getenv("ORVA_ROOT");
        oldRoot = old ? old : "";
        setenv("ORVA_ROOT", root.c_str(), 1);
        CTestDriver::Reset();
        messages.Install();
        receiver = new SendRecorder;
        engine.AddReceiver(receiver);
        engine.SetReceiver(receiver);
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        if (oldRoot.empty())
            unsetenv("ORVA_ROOT");
        else
            setenv("ORVA_ROOT", oldRoot.c_str(), 1);
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Plays one incoming message. The text goes into the capture buffer first and hint 13 follows,
    // so an open dialog reacting to the hint finds the new length.
    void Arrive(const wchar_t* text)
    {
        CString message(text);
        engine.m_ComBuffer.OnRawData(&message);
        BroadcastUpdate(13, 0);
    }
    std::filesystem::path root;
    std::string oldRoot;
    CGPSEngine engine;
    SendRecorder* receiver = nullptr;
    MessageAnswers messages;
};
} // namespace

TEST_F(GpsPortTest, CaptureSendAndSave)
{
    // The old content is 60 characters and the new capture 20 bytes, so writing over it without
    // truncation would leave a visible tail. The temporary stream closes at the end of this
    // statement, before the dialog runs.
    std::ofstream(root / "old.log") << "an older and much longer capture that must be replaced whole";
    CGpsPortDlg dialog(engine,
                       [](CString& path)
                       {
                           path = L"\\old.log";
                           return true;
                       });
    // Each flag starts at the opposite of its expected value, so the test also fails if the
    // handler never runs.
    bool captureEnabled = false, saveEnabledWhileCapturing = true, saveEnabledAfterStop = false;
    CString count;
    CTestDriver::OnDialog(IDD_GPS_PORT,
                          [&](CWnd* dlg)
                          {
                              captureEnabled = dlg->GetDlgItem(IDC_GC_CAPTURE)->IsWindowEnabled();
                              CTestDriver::SetText(dlg, IDC_GC_SEND_TEXT, L"$PASHQ,PRT");
                              CTestDriver::PressButton(dlg, IDC_GC_SEND);
                              CTestDriver::PressButton(dlg, IDC_GC_CAPTURE);
                              Arrive(L"$GPGGA,1\r\n");
                              Arrive(L"$GPRMC,\u00e9\r\n"); // one byte for the accented character
                              // Both messages are 10 characters long with their \r\n, which gives
                              // the count of 20 checked below.
                              count = CTestDriver::GetText(dlg, IDC_GC_COUNT);
                              saveEnabledWhileCapturing = dlg->GetDlgItem(IDC_GC_SAVE)->IsWindowEnabled();
                              CTestDriver::PressButton(dlg, IDC_GC_STOP);
                              saveEnabledAfterStop = dlg->GetDlgItem(IDC_GC_SAVE)->IsWindowEnabled();
                              Snapshot(dlg, "gps_port.png");
                              CTestDriver::PressButton(dlg, IDC_GC_SAVE);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    EXPECT_TRUE(captureEnabled);
    EXPECT_EQ(receiver->sent, (std::vector<std::wstring>{L"$PASHQ,PRT"}));
    EXPECT_EQ(count, CString(L"20"));
    EXPECT_FALSE(saveEnabledWhileCapturing);
    EXPECT_TRUE(saveEnabledAfterStop);
    EXPECT_EQ(ReadHost(root / "old.log"), std::string("$GPGGA,1\r\n$GPRMC,\xE9\r\n"));
    EXPECT_EQ(engine.m_ComBuffer.m_Command, CString(L"$PASHQ,PRT")) << "kept for the next opening";

    // A save that cannot be written says so and leaves the capture.
    CGpsPortDlg failing(engine,
                        [](CString& path)
                        {
                            path = L"\\no such folder\\capture.log";
                            return true;
                        });
    CTestDriver::OnDialog(IDD_GPS_PORT,
                          [&](CWnd* dlg)
                          {
                              // Nothing is captured in this second dialog. Save works on the 20
                              // characters the engine still holds from the first one.
                              CTestDriver::PressButton(dlg, IDC_GC_SAVE);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    failing.DoModal();
    EXPECT_EQ(messages.Count(L"Error - could not save file."), 1);
    EXPECT_EQ(engine.m_ComBuffer.GetText().GetLength(), 20);
}

TEST_F(GpsPortTest, FullBufferStopsTheCaptureAndRefusesAnother)
{
    CGpsPortDlg dialog(engine, [](CString&) { return false; });
    bool stoppedWhenFull = false;
    CTestDriver::OnDialog(IDD_GPS_PORT,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_GC_CAPTURE);
                              // Two blocks of 50000 bring the buffer exactly to the limit, the
                              // last length at which Capture may start again.
                              const std::wstring block(50000, L'x');
                              Arrive(block.c_str());
                              Arrive(block.c_str());
                              // Exactly 100000 characters: a new capture is still accepted.
                              CTestDriver::PressButton(dlg, IDC_GC_STOP);
                              CTestDriver::PressButton(dlg, IDC_GC_CAPTURE);
                              Arrive(L"y"); // 100001: the next message stops the capture and is still kept
                              Arrive(L"z");
                              // Read before the next press of Capture, so it shows that the
                              // arriving message stopped the capture and not the refused button.
                              stoppedWhenFull = engine.m_ComBuffer.m_bPaused;
                              CTestDriver::PressButton(
                                  dlg, IDC_GC_CAPTURE); // more than 100000 characters: refused
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    EXPECT_TRUE(stoppedWhenFull);
    // 2 * 50000 + "y" + "z" = 100002: the message that triggers the stop is not dropped.
    EXPECT_EQ(engine.m_ComBuffer.GetText().GetLength(), 100002);
    // Shown once when "z" stops the capture and once when the last press of Capture is refused.
    EXPECT_EQ(messages.Count(L"Capture buffer full. Press Clear before re-starting."), 2);
    EXPECT_TRUE(engine.m_ComBuffer.m_bPaused);
}
