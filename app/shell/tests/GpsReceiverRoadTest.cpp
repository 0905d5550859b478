// Roads of the user with a receiver on a serial port: the real program with its real GPS engine
// reads the receiver, which is a pseudo-terminal driven by the test.
// - Post-processing logging of receivers that send binary output: the log beside the project gets
//   every binary message the receiver sent, byte for byte, in the order sent.
// - The GPS dialog's Restart (Reset page) and OmniStar Apply restart the receiver: the engine stops
//   and starts again on the same port and the receiver's data reaches the program again.
// (The GPS classes name the signal codes as the project records do, so this file includes no
// project header.)
#include "ShellTestUtil.h"

#include "shell/ShellHints.h"

#include "devices/GpsDlg.h"
#include "devices/tests/GpsDialogTestUtil.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CGPSData.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A "$BIN" block of the Vundra3 family: "$BIN", block id and data length (little-endian), the
// data, a 16-bit checksum of the data, CR LF. Block 95 carries 128 data bytes (140 in all). The
// data runs through every byte value, line ends and "$" included, as binary output does.
std::string VundraBlock95(unsigned seed)
{
    const int length = 128;
    std::string m = "$BIN";
    m += static_cast<char>(95);
    m += static_cast<char>(0);
    m += static_cast<char>(length & 0xFF);
    m += static_cast<char>(length >> 8);
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char b = static_cast<unsigned char>(seed * 37 + i * 11);
        sum += b;
        m += static_cast<char>(b);
    }
    m += static_cast<char>(sum & 0xFF);
    m += static_cast<char>((sum >> 8) & 0xFF);
    m += "\r\n";
    return m;
}

// A binary frame of the MRV4180 TQ: the sync bytes AA 44 12, a 28-byte header whose bytes 8-9
// give the message length, the message and a 4-byte CRC.
std::string MrvFrame(unsigned seed, int messageLength)
{
    std::string m(28, '\0');
    m[0] = static_cast<char>(0xAA);
    m[1] = static_cast<char>(0x44);
    m[2] = static_cast<char>(0x12);
    m[3] = static_cast<char>(28);
    m[4] = static_cast<char>(43); // message id
    m[8] = static_cast<char>(messageLength & 0xFF);
    m[9] = static_cast<char>(messageLength >> 8);
    for (int i = 0; i < messageLength + 4; ++i)
        m += static_cast<char>(static_cast<unsigned char>(seed * 53 + i * 7 + 1));
    return m;
}

// The hints the program raised: the fixes (12) and the lost receiver (14) of a restart.
class HintCounter : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == SHELL_HINT_GPS_LOST)
            ++lost;
        if (hint == SHELL_HINT_GPS_DATA && data && reinterpret_cast<const CGPSData*>(data)->m_bNewPosition)
            ++positions;
    }
    int lost = 0;
    int positions = 0;
};

class BinaryRawLog : public ShellFixture
{
protected:
    static constexpr int kPort = 57;

    void TearDown() override
    {
        if (app)
        {
            app->StopRawDataLog();
            app->m_GpsEngine.Stop();
        }
        ShellFixture::TearDown();
    }

    // The program with the receiver of that name on the pseudo-terminal's port and a project
    // open, as the Settings dialog leaves it after OK.
    void StartWithReceiver(const wchar_t* brand, const CString& project)
    {
        ASSERT_TRUE(receiver.Ok());
        if (!app->GetMainFrame())
        {
            ASSERT_NO_FATAL_FAILURE(StartProgram());
        }
        ASSERT_TRUE(NewProject(project));
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = brand;
        app->m_ReceiverPort = kPort;
        ASSERT_TRUE(app->ActivateGpsReceiver());
        ASSERT_EQ(app->m_GpsEngine.GetReceiver()->GetName(), CString(brand));
    }

    // Switches post-processing logging on with a log of that name in the data folder, as the
    // Settings dialog's post-processing page does; returns the log's host path.
    std::string StartLog(const CString& name)
    {
        const CString file = app->m_DataFolder + name;
        EXPECT_TRUE(app->SetDataLogFileName(file));
        EXPECT_TRUE(app->EnableRawDataLog(true));
        EXPECT_TRUE(app->IsRawDataLogOpen());
        return HostPath(file);
    }

