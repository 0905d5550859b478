// Roads of the user with a receiver on a serial port: the real program with its real GPS engine
// reads the receiver, which is a pseudo-terminal driven by the test.
// - Post-processing logging of receivers that send binary output: the log beside the project gets
//   every binary message the receiver sent, byte for byte, in the order sent.
// - The GPS dialog's Restart (Reset page) and OmniStar Apply restart the receiver: the engine stops
//   and starts again on the same port and the receiver's data reaches the program again.
// - The receiver's answers to the status queries of the OmniStar and WAAS pages reach those pages.
// (The GPS classes name the signal codes as the project records do, so this file includes no
// project header.)
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "shell/ShellHints.h"

#include "devices/GpsDlg.h"
#include "devices/tests/GpsDialogTestUtil.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CGPSData.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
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

    // On the GPS dialog: opens its Settings page as the user taps its tab, and waits until the
    // page has asked the receiver for its parameters. The page, or nullptr (and the dialog
    // cancelled) when the dialog has no Settings tab; queried says whether the query went out.
    CWnd* OpenSettingsPage(CWnd* w, bool& queried)
    {
        auto* dialog = static_cast<CGpsDlg*>(w);
        const std::vector<std::wstring> tabs = dlgtest::Tabs(*dialog);
        const auto at = std::find(tabs.begin(), tabs.end(), L"Settings");
        if (at == tabs.end())
        {
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
            return nullptr;
        }
        receiver.Take(0);
        if (!CTestDriver::TapTab(&dialog->m_Tab, static_cast<int>(at - tabs.begin())))
            dialog->m_Tab.SelectPage(static_cast<int>(at - tabs.begin()));
        CTestDriver::DispatchPending();
        std::string sent;
        queried = PumpUntil(
            [&]
            {
                sent += receiver.Take(0);
                return sent.find("$PASHQ,PAR\r\n") != std::string::npos;
            },
            std::chrono::seconds(30));
        return dialog->m_Tab.GetCurrentPage();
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

// A restart of the receiver while the raw-data log runs (every restart takes this road: a resume,
// a laser on the shared port, Restart, new settings) switches its raw output off and on again, and
// the log keeps growing with what the receiver sends after it. Of the points logged then, only
// the one logged at the receiver's position files a post-processing mark in the project: a laser
// point and a moved vertex do not.
TEST_F(BinaryRawLog, RawOutputComesBackAfterARestartAndOnlyReceiverPointsAreMarked)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"Zelkor Vundra3", L"rawrestart.udf"));
    const std::string log = StartLog(L"rawrestart.axs");
    EXPECT_NE(receiver.Take(500).find("$JBIN,95,1\r\n"), std::string::npos);
    std::string sent;
    const auto sendBlocks = [&](unsigned from, unsigned to)
    {
        for (unsigned i = from; i < to; ++i)
        {
            const std::string block = VundraBlock95(i);
            receiver.Send(block);
            sent += block;
            ASSERT_TRUE(
                PumpUntil([&] { return ReadBytes(log).size() >= sent.size(); }, std::chrono::seconds(30)))
                << "the log holds " << ReadBytes(log).size() << " of the " << sent.size() << " bytes sent";
        }
    };
    ASSERT_NO_FATAL_FAILURE(sendBlocks(0, 4));
    ASSERT_TRUE(app->ActivateGpsReceiver());
    std::string told;
    EXPECT_TRUE(PumpUntil(
        [&]
        {
            told += receiver.Take(0);
            const size_t off = told.find("$JBIN,95,0\r\n");
            return off != std::string::npos && told.find("$JBIN,95,1\r\n", off) != std::string::npos;
        },
        std::chrono::seconds(30)))
        << "the receiver was not told to send its raw output again: " << told;
    EXPECT_TRUE(app->IsRawDataLogOpen());
    ASSERT_NO_FATAL_FAILURE(sendBlocks(4, 8));
    CTestDriver::DispatchPending();
    EXPECT_TRUE(ReadBytes(log) == sent) << "the log differs from the receiver's output";

    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    const double rad = 3.14159265358979323846 / 180.0;
    const auto logPoint = [&](double lat, int quality) -> CUdfPointRecord*
    {
        auto* post = new CUdfFeatureRecord;
        post->m_strName = L"Post";
        post->m_nKind = UDF_KIND_POINT;
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        CUdfPointRecord* point =
            app->LogPointToFeature(post, lat * rad, -122.33 * rad, 50.0, 0, L"", 0, 1, quality, true, true, 0, 0);
        doc->m_LogTarget.Reset();
        return point;
    };
    // At the receiver's position (a GPS fix): one mark, under the point's ids.
    CUdfPointRecord* gps = logPoint(47.6, 1);
    ASSERT_NE(gps, nullptr);
    const std::pair<std::uint32_t, std::uint32_t> gpsIds{gps->GetFeatureId(), gps->m_nPointId};
    ASSERT_EQ(doc->m_RawDataMarks.size(), 1u);
    EXPECT_EQ(doc->m_RawDataMarks.begin()->second, gpsIds);
    // A laser target (a calculated position) and a vertex moved with the stylus: no mark. (The
    // log's marks carry the time of its last time message, none here: another mark would take
    // the first one's place under other ids.)
    ASSERT_NE(logPoint(47.601, 3), nullptr);
    ASSERT_TRUE(app->RelocatePoint(gps, 47.602 * rad, -122.33 * rad, 50.0, 0, 0, 4));
    ASSERT_EQ(doc->m_RawDataMarks.size(), 1u);
    EXPECT_EQ(doc->m_RawDataMarks.begin()->second, gpsIds);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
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

