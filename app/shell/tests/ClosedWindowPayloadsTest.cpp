// The messages that the receiver, laser and serial-port threads post to the main window carry
// memory of their own. When the program ends with such messages still queued (the window goes
// before it handled them), every kind's payload is freed: the leak check finds nothing left.
#include "ShellTestUtil.h"

#include "gps/CGPSData.h"
#include "gps/GPSMessages.h"
#include "shell/CMainFrame.h"

#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVA_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVA_LEAK_CHECK 1
#endif
#ifdef ORVA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

TEST_F(ShellFixture, PayloadsQueuedForTheMainWindowAreFreedWhenItGoes)
{
#ifndef ORVA_LEAK_CHECK
    GTEST_SKIP() << "the leak check needs the sanitizer build";
#else
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    const HWND frame = app->GetMainFrame()->GetSafeHwnd();
    // Posted from a thread of their own, as the readers post them, and left unhandled.
    std::thread reader(
        [frame]
        {
            const auto post = [frame](UINT message, void* payload)
            { return ::PostMessage(frame, message, reinterpret_cast<WPARAM>(payload), 0) != FALSE; };
            EXPECT_TRUE(post(WM_GPS_NEW_DATA, new CGPSData));
            EXPECT_TRUE(post(WM_GPS_RAW_DATA, new CGPSDataRaw));
            EXPECT_TRUE(post(WM_GPS_EPHEMERIS, new CGPSDataEphemeris));
            EXPECT_TRUE(post(WM_GPS_BINARY, new CGPSBinaryMessage));
            EXPECT_TRUE(post(WM_GPS_RAW_SENTENCE, new CString(L"$GPGGA,raw text")));
            EXPECT_TRUE(post(WM_GPS_NOTICE, new CString(L"a notice")));
            EXPECT_TRUE(post(0x8066 /* laser shot */, new unsigned char[32]()));
            EXPECT_TRUE(post(0x806A /* serial line */, new CString(L"a line from a user port")));
        });
    reader.join();
    CloseProgram();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a payload of a queued message was not freed";
#endif
}
