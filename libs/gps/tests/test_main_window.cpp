// The tests' main window keeps up with a receiver that posts without pause (an emulation played
// with no time between its lines): pumping stops at the message that gave the answer waited for,
// instead of handling messages for as long as they keep coming.
#include "GpsTestUtil.h"

#include <atomic>
#include <thread>

using namespace gpstest;

TEST(TestMainWindow, PumpingStopsAtTheAnswerWhileMessagesKeepComing)
{
    MainWindow main;
    const HWND wnd = GpsGetMainWindow();
    ASSERT_NE(wnd, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<long> posted{0};
    // Posts notices for as long as the test runs (each carries a text the window frees), up to a
    // bound that only ends a pump that never stops.
    std::thread poster(
        [&]
        {
            while (!stop && posted < 2000000)
            {
                auto* text = new CString(L"x");
                if (PostMessage(wnd, WM_GPS_NOTICE, reinterpret_cast<WPARAM>(text), GPS_NOTICE_ERROR))
                    ++posted;
                else
                {
                    delete text;
                    std::this_thread::yield();
                }
            }
        });
    const bool answered = main.PumpUntil([&] { return main.m_Notices.size() >= 100; }, 60000);
    const std::size_t handled = main.m_Notices.size();
    stop = true;
    poster.join();
    EXPECT_TRUE(answered);
    // The answer came with the hundredth message: not one more was handled.
    EXPECT_EQ(handled, 100u);
    // What is still queued is handled in bounded rounds.
    for (int round = 0; round < 1000 && main.m_Notices.size() < static_cast<std::size_t>(posted.load());
         ++round)
        main.Pump();
    EXPECT_EQ(main.m_Notices.size(), static_cast<std::size_t>(posted.load()));
}
