// The SDL display back end on SDL's dummy video driver: what the desktop window presents, the
// stylus and keys turned into window messages, closing, and bad input.
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/TestDriver.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef ORVA_HAVE_SDL
#include <SDL.h>

namespace
{

struct Seen
{
    UINT message;
    WPARAM wParam;
    POINT pt;
};
std::vector<Seen> g_seen;

// A top-level window that records its input and paints its left half red, right half blue.
LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        g_seen.push_back(
            {message, wParam, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}});
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_CLOSE:
        g_seen.push_back({message, wParam, POINT{0, 0}});
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        RECT left{0, 0, rc.right / 2, rc.bottom}, right{rc.right / 2, 0, rc.right, rc.bottom};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

class DisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecorderProc;
        wc.lpszClassName = L"DisplayRecorder";
        RegisterClass(&wc);
    }
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(AfxStartDisplay("sdl", 2)) << "SDL's dummy video driver did not start";
        g_seen.clear();
        // A window of 100 x 60 at (20, 40) of the 240 x 320 screen.
        m_hwnd = CreateWindowEx(0, L"DisplayRecorder", L"Recorder", WS_VISIBLE, 20, 40, 100, 60, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hwnd);
        SetFocus(m_hwnd);
        Pump();
    }
    void TearDown() override
    {
        if (IsWindow(m_hwnd))
            DestroyWindow(m_hwnd);
        Pump();
        AfxStopDisplay();
        unsetenv("SDL_VIDEODRIVER");
    }
    // Lets the display thread handle what was pushed, then handles the posted messages.
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
        {
            CTestDriver::DispatchPending();
            ASSERT_TRUE(AfxFlushDisplay(10000));
        }
        CTestDriver::DispatchPending();
    }
    // Pushes a mouse event at a desktop-window point (zoom 2 applied by the caller).
    static void Mouse(Uint32 type, int x, int y)
    {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            ev.motion.windowID = AfxGetDisplayWindowId();
            ev.motion.x = x;
            ev.motion.y = y;
            ev.motion.state = SDL_BUTTON_LMASK;
        }
        else
        {
            ev.button.windowID = AfxGetDisplayWindowId();
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.x = x;
            ev.button.y = y;
        }
        SDL_PushEvent(&ev);
    }
    HWND m_hwnd = nullptr;
};

TEST(DisplayModes, HeadlessUnlessAsked)
{
    EXPECT_FALSE(AfxStartDisplay("headless", 1));
    EXPECT_FALSE(AfxIsDisplayRunning());
    // No display named in the environment: automatic choice stays headless.
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string savedWayland = wayland ? wayland : "";
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(AfxStartDisplay(nullptr, 1));
    EXPECT_FALSE(AfxIsDisplayRunning());
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    if (wayland)
        setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

TEST_F(DisplayTest, PresentsTheScreenZoomedAndUploadsOnlyWhatChanged)
{
    CSurface shown;
    ASSERT_TRUE(AfxReadDisplayPixels(shown));
    ASSERT_EQ(shown.GetWidth(), 480);
    ASSERT_EQ(shown.GetHeight(), 640);
    // Worked out by hand: the window covers screen x 20..119, y 40..99; left half red up to
    // x 69, blue from 70; black desktop elsewhere. Zoom 2 doubles every pixel.
    EXPECT_EQ(shown.GetPixel(2 * 20, 2 * 40), RGB(255, 0, 0));
    EXPECT_EQ(shown.GetPixel(2 * 69 + 1, 2 * 99 + 1), RGB(255, 0, 0));
    EXPECT_EQ(shown.GetPixel(2 * 70, 2 * 40), RGB(0, 0, 255));
    EXPECT_EQ(shown.GetPixel(2 * 119 + 1, 2 * 99 + 1), RGB(0, 0, 255));
    EXPECT_EQ(shown.GetPixel(2 * 19 + 1, 2 * 40), RGB(0, 0, 0));
    EXPECT_EQ(shown.GetPixel(2 * 120, 2 * 99), RGB(0, 0, 0));
    EXPECT_EQ(shown.GetPixel(0, 0), RGB(0, 0, 0));

    // The whole presented picture is the headless screen composition, pixel for pixel.
    CSurface composed;
    ASSERT_TRUE(AfxComposeScreen(composed));
    int differ = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x)
            differ += shown.GetPixel(x, y) != composed.GetPixel(x / 2, y / 2);
    EXPECT_EQ(differ, 0);

    // A 10 x 5 invalidation uploads 10 x 5 pixels, not the screen.
    AFX_DISPLAY_STATS before{}, after{};
    AfxGetDisplayStats(&before);
    RECT small{3, 4, 13, 9};
    InvalidateRect(m_hwnd, &small, TRUE);
    UpdateWindow(m_hwnd);
    ASSERT_TRUE(AfxFlushDisplay(10000));
    AfxGetDisplayStats(&after);
    EXPECT_EQ(after.pixelsUploaded - before.pixelsUploaded, 50u);
    EXPECT_GE(after.frames, before.frames + 1);

    // Hiding the window shows the desktop again even though nothing lies beneath to repaint.
    ShowWindow(m_hwnd, SW_HIDE);
    Pump();
    ASSERT_TRUE(AfxReadDisplayPixels(shown));
    EXPECT_EQ(shown.GetPixel(2 * 30, 2 * 50), RGB(0, 0, 0));
}