    // Sends each message and waits until the log holds it, then compares the whole log with what
    // was sent.
    void SendAndCompare(const std::vector<std::string>& messages, const std::string& log)
    {
        std::string sent;
        for (const std::string& message : messages)
        {
            receiver.Send(message);
            sent += message;
            ASSERT_TRUE(
                PumpUntil([&] { return ReadBytes(log).size() >= sent.size(); }, std::chrono::seconds(30)))
                << "the log holds " << ReadBytes(log).size() << " of the " << sent.size() << " bytes sent";
        }
        // Nothing more arrives late.
        CTestDriver::DispatchPending();
        const std::string logged = ReadBytes(log);
        ASSERT_EQ(logged.size(), sent.size());
        EXPECT_TRUE(logged == sent) << "the log differs from the receiver's output";
    }

    devtest::PtyPeer receiver{kPort};
};
} // namespace

// The Vundra3 and the CSI - MAX, which takes the same commands, send "$BIN" blocks for the ".AXS"
// log.
TEST_F(BinaryRawLog, Vundra3BlocksReachTheAxsLogByteForByte)
{
    for (const wchar_t* brand : {L"Zelkor Vundra3", L"CSI - MAX"})
    {
        SCOPED_TRACE(CString(brand).Str());
        const CString tag = brand[0] == L'Z' ? L"vundra" : L"csimax";
        ASSERT_NO_FATAL_FAILURE(StartWithReceiver(brand, tag + L".udf"));
        const std::string log = StartLog(tag + L".axs");
        // The receiver was told to send its binary blocks.
        EXPECT_NE(receiver.Take(500).find("$JBIN,95,"), std::string::npos);
        std::vector<std::string> messages;
        for (unsigned i = 0; i < 16; ++i)
            messages.push_back(VundraBlock95(i));
        ASSERT_NO_FATAL_FAILURE(SendAndCompare(messages, log));
        app->StopRawDataLog();
        app->m_GpsEngine.Stop();
    }
}

TEST_F(BinaryRawLog, Mrv4180FramesReachTheBinLogByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"MRV4180 TQ", L"mrv.udf"));
    const std::string log = StartLog(L"mrv.bin");
    std::vector<std::string> messages;
    for (unsigned i = 0; i < 12; ++i)
        messages.push_back(MrvFrame(i, 40 + 2 * static_cast<int>(i)));
    ASSERT_NO_FATAL_FAILURE(SendAndCompare(messages, log));
}

