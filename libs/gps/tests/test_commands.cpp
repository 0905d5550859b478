// Vendor command sets: the exact bytes each receiver class writes to its port (captured from a
// pseudo-terminal) and the pause that follows each command.
#include "GpsTestUtil.h"

#include "gps/CAshtech.h"
#include "gps/CHalvern.h"
#include "gps/CLeica.h"
#include "gps/CSirf.h"
#include "gps/CStarlink.h"
#include "gps/CZelkor.h"
#include "gps/CZelkorVundra3.h"
#include "gps/Cmrv4180tq.h"
#include "gps/GPSSupport.h"

#include <cstdio>
#include <functional>
#include <poll.h>

using namespace gpstest;

namespace
{
using Trace = std::vector<std::pair<std::string, int>>; // bytes written, then the pause (ms)

// RecordPause is installed as a plain function with no context argument, so it reaches the
// terminal and the current trace through these two globals. SetUp sets g_pty for a whole test; Run
// sets g_trace only while an operation is being recorded.
Pty* g_pty = nullptr;
Trace* g_trace = nullptr;

// Written by the test on the port's side of the terminal: writes into one terminal keep their
// order, so what the master reads up to the mark is exactly what the receiver wrote before it,
// however late the terminal hands the bytes over.
const std::string kMark("\0\xFFmark\xFF\0", 8);

// Marks the stream and returns what the receiver wrote since the last mark.
std::string ReadToMark()
{
    // A failed write returns a text that no expected trace contains, so the comparison fails at
    // once instead of waiting for a mark that cannot arrive.
    if (!g_pty->WriteAsPort(kMark))
        return "<mark not written>";
    std::string out;
    // One deadline covers the whole read, however many pieces the bytes arrive in.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t at;
    // The whole buffer is searched on each pass, because one read may end in the middle of the
    // mark.
    while ((at = out.find(kMark)) == std::string::npos)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return out + "<no mark>";
        pollfd p{g_pty->Master(), POLLIN, 0};
        // A poll without input goes back to the loop head, where the remaining time is worked out
        // again and decides when to give up.
        if (poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN))
            continue;
        char buf[4096];
        const ssize_t n = ::read(g_pty->Master(), buf, sizeof(buf));
        // Appending by length keeps zero bytes, which occur in the mark and in the binary
        // commands.
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
    }
    return out.erase(at, kMark.size());
}

// Sleep hook: ties the bytes written since the previous pause to the pause now asked for. Two
// pauses in a row therefore give an entry with an empty string, such as {"", 3000}, and two writes
// with no pause between them share one entry.
void RecordPause(int ms)
{
    g_trace->emplace_back(ReadToMark(), ms);
}

// The checksum is the XOR of the characters between "$" and "*", as two upper-case hex digits. For
// "PSRF103,00,00,02,01" it is 0x26, so the result ends in "*26\r\n".
std::string Sum(const std::string& body) // "$body*hh\r\n" with the NMEA checksum
{
    unsigned x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    // Room for "*", two digits, CR, LF and the terminating zero; x stays within 0xFF because only
    // unsigned bytes go into it.
    char cs[8];
    std::snprintf(cs, sizeof(cs), "*%02X\r\n", x);
    return "$" + body + cs;
}

