// The GPS engine with a real receiver class on a pseudo-terminal, its records handed to the
// listeners as the main frame does (hints 12, 23 and 24): the Canadian DGPS and WAAS pages of the
// GPS dialog with status replies written by hand, compared byte for byte with the commands their
// buttons send; and an Ashtech capture with binary MCA measurements played into the raw data log.
#include "TestPaths.h"
#include "RecordingRawLogProject.h"
#include "GpsDialogTestUtil.h"
#include "LaserDialogFakes.h"
#include "ProjectRecords.h"
#include "PtyPeer.h"

#include "devices/DgpsPages.h"
#include "devices/GpsDlg.h"
#include "devices/RawDataLogs.h"
#include "res/DevicesRes.h"

#include "core/MessageWindow.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "gps/GPSMessages.h"
#include "gps/GPSSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <tuple>

using namespace dlgtest;

namespace
{
namespace fs = std::filesystem;

void NoPause(int) {}

// The main frame's part: each record the receiver posts is broadcast with its hint, then freed.
class FrameStandIn
{
public:
    FrameStandIn()
    {
        m_Window.Create(
            [](UINT msg, WPARAM w, LPARAM) -> LRESULT
            {
                if (msg == WM_GPS_NEW_DATA)
                {
                    std::unique_ptr<CGPSData> fix(reinterpret_cast<CGPSData*>(w));
                    BroadcastUpdate(12, reinterpret_cast<LPARAM>(fix.get()));
                }
                else if (msg == WM_GPS_RAW_DATA)
                {
                    std::unique_ptr<CGPSDataRaw> raw(reinterpret_cast<CGPSDataRaw*>(w));
                    BroadcastUpdate(23, reinterpret_cast<LPARAM>(raw.get()));
                }
                else if (msg == WM_GPS_EPHEMERIS)
                {
                    std::unique_ptr<CGPSDataEphemeris> e(reinterpret_cast<CGPSDataEphemeris*>(w));
                    BroadcastUpdate(24, reinterpret_cast<LPARAM>(e.get()));
                }
                else if (msg == WM_GPS_RAW_SENTENCE)
                    delete reinterpret_cast<CString*>(w);
                else if (msg == WM_GPS_BINARY)
                    delete reinterpret_cast<CGPSBinaryMessage*>(w);
                return 0;
            });
        GpsSetMainWindow(m_Window.GetSafeHwnd());
    }
    ~FrameStandIn()
    {
        GpsSetMainWindow(nullptr);
        CTestDriver::DispatchPending();
        m_Window.Destroy();
    }
    // Dispatches the thread's messages until pred() holds or the time is up; returns pred().
    template <class P> static bool PumpUntil(P pred, int ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred() && std::chrono::steady_clock::now() < end)
        {
            CTestDriver::DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        CTestDriver::DispatchPending();
        return pred();
    }

private:
    CMessageWindow m_Window;
};

// Counts the fixes that carry a beacon status: a status sentence sent after other bytes tells,
// once its fix arrives, that the receiver has read everything before it.
class BeaconStatusListener : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == 12 && data && reinterpret_cast<const CGPSData*>(data)->m_Status.m_bBeaconValid)
            ++count;
    }
    int count = 0;
};

using devtest::Nmea;

int TabIndex(CGpsDlg& dialog, const wchar_t* title)
{
    for (int i = 0; i < dialog.m_Tab.GetItemCount(); ++i)
        if (TabText(dialog, i) == title)
            return i;
    return -1;
}

void TapTab(CGpsDlg& dialog, int index)
{
    CTestDriver::TapTab(&dialog.m_Tab, index);
    CTestDriver::DispatchPending();
}

class PtyReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        GpsSetSleepHook(&NoPause);
        std::string pattern = (fs::temp_directory_path() / "orva-gpspty-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const char* old = std::getenv("ORVA_ROOT");
        oldRoot = old ? old : "";
        setenv("ORVA_ROOT", root.c_str(), 1);
    }
    void TearDown() override
    {
        engine.Stop();
        engine.SetReceiver(nullptr);
        GpsSetSleepHook(nullptr);
        CTestDriver::Reset();
        if (oldRoot.empty())
            unsetenv("ORVA_ROOT");
        else
            setenv("ORVA_ROOT", oldRoot.c_str(), 1);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The engine's receiver of that name on the pseudo-terminal of the port, started.
    CGPSReceiver* Start(devtest::PtyPeer& pty, int port, const wchar_t* name)
    {
        CGPSReceiver* receiver = engine.FindReceiver(name);
        if (!receiver)
            return nullptr;
        receiver->SetupReceiver(port, 0, 0.0, L"", false);
        engine.SetReceiver(receiver);
        if (!engine.Start())
            return nullptr;
        pty.Take(100); // what the receiver's initialisation sent
        return receiver;
    }

    fs::path root;
    std::string oldRoot;
    FrameStandIn frame;
    CGPSEngine engine;
};
} // namespace

