// The real program on a real X server (Xvfb), driven with xdotool as a person drives it with the
// stylus: what is on the screen is read back from X screenshots (xwd). Where to tap comes from
// the program's own layout on the 240 x 320 screen (the same frame made headless here). Skips
// when Xvfb, xdotool or xwd is missing.
#include "TestPaths.h"
#include "ProcessUtil.h"
#include "ShellTestUtil.h"

#include "shell/CModeBar.h"

#include "basemapui/BasemapUiServices.h"
#include "project/CFeatureFile.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"
#include "ui/DialogTemplate.h"
#include "ui/Gdi.h"
#include "ui/tests/XvfbServer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// An X screenshot of one window: 0x00RRGGBB pixels.
struct Shot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    // The top edge of a popup menu that spans x to x + 100 above row `below`: the first row from
    // the top whose pixels there are all black (the menu's one-pixel frame) with the menu's grey,
    // not the map's white, below it; -1 when there is none.
    int MenuTop(int x0, int below) const
    {
        for (int y = 0; y + 2 < height && y + 2 < below; ++y)
        {
            int x = x0;
            while (x <= x0 + 100 && x < width && At(x, y) == 0)
                ++x;
            if (x > x0 + 100 && At(x0 + 5, y + 2) != 0xFFFFFF && At(x0 + 5, y + 2) != 0)
                return y;
        }
        return -1;
    }
    // The splash picture is on the screen: its blue name band is a large block of its blue.
    bool ShowsSplash() const
    {
        int blue = 0;
        for (std::uint32_t p : px)
            blue += p == 0x0046C8;
        return blue > 2000;
    }
    // Pixels that differ from another shot inside a rectangle.
    int Differences(const Shot& other, int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom && y < height && y < other.height; ++y)
            for (int x = left; x < right && x < width && x < other.width; ++x)
                n += At(x, y) != other.At(x, y);
        return n;
    }
};

// Reads what xwd writes for a TrueColor window of 24 or 32 bits per pixel.
bool ReadXwd(const fs::path& file, Shot& shot)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    auto be32 = [&](size_t at) -> std::uint32_t
    { return at + 4 <= b.size() ? (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3] : 0; };
    const std::uint32_t headerSize = be32(0), width = be32(16), height = be32(20), byteOrder = be32(28),
                        bitsPerPixel = be32(44), bytesPerLine = be32(48), colours = be32(76);
    if (bitsPerPixel != 32 || width == 0 || height == 0 || width > 4096 || height > 4096)
        return false;
    const size_t data = headerSize + static_cast<size_t>(colours) * 12;
    if (data + static_cast<size_t>(bytesPerLine) * height > b.size())
        return false;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.px.resize(static_cast<size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const unsigned char* p = &b[data + static_cast<size_t>(y) * bytesPerLine + x * 4];
            const std::uint32_t v = byteOrder == 0 ? p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24)
                                                   : (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
            shot.px[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
        }
    return true;
}