// Takes ints so that values above 0x7F can be listed without a cast, and builds the string byte by
// byte because a plain literal would end at its first zero.
std::string Hex(const std::vector<int>& bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

struct Row
{
    const char* name;
    std::function<void(CGPSReceiver&)> op;
    Trace expected;
};

// Gives the case table one function type for all receiver classes, so a row can name its class and
// still get a new object for its run.
template <class T> std::unique_ptr<CGPSReceiver> Make()
{
    return std::make_unique<T>();
}

// Shared by the setup and reset cases of this receiver: GGA, GSA, GSV and VTG are logged once a
// second and the rest are unlogged. The double spaces are part of the bytes compared.
const Trace kMrvDefaultNmea = {{"LOG  GPGGA ONTIME 1 0 NOHOLD\r\n", 200},
                               {"UNLOG  GPGGALONG\r\n", 200},
                               {"UNLOG  GPGGARTK\r\n", 200},
                               {"UNLOG  GPGLL\r\n", 200},
                               {"UNLOG  GPGRS\r\n", 200},
                               {"LOG  GPGSA ONTIME 1 0 NOHOLD\r\n", 200},
                               {"UNLOG  GPGST\r\n", 200},
                               {"LOG  GPGSV ONTIME 1 0 NOHOLD\r\n", 200},
                               {"UNLOG  GPRMB\r\n", 200},
                               {"UNLOG  GPRMC\r\n", 200},
                               {"LOG  GPVTG ONTIME 1 0 NOHOLD\r\n", 200},
                               {"UNLOG  GPZDA\r\n", 200},
                               {"UNLOG  GPALM\r\n", 200}};

// Joins traces in the order given, so a shared sequence can follow the commands peculiar to one
// case.
Trace Concat(std::initializer_list<Trace> parts)
{
    Trace t;
    for (const Trace& p : parts)
        t.insert(t.end(), p.begin(), p.end());
    return t;
}

// Expected for the plain NMEA setup and again as the tail of the differential-source and Holux
// reset cases, so a change here alters all three.
const Trace kSirfDefault = {{Sum("PSRF103,00,00,02,01"), 400}, {Sum("PSRF103,02,00,02,01"), 400},
                            {Sum("PSRF103,05,00,02,01"), 400}, {Sum("PSRF103,03,00,02,01"), 400},
                            {Sum("PSRF103,04,00,00,01"), 400}, {Sum("PSRF103,01,00,00,01"), 400}};
// A 32-byte binary message, expected in both the SiRF differential-source case and the Holux
// reset.
const std::string kSirfToNmea9600 =
    Hex({0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0,
         0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0x25, 0x80, 0x01, 0x28, 0xB0, 0xB3});

// Connects a receiver to a pseudo-terminal and records its writes and pauses. The receiver's port
// is a static member shared by all receiver objects, so it has to be closed between receivers as
// well as between tests.
class CommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The number has to be the port number that Run and the tests pass to SetupReceiver.
        m_Pty = std::make_unique<Pty>(7);
        ASSERT_TRUE(m_Pty->Ok());
        g_pty = m_Pty.get();
        // A global that outlives any one receiver; the "$JBIN,95,0.2" commands expected below rest
        // on this value.
        g_dVundra3RawInterval = 0.2;
    }
    void TearDown() override
    {
        // Run removes the hook itself; this covers a test left early, whose hook would otherwise
        // go on using a terminal and trace that are gone.
        GpsSetSleepHook(nullptr);
        CGPSReceiver::m_Port.Close();
        g_pty = nullptr;
    }
    // Runs the operation on a receiver whose port is the pty and returns what it wrote.
    Trace Run(CGPSReceiver& r, const std::function<void(CGPSReceiver&)>& op)
    {
        // Sets up and opens the port before recording, then collects one entry for each pause. The
        // caller closes the port afterwards.
        r.SetupReceiver(7, 0, 0, L"", false);
        r.m_nBaudRate = 9600;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a Trace.
        EXPECT_TRUE(r.OpenPort());
        // Throws away whatever opening the port wrote, so the trace begins with the operation
        // itself.
        ReadToMark();
        Trace trace;
        g_trace = &trace;
        // Installed only after g_trace points at the local trace, and removed before that pointer
        // is cleared, since RecordPause uses it unchecked.
        GpsSetSleepHook(&RecordPause);
        op(r);
        GpsSetSleepHook(nullptr);
        // Bytes written after the last pause have no hook call to collect them; they become an
        // entry with pause 0, as for the keep-alive "QNV Orva\r\n".
        const std::string rest = ReadToMark();
        if (!rest.empty())
            trace.emplace_back(rest, 0);
        g_trace = nullptr;
        return trace;
    }

    // Declared before the terminal, so it is destroyed after it.
    TempDeviceRoot m_Root;
    std::unique_ptr<Pty> m_Pty;
};