TEST(CdgpsFrequency, TextOfTheEditAsANumber)
{
    const struct
    {
        const wchar_t* text;
        double value;
    } cases[] = {{L"1547.547", 1547.547}, {L"1557.897 MHz", 1557.897}, {L"abc", 0.0}, {L"", 0.0},
                 {L"  1547.646", 1547.646}, {L"-5", -5.0}, {L"nan", 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(CdgpsFrequencyOf(c.text), c.value) << std::wstring(c.text).size();
}

TEST_F(PtyReceiverTest, CanadianDgpsPageFollowsTheReceiver)
{
    devtest::PtyPeer pty(7);
    ASSERT_TRUE(pty.Ok());
    ASSERT_NE(Start(pty, 7, L"MRV4180 TQ"), nullptr);

    std::vector<std::wstring> tabsAfterReport;
    std::string modeCommands, activation, change, noNumber, outOfRange;
    CString before, zeroReported, reported, notCurrent;
    dlgtest::GpsDialogServicesDouble program;
    CGpsDlg dialog(engine, program);
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* dlg)
        {
            // Choosing "Canadian DGPS" on the DGPS page switches the receiver and asks it back.
            const int dgps = TabIndex(dialog, L"DGPS");
            ASSERT_EQ(dgps, 1);
            TapTab(dialog, dgps);
            pty.Take(100);
            CWnd* modePage = dialog.m_Tab.GetCurrentPage();
            ASSERT_TRUE(modePage->GetDlgItem(IDC_DM_CDGPS)->IsWindowVisible());
            CTestDriver::PressButton(modePage, IDC_DM_CDGPS);
            modeCommands = pty.Take(100);
            // The receiver reports its differential source: the CDGPS tab follows the DGPS tab.
            pty.Send("#PSRDIFFSOURCEA,COM2,0,80.0,FINESTEERING,1455,318000.000,00000000,2a3e,2313;"
                     "CDGPS,\"ANY\"*4d2b9aa7\r\n");
            ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return TabIndex(dialog, L"CDGPS") == dgps + 1; }));
            for (int i = 0; i < dialog.m_Tab.GetItemCount(); ++i)
                tabsAfterReport.push_back(TabText(dialog, i));

            // Selected, the page asks for the L-band status.
            TapTab(dialog, dgps + 1);
            activation = pty.Take(100);
            CWnd* page = dialog.m_Tab.GetCurrentPage();
            ASSERT_EQ(page, dialog.m_CdgpsPage.get());
            before = CTestDriver::GetText(page, IDC_CD_CURRENT);
            // A status without a frequency leaves the text; one with a frequency shows it.
            BeaconStatusListener statuses;
            pty.Send(Nmea("GPMSS,40,12,0.0,4800"));
            ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return statuses.count == 1; }));
            zeroReported = CTestDriver::GetText(page, IDC_CD_CURRENT);
            pty.Send(Nmea("GPMSS,48,21,1547.547,4800"));
            ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return statuses.count == 2; }));
            reported = CTestDriver::GetText(page, IDC_CD_CURRENT);
            Snapshot(dlg, "gps_dialog_cdgps.png");

            // "Change Freqency" sends the entry; text that is no number sends 0; beyond
            // 3000 MHz the receiver is not told.
            CTestDriver::SetText(page, IDC_CD_FREQUENCY, L"1557.897");
            CTestDriver::PressButton(page, IDC_CD_CHANGE);
            change = pty.Take(100);
            CTestDriver::SetText(page, IDC_CD_FREQUENCY, L"abc");
            CTestDriver::PressButton(page, IDC_CD_CHANGE);
            noNumber = pty.Take(100);
            CTestDriver::SetText(page, IDC_CD_FREQUENCY, L"3000.5");
            CTestDriver::PressButton(page, IDC_CD_CHANGE);
            outOfRange = pty.Take(100);

            // Another tab current: the page does not follow the fixes.
            TapTab(dialog, TabIndex(dialog, L"Stats"));
            pty.Send(Nmea("GPMSS,48,21,1547.646,4800"));
            ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return statuses.count == 3; }));
            notCurrent = CTestDriver::GetText(page, IDC_CD_CURRENT);
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    dialog.DoModal();

    EXPECT_EQ(modeCommands, "UNDULATION TABLE\r\nDATUM WGS84\r\n"
                            "PSRDIFFSOURCE CDGPS\r\nRTKSOURCE NONE\r\nSBASCONTROL DISABLE AUTO\r\n"
                            "SAVECONFIG\r\n"
                            "LOG COM2 RTKSOURCEA ONCE\r\nLOG COM2 SBASCONTROLA ONCE\r\n"
                            "LOG COM2 PSRDIFFSOURCEA ONCE\r\n");
    EXPECT_EQ(tabsAfterReport, (std::vector<std::wstring>{L"Reset", L"DGPS", L"CDGPS", L"NMEA", L"Mask", L"Stats"}));
    EXPECT_EQ(activation, "LOG OMNIINFOA ONCE\r\nLOG OMNISTATA ONCE\r\nLOG OMNIHPPOSA ONCE\r\n");
    EXPECT_EQ(before, CString(L"..."));
    EXPECT_EQ(zeroReported, CString(L"..."));
    EXPECT_EQ(reported, CString(L"1547.547000"));
    EXPECT_EQ(change, "ASSIGNLBAND CDGPS 1557897 4800\r\nSAVECONFIG\r\n");
    EXPECT_EQ(noNumber, "ASSIGNLBAND CDGPS 0 4800\r\nSAVECONFIG\r\n");
    EXPECT_EQ(outOfRange, "");
    EXPECT_EQ(notCurrent, CString(L"1547.547000"));
}

