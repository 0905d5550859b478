// Devices that go away and come back, as a USB receiver unplugged and plugged in again or a laser
// switched off between two shots: the program's port names a device path (a link, as the device
// node the system makes), the terminal behind it closes, and a new terminal appears at the same
// path. With no user action the program says once that the device is gone, opens the same port
// again when the device is back, says so once, and goes on: fixes reach the status line again and
// interval logging keeps logging; the laser's next shot is logged; an attribute fed by a serial
// device takes that device's lines again.
#include "ComingDevice.h"
#include "ShellTestUtil.h"

#include "devices/tests/PtyPeer.h"
#include "attributes/SerialInput.h"
#include "logging/CLogByIntervalDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/DevicesRes.h"
#include "res/LoggingRes.h"
#include "res/ShellRes.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

using devtest::ComingDevice;
using devtest::WalkingReceiver;

namespace
{
constexpr double kDeg = M_PI / 180.0;

// A message of the program answered with OK: the notices' boxes and the laser's plain boxes.
void AnswerOk(CWnd* box)
{
    CTestDriver::PressButton(box, IDOK);
    if (::IsWindow(box->m_hWnd) && ::IsWindowVisible(box->m_hWnd))
        EndModal(box, IDOK);
}

} // namespace

TEST_F(ShellFixture, AReceiverUnpluggedAndPluggedBackResumesItsFixesAndIntervalLogging)
{
    constexpr int kPort = 71;
    ComingDevice device(kPort);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(NewProject(L"comesback.udf"));
    app->m_ShowStatusLine = true;
    app->m_CoordSys = 0;
    app->m_NoGps = false;
    app->m_DgpsOnly = false;
    app->m_FilterHdop = 0; // the receiver sends no DOP but the HDOP of its GGA
    app->m_GpsEngine.m_bEmulate = false;
    app->m_ReceiverBrand = L"Garmin 17-N";
    app->m_ReceiverPort = kPort;
    app->WriteProfileInt(L"Persist", L"IntervalType", 0);
    app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
    ASSERT_TRUE(app->ActivateGpsReceiver());
    WalkingReceiver receiver(device);

    int gone = 0, back = 0;
    CTestDriver::OnText(
        L"is gone",
        [&](CWnd* w)
        {
            ++gone;
            AnswerOk(w);
        },
        0);
    CTestDriver::OnText(
        L"is back",
        [&](CWnd* w)
        {
            ++back;
            AnswerOk(w);
        },
        0);

    // The dialog's warning that its map shows little while it logs.
    CTestDriver::OnText(
        L"Map display is limited", [](CWnd* w) { AnswerOk(w); }, 0);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const std::uint32_t pointsInProject = doc->GetPointCount();
    LibraryTypes library;
    library.Add(L"Track", UDF_KIND_LINE);
    CLogFeature line = NewFeatureToLog(*doc, L"Track", UDF_KIND_LINE);
    int pointsBeforeUnplug = 0, pointsAfter = 0;
    double latAfter = 0;
    bool statusAfter = false;
    CTestDriver::OnDialog(
        IDD_LOG_INTERVAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CLogByIntervalDlg*>(w);
            // A failure below still closes the dialog.
            const devtest::CancelOnExit closer{w};
            ASSERT_TRUE(PumpUntil([&] { return dlg->m_bGpsValid != 0; }, std::chrono::seconds(30)));
            CTestDriver::PressButton(dlg, IDC_INT_START);
            const bool logging = PumpUntil([&] { return dlg->m_nPoints >= 2; }, std::chrono::seconds(30));
            std::string boxes;
            for (const std::wstring& box : CTestDriver::Unanswered())
                boxes += std::string(box.begin(), box.end()) + "; ";
            ASSERT_TRUE(logging) << "active " << static_cast<int>(dlg->m_bActive) << ", boxes: " << boxes;
            // The receiver is unplugged for a few seconds, then plugged in again: a new terminal
            // at the same path.
            device.Unplug();
            const auto unplugged = std::chrono::steady_clock::now();
            PumpUntil([&] { return std::chrono::steady_clock::now() - unplugged > std::chrono::seconds(4); },
                      std::chrono::seconds(10));
            pointsBeforeUnplug = dlg->m_nPoints;
            const int sentBefore = receiver.Sent();
            ASSERT_TRUE(device.PlugIn());
            // Fixes sent after the return reach the program and the interval goes on logging.
            EXPECT_TRUE(PumpUntil(
                [&]
                {
                    double lat = 0, lon = 0, height = 0;
                    int quality = 0;
                    statusAfter = View()->GetLastFix(lat, lon, height, quality) &&
                                  lat / kDeg > WalkingReceiver::LatitudeDegrees(sentBefore) - 1e-9;
                    latAfter = lat;
                    return statusAfter && dlg->m_nPoints >= pointsBeforeUnplug + 3;
                },
                std::chrono::seconds(60)))
                << "points " << dlg->m_nPoints << " after " << pointsBeforeUnplug;
            pointsAfter = dlg->m_nPoints;
            CTestDriver::PressButton(dlg, IDC_INT_PAUSE);
        });
    {
        CLogByIntervalDlg dlg(std::move(line), L"P1", app->GetMainFrame());
        dlg.DoModal();
    }
    // The notices wait for the modal dialog to close; each is said once.
    PumpUntil([&] { return gone >= 1 && back >= 1; }, std::chrono::seconds(20));
    CTestDriver::DispatchPending();
    app->m_GpsEngine.Stop();
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(back, 1);
    EXPECT_TRUE(statusAfter) << "the status line's position after the return: " << latAfter / kDeg;
    EXPECT_GE(pointsAfter, pointsBeforeUnplug + 3);
    EXPECT_GE(pointsBeforeUnplug, 2);
    EXPECT_GE(doc->GetPointCount(), pointsInProject + static_cast<std::uint32_t>(pointsAfter));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The laser in continuous mode logs a shot, is switched off (its terminal goes) and on again (a
// new terminal at the same path) before the next shot: that shot is logged too, and the laser's
// going and coming back are said once each.
TEST_F(ShellFixture, ALaserSwitchedOffAndOnBetweenTwoShotsLogsTheSecondShot)
{
    constexpr int kPort = 72;
    ComingDevice device(kPort);
    StartFrame();
    ASSERT_TRUE(NewProject(L"lasercomesback.udf"));
    app->WriteProfileInt(L"Persist", L"LsrRefLsr", 0);
    app->WriteProfileInt(L"Persist", L"LsrAzimuthLsr", 2); // continuous: every shot logs
    app->WriteProfileString(L"Persist", L"LaserHeight", L"1.5");
    app->m_LaserBrand = 0;
    app->m_LaserBaud = 4800;
    app->m_LaserPort = kPort;
    app->m_LaserBluetooth = false;
    app->m_NoLaser = false;
    app->m_NoGps = true;
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    app->m_AskForLakeDepth = 0;
    app->SetLogWith(2);
    app->ClearReferencePoints();
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    ASSERT_NE(LogIntoNewFeature(*app, 0.8, -2.1, 100.0, 0, L"REF", 0, 1, 1, true, true, 0, 0), nullptr);
    const std::uint32_t points = doc->GetPointCount();

    int gone = 0, back = 0;
    CTestDriver::OnText(
        L"is gone",
        [&](CWnd* w)
        {
            ++gone;
            AnswerOk(w);
        },
        0);
    CTestDriver::OnText(
        L"is back",
        [&](CWnd* w)
        {
            ++back;
            AnswerOk(w);
        },
        0);
    // Positions from a reference in radians far from any zone the settings chose.
    CTestDriver::OnText(
        L"Automatic UTM zone", [](CWnd* w) { AnswerOk(w); }, 0);
    std::uint32_t afterFirst = 0, afterSecond = 0;
    CTestDriver::OnDialog(
        IDD_LASER_AUTO_CONTINUOUS,
        [&](CWnd* dlg)
        {
            device.Send("$PLTIT,HV,10.0,M,90.0,D,0.0,D,10.0,M\r\n");
            PumpUntil([&] { return doc->GetPointCount() > points; }, std::chrono::seconds(20));
            afterFirst = doc->GetPointCount();
            device.Unplug();
            PumpUntil([&] { return gone == 1; }, std::chrono::seconds(20));
            ASSERT_TRUE(device.PlugIn());
            // The program opens the new terminal by itself; the next shot follows.
            ASSERT_TRUE(PumpUntil([&] { return device.OpenedByTheProgram(); }, std::chrono::seconds(30)));
            const auto opened = std::chrono::steady_clock::now();
            PumpUntil([&]
                      { return std::chrono::steady_clock::now() - opened > std::chrono::milliseconds(500); },
                      std::chrono::seconds(5));
            device.Send("$PLTIT,HV,20.0,M,180.0,D,0.0,D,20.0,M\r\n");
            PumpUntil([&] { return doc->GetPointCount() > afterFirst; }, std::chrono::seconds(20));
            afterSecond = doc->GetPointCount();
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    EXPECT_EQ(afterFirst, points + 1);
    EXPECT_EQ(afterSecond, points + 2);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(back, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A device feeding an attribute through a user serial port (a depth sounder sending "DPT,<depth>,M"
// lines) is unplugged while the attribute is bound to it and plugged in again at the same path: the
// port is opened again with no user action, the next line's value reaches the binding, and the
// going and coming back are said once each. Both user ports, each on its own device.
TEST_F(ShellFixture, ASerialAttributeDeviceUnpluggedAndPluggedBackFeedsItsAttributeAgain)
{
    StartFrame();
    struct Row
    {
        int userPort; // 0: user port 1, 1: user port 2
        int com;
    } rows[] = {{0, 73}, {1, 74}};
    int gone = 0, back = 0;
    CTestDriver::OnText(
        L"is gone",
        [&](CWnd* w)
        {
            ++gone;
            AnswerOk(w);
        },
        0);
    CTestDriver::OnText(
        L"is back",
        [&](CWnd* w)
        {
            ++back;
            AnswerOk(w);
        },
        0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE("user port " + std::to_string(row.userPort + 1));
        ComingDevice device(row.com);
        CSerialInputPort& port = UserSerialPort(row.userPort);
        port.m_nPort = row.com;
        port.m_nBaud = 4800;
        port.m_bOn = true;
        gone = back = 0;
        CSerialInputBinding binding;
        if (row.userPort == 0)
        {
            binding.SetUsePort1(true);
            binding.SetFilter1(L"DPT", L",", 2);
        }
        else
        {
            binding.SetUsePort2(true);
            binding.SetFilter2(L"DPT", L",", 2);
        }
        binding.Activate(nullptr);
        ASSERT_TRUE(port.IsRunning());
        device.Send("DPT,12.5,M\r\n");
        EXPECT_TRUE(PumpUntil([&] { return binding.GetValue() == CString(L"12.5"); }, std::chrono::seconds(10)));
        device.Unplug();
        EXPECT_TRUE(PumpUntil([&] { return gone == 1; }, std::chrono::seconds(20)));
        ASSERT_TRUE(device.PlugIn());
        EXPECT_TRUE(PumpUntil([&] { return device.OpenedByTheProgram(); }, std::chrono::seconds(30)));
        // The port clears its input when it opens, which a loaded machine can put after any fixed
        // delay: the sounder repeats its line, as it sends one every moment.
        auto sent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                if (std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(300))
                {
                    device.Send("DPT,13.0,M\r\n");
                    sent = std::chrono::steady_clock::now();
                }
                return binding.GetValue() == CString(L"13.0") && back == 1;
            },
            std::chrono::seconds(20)));
        // A second line while the port stays: nothing more is said.
        device.Send("DPT,13.5,M\r\n");
        PumpUntil([&] { return binding.GetValue() == CString(L"13.5"); }, std::chrono::seconds(10));
        CTestDriver::DispatchPending();
        binding.Deactivate();
        EXPECT_FALSE(port.IsRunning());
        port.m_bOn = false;
        EXPECT_EQ(binding.GetValue(), CString(L"13.5"));
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(back, 1);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}