// Turns a trace into text, one line per entry, so that a failed comparison can be read even for
// binary commands. {"QNV Orva\r\n", 0} shows its line end as escapes followed by " (0)", and the
// byte 0xA0 becomes "<A0>".
std::string Show(const Trace& t)
{
    std::string s;
    for (const auto& [bytes, ms] : t)
    {
        for (char c : bytes)
        {
            if (c == '\r')
                s += "\\r";
            else if (c == '\n')
                s += "\\n";
            else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            {
                char h[8];
                std::snprintf(h, sizeof(h), "<%02X>", static_cast<unsigned char>(c));
                s += h;
            }
            else
                s += c;
        }
        s += " (" + std::to_string(ms) + ")\n";
    }
    return s;
}
} // namespace

TEST_F(CommandTest, VendorCommandSets)
{
    // A constant initialised from a constant, which is why the lambdas below can use it with an
    // empty capture list.
    const BEACON_MODE_TYPE manual = BEACON_MODE_MANUAL;
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<CGPSReceiver>()> make;
        std::function<void(CGPSReceiver&)> op;
        Trace expected;
    };
    const std::vector<Case> cases = {
        {"Ashtech default NMEA",
         Make<CAshtech>,
         [](CGPSReceiver& r) { r.SetDefaultNMEA(); },
         {{"$PASHS,NME,ALL,A,OFF\r\n", 200},
          {"$PASHS,NME,GGA,A,ON\r\n", 200},
          {"$PASHS,NME,GSA,A,ON\r\n", 200},
          {"$PASHS,NME,VTG,A,ON\r\n", 200},
          {"$PASHS,NME,SAT,A,ON\r\n", 200},
          {"$PASHS,NME,GSV,A,ON\r\n", 200}}},
        {"Racal GGA only",
         Make<CRacal>,
         [](CGPSReceiver& r) { r.SetGgaOnlyNMEA(); },
         {{"$PASHS,NME,ALL,A,OFF\r\n", 200}, {"$PASHS,NME,GGA,A,ON\r\n", 200}}},
        {"Ashtech raw output",
         Make<CAshtech>,
         [](CGPSReceiver& r)
         {
             r.EnablePostProcessing(true);
             // The refused interval must also write nothing: the trace holds a single RCI command,
             // the one for 1.0.
             EXPECT_FALSE(r.SetRawDataOutputInterval(0.2));
             EXPECT_TRUE(r.SetRawDataOutputInterval(1.0));
         },
         {{"$PASHS,RAW,MBN,A,ON\r\n", 200},
          {"$PASHS,RAW,PBN,A,ON\r\n", 200},
          {"$PASHS,RAW,SNV,A,ON\r\n", 200},
          {"$PASHS,RCI,1.000000\r\n", 200}}},
        {"CSI beacon and mask",
         Make<CCSI>,
         [](CGPSReceiver& r)
         {
             r.QueryBeacon();
             // An empty rate leaves the rate automatic ("M,,A") while the frequency is manual; a
             // given rate makes both manual ("M,200,M"). In automatic mode the frequency and rate
             // passed are left out of the command.
             r.SetBeacon(manual, L"300.0", L"");
             r.SetBeacon(manual, L"300.0", L"200");
             r.SetBeacon(BEACON_MODE_AUTO, L"300.0", L"200");
             r.QuerySatElevMask();
             r.SetSatElevMask(10);
         },
         {{"$GPCRQ,MSS\r\n", 200},
          {"$GPCRQ,MSK\r\n", 200},
          {"$GPMSK,300.0,M,,A,0\r\n", 200},
          {"$GPMSK,300.0,M,200,M,0\r\n", 200},
          {"$GPMSK,,A,,A,0\r\n", 200},
          {"$PASHQ,PAR\r\n", 500},
          {"$PASHS,PEM,10\r\n", 200}}},
        {"CSI reset",
         Make<CCSI>,
         [](CGPSReceiver& r) { EXPECT_TRUE(r.ResetAll(false)); },
         {{"$PASHS,RST\r\n", 10000},
          {"", 3000},
          {"$PASHS,RTC,AUT,Y\r\n", 1000},
          {"$PASHS,RTC,REM,B\r\n", 1000},
          {"$PASHS,NME,GGA,A,ON\r\n", 1000},
          {"$PASHS,NME,GSA,A,ON\r\n", 1000},
          {"$PASHS,NME,VTG,A,ON\r\n", 1000},
          {"$PASHS,NME,SAT,A,ON\r\n", 1000},
          {"$PASHS,PDP,14\r\n", 1000},
          {"$PASHS,HDP,10\r\n", 1000},
          {"$PASHS,VDP,10\r\n", 1000},
          {"$PASHS,SAV,Y\r\n", 1000}}},
        {"Leica setup and keep-alive",
         Make<CLeica>,
         [](CGPSReceiver& r)
         {
             EXPECT_TRUE(r.Initialize());
             // No pause follows the keep-alive, so it shows up as the final entry with 0 ms.
             r.KeepAlive();
         },
         {{"$PMVXG,007,,1,,,,,\r\n", 200},
          {"$PMVXG,007,GGA,0,1,,1,6,2\r\n", 200},
          {"$PMVXG,007,GSA,0,1,,1,,,\r\n", 200},
          {"$PMVXG,007,GSV,0,1,,5,,,\r\n", 200},
          {"QNV Orva\r\n", 0}}},
        {"Halvern keep-alive", Make<CHalvern>, [](CGPSReceiver& r) { r.KeepAlive(); }, {{"QNV Orva\r\n", 0}}},
        {"Starlink",
         Make<CStarlink>,
         [](CGPSReceiver& r)
         {
             r.QueryBeacon();
             r.QueryNmeaActive();
             r.SetSatElevMask(5);
             // Everything is switched off before GGA is switched on; in the opposite order the ALL
             // command would take GGA away again.
             r.SetGgaOnlyNMEA();
         },
         {{"$PSLIQ,NME,MSS\r\n", 200},
          {"$PSLIQ,NME,MSK\r\n", 200},
          {"$PSLIQ,PAR\r\n", 500},
          {"$PSLIS,ELM,5\r\n", 200},
          {"$PSLIS,NME,ALL,A,OFF\r\n", 200},
          {"$PSLIS,NME,GGA,A,ON\r\n", 200}}},
        {"Starlink reset",
         Make<CStarlink>,
         [](CGPSReceiver& r) { EXPECT_TRUE(r.ResetAll(false)); },
         {{"$PSLIS,RST,CLR\r\n", 100},
          {"", 5000},
          {"$PSLIS,NME,ALL,A,OFF\r\n", 200},
          {"$PSLIS,NME,GGA,A,ON\r\n", 200},
          {"$PSLIS,NME,GSA,A,ON\r\n", 200},
          {"$PSLIS,NME,VTG,A,ON\r\n", 200},
          {"$PSLIS,NME,GSV,A,ON\r\n", 200}}},
        {"Zelkor",
         Make<CZelkor>,
         [](CGPSReceiver& r)
         {
             EXPECT_TRUE(r.Initialize());
             r.QuerySatElevMask();
             r.SetSatElevMask(15);
             // This class sends a single message listing every sentence with 1 or 0, so the two
             // calls differ only in the flags of GSA, VTG and GSV.
             r.SetDefaultNMEA();
             r.SetGgaOnlyNMEA();
         },
         {{"$PMCAG,008,15,,,,,,,,,,5,,,,,\r\n", 500},
          {"$PMCAG,004,908\r\n", 200},
          {"$PMCAG,008,15,,,,15,,,,,,,,,,,\r\n", 800},
          {"$PMCAG,005,0,900,0,906,0,907,0,GGA,1,GSA,1,VTG,1,GSV,1,ZDA,0,RMC,0,GLL,0\r\n", 1000},
          {"$PMCAG,005,0,900,0,906,0,907,0,GGA,1,GSA,0,VTG,0,GSV,0,ZDA,0,RMC,0,GLL,0\r\n", 1000}}},
        {"Vundra3 setup, mask and NMEA",
         Make<CZelkorVundra3>,
         [](CGPSReceiver& r)
         {
             EXPECT_TRUE(r.Initialize());
             r.QueryNmeaActive();
             // The new mask is saved, and the binary output command is sent again after the save.
             r.SetSatElevMask(10);
             r.SetDefaultNMEA();
         },
         {{"", 500},
          {"$JSHOW\r\n", 200},
          {"$JMASK,10\r\n", 800},
          {"$JSAVE\r\n", 2000},
          {"$JBIN,95,0.2\r\n", 200},
          {"$JOFF\r\n", 1000},
          {"$JASC,GPGGA,1\r\n", 200},
          {"$JASC,GPGSA,1\r\n", 200},
          {"$JASC,GPVTG,1\r\n", 200},
          {"$JASC,GPGSV,1\r\n", 200},
          {"$JSAVE\r\n", 2000},
          {"$JBIN,95,0.2\r\n", 200}}},
        {"Vundra3 differential and L-band",
         Make<CZelkorVundra3>,
         [](CGPSReceiver& r)
         {
             r.SetDgpsMode(DGPS_MODE_CDGPS);
             r.SetDgpsMode(DGPS_MODE_OMNISTAR);
             // The frequency goes out multiplied by 1000 with six decimals: 1557.845 becomes
             // 1557845.000000.
             r.SetLbandFrequency(1557.845, 1200);
             r.QueryOmniStar();
             // No pause separates "$JASC,D1,1" from the beacon command after it, so the two appear
             // in one entry.
             r.DgpsStatusMsg(true);
             r.SetBeacon(BEACON_MODE_AUTO, L"", L"");
         },
         {{"$JSAVE\r\n", 2000},
          {"$JAPP,2\r\n", 5000},
          {"$JDIFF,LBAND\r\n", 5000},
          {"$JSAVE\r\n", 2000},
          {"$JFREQ,1557845.000000,1200\r\n", 800},
          {"$JSAVE\r\n", 2000},
          {"$JBIN,95,0.2\r\n", 200},
          {"$JI\r\n", 200},
          {"$JGEO\r\n", 200},
          {"$JSHOW\r\n", 200},
          {"$JASC,D1,1\r\n$GPMSK,,A,,A,0\r\n", 200},
          {"$JSAVE\r\n", 2000}}},
        {"CSI MAX raw output at 1 s",
         Make<CCSImax>,
         [](CGPSReceiver& r)
         {
             EXPECT_EQ(std::wstring(r.GetName().GetString()), L"CSI - MAX");
             // These commands are written without a pause and therefore share an entry with the
             // "$JOFF" that starts the GGA-only setup. The interval sent is 1, although the loop
             // below sets the global to 0.2.
             r.EnablePostProcessing(true);
             r.SetGgaOnlyNMEA();
         },
         {{"$JBIN,96,1\r\n$JBIN,95,1\r\n$JSAVE\r\n$JOFF\r\n", 1000},
          {"$JASC,GPGGA,1\r\n", 200},
          {"$JSAVE\r\n", 2000},
          {"$JBIN,95,1\r\n", 200}}},
        {"SiRF NMEA messages", Make<CSirf>, [](CGPSReceiver& r) { r.SetDefaultNMEA(); }, kSirfDefault},
        {"SiRF differential source", Make<CSirf>, [](CGPSReceiver& r) { r.SetDgpsMode(DGPS_MODE_WAAS); },
         Concat({{{Sum("PSRF100,0,9600,8,1,0"), 3000},
                  {Hex({0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0, 0, 0, 0, 0, 0x00, 0x86, 0xB0, 0xB3}), 3000},
                  {kSirfToNmea9600, 3000}},
                 kSirfDefault})},
        {"Holux reset", Make<CHolux>, [](CGPSReceiver& r) { EXPECT_TRUE(r.ResetAll(false)); },
         Concat({{{kSirfToNmea9600, 3000}}, kSirfDefault})},
        {"MRV4180 TQ setup", Make<Cmrv4180tq>, [](CGPSReceiver& r) { EXPECT_TRUE(r.Initialize()); },
         kMrvDefaultNmea},
        {"MRV4180 TQ queries and mask",
         Make<Cmrv4180tq>,
         [](CGPSReceiver& r)
         {
             r.QuerySatElevMask();
             r.QueryDgpsMode();
             r.QueryNmeaActive();
             r.SetSatElevMask(10);
             // Automatic beacon mode is expressed here as automatic correction sources, and no
             // SAVECONFIG follows.
             r.SetBeacon(BEACON_MODE_AUTO, L"", L"");
         },
         {{"LOG COM2 ECUTOFFA ONCE\r\n", 100},
          {"LOG COM2 RTKSOURCEA ONCE\r\n", 100},
          {"LOG COM2 SBASCONTROLA ONCE\r\n", 100},
          {"LOG COM2 PSRDIFFSOURCEA ONCE\r\n", 100},
          {"LOG LOGLISTA ONCE\r\n", 200},
          {"ECUTOFF 10\r\n", 200},
          {"SAVECONFIG\r\n", 500},
          {"RTKSOURCE AUTO ANY\r\n", 100},
          {"PSRDIFFSOURCE AUTO ANY\r\n", 100},
          {"SBASCONTROL ENABLE AUTO\r\n", 100}}},
        {"MRV4180 TQ differential",
         Make<Cmrv4180tq>,
         [](CGPSReceiver& r)
         {
             r.SetDgpsMode(DGPS_MODE_CDGPS);
             // The mode is recorded in the static data by the call itself; no receiver answers on
             // the terminal.
             EXPECT_EQ(CGPSReceiver::m_GPSData.m_Status.m_nDgpsMode, DGPS_MODE_CDGPS);
             // Cleared by hand so that the refused mode below would be noticed if it set the flag.
             CGPSReceiver::m_GPSData.m_Status.m_bDgpsModeValid = false;
             // No such source: nothing is sent and nothing is reported as set.
             r.SetDgpsMode(static_cast<DgpsMode>(6));
             EXPECT_EQ(CGPSReceiver::m_GPSData.m_Status.m_nDgpsMode, DGPS_MODE_CDGPS);
             EXPECT_FALSE(CGPSReceiver::m_GPSData.m_Status.m_bDgpsModeValid);
             r.ChangeCDGPS_Freq(1547.547);
             // Refused: the trace has only one ASSIGNLBAND command, for 1547547.
             r.ChangeCDGPS_Freq(3000.5);
             r.SetLbandFrequency(1557.845, 1200);
             // No ASSIGNOMNI command with a zero frequency may appear in the trace.
             r.SetLbandFrequency(0, 1200);
         },
         {{"UNDULATION TABLE\r\n", 100},
          {"DATUM WGS84\r\n", 100},
          {"PSRDIFFSOURCE CDGPS\r\n", 100},
          {"RTKSOURCE NONE\r\n", 100},
          {"SBASCONTROL DISABLE AUTO\r\n", 100},
          {"SAVECONFIG\r\n", 2000},
          {"ASSIGNLBAND CDGPS 1547547 4800\r\n", 100},
          {"SAVECONFIG\r\n", 1000},
          {"ASSIGNOMNI USER 1557845 1200\r\n", 800},
          {"SAVECONFIG\r\n", 2000},
          {"RTKSOURCE OMNISTAR ANY\r\n", 800},
          {"SAVECONFIG\r\n", 2000}}},
        {"MRV4180 TQ raw output",
         Make<Cmrv4180tq>,
         [](CGPSReceiver& r)
         {
             r.EnablePostProcessing(true);
             // Neither this repeated switch-on nor the interval of 1.9 adds a command: the trace
             // holds one group of LOG commands, with ONTIME 1.
             r.EnablePostProcessing(true);
             r.SetRawDataOutputInterval(1.9);
             r.EnablePostProcessing(false);
         },
         {{"LOG RANGEB ONTIME 1\r\n", 100},
          {"LOG RAWEPHEMB ONCHANGED\r\n", 100},
          {"LOG ALMANACB ONCHANGED\r\n", 100},
          {"SAVECONFIG\r\n", 1000},
          {"UNLOG RANGEB\r\n", 100},
          {"UNLOG RAWEPHEMB\r\n", 100},
          {"UNLOG ALMANACB\r\n", 100},
          {"SAVECONFIG\r\n", 1000}}},
        {"MRV4180 TQ reset", Make<Cmrv4180tq>, [](CGPSReceiver& r) { EXPECT_TRUE(r.ResetAll(false)); },
         Concat({{{"RESET 0\r\n", 10000}},
                 kMrvDefaultNmea,
                 {{"UNDULATION TABLE\r\n", 100},
                  {"DATUM WGS84\r\n", 100},
                  {"RTKSOURCE AUTO ANY\r\n", 100},
                  {"PSRDIFFSOURCE AUTO ANY\r\n", 100},
                  {"SBASCONTROL ENABLE AUTO\r\n", 100},
                  {"SAVECONFIG\r\n", 2000},
                  {"", 3000}}})},
    };
    for (const Case& c : cases)
    {
        // Set again for each row, so that no case depends on what an earlier one left in the
        // global.
        g_dVundra3RawInterval = 0.2;
        std::unique_ptr<CGPSReceiver> r = c.make();
        const Trace got = Run(*r, c.op);
        EXPECT_EQ(Show(got), Show(c.expected)) << c.name;
        // The port is static and would stay open after this receiver is destroyed; the next row
        // opens it anew.
        CGPSReceiver::m_Port.Close();
    }
}