namespace
{
// The receiver on the pseudo-terminal answering the status queries of the GPS dialog's pages.
class ReceiverStatusPages : public BinaryRawLog
{
protected:
    // Opens the GPS dialog from the program's menu, taps the DGPS tab, waits for the tab of the
    // correction source the receiver reports, taps it and hands its page to `read`, which plays
    // what it needs and waits for it; `tabs` gets the dialog's tabs then.
    void OnSourcePage(const wchar_t* source, std::vector<std::wstring>& tabs,
                      const std::function<void(CWnd*)>& read)
    {
        CTestDriver::OnDialog(IDD_GPS_DIALOG,
                              [&](CWnd* w)
                              {
                                  auto* dialog = static_cast<CGpsDlg*>(w);
                                  const auto index = [&](const wchar_t* title)
                                  {
                                      const std::vector<std::wstring> now = dlgtest::Tabs(*dialog);
                                      const auto at = std::find(now.begin(), now.end(), title);
                                      return at == now.end() ? -1 : static_cast<int>(at - now.begin());
                                  };
                                  const auto tap = [&](int i)
                                  {
                                      if (!CTestDriver::TapTab(&dialog->m_Tab, i))
                                          dialog->m_Tab.SelectPage(i);
                                      CTestDriver::DispatchPending();
                                  };
                                  tap(index(L"DGPS"));
                                  if (PumpUntil([&] { return index(source) >= 0; }, std::chrono::seconds(30)))
                                  {
                                      tabs = dlgtest::Tabs(*dialog);
                                      tap(index(source));
                                      read(dialog->m_Tab.GetCurrentPage());
                                      const std::wstring name(source);
                                      std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
                                      CTestDriver::SaveSnapshot(
                                          w, (std::string(ORVA_SNAPSHOT_DIR) + "/gps_replies_" +
                                              std::string(name.begin(), name.end()) + ".png")
                                                 .c_str());
                                  }
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    }
};

const int kOmniStarTexts[] = {IDC_OS_UNIT,      IDC_OS_STATES,   IDC_OS_DATES,      IDC_OS_STRENGTH,
                              IDC_OS_FREQUENCY, IDC_OS_SAT_NAME, IDC_OS_ERROR_RATE, IDC_OS_AZIMUTH,
                              IDC_OS_ELEVATION, IDC_OS_MODE,     IDC_OS_AREA,       IDC_OS_LATITUDE,
                              IDC_OS_LONGITUDE};

// The OmniStar page's status texts as its controls show them, by control id.
std::map<int, std::wstring> OmniStarTexts(CWnd* page)
{
    std::map<int, std::wstring> texts;
    for (int id : kOmniStarTexts)
        texts[id] = CTestDriver::GetText(page, id).Str();
    return texts;
}
} // namespace

// A Vundra3 answers the OmniStar page's queries with "$>JI", "$>JGEO" and "$>JSHOW" and, once the
// page asks for its status messages, "$RD1"; with satellite-based corrections the WAAS page shows
// the "$RD1" of the receiver. Every field the pages read comes from these bytes.
TEST_F(ReceiverStatusPages, Vundra3RepliesReachTheOmniStarAndWaasPages)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"Zelkor Vundra3", L"vundra-status.udf"));
    const std::string rd1 = devtest::Nmea("RD1,318002,1455,1557.8450,1,0.015,47,0,0,0,0,122,1");
    receiver.Answer({{"$JSHOW\r\n", "$>JSHOW,DIFF,LBAND\r\n$>JSHOW,FREQ,0.0\r\n"},
                     {"$JI\r\n", devtest::Nmea(">JI,311100,1,7,26022003,01/06/2004,12/31/2029,6.0Hx,51")},
                     {"$JGEO\r\n", devtest::Nmea(">JGEO,Sent=1557.8450,Used=1557.8450,PRN=0,Lon=-101,El=38.2,"
                                                 "AZ=199.4,0")},
                     {"$JASC,D1,1\r\n", rd1}});
    std::vector<std::wstring> tabs;
    std::map<int, std::wstring> omnistar;
    OnSourcePage(L"OmniStar", tabs,
                 [&](CWnd* page)
                 {
                     PumpUntil(
                         [&]
                         {
                             omnistar = OmniStarTexts(page);
                             return std::none_of(omnistar.begin(), omnistar.end(),
                                                 [](const auto& t) { return t.second == L".."; });
                         },
                         std::chrono::seconds(30));
                 });
    EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Reset", L"DGPS", L"OmniStar", L"NMEA", L"Mask", L"Stats"}));
    const std::map<int, std::wstring> expected = {
        {IDC_OS_UNIT, L"311100"},         // "$>JI" field 2
        {IDC_OS_STATES, L"01/06/2004"},   // field 6
        {IDC_OS_DATES, L"12/31/2029"},    // field 7
        {IDC_OS_FREQUENCY, L"1557.8450"}, // "$>JGEO" field 3 after "="
        {IDC_OS_ELEVATION, L"El=38.2"},   // field 6
        {IDC_OS_AZIMUTH, L"AZ=199.4"},    // field 7
        // 1557.845 MHz at longitude -101 (field 5) is MSV-E of the satellite table.
        {IDC_OS_SAT_NAME, L"MSV-E"},
        {IDC_OS_AREA, L"Eastern U.S."},
        {IDC_OS_LONGITUDE, L"-88"},
        {IDC_OS_LATITUDE, L"45"},
        {IDC_OS_ERROR_RATE, L"0.015"}, // "$RD1" field 6
        {IDC_OS_STRENGTH, L"47"},      // field 7
        {IDC_OS_MODE, L"AUTO"},        // "$>JSHOW,FREQ" of 0: automatic
    };
    EXPECT_EQ(omnistar, expected);

    // The receiver now reports WAAS: the WAAS page shows the bit error rate (field 6) and the PRN
    // (field 12) of its "$RD1".
    receiver.StopAnswering();
    receiver.Answer({{"$JSHOW\r\n", "$>JSHOW,DIFF,WAAS\r\n"}, {"$JASC,D1,1\r\n", rd1}});
    CString prn, rate;
    OnSourcePage(L"WAAS", tabs,
                 [&](CWnd* page)
                 {
                     PumpUntil(
                         [&]
                         {
                             prn = CTestDriver::GetText(page, IDC_WA_PRN);
                             rate = CTestDriver::GetText(page, IDC_WA_BER);
                             return prn != CString(L"..") && rate != CString(L"..");
                         },
                         std::chrono::seconds(30));
                 });
    EXPECT_EQ(tabs, (std::vector<std::wstring>{L"Reset", L"DGPS", L"WAAS", L"NMEA", L"Mask", L"Stats"}));
    EXPECT_EQ(prn, CString(L"122"));
    EXPECT_EQ(rate, CString(L"0.015"));
    receiver.StopAnswering();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The MRV4180 TQ answers the OmniStar page's queries with its "#OMNIINFOA", "#OMNISTATA" and
