// The GPS script functions through the program's Run Script command, with a receiver on a serial
// port (a pseudo-terminal); expected fixes come from the sentences the receiver sends. (The GPS
// classes name the signal codes as the project records do, so this file includes no project
// header.)
#include "ScriptRoad.h"

#include "shell/CViewOptionsSheet.h"

#include "devices/GpsDlg.h"
#include "devices/GpsTrack.h"
#include "devices/tests/PtyPeer.h"
#include "gps/CGPSEngine.h"
#include "mapcontrol/MapApp.h"
#include "res/DevicesRes.h"

using namespace scriptroad;

// The GPS functions with a receiver on a serial port (a pseudo-terminal): a script's text goes to
// the receiver unchanged; the receiver's sentences give the last position, the GPS state and the
// track (projected as cs2cs projects them), and, once the user started the capture in the GPS
// port dialog, the receiver text; the event log a script starts records the first position.
TEST_F(ScriptRoad, GpsFunctionsReachTheReceiverOnItsPort)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    constexpr int kPort = 58;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    // The track keeps one position per interval (10 s): the test's clock moves on a minute a fix.
    std::int64_t clock = 1000000;
    CGpsTrack::SetClock([&clock] { return clock; });
    struct ClockBack
    {
        ~ClockBack() { CGpsTrack::SetClock(nullptr); }
    } clockBack;
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"gps.udf"));
    // The receiver as the Settings dialog leaves it after OK.
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverBrand = L"Other";
    app->m_ReceiverPort = kPort;
    app->m_AntennaHeight = 1.5;
    ASSERT_TRUE(app->ActivateGpsReceiver());
    struct EngineStop
    {
        COrvaFieldApp& app;
        ~EngineStop() { app.m_GpsEngine.Stop(); }
    } engineStop{*app};

    // Capture on in the GPS port dialog (GPS dialog, Reset page, "View COM").
    bool captured = false;
    CTestDriver::OnDialog(IDD_GPS_DIALOG,
                          [&](CWnd* w)
                          {
                              auto* dialog = static_cast<CGpsDlg*>(w);
                              CTestDriver::OnDialog(IDD_GPS_PORT,
                                                    [&](CWnd* port)
                                                    {
                                                        captured =
                                                            CTestDriver::PressButton(port, IDC_GC_CAPTURE);
                                                        port->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                                    });
                              CTestDriver::PressButton(dialog->m_Tab.GetCurrentPage(), IDC_GP_COM_VIEW);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    ASSERT_TRUE(captured);
    // The GPS track on (View Options, map page, "GPS Track").
    bool tracked = false;
    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [&](CWnd* w)
                          {
                              auto* sheet = static_cast<CViewOptionsSheet*>(w);
                              tracked = CTestDriver::PressButton(&sheet->m_MapPage, 1644);
                              PressOk(w);
                          });
    View()->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    ASSERT_TRUE(tracked);

    const CString events = DeviceFile(L"events.log");
    Notes notes =
        Run(Note(L"logging",
                 (L"orva_eventlogging(1, \"" + std::wstring(events.GetString()) + L"\", 3600)").c_str()) +
            Note(L"send", L"orva_gpssend(\"$PORVA,HELLO\")") + Note(L"info", L"orva_gpsinfo()"));
    EXPECT_EQ(notes.at("logging"), std::vector<std::string>{"1.000000"});
    EXPECT_TRUE(notes.at("send").empty()) << "the unset value";
    EXPECT_EQ(notes.at("info"),
              (std::vector<std::string>{"Other", "1.500000", std::to_string(kPort), "0", "False", "False"}));
    std::string sent;
    PumpUntil([&] { return (sent += receiver.Take(0)).find("HELLO") != std::string::npos; },
              std::chrono::seconds(20));
    EXPECT_NE(sent.find("$PORVA,HELLO"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("$PORVA,HELLO\r\n"), sent.rfind("$PORVA"))
        << "sent once, ended by the receiver's line end";

    // Three fixes, a minute apart on the test's clock.
    const struct
    {
        const char* lat;
        const char* lon;
        double latDeg, lonDeg;
    } fixes[] = {{"4736.0000", "12219.8000", 47.6, -122.33},
                 {"4736.0300", "12219.7700", 47.6005, -122.3295},
                 {"4736.0600", "12219.7400", 47.601, -122.329}};
    auto* track = dynamic_cast<CGpsTrack*>(GetMapApp().m_pGpsTrack);
    ASSERT_NE(track, nullptr);
    std::string gga;
    for (int i = 0; i < 3; ++i)
    {
        clock += 60;
        gga = devtest::Nmea(std::string("GPGGA,12000") + std::to_string(i) + ".00," + fixes[i].lat + ",N," +
                            fixes[i].lon + ",W,1,08,0.9,50.0,M,-17.0,M,,");
        int polls = 0;
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                if (polls++ % 50 == 0)
                    receiver.Send(gga);
                return track->GetPointCount() > i;
            },
            std::chrono::seconds(30)))
            << "fix " << i;
    }
    const auto grid = Cs2csUtm10({{fixes[0].lonDeg, fixes[0].latDeg},
                                  {fixes[1].lonDeg, fixes[1].latDeg},
                                  {fixes[2].lonDeg, fixes[2].latDeg}});
    ASSERT_EQ(grid.size(), 3u);

    notes = Run(NoteReals(L"last", L"orva_getlastgpspos()", 8) + Note(L"state", L"orva_get_gpsstate()") +
                NoteReals(L"track", L"orva_getgpstrack()", 6) + Note(L"trackitems", L"orva_getgpstrack()") +
                Note(L"text", L"orva_gpsget()") + Note(L"clear", L"orva_gpsclear()") +
                Note(L"cleared", L"orva_gpsget()") + Note(L"off", L"orva_eventlogging(0)"));
    EXPECT_EQ(Real(notes, "last", 0), 1.0);
    EXPECT_NEAR(Real(notes, "last", 1), fixes[2].latDeg * kDeg, 1e-9);
    EXPECT_NEAR(Real(notes, "last", 2), fixes[2].lonDeg * kDeg, 1e-9);
    EXPECT_EQ(Real(notes, "last", 4), 8.0);
    EXPECT_NEAR(Real(notes, "last", 5), 0.9, 1e-9);
    EXPECT_NEAR(Real(notes, "last", 7), 12 * 3600 + 2, 1e-6) << "UTC time of day of the last sentence";
    EXPECT_EQ(notes.at("state"), std::vector<std::string>{"1"}) << "uncorrected fixes";
    EXPECT_EQ(notes.at("trackitems").size(), 6u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(Real(notes, "track", 2 * i), grid[static_cast<size_t>(i)].first, 0.01) << i;
        EXPECT_NEAR(Real(notes, "track", 2 * i + 1), grid[static_cast<size_t>(i)].second, 0.01) << i;
    }
    const std::vector<std::string>& text = notes.at("text");
    EXPECT_NE(std::find(text.begin(), text.end(), gga.substr(0, gga.size() - 2)), text.end())
        << "the receiver text holds the sentences the receiver sent";
    EXPECT_TRUE(notes.at("clear").empty());
    EXPECT_TRUE(notes.at("cleared").empty());
    EXPECT_EQ(notes.at("off"), std::vector<std::string>{"1.000000"});

    // The event log: opened, the first position (radians), closed.
    const std::vector<std::string> log = ReadLines(HostPath(events));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "Log File Opened");
    char position[64];
    std::snprintf(position, sizeof position, "GPS Lat%.6f Lon%.6f", fixes[0].latDeg * kDeg,
                  fixes[0].lonDeg * kDeg);
    EXPECT_EQ(log[1].rfind(position, 0), 0u) << log[1];
    EXPECT_EQ(log[2], "Log File Closed");
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}