// The WAAS page of the MRV4180 TQ shows the PRN and the bit error rate of the receiver's own
// replies: the "#WAAS1A" log its query asks for and the "$RD1" status sentence.
TEST_F(PtyReceiverTest, WaasPageShowsTheReceiversReplies)
{
    devtest::PtyPeer pty(7);
    ASSERT_TRUE(pty.Ok());
    ASSERT_NE(Start(pty, 7, L"MRV4180 TQ"), nullptr);

    std::string activation;
    CString prnOfLog, rateAfterLog, prnOfRd1, rateOfRd1;
    dlgtest::GpsDialogServicesDouble program;
    CGpsDlg dialog(engine, program);
    CTestDriver::OnDialog(
        IDD_GPS_DIALOG,
        [&](CWnd* dlg)
        {
            // The receiver reports satellite-based corrections: the WAAS tab follows the DGPS tab.
            const int dgps = TabIndex(dialog, L"DGPS");
            ASSERT_EQ(dgps, 1);
            TapTab(dialog, dgps);
            pty.Take(100);
            pty.Send("#SBASCONTROLA,COM2,0,80.0,FINESTEERING,1455,318000.000,00000000,2a3e,2313;"
                     "ENABLE,AUTO,0,NONE*6a1b2c3d\r\n");
            ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return TabIndex(dialog, L"WAAS") == dgps + 1; }));
            TapTab(dialog, dgps + 1);
            activation = pty.Take(100);
            CWnd* page = dialog.m_Tab.GetCurrentPage();
            ASSERT_EQ(page, dialog.m_WaasPage.get());
            // The answer to "LOG WAAS1A ONCE": the PRN is the log's first data field.
            pty.Send("#WAAS1A,COM2,0,77.5,FINESTEERING,1455,318001.000,00000000,58e4,2313;"
                     "135,0,0,0*1b2c3d4e\r\n");
            ASSERT_TRUE(FrameStandIn::PumpUntil(
                [&] { return CTestDriver::GetText(page, IDC_WA_PRN) != CString(L".."); }));
            prnOfLog = CTestDriver::GetText(page, IDC_WA_PRN);
            rateAfterLog = CTestDriver::GetText(page, IDC_WA_BER);
            // "$RD1": the bit error rate in field 6, the PRN in field 12.
            pty.Send(devtest::Nmea("RD1,318002,1455,1575.4200,1,0.015,47,0,0,0,0,122,1"));
            ASSERT_TRUE(FrameStandIn::PumpUntil(
                [&] { return CTestDriver::GetText(page, IDC_WA_PRN) == CString(L"122"); }));
            prnOfRd1 = CTestDriver::GetText(page, IDC_WA_PRN);
            rateOfRd1 = CTestDriver::GetText(page, IDC_WA_BER);
            Snapshot(dlg, "gps_dialog_waas.png");
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    dialog.DoModal();

    EXPECT_EQ(activation, "LOG WAAS1A ONCE\r\n");
    EXPECT_EQ(prnOfLog, CString(L"135"));
    EXPECT_EQ(rateAfterLog, CString(L"..")) << "the log carries no error rate";
    EXPECT_EQ(prnOfRd1, CString(L"122"));
    EXPECT_EQ(rateOfRd1, CString(L"0.015"));
}

namespace
{
template <class T> T At(const std::string& bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

double BigEndianDouble(const std::string& bytes, size_t offset)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | static_cast<unsigned char>(bytes[offset + i]);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using MarkProject = CRecordingRawLogProject;

class RawEpochCounter : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM) override { count += hint == 23; }
    int count = 0;
};

// One measurement of the capture, read straight from its bytes: the 37 bytes behind the
// 11-byte header hold the PRN in byte 3 and the code time (big-endian double, seconds) at 20.
struct Measurement
{
    int prn;
    double range;
};
} // namespace