// "#OMNIHPPOSA" logs, which the library passes on as "$OMNII", "$OMNIS" and "$OMNIP" texts.
TEST_F(ReceiverStatusPages, Mrv4180LogsReachTheOmniStarPage)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"MRV4180 TQ", L"mrv-status.udf"));
    // The receiver's answers to the queries of the DGPS page (its correction source: OmniStar)
    // and of the OmniStar page.
    const std::string header = "COM2,0,80.0,FINESTEERING,1455,318000.000,00000000,2a3e,2313;";
    receiver.Answer(
        {{"LOG COM2 RTKSOURCEA ONCE\r\n", "#RTKSOURCEA," + header + "OMNISTAR,\"ANY\"*3c4d5e6f\r\n"},
         {"LOG OMNIINFOA ONCE\r\n",
          "#OMNIINFOA," + header + "1557845,0,0,0,12345,FIXEDTIME,2350,0,FIXEDTIME,2400,259200*4d2b9aa7\r\n"},
         {"LOG OMNISTATA ONCE\r\n", "#OMNISTATA," + header + "LOCKED,43,0,0*1a2b3c4d\r\n"},
         {"LOG OMNIHPPOSA ONCE\r\n",
          "#OMNIHPPOSA," + header + "SOL_COMPUTED,OMNISTAR_HP,0,-101,38,12.5*5e6f7a8b\r\n"}});
    std::vector<std::wstring> tabs;
    std::map<int, std::wstring> omnistar;
    OnSourcePage(L"OmniStar", tabs,
                 [&](CWnd* page)
                 {
                     PumpUntil(
                         [&]
                         {
                             omnistar = OmniStarTexts(page);
                             return omnistar[IDC_OS_SAT_NAME] != L"..";
                         },
                         std::chrono::seconds(30));
                 });
    receiver.StopAnswering();
    // Before the page: the receiver reported its correction source, OmniStar.
    ASSERT_EQ(tabs, (std::vector<std::wstring>{L"Reset", L"DGPS", L"OmniStar", L"NMEA", L"Mask", L"Stats"}));
    // Subscription dates: GPS week 2400 and 259200 s is 7 January 2026, week 2350 and 0 s is
    // 19 January 2025 (Python's datetime from 6 January 1980).
    const std::map<int, std::wstring> expected = {
        {IDC_OS_FREQUENCY, L"1557.845000"},               // "$OMNII" field 2, kHz shown in MHz
        {IDC_OS_UNIT, L"12345"},                          // field 6
        {IDC_OS_STATES, L"HP:Fixed Exp.\nVB:Fixed Exp."}, // fields 10 and 7
        {IDC_OS_DATES, L"HP:1/7/2026\nVB:1/19/2025"},     // fields 11-12 and 8-9
        {IDC_OS_STRENGTH, L"43dB-Hz"},                    // "$OMNIS" field 3
        {IDC_OS_ELEVATION, L"El=38"},                     // "$OMNIP" field 6
        // The satellite at longitude -101 (field 5) on 1557.845 MHz is MSV-E, whose area replaces
        // the latitude and longitude of fields 4 and 5.
        {IDC_OS_SAT_NAME, L"MSV-E"},
        {IDC_OS_AREA, L"Eastern U.S."},
        {IDC_OS_LONGITUDE, L"-88"},
        {IDC_OS_LATITUDE, L"45"},
        // Nothing of these logs gives them.
        {IDC_OS_ERROR_RATE, L".."},
        {IDC_OS_AZIMUTH, L".."},
        {IDC_OS_MODE, L".."},
    };
    EXPECT_EQ(omnistar, expected);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