// Restart on the Reset page and Apply on the OmniStar page restart the receiver the settings name:
// the engine stops (the program hears the receiver lost), starts again on the same port, and the
// receiver's positions reach the program again.
TEST_F(BinaryRawLog, GpsDialogRestartAndOmniStarApplyRestartTheReceiver)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"Zelkor Vundra3", L"restart.udf"));
    // The receiver answers the dialog's query of its correction source: OmniStar (L-band).
    receiver.Answer({{"$JSHOW\r\n", "$>JSHOW,DIFF,LBAND\r\n"}});
    HintCounter hints;
    const std::string gga =
        devtest::Nmea("GPGGA,120000.00,4736.0000,N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,");
    // The receiver sends a position; true once one more reached the program.
    const auto positionArrives = [&]
    {
        const int before = hints.positions;
        int polls = 0;
        return PumpUntil(
            [&]
            {
                // One sentence a second, as a receiver sends them.
                if (polls++ % 50 == 0)
                    receiver.Send(gga);
                return hints.positions > before;
            },
            std::chrono::seconds(30));
    };
    ASSERT_TRUE(positionArrives());

    CString message;
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* box)
                          {
                              if (auto* dialog = dynamic_cast<CMessageBoxDlg*>(box))
                              {
                                  message = dialog->m_strText;
                                  dialog->EndDialog(IDOK);
                              }
                          });
    std::vector<std::wstring> tabs;
    int lostAfterRestart = -1, lostAfterApply = -1;
    bool stoppedByRestart = false;
    std::string sentByApply;
    bool activeAfterRestart = false, activeAfterApply = false, fixAfterRestart = false, fixAfterApply = false;
    int portAfterRestart = 0, portAfterApply = 0;
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* w)
        {
            auto* dialog = static_cast<CGpsDlg*>(w);
            // Adds what the receiver reads to `got` until `done` holds of it (true) or 10 s passed:
            // the port's bytes reach the receiver's reader later on a busy machine.
            const auto takeUntil = [&](std::string& got, const auto& done)
            {
                return PumpUntil(
                    [&]
                    {
                        got += receiver.Take(0);
                        return done(got);
                    },
                    std::chrono::seconds(10));
            };
            // Reset page (first tab): Restart.
            receiver.Take(0);
            CTestDriver::PressButton(dialog->m_Tab.GetCurrentPage(), IDC_GP_RESTART);
            // A stopping receiver is told to end its binary output.
            std::string sentByRestart;
            stoppedByRestart = takeUntil(sentByRestart, [](const std::string& got)
                                         { return got.find("$JBIN,95,0\r\n") != std::string::npos; });
            lostAfterRestart = hints.lost;
            activeAfterRestart = app->m_GpsEngine.IsActive();
            portAfterRestart = app->m_GpsEngine.GetReceiver()->m_nPort;
            fixAfterRestart = positionArrives();
            // The DGPS page reports the receiver's source and shows its page beside it.
            PumpUntil([&] { return dlgtest::Tabs(*dialog).size() == 6; }, std::chrono::seconds(30));
            tabs = dlgtest::Tabs(*dialog);
            const auto omnistar = std::find(tabs.begin(), tabs.end(), L"OmniStar");
            if (omnistar == tabs.end())
            {
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                return;
            }
            if (!CTestDriver::TapTab(&dialog->m_Tab, static_cast<int>(omnistar - tabs.begin())))
                dialog->m_Tab.SelectPage(static_cast<int>(omnistar - tabs.begin()));
            const int lostBeforeApply = hints.lost;
            CTestDriver::PressButton(dialog->m_Tab.GetCurrentPage(), IDC_OS_APPLY);
            takeUntil(sentByApply,
                      [](const std::string& got)
                      {
                          const size_t frequency = got.find("$JFREQ,");
                          return frequency != std::string::npos &&
                                 got.find("$JBIN,95,0\r\n", frequency) != std::string::npos;
                      });
            lostAfterApply = hints.lost - lostBeforeApply;
            activeAfterApply = app->m_GpsEngine.IsActive();
            portAfterApply = app->m_GpsEngine.GetReceiver()->m_nPort;
            fixAfterApply = positionArrives();
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Reset", L"DGPS", L"OmniStar", L"NMEA", L"Mask", L"Stats"}));
    EXPECT_TRUE(stoppedByRestart) << "Restart did not stop the receiver";
    EXPECT_GE(lostAfterRestart, 1) << "the program did not hear the receiver stop";
    EXPECT_TRUE(activeAfterRestart);
    EXPECT_EQ(portAfterRestart, kPort);
    EXPECT_TRUE(fixAfterRestart);
    EXPECT_EQ(message.Find(L"Changing satellites requires a power cycle"), 0)
        << "Apply did not ask for the power cycle";
    // The receiver was told the satellite (automatic), then stopped and started again.
    const size_t frequency = sentByApply.find("$JFREQ,0.000000,1200");
    EXPECT_NE(frequency, std::string::npos);
    EXPECT_NE(sentByApply.find("$JBIN,95,0\r\n", frequency), std::string::npos)
        << "Apply did not restart the receiver";
    EXPECT_GE(lostAfterApply, 1);
    EXPECT_TRUE(activeAfterApply);
    EXPECT_EQ(portAfterApply, kPort);
    EXPECT_TRUE(fixAfterApply);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    receiver.StopAnswering();
}