TEST_F(CommandTest, PausesAreRealAndCommandsNeedAnOpenPort)
{
    // Without the hook the pauses block the caller.
    CAshtech a;
    a.SetupReceiver(7, 0, 0, L"", false);
    ASSERT_TRUE(a.OpenPort());
    ReadToMark();
    const auto start = std::chrono::steady_clock::now();
    a.SetGgaOnlyNMEA();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Two commands with 200 ms each give the lower bound; the upper one leaves over a second for a
    // slow machine.
    EXPECT_GE(ms, 400.0);
    EXPECT_LT(ms, 1500.0);
    EXPECT_EQ(ReadToMark(), "$PASHS,NME,ALL,A,OFF\r\n$PASHS,NME,GGA,A,ON\r\n");
    CGPSReceiver::m_Port.Close();
    // With the port closed nothing is written and the raw-output switch reports failure.
    a.SetDefaultNMEA();
    EXPECT_FALSE(a.EnablePostProcessing(true));
    // The mark goes in from the test's side of the terminal, so this read works although the
    // receiver's port is closed.
    EXPECT_EQ(ReadToMark(), "");
}

TEST_F(CommandTest, BinaryOutputIsSwitchedOnAgain)
{
    CZelkorVundra3 r;
    const Trace trace =
        Run(r,
            [](CGPSReceiver& rr)
            {
                // Built byte by byte because the header contains zeros; the rest, up to 140 bytes,
                // is filler.
                std::string bin = "$BIN_";
                bin.push_back(0);
                bin.push_back(static_cast<char>(128));
                bin.push_back(0);
                bin.resize(140, 'x');
                // Thirty messages span two periods of fifteen, which shows that the count starts
                // again after the first command.
                for (int i = 0; i < 30; ++i)
                {
                    // The raw bytes are handed over before the text line they belong to is parsed,
                    // and bin stays alive across both calls.
                    rr.AttachRawData(reinterpret_cast<const BYTE*>(bin.data()), static_cast<int>(bin.size()));
                    CString text("$BIN_\r\n");
                    rr.Parse(text);
                }
            });
    // The fifteenth and the thirtieth message are each followed by the switch command.
    EXPECT_EQ(Show(trace), Show({{"$JBIN,95,0.2\r\n", 200}, {"$JBIN,95,0.2\r\n", 200}}));
}