namespace
{
// Answers the program's file dialog: notes the folder it opened in, then saves under `name`
// there.
void SaveInTheFileDialog(const wchar_t* name, CString& openedIn)
{
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [name, &openedIn](CWnd* w)
                          {
                              if (auto* dialog = dynamic_cast<CFileDialogCE2*>(w))
                                  openedIn = dialog->m_strFolder;
                              CTestDriver::SetText(w, IDC_FILE_NAME, name);
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
}

std::string WithoutLineEnds(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
               text.end());
    return text;
}
} // namespace

// COM View on the GPS dialog's Reset page captures what the receiver sends; Save asks for the file
// in the program's data folder and writes the capture there.
TEST_F(BinaryRawLog, ComViewSavesTheCaptureInTheDataFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"Ashtech", L"comview.udf"));
    const std::string gga =
        devtest::Nmea("GPGGA,120000.00,4736.0000,N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,");
    CString openedIn;
    SaveInTheFileDialog(L"capture.log", openedIn);
    CTestDriver::OnDialog(IDD_GPS_PORT,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_GC_CAPTURE);
                              receiver.Send(gga + gga);
                              // Both sentences in the capture (the count is of characters).
                              const int both = static_cast<int>(WithoutLineEnds(gga + gga).size());
                              PumpUntil([&] { return _wtoi(CTestDriver::GetText(w, IDC_GC_COUNT)) >= both; },
                                        std::chrono::seconds(30));
                              CTestDriver::PressButton(w, IDC_GC_STOP);
                              CTestDriver::PressButton(w, IDC_GC_SAVE);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_GPS_DIALOG,
                          [](CWnd* w)
                          {
                              auto* dialog = static_cast<CGpsDlg*>(w);
                              CTestDriver::PressButton(dialog->m_Tab.GetCurrentPage(), IDC_GP_COM_VIEW);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    EXPECT_EQ(openedIn.Str(), app->m_DataFolder.Str());
    EXPECT_EQ(WithoutLineEnds(ReadBytes(HostPath(app->m_DataFolder + L"capture.log"))),
              WithoutLineEnds(gga + gga));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// File > "Log the raw GPS records to a file" asks for the file in the data folder ("RawData.log"
// proposed); from then on the receiver's bytes go to that file as they come, until the command is
// chosen again.
TEST_F(BinaryRawLog, RawGpsLogCommandWritesTheReceiversBytesInTheDataFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"Ashtech", L"rawgps.udf"));
    CString openedIn, proposed;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              if (auto* dialog = dynamic_cast<CFileDialogCE2*>(w))
                                  openedIn = dialog->m_strFolder;
                              proposed = CTestDriver::GetText(w, IDC_FILE_NAME);
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RAW_GPS_LOG, 0);
    EXPECT_EQ(openedIn.Str(), app->m_DataFolder.Str());
    EXPECT_EQ(proposed, CString(L"RawData.log"));
    const std::string log = HostPath(app->m_DataFolder + L"RawData.log");
    // Bytes as a receiver sends them, binary ones included.
    const std::string sent =
        devtest::Nmea("GPGGA,120000.00,4736.0000,N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,") +
        VundraBlock95(3);
    receiver.Send(sent);
    EXPECT_TRUE(PumpUntil([&] { return ReadBytes(log).size() >= sent.size(); }, std::chrono::seconds(30)));
    CTestDriver::DispatchPending();
    EXPECT_TRUE(ReadBytes(log) == sent) << "the file differs from the receiver's bytes";
    // Chosen again: logging ends, and the program says so.
    AnswerMessage(L"Raw data not logged anymore.", IDOK);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RAW_GPS_LOG, 0);
    EXPECT_FALSE(app->m_GpsEngine.m_bCaptureRaw);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The GPS dialog's Settings page of a CSI that sends positions but leaves the settings query