TEST_F(PtyReceiverTest, AshtechRawMeasurementsReachTheRawDataLog)
{
    std::string capture = ReadFile(fs::path(ORVA_SHARED_TESTDATA) / "nmea" / "ac12_binary.log");
    if (capture.empty())
        GTEST_SKIP() << "shared test data not found";
    // The capture's comment block goes; the receiver's bytes stay as they are.
    while (!capture.empty() && capture[0] == '#')
        capture.erase(0, capture.find('\n') + 1);
    // Each epoch of this receiver holds three satellites, too few to be posted; a fourth
    // measurement, the epoch's last one copied with satellite 31 and its checksum made again,
    // follows it in the stream sent.
    std::string stream;
    for (size_t from = 0;;)
    {
        const size_t at = capture.find("$PASHR,MCA,", from);
        if (at == std::string::npos)
        {
            stream += capture.substr(from);
            break;
        }
        stream += capture.substr(from, at + 50 - from);
        if (capture[at + 11 + 2] == 0) // the last record of its epoch
        {
            std::string copy = capture.substr(at, 50);
            copy[11 + 36] = static_cast<char>(copy[11 + 36] ^ copy[11 + 3] ^ 31);
            copy[11 + 3] = 31;
            stream += copy;
        }
        from = at + 50;
    }
    // The epochs as the stream carries them: the measurements before each position message.
    std::vector<std::vector<Measurement>> expected(1);
    std::vector<double> epochTimes;
    for (size_t at = 0; (at = stream.find("$PASHR,", at)) != std::string::npos; at += 7)
        if (stream.compare(at + 7, 4, "MCA,") == 0)
            expected.back().push_back({static_cast<unsigned char>(stream[at + 11 + 3]),
                                       BigEndianDouble(stream, at + 11 + 20) * 299792458.0});
        else if (stream.compare(at + 7, 4, "PBN,") == 0)
        {
            const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + at + 11);
            epochTimes.push_back(((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]) * 0.001);
            expected.emplace_back();
        }
    expected.pop_back();
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(expected[0].size(), 4u);

    MarkProject project;
    devtest::PtyPeer pty(9);
    ASSERT_TRUE(pty.Ok());
    CGPSReceiver* receiver = Start(pty, 9, L"Ashtech");
    ASSERT_NE(receiver, nullptr);
    engine.m_bAttachRawData = true;
    std::unique_ptr<CDataLog> log(CreateRawDataLog(receiver, nullptr, project));
    ASSERT_NE(dynamic_cast<CRawDataLog*>(log.get()), nullptr);
    log->SetFilename(L"\\ac12.gpb");
    log->SetLogInterval(1.0);
    log->SetAntennaHeight(1.5);
    log->Enable(true);
    ASSERT_TRUE(log->StartLogging());
    RawEpochCounter epochs;

    // The Log dialog opens before the first epoch and a point is logged after the second.
    BroadcastUpdate(26, 0);
    const size_t second = stream.find("$PASHR,PBN,", stream.find("$PASHR,PBN,") + 1);
    pty.Send(stream.substr(0, second + 70));
    ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return epochs.count == 2; }));
    const LPARAM point = MakePointRecord(2, 7);
    BroadcastUpdate(17, point);
    FreePointRecord(point);
    pty.Send(stream.substr(second + 70));
    BeaconStatusListener statuses;
    pty.Send(Nmea("GPMSS,40,12,300.0,100"));
    ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return statuses.count == 1; }));
    EXPECT_EQ(epochs.count, 4) << "one epoch per position message";
    ASSERT_TRUE(log->StopLogging());

    const std::string gpb = ReadFile(root / "ac12.GPB");
    ASSERT_EQ(gpb.size(), 202 + 4 * (68 + 4 * 44u)) << "header and records only";
    EXPECT_EQ(At<std::uint16_t>(gpb, 0), 202);
    EXPECT_EQ(At<float>(gpb, 2), 1.01f);
    EXPECT_EQ(At<float>(gpb, 20), 1.0f);
    for (size_t e = 0; e < 4; ++e)
    {
        const size_t at = 202 + e * (68 + 4 * 44);
        EXPECT_EQ(At<std::uint16_t>(gpb, at), 68) << e;
        EXPECT_EQ(gpb[at + 2], 4) << e;
        EXPECT_EQ(gpb[at + 3], e < 2 ? 1 : 3) << "after the point, outside a site: " << e;
        EXPECT_EQ(At<float>(gpb, at + 4), 1.5f);
        // gpsd's reading of the receiver's own position sentences, within a metre or so.
        EXPECT_NEAR(At<double>(gpb, at + 8), 20.629335, 2e-5) << e;
        EXPECT_NEAR(At<double>(gpb, at + 16), -87.067895, 2e-5) << e;
        EXPECT_EQ(At<double>(gpb, at + 28), epochTimes[e]) << e;
        EXPECT_GT(At<std::uint16_t>(gpb, at + 60), 1400) << "the week of the device clock";
        for (size_t s = 0; s < 4; ++s)
        {
            const size_t r = at + 68 + s * 44;
            EXPECT_EQ(At<std::uint16_t>(gpb, r), 44);
            EXPECT_EQ(static_cast<unsigned char>(gpb[r + 2]), expected[e][s].prn) << e << " " << s;
            EXPECT_EQ(At<double>(gpb, r + 4), expected[e][s].range) << e << " " << s;
        }
    }
    // The hand-read first measurement: satellite 28, 0.07313617812368223 s.
    EXPECT_EQ(expected[0][0].prn, 28);
    EXPECT_NEAR(expected[0][0].range, 21925674.608, 1e-3);

    // The site mark carries the time of week of the last epoch before the point.
    char line[96];
    std::snprintf(line, sizeof line, "STA: *%d*#T2*1.500000*POINT*7\r\n", static_cast<int>(epochTimes[1]));
    EXPECT_EQ(ReadFile(root / "ac12.STA"), line);
    ASSERT_EQ(project.marks.size(), 1u);
    EXPECT_EQ(std::get<0>(project.marks[0]), L"T");
    EXPECT_EQ(std::get<1>(project.marks[0]), 2u);
    EXPECT_EQ(std::get<2>(project.marks[0]), 7u);
    EXPECT_EQ(std::get<3>(project.marks[0]), static_cast<DWORD>(epochTimes[1]));

    // A new session of the same log (a new log object, as after an interval change) continues
    // the files: everything logged before stays in front, and no second header is written.
    const std::string sta = ReadFile(root / "ac12.STA"), epp = ReadFile(root / "ac12.EPP");
    std::unique_ptr<CDataLog> again(CreateRawDataLog(receiver, nullptr, project));
    again->SetFilename(L"\\ac12.gpb");
    again->SetLogInterval(1.0);
    again->Enable(true);
    ASSERT_TRUE(again->StartLogging());
    ASSERT_TRUE(again->StopLogging());
    EXPECT_TRUE(ReadFile(root / "ac12.GPB") == gpb) << "the earlier session's log was emptied";
    EXPECT_EQ(ReadFile(root / "ac12.STA"), sta);
    EXPECT_EQ(ReadFile(root / "ac12.EPP"), epp);
}