// A resident script hears each fix of a receiver on a serial port as "OnNewGPSData": the fix from
// the receiver's GGA and GSA sentences, then number, azimuth, elevation (radians) and signal of
// each satellite the GSA names as used, with the places the GSV gives them; a satellite in view
// but not used adds nothing.
TEST_F(ScriptRoad, ResidentScriptHearsEachFixOfTheReceiver)
{
    constexpr int kPort = 59;
    devtest::PtyPeer receiver(kPort);
    ASSERT_TRUE(receiver.Ok());
    ASSERT_NO_FATAL_FAILURE(StartWithProject(L"gpsevent.udf"));
    const CString resident = DeviceFile(L"fix.bas"), heardFile = DeviceFile(L"fix.txt");
    WriteScript(resident, L"event create OnNewGPSData onfix\nstayresident\nend\n" +
                              WriteEventFile(L"onfix", L"fix.txt"));
    RunScriptCommand(resident);
    app->m_NoGps = false;
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverBrand = L"Other";
    app->m_ReceiverPort = kPort;
    ASSERT_TRUE(app->ActivateGpsReceiver());
    struct EngineStop
    {
        COrvaFieldApp& app;
        ~EngineStop() { app.m_GpsEngine.Stop(); }
    } engineStop{*app};

    const struct
    {
        const char* prn;
        double azimuthDeg, elevationDeg;
        const char* snr;
    } used[] = {{"5", 90, 45, "40"},
                {"12", 180, 30, "35"},
                {"20", 270, 10, "22"},
                {"25", 45, 60, "44"},
                {"29", 315, 20, "31"}};
    // One second of a receiver, in the order receivers send it; satellite 31 is in view, not used.
    const std::string cycle =
        devtest::Nmea("GPGGA,120005.00,4736.0000,N,12219.8000,W,1,05,0.9,50.0,M,-17.0,M,,") +
        devtest::Nmea("GPGSA,A,3,05,12,20,25,29,,,,,,,,1.8,0.9,1.5") +
        devtest::Nmea("GPGSV,2,1,06,05,45,090,40,12,30,180,35,20,10,270,22,25,60,045,44") +
        devtest::Nmea("GPGSV,2,2,06,29,20,315,31,31,05,200,18");
    std::vector<std::string> heard;
    int polls = 0;
    PumpUntil(
        [&]
        {
            if (polls++ % 50 == 0)
                receiver.Send(cycle);
            heard = ReadLines(HostPath(heardFile));
            // The first fix may come before the sentences after its GGA were read.
            return heard.size() >= 29 && heard[0] == "True";
        },
        std::chrono::seconds(30));
    ASSERT_EQ(heard.size(), 29u) << "nine fix items, four for each of the five used satellites";
    EXPECT_EQ(heard[0], "True");
    // The language writes reals with six decimals.
    EXPECT_NEAR(std::stod(heard[1]), 47.6 * kDeg, 1e-6);
    EXPECT_NEAR(std::stod(heard[2]), -122.33 * kDeg, 1e-6);
    EXPECT_EQ(heard[4], "5");
    EXPECT_NEAR(std::stod(heard[5]), 0.9, 1e-6);
    EXPECT_NEAR(std::stod(heard[6]), 1.8, 1e-6);
    EXPECT_NEAR(std::stod(heard[7]), 12 * 3600 + 5, 1e-6);
    EXPECT_EQ(heard[8], "5");
    // The satellites come in the order of the receiver's satellite slots, which depends on what it
    // saw before: each is looked up by its number.
    std::map<std::string, size_t> at;
    for (size_t item = 9; item + 3 < heard.size(); item += 4)
        at[heard[item]] = item;
    for (const auto& satellite : used)
    {
        SCOPED_TRACE(satellite.prn);
        const auto found = at.find(satellite.prn);
        ASSERT_NE(found, at.end());
        const size_t item = found->second;
        EXPECT_NEAR(std::stod(heard[item + 1]), satellite.azimuthDeg * kDeg, 1e-6);
        EXPECT_NEAR(std::stod(heard[item + 2]), satellite.elevationDeg * kDeg, 1e-6);
        EXPECT_EQ(heard[item + 3], satellite.snr);
    }
    EXPECT_TRUE(messages.empty()) << Narrow(messages.front());
}
