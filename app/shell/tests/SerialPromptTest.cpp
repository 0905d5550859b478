// A user serial port on the GPS receiver's COM port: the program asks the user to swap the cables
// when the port starts and when it stops, in its own message box with the check box "Don't show
// this message again this session", which opens ticked; a box left ticked ends that prompt for the
// session (the user clears it to be asked again), and with
// "NoGps" set neither is shown. The device on the port is a pseudo-terminal made by the test.
#include "ShellTestUtil.h"

#include "attributes/SerialInput.h"
#include "devices/tests/PtyPeer.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "ui/Controls.h"

TEST_F(ShellFixture, UserPortOnTheGpsPortAsksToSwapTheCables)
{
    constexpr int kPort = 63;
    devtest::PtyPeer device(kPort);
    ASSERT_TRUE(device.Ok());
    app->WriteProfileInt(L"Persist", L"NoGps", 1);
    app->WriteProfileInt(L"UserPort", L"Port", kPort);
    app->WriteProfileInt(L"UserPort", L"Baud", 9600);
    app->WriteProfileInt(L"UserPort", L"On", 1);
    StartFrame();
    ASSERT_TRUE(NewProject(L"serial.udf"));
    app->m_ReceiverPort = kPort;

    std::vector<std::wstring> shown;
    std::vector<bool> tickedAtOpen;
    bool leaveTicked = false;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            shown.emplace_back(static_cast<CMessageBoxDlg*>(w)->m_strText.GetString());
            CWnd* box = w->GetDlgItem(IDC_MSG_DONTASK);
            EXPECT_TRUE(box && box->IsWindowVisible());
            tickedAtOpen.push_back(box && static_cast<CButton*>(box)->GetCheck() == BST_CHECKED);
            if (box && !leaveTicked)
                static_cast<CButton*>(box)->SetCheck(BST_UNCHECKED);
            CTestDriver::PressButton(w, IDCANCEL); // the one button of an OK box, captioned "OK"
        },
        -1);
    // A depth sounder's value for an attribute row: the second field of the lines starting "DPT".
    CSerialInputBinding binding;
    binding.SetUsePort1(true);
    binding.SetFilter1(L"DPT", L",", 2);
    auto connectAndRead = [&](const char* line, const wchar_t* value)
    {
        binding.Activate(nullptr);
        ASSERT_TRUE(UserSerialPort(0).IsRunning());
        device.Send(line);
        EXPECT_TRUE(PumpUntil([&] { return binding.GetValue() == value; }, std::chrono::seconds(10)));
        binding.Deactivate();
        EXPECT_FALSE(UserSerialPort(0).IsRunning());
    };
    const std::wstring start =
        L"You may now unplug the GPS serial cable and plug the device serial cable into "
        L"serial port COM63.\n\nAfter the device sends data, you may plug the GPS serial "
        L"cable back in.";
    const std::wstring stop =
        L"If you have not already done so, you may now unplug the device serial cable and "
        L"plug the GPS serial cable back into serial port COM63.";

    // Without a receiver there is no cable to swap.
    app->m_NoGps = true;
    connectAndRead("DPT,3.5,M\r\n", L"3.5");
    EXPECT_TRUE(shown.empty());

    // With the receiver on that port: asked at the start and at the stop, each time until the user
    // leaves the box ticked as it opens.
    app->m_NoGps = false;
    connectAndRead("DPT,12.5,M\r\n", L"12.5");
    EXPECT_EQ(shown, (std::vector<std::wstring>{start, stop}));
    leaveTicked = true;
    connectAndRead("DPT,7.25,M\r\n", L"7.25");
    connectAndRead("DPT,8,M\r\n", L"8");
    EXPECT_EQ(shown, (std::vector<std::wstring>{start, stop, start, stop}));
    EXPECT_EQ(tickedAtOpen, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    // The port object lives for the whole test process: the tests that follow find it as a new
    // run of the program does, with no line heard.
    UserSerialPort(0).DispatchLine(CString());
}