class ProgramOnXvfb : public ShellFixture
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (CommandOutput(std::string("command -v ") + tool).empty())
                GTEST_SKIP() << tool << " is not installed (test.sh installs xvfb, xdotool and x11-apps)";
        ShellFixture::SetUp();
        m_display = StartXvfb("320x400x24", m_xvfb);
        if (m_display.empty())
            GTEST_SKIP() << "Xvfb could not start";
        m_env = MakeChildEnv("xvfb");
        Child tool(m_env, {ORVA_DEMO_ROOT_EXE}, m_env.root + "/../demo.err");
        ASSERT_TRUE(tool.Started() && tool.Wait(std::chrono::seconds(120)) == 0);
        // The program's children see the X server and draw with SDL's software renderer.
        ::setenv("DISPLAY", m_display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        m_program.reset();
        if (m_xvfb > 0)
        {
            ::kill(m_xvfb, SIGTERM);
            ::waitpid(m_xvfb, nullptr, 0);
        }
        for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "SDL_AUDIODRIVER"})
            ::unsetenv(name);
        if (!m_env.root.empty() && !HasFailure())
            RemoveChildEnv(m_env);
        ShellFixture::TearDown();
    }

    // Starts the program on the project and waits for its window.
    void StartProgram()
    {
        m_err = m_env.root + "/../first.err";
        m_program = std::make_unique<Child>(
            m_env, std::vector<std::string>{ORVAFIELD_EXE, "--display=sdl", "--zoom=1", "Demo.UDF"}, m_err);
        ASSERT_TRUE(m_program->Started());
        // A search can end early without a result: xdotool gives up when a window it looks at goes
        // away meanwhile (the splash screen closing), so it is asked again.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_window.empty() && std::chrono::steady_clock::now() < until)
        {
            m_window = CommandOutput(
                "xdotool search --sync --onlyvisible --name '^orvafield$' 2>/dev/null | head -1");
            if (m_window.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_FALSE(m_window.empty()) << ReadText(m_err);
        // Start-up has ended when the screen shows the program's own menu bar (not the splash
        // screen, nor a window not drawn yet), as this process's frame draws it, the whole bar
        // stays the same for half a second, the status box above it is drawn and the splash,
        // which stands above every window for its first 2.5 seconds, has gone. On a busy machine
        // that can take a few minutes for the sanitizer builds.
        RECT at{};
        const std::vector<std::uint32_t> file = FileButtonPixels(at);
        ASSERT_FALSE(file.empty());
        const auto showsBar = [&](const Shot& s)
        {
            if (s.width < at.right || s.height < at.bottom)
                return false;
            size_t i = 0;
            for (int y = at.top; y < at.bottom; ++y)
                for (int x = at.left; x < at.right; ++x)
                    if (s.At(x, y) != file[i++])
                        return false;
            return true;
        };
        Shot a, b;
        bool up = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!up && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            up = TakeShot(a) && showsBar(a) && showsBar(b) &&
                 a.Differences(b, 0, at.top, a.width, a.height) == 0 && a.MenuTop(10, at.top) > 0 &&
                 !a.ShowsSplash();
            b = a;
        }
        if (!up)
            SaveShot(a, "xvfb_start_without_menu_bar.png");
        ASSERT_TRUE(up) << "the program's menu bar did not come up; its standard error:\n" << ReadText(m_err);
        // The status box's top edge above the menu bar looks like a menu's top edge too: popup
        // menus are looked for above it.
        m_menuLimit = a.MenuTop(10, at.top);
    }
    // The pixels of the menu bar's first button (File), row by row, as the frame made headless in
    // this process draws it, and where it lies on the screen.
    std::vector<std::uint32_t> FileButtonPixels(RECT& at)
    {
        if (!app->GetMainFrame())
            StartFrame();
        CDialogCommandBar* bar = app->GetMainFrame() ? app->GetMainFrame()->m_ModeBar.GetBar(0) : nullptr;
        if (!bar)
            return {};
        // Drawn as the program shows it.
        app->GetMainFrame()->ShowWindow(SW_SHOW);
        app->GetMainFrame()->UpdateWindow();
        CTestDriver::DispatchPending();
        RECT r{}, w{};
        bar->GetItemRect(0, &r);
        bar->GetWindowRect(&w);
        at = RECT{w.left + r.left, w.top + r.top, w.left + r.right, w.top + r.bottom};
        std::vector<std::uint32_t> px;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
            {
                const COLORREF c = CTestDriver::GetPixel(bar, POINT{x, y});
                px.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
            }
        return px;
    }
    void Tap(int x, int y)
    {
        CommandOutput("xdotool mousemove --sync --window " + m_window + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    void Drag(int x, int y, int toX, int toY)
    {
        // Longer than the double-tap time after the last press, as a person drags again.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const std::string w = " --window " + m_window + " ";
        CommandOutput("xdotool mousemove --sync" + w + std::to_string(x) + " " + std::to_string(y) +
                      " mousedown 1 2>/dev/null");
        for (int k = 1; k <= 8; ++k)
            CommandOutput("xdotool mousemove --sync" + w + std::to_string(x + (toX - x) * k / 8) + " " +
                          std::to_string(y + (toY - y) * k / 8) + " 2>/dev/null");
        CommandOutput("xdotool mouseup 1 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    void Key(const char* keys)
    {
        CommandOutput("xdotool key --window " + m_window + " " + keys + " 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    bool TakeShot(Shot& shot)
    {
        const fs::path file = fs::path(m_env.root).parent_path() / "shot.xwd";
        CommandOutput("xwd -silent -id " + m_window + " -out " + file.string() + " 2>/dev/null");
        return ReadXwd(file, shot);
    }
    // Takes screenshots until one shows what `shown` looks for, or for `ms` milliseconds of the
    // clock: on a loaded machine the program answers a tap late and paints its answer piece by
    // piece, so a shot that shows the answer is kept once the screen has stopped changing (the
    // same in two shots running), or as it is at the limit.
    template <class Shown> bool ShotUntil(Shot& shot, Shown shown, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;)
        {
            if (TakeShot(shot) && shown(shot))
            {
                Shot again;
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                if (TakeShot(again) && shown(again) &&
                    (again.Differences(shot, 0, 0, shot.width, shot.height) == 0 ||
                     std::chrono::steady_clock::now() >= end))
                {
                    shot = std::move(again);
                    return true;
                }
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Takes screenshots until a part of the screen has stayed the same for a second (the program
    // has done what it was given), or for `ms` milliseconds of the clock.
    bool Settle(Shot& shot, RECT part, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Shot last;
        int same = 0;
        while (TakeShot(shot))
        {
            same = last.width == shot.width &&
                           shot.Differences(last, part.left, part.top, part.right, part.bottom) == 0
                       ? same + 1
                       : 0;
            if (same >= 2)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            last = shot;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }
    // Taps and waits until the screen shows the program's answer: more than `pixels` pixels
    // changed (a menu, a dialog or a list opened or closed).
    void TapUntilChanged(int x, int y, int pixels = 2000)
    {
        Shot before;
        TakeShot(before);
        Tap(x, y);
        Shot after;
        ShotUntil(after, [&](const Shot& s)
                  { return s.Differences(before, 0, 0, before.width, before.height) > pixels; });
    }
    // Saves a screenshot as a PNG for people to look at.
    void SaveShot(const Shot& shot, const std::string& name)
    {
        CSurface surface;
        if (!surface.Create(shot.width, shot.height))
            return;
        std::copy(shot.px.begin(), shot.px.end(), surface.GetBits());
        fs::create_directories(ORVA_SNAPSHOT_DIR);
        surface.SavePng((fs::path(ORVA_SNAPSHOT_DIR) / name).string().c_str());
    }
    // The top of the popup menu opened from the menu bar button at `button` (see Shot::MenuTop).
    int MenuTopOf(const Shot& s, POINT button) const
    {
        return s.MenuTop(button.x - 10, m_menuLimit > 0 ? m_menuLimit : m_barTop);
    }
    // Opens the menu of the menu bar button at `button` and returns the y of its top frame (-1
    // when it does not open), with the menu's picture in `menu`. The top is read once the menu
    // has stayed the same in three shots running: a busy machine paints a menu piece by piece,
    // and a shot taken meanwhile can show its separator as the first full line. A tap that comes
    // to nothing is repeated.
    int OpenMenu(POINT button, Shot& menu)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (!TakeShot(menu) || MenuTopOf(menu, button) <= 0)
                Tap(button.x, button.y);
            if (!ShotUntil(
                    menu, [&](const Shot& s) { return MenuTopOf(s, button) > 0; }, 15000))
                continue;
            int top = MenuTopOf(menu, button);
            for (int same = 0, k = 0; same < 2 && k < 100; ++k)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                Shot next;
                if (!TakeShot(next))
                    break;
                const int t = MenuTopOf(next, button);
                same = t == top && t > 0 &&
                               next.Differences(menu, button.x - 10, t, button.x + 90, m_barTop) == 0
                           ? same + 1
                           : 0;
                top = t;
                menu = std::move(next);
            }
            if (top > 0)
                return top;
        }
        return -1;
    }
    // Log > Log a Point... through the menu bar: Select Feature opens. `log` is the Log button's
    // centre (MenuButton(3), taken before the program starts).
    // On a busy machine a tap can come to nothing (as on a slow device, where a person taps
    // again): the menu or the dialog that does not come within a while is asked for again.
    void LogAPoint(POINT log)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            Shot before;
            TakeShot(before);
            Shot menu;
            const int top = OpenMenu(log, menu);
            if (top <= 0)
                continue;
            Tap(log.x, top + 1 + 9); // its first item
            Shot dialog;
            if (ShotUntil(
                    dialog,
                    [&](const Shot& s)
                    { return MenuTopOf(s, log) != top && s.Differences(before, 0, 40, 240, 280) > 2000; },
                    15000))
                return;
            if (TakeShot(dialog) && MenuTopOf(dialog, log) > 0)
                Key("Escape");
        }
        FAIL() << "Log a Point did not open Select Feature";
    }
    // The centre of top-level menu button `index` of the program's menu bar, from the frame made
    // headless in this process (the same layout code on the same screen).
    POINT MenuButton(int index)
    {
        if (!app->GetMainFrame())
            StartFrame();
        CDialogCommandBar* bar = app->GetMainFrame()->m_ModeBar.GetBar(0);
        RECT r{}, w{};
        if (bar)
        {
            bar->GetItemRect(index, &r);
            bar->GetWindowRect(&w);
        }
        m_barTop = w.top;
        return POINT{w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
    }

    pid_t m_xvfb = -1;
    int m_barTop = 0;    // the top of the menu bar on the screen (MenuButton)
    int m_menuLimit = 0; // popup menus' top edges lie above this row (StartProgram)
    std::string m_display, m_window, m_err;
    ChildEnv m_env;
    std::unique_ptr<Child> m_program;
};
} // namespace

// Select Feature open (Log > Log a Point...) and another program's window over the whole X
// screen, a second orvafield is started: it says on standard error that it brought the running one
// to the front and ends; the running one's window comes to the front of the X screen with the
// dialog on top of its main window, and the dialog's Cancel still closes it.
TEST_F(ProgramOnXvfb, SecondInstanceLeavesTheOpenDialogOnTopAndUsable)
{
    const POINT log = MenuButton(3);
    StartProgram();
    if (HasFatalFailure())
        return;
    Shot main;
    ASSERT_TRUE(TakeShot(main));
    LogAPoint(log);
    if (HasFatalFailure())
        return;
    Shot dialog;
    ShotUntil(dialog, [&](const Shot& s) { return s.Differences(main, 0, 40, 240, 280) > 2000; });
    SaveShot(dialog, "xvfb_select_feature.png");
    ASSERT_GT(dialog.Differences(main, 0, 40, 240, 280), 2000) << "Select Feature did not open";

    // A window mapped later lies above the program's on an X server with no window manager.
    const std::string xlogo = CommandOutput("command -v xlogo");
    ASSERT_FALSE(xlogo.empty()) << "xlogo is not installed (test.sh installs x11-apps)";
    Child cover(m_env, {xlogo, "-geometry", "320x400+0+0"}, m_env.root + "/../cover.err");
    ASSERT_TRUE(cover.Started());
    Shot covered;
    ASSERT_TRUE(
        ShotUntil(covered, [&](const Shot& s) { return s.Differences(dialog, 0, 0, 240, 320) > 20000; }))
        << "the other window did not cover the program";

    Child second(m_env, {ORVAFIELD_EXE, "--display=headless", "Demo.UDF"}, m_env.root + "/../second.err");
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0);
    EXPECT_NE(ReadText(m_env.root + "/../second.err").find("brought the running instance to the front"),
              std::string::npos)
        << ReadText(m_env.root + "/../second.err");
    Shot after;
    ShotUntil(
        after, [&](const Shot& s) { return s.Differences(dialog, 0, 0, 240, 320) == 0; }, 10000);
    SaveShot(after, "xvfb_select_feature_after_second_instance.png");
    EXPECT_EQ(after.Differences(dialog, 0, 0, 240, 320), 0)
        << "the program did not come to the front with its dialog on top";
    EXPECT_NE(ReadText(m_err).find("brought to the front by another instance"), std::string::npos);

    // Cancel, the first button of the dialog's command bar, still answers.
    Tap(16, 12);
    Shot closed;
    ShotUntil(closed, [&](const Shot& s) { return s.Differences(dialog, 0, 40, 240, 280) > 2000; });
    EXPECT_GT(closed.Differences(dialog, 0, 40, 240, 280), 2000) << "the dialog did not close";
}

// File > More opens its submenu; a tap on "New..." of the File menu beside it runs File > New:
// the file dialog for the new project comes up.
TEST_F(ProgramOnXvfb, NewOfTheFileMenuRunsWhileMoreIsOpen)
{
    const POINT file = MenuButton(0);
    StartProgram();
    if (HasFatalFailure())
        return;
    Shot main;
    ASSERT_TRUE(TakeShot(main));
    Shot menu;
    const int top = OpenMenu(file, menu);
    SaveShot(menu, "xvfb_file_menu.png");
    // File: New..., Open..., a separator, Settings..., Feature Codes..., More: 18 pixels an item,
    // 7 the separator, below a one-pixel frame.
    ASSERT_GT(top, 0) << "the File menu did not open";
    const RECT m{0, top, 150, file.y};
    Tap(m.left + 30, m.top + 1 + 18 * 4 + 7 + 9);
    Shot more;
    ShotUntil(more, [&](const Shot& s) { return s.Differences(menu, 150, top, 240, file.y - 12) > 200; });
    SaveShot(more, "xvfb_file_more_open.png");
    // The File menu stays where it was, and the submenu opened beside it.
    ASSERT_EQ(MenuTopOf(more, file), top) << "the File menu closed";
    ASSERT_GT(more.Differences(menu, 150, top, 240, file.y - 12), 200) << "File > More did not open";
    // "New...", tapped at a stylus's pace: down, a moment, up. The instant press and release of
    // a synthetic click can both reach the program while the submenu is still closing, and on a
    // loaded machine its release then never reaches the File menu.
    const std::string at = std::to_string(m.left + 30) + " " + std::to_string(m.top + 1 + 9);
    CommandOutput("xdotool mousemove --sync --window " + m_window + " " + at + " mousedown 1 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    CommandOutput("xdotool mouseup 1 2>/dev/null");
    Shot next;
    ShotUntil(next, [&](const Shot& s) { return s.Differences(main, 0, 30, 240, top - 4) > 5000; });
    SaveShot(next, "xvfb_file_new_from_more.png");
    // The menus are gone and what File > New opens fills the screen, above the menu's place too.
    EXPECT_NE(MenuTopOf(next, file), top) << "the File menu is still open";
    EXPECT_GT(next.Differences(main, 0, 30, 240, top - 4), 5000) << "File > New did not run";
    Tap(16, 12); // its Cancel
}

// Select Feature's list (more feature types than rows) and the Feature Codes tree scroll by a
// stylus drag until their last row is in view: a first long drag moves the rows, a second one
// finds nothing further to show.
TEST_F(ProgramOnXvfb, ListAndTreeScrollToTheirLastRowByStylus)
{
    const POINT file = MenuButton(0);
    const POINT log = MenuButton(3);
    // The program's default library in place of the demo's own three-type library: its eleven
    // types are more than Select Feature's list shows at once. (A project whose library is missing
    // says so at open, so the library is replaced rather than removed.)
    CFeatureFile library;
    ASSERT_TRUE(library.CreateDefaultFeatures());
    ASSERT_TRUE(library.Write(L"\\default.fea"));
    fs::copy_file(HostPath(L"\\default.fea"), m_env.root + "/Built-in Storage/ORVA/Demo.fea",
                  fs::copy_options::overwrite_existing);
    StartProgram();
    if (HasFatalFailure())
        return;
    auto dragToTheEnd = [&](const char* what, int x, int top, int bottom, const std::string& name)
    {
        const RECT list{x - 20, top, x + 60, bottom};
        Shot before, moved, again;
        ASSERT_TRUE(Settle(before, list));
        Drag(x, bottom - 8, x, top + 4);
        Drag(x, bottom - 8, x, top + 4);
        ShotUntil(moved,
                  [&](const Shot& s) { return s.Differences(before, x - 20, top, x + 60, bottom) > 300; });
        Settle(moved, list);
        SaveShot(moved, name);
        EXPECT_GT(moved.Differences(before, x - 20, top, x + 60, bottom), 300) << what << " did not scroll";
        Drag(x, bottom - 8, x, top + 4);
        Settle(again, list);
        EXPECT_EQ(again.Differences(moved, x - 20, top, x + 60, bottom), 0) << what << " was not at its end";
    };
    LogAPoint(log); // Select Feature, its list from y 90 to 290
    if (HasFatalFailure())
        return;
    dragToTheEnd("the feature list", 60, 95, 285, "xvfb_select_feature_scrolled.png");
    TapUntilChanged(16, 12); // Cancel
    Shot menu;
    const int top = OpenMenu(file, menu);
    ASSERT_GT(top, 0) << "the File menu did not open";
    TapUntilChanged(30, top + 1 + 18 * 3 + 7 + 9); // "Feature Codes..."
    // The menu closes first; on a loaded machine the dialog comes a while after, and a drag that
    // came before it would find the map.
    Shot codes;
    // (Its column of buttons at the right, on the dialog's grey, lies where the map was.)
    ASSERT_TRUE(ShotUntil(codes, [&](const Shot& s) { return s.Differences(menu, 180, 40, 240, 140) > 2000; }))
        << "Feature Codes did not open";
    dragToTheEnd("the feature codes tree", 60, 55, 160, "xvfb_feature_codes_scrolled.png");
    Tap(16, 12);
}

// Edit > Logged Data > Logged Features..., the demo's last feature (the pond, five points) opened
// with OK: on the Points page of Logged Data Info the point list has more points than rows. A
// drag down brings its first point into view, and drags up scroll it to the last point, after
// which a further drag finds nothing more to show.
TEST_F(ProgramOnXvfb, LoggedDataInfoPointListScrollsToItsLastRowByStylus)
{
    const POINT edit = MenuButton(1);
    StartProgram();
    if (HasFatalFailure())
        return;
    Shot menu;
    const int top = OpenMenu(edit, menu);
    ASSERT_GT(top, 0) << "the Edit menu did not open";
    // Stylus Use, a separator, Delete, Move, Copy to UDF, a separator, Line Editing, a separator,
    // Logged Data; its submenu opens at its right, level with it.
    const int loggedData = top + 1 + 18 * 5 + 7 * 3;
    Tap(edit.x + 10, loggedData + 9);
    Shot sub;
    ShotUntil(sub, [&](const Shot& s)
              { return s.Differences(menu, 180, loggedData, 240, loggedData + 36) > 200; });
    SaveShot(sub, "xvfb_logged_data_menu.png");
    ASSERT_GT(sub.Differences(menu, 180, loggedData, 240, loggedData + 36), 200)
        << "Logged Data did not open";
    Tap(200, loggedData + 18 + 9); // "Logged Features..."
    Shot items;
    ShotUntil(items, [&](const Shot& s) { return s.Differences(sub, 0, 40, 240, 280) > 2000; });
    ASSERT_GT(items.Differences(sub, 0, 40, 240, 280), 2000) << "Logged Features did not open";
    Tap(60, 60);      // the list
    Key("Home Down"); // the pond, its second row (Path, Pond, Tree, Tree)
    Key("Return");    // OK shows its Logged Data Info
    Shot info;
    ShotUntil(info, [&](const Shot& s) { return s.Differences(items, 0, 40, 240, 280) > 2000; });
    SaveShot(info, "xvfb_logged_data_info.png");
    ASSERT_GT(info.Differences(items, 0, 40, 240, 280), 2000) << "Logged Data Info did not open";
    Tap(72, 38); // the Points tab
    // The point list's rows lie from y 70 (below its header) to 120 (above its sideways scroll
    // bar), three of the five points at a time, its scroll bar's thumb at x 218 to 232; it opens
    // with the pond's last point selected and in view. A drag that moves the rows changes the
    // point numbers in the rows and moves the thumb.
    Shot points, first, end, again;
    ShotUntil(points, [&](const Shot& s) { return s.Differences(info, 0, 55, 240, 130) > 2000; });
    const RECT list{10, 70, 232, 120};
    Settle(points, list);
    ASSERT_GT(points.Differences(info, 0, 55, 240, 130), 2000) << "the Points page did not open";
    auto scrolled = [](const Shot& a, const Shot& b)
    { return a.Differences(b, 10, 70, 200, 120) > 40 && a.Differences(b, 218, 70, 232, 120) > 20; };
    Drag(60, 74, 60, 118);
    ShotUntil(first, [&](const Shot& s) { return scrolled(s, points); });
    Settle(first, list);
    SaveShot(first, "xvfb_logged_data_info_points_top.png");
    EXPECT_TRUE(scrolled(first, points)) << "the point list did not scroll to its first point";
    Drag(60, 116, 60, 72);
    Drag(60, 116, 60, 72);
    ShotUntil(end, [&](const Shot& s) { return scrolled(s, first); });
    Settle(end, list);
    EXPECT_TRUE(scrolled(end, first)) << "the point list did not scroll back";
    // Two drags reach the last point. On a loaded machine the program can take the second drag
    // after the list looked settled for a second, so a drag that still moves the rows is followed
    // by another, up to twice; the last drag finds nothing more to show.
    for (int more = 0; more < 3; ++more)
    {
        Drag(60, 116, 60, 72);
        Settle(again, list);
        if (more == 2 || again.Differences(end, 10, 70, 232, 120) == 0)
            break;
        end = std::move(again);
    }
    SaveShot(end, "xvfb_logged_data_info_points_end.png");
    EXPECT_EQ(again.Differences(end, 10, 70, 232, 120), 0) << "the point list was not at its last point";
    Tap(16, 12); // Cancel
    Tap(16, 12);
}

namespace
{
// The centre of a control of a full-screen dialog template, in screen pixels (inside the
// dialog's one-pixel frame).
POINT TemplateControlCentre(UINT dialog, int control)
{
    const DialogTemplate* t = FindDialogTemplate(dialog);
    if (!t)
        return POINT{-1, -1};
    for (const DialogItemTemplate& item : t->items)
        if (item.id == control)
        {
            const RECT r = DialogUnitsToPixels(*t, item.x, item.y, item.cx, item.cy);
            return POINT{1 + (r.left + r.right) / 2, 1 + r.top + 10};
        }
    return POINT{-1, -1};
}
} // namespace

// View > Map Layers > Add: the file dialog's Type drop-down, near the bottom of the screen, opens
// upward and shows all sixteen types of basemap files at once.
TEST_F(ProgramOnXvfb, FileDialogTypeListOpensUpwardWithEveryType)
{
    const POINT view = MenuButton(2);
    EnsureBasemapUiResources();
    const POINT add = TemplateControlCentre(IDD_MAP_LAYERS, IDC_ML_ADD);
    const POINT type = TemplateControlCentre(IDD_FILE_DIALOG, IDC_FILE_TYPE);
    ASSERT_GE(add.x, 0);
    ASSERT_GE(type.x, 0);
    StartProgram();
    if (HasFatalFailure())
        return;
    Shot menu;
    const int top = OpenMenu(view, menu);
    SaveShot(menu, "xvfb_view_menu.png");
    ASSERT_GT(top, 0) << "the View menu did not open";
    // Zoom Everything, Zoom Logged Data, Follow GPS Position, a separator, More Zoom Selections,
    // Map Layers...
    Tap(view.x + 20, top + 1 + 18 * 4 + 7 + 9);
    Shot layers;
    ShotUntil(layers, [&](const Shot& s) { return s.Differences(menu, 0, 30, 240, top - 4) > 2000; });
    SaveShot(layers, "xvfb_map_layers.png");
    Tap(add.x, add.y);
    Shot dialog;
    ShotUntil(dialog, [&](const Shot& s) { return s.Differences(layers, 0, 0, 240, 320) > 2000; });
    Settle(dialog, RECT{0, 0, 240, 320});
    Tap(type.x, type.y);
    Shot dropped;
    ShotUntil(dropped, [&](const Shot& s) { return s.Differences(dialog, 0, 0, 240, type.y) > 2000; });
    SaveShot(dropped, "xvfb_type_list.png");
    // Sixteen rows of 16 pixels and the frame end right above the field: the list reaches at
    // least 256 pixels above it (its first row, highlighted, surely differs from the dialog).
    int listTop = type.y;
    for (int y = type.y - 12; y >= 0; --y)
        if (dropped.Differences(dialog, 60, y, 200, y + 1) > 0)
            listTop = y;
    EXPECT_LE(listTop, type.y - 10 - 16 * 16) << "the list does not show every type";
    EXPECT_EQ(dropped.Differences(dialog, 0, type.y + 14, 240, 320), 0) << "the list opened downward";
    Tap(16, 12);
}

// Map Layers with an image whose path is wider than the screen: the list scrolls sideways by a
// stylus drag until its last column (the theme switch) is on the screen, and no further.
TEST_F(ProgramOnXvfb, MapLayersWithAnImageReachesTheThemeColumn)
{
    const POINT view = MenuButton(2);
    EnsureBasemapUiResources();
    const POINT add = TemplateControlCentre(IDD_MAP_LAYERS, IDC_ML_ADD);
    const POINT name = TemplateControlCentre(IDD_FILE_DIALOG, IDC_FILE_NAME);
    // A small GeoTIFF written by GDAL into the data folder, under a long name.
    const fs::path data = fs::path(m_env.root) / "Built-in Storage" / "ORVA";
    {
        std::ofstream(data.parent_path().parent_path() / "px.raw", std::ios::binary)
            << std::string(400, '\xC8');
        std::ofstream(data.parent_path().parent_path() / "px.hdr")
            << "ENVI\nsamples = 20\nlines = 20\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\n"
               "data type = 1\ninterleave = bsq\nbyte order = 0\n";
    }
    ASSERT_EQ(
        std::system(("gdal_translate -q -of GTiff -a_ullr 500000 5300000 500200 5299800 -a_srs EPSG:32610 '" +
                     (data.parent_path().parent_path() / "px.raw").string() + "' '" +
                     (data / "AerialPhotographOfTheSurveyArea_2026.tif").string() + "'")
                        .c_str()),
        0);
    StartProgram();
    if (HasFatalFailure())
        return;
    Shot menu;
    const int top = OpenMenu(view, menu);
    ASSERT_GT(top, 0) << "the View menu did not open";
    TapUntilChanged(view.x + 20, top + 1 + 18 * 4 + 7 + 9); // Map Layers...
    TapUntilChanged(add.x, add.y);
    Tap(name.x, name.y);
    CommandOutput("xdotool type --delay 20 AerialPhotographOfTheSurveyArea_2026.tif 2>/dev/null");
    TapUntilChanged(67, 12); // OK, beside Cancel on the command bar
    const RECT list{0, 26, 240, 130};
    Shot listed;
    Settle(listed, list);
    SaveShot(listed, "xvfb_map_layers_image.png");
    // Dragged to the left three times: the columns right of the path come onto the screen; a
    // fourth drag finds nothing further to the right.
    for (int k = 0; k < 3; ++k)
        Drag(200, 120, 10, 120);
    Shot scrolled;
    ShotUntil(scrolled, [&](const Shot& s) { return s.Differences(listed, 0, 26, 240, 130) > 500; });
    Settle(scrolled, list);
    SaveShot(scrolled, "xvfb_map_layers_theme_column.png");
    EXPECT_GT(scrolled.Differences(listed, 0, 26, 240, 130), 500) << "the list did not scroll sideways";
    Drag(200, 120, 10, 120);
    Shot again;
    Settle(again, list);
    EXPECT_EQ(again.Differences(scrolled, 0, 26, 240, 130), 0) << "the list was not at its right end";
    Tap(16, 12);
}