TEST_F(DisplayTest, MouseIsTheStylus)
{
    // Desktop point (2 * (20 + 10), 2 * (40 + 7)) is client point (10, 7).
    Mouse(SDL_MOUSEMOTION, 60, 94); // no hover: nothing before the stylus is down
    Mouse(SDL_MOUSEBUTTONDOWN, 60, 94);
    Pump();
    Mouse(SDL_MOUSEMOTION, 70, 100);
    Pump();
    Mouse(SDL_MOUSEBUTTONUP, 71, 101);
    Pump();
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(g_seen[0].pt.x, 10);
    EXPECT_EQ(g_seen[0].pt.y, 7);
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(g_seen[1].pt.x, 15);
    EXPECT_EQ(g_seen[1].pt.y, 10);
    EXPECT_EQ(g_seen[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(g_seen[2].pt.x, 15);
    EXPECT_EQ(g_seen[2].pt.y, 10);

    // A second tap close by at once: a double tap (the class asks for them).
    g_seen.clear();
    Mouse(SDL_MOUSEBUTTONDOWN, 60, 94);
    Mouse(SDL_MOUSEBUTTONUP, 60, 94);
    Pump();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST_F(DisplayTest, KeysAndTextGoToTheFocus)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = AfxGetDisplayWindowId();
    ev.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&ev);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = AfxGetDisplayWindowId();
    std::strcpy(text.text.text, "a\xC3\xA9"); // "aé"
    SDL_PushEvent(&text);
    ev.type = SDL_KEYUP;
    SDL_PushEvent(&ev);
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_LEFT;
    SDL_PushEvent(&ev);
    Pump();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Seen& s : g_seen)
        got.emplace_back(s.message, s.wParam);
    const std::vector<std::pair<UINT, WPARAM>> want{
        {WM_KEYDOWN, 'A'}, {WM_CHAR, L'a'}, {WM_CHAR, 0xE9}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, 0x25}};
    AFX_DISPLAY_STATS st{};
    AfxGetDisplayStats(&st);
    EXPECT_EQ(got, want) << "posted " << st.inputPosted << " dropped " << st.inputDropped << " focus "
                         << (GetFocus() == m_hwnd);
}

TEST_F(DisplayTest, ClosingTheDesktopWindowClosesTheMainWindow)
{
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = AfxGetDisplayWindowId();
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&ev);
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_CLOSE));
}

TEST_F(DisplayTest, BadInputIsDroppedAndTheQueueStaysBounded)
{
    AFX_DISPLAY_STATS before{}, after{};
    AfxGetDisplayStats(&before);
    // Clicks outside every window and events for another SDL window.
    Mouse(SDL_MOUSEBUTTONDOWN, 2, 2);
    Mouse(SDL_MOUSEBUTTONUP, 2, 2);
    SDL_Event foreign{};
    foreign.type = SDL_MOUSEBUTTONDOWN;
    foreign.button.windowID = AfxGetDisplayWindowId() + 77;
    foreign.button.button = SDL_BUTTON_LEFT;
    foreign.button.x = 60;
    foreign.button.y = 94;
    SDL_PushEvent(&foreign);
    Pump();
    EXPECT_TRUE(g_seen.empty());
    AfxGetDisplayStats(&after);
    EXPECT_GE(after.inputDropped - before.inputDropped, 2u);

    // A flood of 100,000 stylus moves while nobody takes messages: the queue holds at most the
    // press and one move, and one more for each half second that move has waited (a loop that
    // takes messages past the window layer's pumps is not kept waiting for ever). Taking the
    // first move lets the latest one out, which the same pass may take too.
    const auto floodStart = std::chrono::steady_clock::now();
    Mouse(SDL_MOUSEBUTTONDOWN, 60, 94);
    for (int i = 0; i < 100000; ++i)
    {
        Mouse(SDL_MOUSEMOTION, 40 + i % 200, 80 + i % 100);
        if (i % 20000 == 19999)
        {
            ASSERT_TRUE(AfxFlushDisplay(30000)); // SDL's own queue holds 65535 events
        }
    }
    ASSERT_TRUE(AfxFlushDisplay(30000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - floodStart);
    // Only the stylus messages count: a paint or a timer may also be waiting on a busy machine.
    g_seen.clear();
    CTestDriver::DispatchPending();
    EXPECT_LE(g_seen.size(), 3u + static_cast<size_t>(waited.count() / 500))
        << "after " << waited.count() << " ms";
    // Then at most the latest move, if that pass did not take it, and the release.
    const size_t taken = g_seen.size();
    Mouse(SDL_MOUSEBUTTONUP, 60, 94);
    Pump();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_LE(g_seen.size() - taken, 2u);

    // Input for a window that has closed: dropped, no crash.
    Mouse(SDL_MOUSEBUTTONDOWN, 60, 94);
    DestroyWindow(m_hwnd);
    Mouse(SDL_MOUSEMOTION, 64, 96);
    Mouse(SDL_MOUSEBUTTONUP, 64, 96);
    Pump();
    EXPECT_FALSE(IsWindow(m_hwnd));
}

} // namespace

#endif // ORVA_HAVE_SDL