TEST_F(PtyReceiverTest, AshtechEpochsOfThreeSatellitesAreNotLogged)
{
    std::string capture = ReadFile(fs::path(ORVA_SHARED_TESTDATA) / "nmea" / "ac12_binary.log");
    if (capture.empty())
        GTEST_SKIP() << "shared test data not found";
    devtest::PtyPeer pty(10);
    ASSERT_TRUE(pty.Ok());
    CGPSReceiver* receiver = Start(pty, 10, L"Ashtech");
    ASSERT_NE(receiver, nullptr);
    engine.m_bAttachRawData = true;
    MarkProject project;
    std::unique_ptr<CDataLog> log(CreateRawDataLog(receiver, nullptr, project));
    log->SetFilename(L"\\plain.gpb");
    log->Enable(true);
    ASSERT_TRUE(log->StartLogging());
    RawEpochCounter epochs;
    BeaconStatusListener statuses;
    pty.Send(capture + Nmea("GPMSS,40,12,300.0,100"));
    // The status sentence behind the capture arrives once everything before it was read.
    ASSERT_TRUE(FrameStandIn::PumpUntil([&] { return statuses.count == 1; }));
    engine.Stop();
    EXPECT_EQ(receiver->m_nBinaryMessages, 16);
    EXPECT_EQ(receiver->m_nBadBinaryMessages, 0) << "12 MCA and 4 PBN, all with good checksums";
    EXPECT_EQ(epochs.count, 0);
    ASSERT_TRUE(log->StopLogging());
    EXPECT_EQ(ReadFile(root / "plain.GPB").size(), 202u);
}
