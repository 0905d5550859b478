// The on-screen display: the time from a stylus move (an SDL event) to the repaint being
// presented, and the frames per second while dragging, over a window that pans a drawing of a
// 100,000-point polyline (the map control's stylus panning is not built yet, so a window of the
// window layer stands in for it: while dragged it shows its off-screen picture shifted, as the
// map does; a second case draws the whole polyline again at every move). Beside them, on the
// same run, the floor: uploading a full-screen texture and presenting it with SDL alone.
//
// SDL's video driver comes from SDL_VIDEODRIVER (x11 under Xvfb or a desktop); without it and
// without a display, the dummy driver is used.
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/TestDriver.h"
#include "ui/Wnd.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace
{

constexpr int kWidth = 240, kHeight = 320, kPoints = 100000;

uint64_t NowNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void ChooseDriver()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    if ((!driver || !*driver) && (!display || !*display))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
}

// The floor: a full-screen streaming texture updated, copied and presented with SDL alone.
void BM_SdlUploadFloor(benchmark::State& state)
{
    ChooseDriver();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (window && !renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                    : nullptr;
    if (!texture)
    {
        state.SkipWithError(SDL_GetError());
    }
    else
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
        uint32_t shade = 0;
        for (auto _ : state)
        {
            std::fill(pixels.begin(), pixels.end(), shade++ & 0xFFFFFF);
            const uint64_t t0 = NowNs();
            SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            state.SetIterationTime(static_cast<double>(NowNs() - t0) * 1e-9);
        }
        state.SetLabel(SDL_GetCurrentVideoDriver());
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window that pans a 100,000-point polyline: rendered once into an off-screen picture, shown
// shifted by the drag (or, with redrawEveryMove, rendered again at every move).
class CPanWindow : public CWnd
{
public:
    bool m_redrawEveryMove = false;
    int m_paints = 0;
    uint64_t m_lastPaintEndNs = 0;

    void Build()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> step(-3.0, 3.0);
        double x = kWidth / 2.0, y = kHeight / 2.0;
        m_points.resize(kPoints);
        for (POINT& p : m_points)
        {
            x = std::clamp(x + step(random), -200.0, kWidth + 200.0);
            y = std::clamp(y + step(random), -200.0, kHeight + 200.0);
            p = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
        }
        CClientDC screen(this);
        m_picture.CreateCompatibleDC(&screen);
        m_bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        m_picture.SelectObject(&m_bitmap);
        Render(m_picture, 0, 0);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        switch (message)
        {
        case WM_LBUTTONDOWN:
            m_anchor = pt;
            m_dx = m_dy = 0;
            SetCapture();
            return 0;
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON)
            {
                m_dx = pt.x - m_anchor.x;
                m_dy = pt.y - m_anchor.y;
                Invalidate(FALSE);
                UpdateWindow();
            }
            return 0;
        case WM_LBUTTONUP:
            ::ReleaseCapture();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
        {
            CPaintDC dc(this);
            if (m_redrawEveryMove)
                Render(dc, m_dx, m_dy);
            else
            {
                dc.PatBlt(0, 0, kWidth, kHeight, WHITENESS);
                dc.BitBlt(m_dx, m_dy, kWidth, kHeight, &m_picture, 0, 0, SRCCOPY);
            }
            ++m_paints;
            m_lastPaintEndNs = NowNs();
            return 0;
        }
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }

private:
    void Render(CDC& dc, int dx, int dy)
    {
        dc.PatBlt(0, 0, kWidth, kHeight, WHITENESS);
        std::vector<POINT> shifted(m_points);
        for (POINT& p : shifted)
            p.x += dx, p.y += dy;
        dc.SelectStockObject(BLACK_PEN);
        dc.Polyline(shifted.data(), static_cast<int>(shifted.size()));
    }

    std::vector<POINT> m_points;
    CDC m_picture;
    CBitmap m_bitmap;
    POINT m_anchor{0, 0};
    int m_dx = 0, m_dy = 0;
};

void PushMouse(Uint32 type, int x, int y)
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

// Each iteration: one stylus move pushed as an SDL event, taken by the display thread, posted to
// the window, repainted, composed and presented; the time runs from the push to the present.
void Drag(benchmark::State& state, bool redrawEveryMove)
{
    ChooseDriver();
    if (!AfxStartDisplay("sdl", 1))
    {
        state.SkipWithError("no SDL display");
        return;
    }
    {
        CPanWindow window;
        window.m_redrawEveryMove = redrawEveryMove;
        window.CreateEx(0, nullptr, L"Pan", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
        window.Build();
        window.UpdateWindow();
        AfxFlushDisplay(10000);
        PushMouse(SDL_MOUSEBUTTONDOWN, 120, 160);
        AfxFlushDisplay(10000);
        CTestDriver::DispatchPending();
        int step = 0;
        uint64_t pixels = 0;
        AFX_DISPLAY_STATS before{}, after{};
        AfxGetDisplayStats(&before);
        const uint64_t start = NowNs();
        for (auto _ : state)
        {
            const int paints = window.m_paints;
            AFX_DISPLAY_STATS now{};
            AfxGetDisplayStats(&now);
            const uint64_t frames = now.frames;
            // A circle of moves around the press point.
            ++step;
            const int x = 120 + static_cast<int>(40 * std::cos(step * 0.2));
            const int y = 160 + static_cast<int>(40 * std::sin(step * 0.2));
            const uint64_t t0 = NowNs();
            PushMouse(SDL_MOUSEMOTION, x, y);
            // The UI thread waits for its messages as a program does (no spinning: the display
            // thread and the renderer share the machine with it).
            MSG msg;
            while (window.m_paints == paints && ::GetMessage(&msg, nullptr, 0, 0) > 0)
            {
                if (!AfxPreTranslateMessage(&msg))
                {
                    ::TranslateMessage(&msg);
                    ::DispatchMessage(&msg);
                }
            }
            for (;;)
            {
                AfxGetDisplayStats(&now);
                if (now.frames > frames && now.lastPresentNs >= window.m_lastPaintEndNs)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            state.SetIterationTime(static_cast<double>(now.lastPresentNs - t0) * 1e-9);
        }
        const double seconds = static_cast<double>(NowNs() - start) * 1e-9;
        AfxGetDisplayStats(&after);
        pixels = after.pixelsUploaded - before.pixelsUploaded;
        state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
        state.counters["px_per_frame"] =
            static_cast<double>(pixels) /
            static_cast<double>(std::max<uint64_t>(1, after.frames - before.frames));
        state.SetLabel(redrawEveryMove ? "100,000-point polyline drawn at every move" : "picture shifted");
        PushMouse(SDL_MOUSEBUTTONUP, 120, 160);
        AfxFlushDisplay(10000);
        CTestDriver::DispatchPending();
        window.DestroyWindow();
        CTestDriver::DispatchPending();
    }
    AfxStopDisplay();
}

void BM_DragPanShifted(benchmark::State& state)
{
    Drag(state, false);
}
void BM_DragPanRedrawn(benchmark::State& state)
{
    Drag(state, true);
}

} // namespace

BENCHMARK(BM_SdlUploadFloor)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DragPanShifted)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DragPanRedrawn)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