// unanswered: every value stays "..." while the fixes come (none is a save-at-power-off answer).
TEST_F(BinaryRawLog, SettingsPageShowsOnlyWhatTheReceiverAnswered)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"CSI", L"settings-page.udf"));
    HintCounter hints;
    const std::string gga =
        devtest::Nmea("GPGGA,120000.00,4736.0000,N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,");
    const int ids[] = {IDC_GP_PMD, IDC_GP_ALT, IDC_GP_PDP, IDC_GP_HDP, IDC_GP_VDP, IDC_GP_PEM, IDC_GP_SAV};
    bool queried = false, found = false;
    std::map<int, std::wstring> unanswered;
    CTestDriver::OnDialog(IDD_GPS_DIALOG,
                          [&](CWnd* w)
                          {
                              CWnd* page = OpenSettingsPage(w, queried);
                              found = page != nullptr;
                              if (!found)
                                  return;
                              // Positions, and no answer to the query.
                              for (int i = 0; i < 3; ++i)
                              {
                                  const int before = hints.positions;
                                  receiver.Send(gga);
                                  PumpUntil([&] { return hints.positions > before; },
                                            std::chrono::seconds(30));
                              }
                              for (int id : ids)
                                  unanswered[id] = CTestDriver::GetText(page, id).Str();
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    ASSERT_TRUE(found) << "no Settings tab";
    EXPECT_TRUE(queried) << "the page did not query the receiver";
    EXPECT_GE(hints.positions, 3);
    for (int id : ids)
        EXPECT_EQ(unanswered[id], L"...") << "control " << id;
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The same page while the receiver answers the settings query: the answers are lines of their
// own without a "$" ("PMD:", "PEM:", "PER:"), and each value shows on the page. The second
// answers come with line feeds alone as line ends, as some receivers send them.
TEST_F(BinaryRawLog, SettingsPageShowsTheReceiversAnswers)
{
    ASSERT_NO_FATAL_FAILURE(StartWithReceiver(L"CSI", L"settings-answers.udf"));
    const int ids[] = {IDC_GP_PMD, IDC_GP_ALT, IDC_GP_PDP, IDC_GP_HDP,
                       IDC_GP_VDP, IDC_GP_PEM, IDC_GP_SAV, IDC_GP_PER};
    const struct
    {
        std::string answers;
        std::vector<std::wstring> shown; // in the order of ids
    } rounds[] = {
        {"PMD:01 ALT:+0120.5 PDP:40 HDP:04 VDP:04\r\nPEM:10 SAV:Y\r\nPER:001.00\r\n",
         {L"01", L"+120.50", L"40", L"04", L"04", L"10", L"ON", L"001.0"}},
        {"PMD:02 ALT:-0013.25 PDP:30 HDP:06 VDP:05\nPEM:15 SAV:N\nPER:002.50\n",
         {L"02", L"-13.25", L"30", L"06", L"05", L"15", L"OFF", L"002.5"}},
    };
    bool queried = false, found = false;
    std::vector<std::vector<std::wstring>> seen;
    CTestDriver::OnDialog(IDD_GPS_DIALOG,
                          [&](CWnd* w)
                          {
                              CWnd* page = OpenSettingsPage(w, queried);
                              found = page != nullptr;
                              if (!found)
                                  return;
                              const auto shown = [&]
                              {
                                  std::vector<std::wstring> texts;
                                  for (int id : ids)
                                      texts.push_back(CTestDriver::GetText(page, id).Str());
                                  return texts;
                              };
                              for (const auto& round : rounds)
                              {
                                  receiver.Send(round.answers);
                                  PumpUntil([&] { return shown() == round.shown; }, std::chrono::seconds(30));
                                  seen.push_back(shown());
                              }
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    ASSERT_TRUE(found) << "no Settings tab";
    EXPECT_TRUE(queried) << "the page did not query the receiver";
    ASSERT_EQ(seen.size(), std::size(rounds));
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t k = 0; k < std::size(ids); ++k)
            EXPECT_EQ(seen[i][k], rounds[i].shown[k]) << "round " << i << ", control " << ids[k];
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
