// The display on a real X server: the test starts Xvfb, runs the sample program on the SDL back
// end, drives it with xdotool (real X events through SDL: taps on the menu bar, the menu, the
// dialog's edit control and OK button, typed text, a key) and checks that the program's state
// changes as by taps, and that an X screenshot (xwd) of its window equals the headless
// snapshot of the same screen pixel for pixel at zoom 1. Skips when Xvfb cannot start.
#include "TestPaths.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(ORVA_DISPLAY_SAMPLE)

namespace
{

namespace fs = std::filesystem;

bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
{
    pid_t pid = ::fork();
    if (pid == 0)
    {
        for (const auto& [k, v] : env)
            ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Quiet children: the test reports what matters.
        std::freopen("/dev/null", "w", stdout);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::map<std::string, std::string> ReadState(const fs::path& file)
{
    std::map<std::string, std::string> state;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t sp = line.find(' ');
        if (sp != std::string::npos)
            state[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return state;
}

struct Box
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

Box ParseRect(const std::string& text)
{
    Box r{};
    std::istringstream(text) >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}

struct Image
{
    int width = 0, height = 0;
    std::vector<uint32_t> px; // 0x00RRGGBB
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Reads an XWD file of a 24/32-bit TrueColor window (what xwd writes for Xvfb's default screen).
bool ReadXwd(const fs::path& file, Image& out, std::string& why)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at)
    {
        return at + 4 <= b.size() ? (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) |
                                        (uint32_t(b[at + 2]) << 8) | b[at + 3]
                                  : 0u;
    };
    if (b.size() < 100)
    {
        why = "short xwd file";
        return false;
    }
    const uint32_t headerSize = u32(0), version = u32(4), width = u32(16), height = u32(20),
                   byteOrder = u32(28), bpp = u32(44), bytesPerLine = u32(48), redMask = u32(56),
                   greenMask = u32(60), blueMask = u32(64), ncolors = u32(76);
    if (version != 7 || (bpp != 32 && bpp != 24) || width == 0 || height == 0 || width > 10000 ||
        height > 10000)
    {
        why = "unexpected xwd format (version " + std::to_string(version) + ", " + std::to_string(bpp) +
              " bpp)";
        return false;
    }
    const size_t data = size_t(headerSize) + size_t(ncolors) * 12;
    if (data + size_t(bytesPerLine) * height > b.size())
    {
        why = "xwd file cut short";
        return false;
    }
    auto shiftOf = [](uint32_t mask)
    {
        int s = 0;
        while (mask && !(mask & 1))
        {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    out.width = int(width);
    out.height = int(height);
    out.px.resize(size_t(width) * height);
    const int bytes = int(bpp / 8);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = &b[data + size_t(y) * bytesPerLine + size_t(x) * bytes];
            uint32_t v = 0;
            for (int k = 0; k < bytes; ++k)
                v |= uint32_t(p[k]) << (byteOrder == 0 ? 8 * k : 8 * (bytes - 1 - k)); // 0: LSBFirst
            const uint32_t r = (v & redMask) >> shiftOf(redMask), g = (v & greenMask) >> shiftOf(greenMask),
                           bl = (v & blueMask) >> shiftOf(blueMask);
            out.px[size_t(y) * width + x] = (r << 16) | (g << 8) | bl;
        }
    return true;
}

bool ReadPng(const fs::path& file, Image& out)
{
    cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return false;
    }
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    out.px.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.px[size_t(y) * out.width + x] =
                reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
    cairo_surface_destroy(s);
    return true;
}

class XvfbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!Have(tool))
                GTEST_SKIP() << tool << " is not installed (test.sh installs xvfb, xdotool and x11-apps)";
        m_dir = fs::temp_directory_path() / ("orva_xvfb_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_display = StartXvfb("640x480x24", m_xvfb);
        if (m_display.empty())
            GTEST_SKIP() << "Xvfb could not start";
        ::setenv("DISPLAY", m_display.c_str(), 1);
    }
    void TearDown() override
    {
        Stop(m_sample);
        Stop(m_xvfb);
        ::unsetenv("DISPLAY");
        std::error_code ec;
        if (!m_dir.empty() && !HasFailure())
            fs::remove_all(m_dir, ec);
    }
    // Waits until the state has key = value, for as long as the sample program runs, at most three
    // minutes: on a machine busy with other work its start alone (SDL, fonts, the first frame)
    // has taken more than a minute under ThreadSanitizer. A sample that has ended fails the wait
    // at once, with how it ended.
    bool WaitState(const fs::path& file, const std::string& key, const std::string& value)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        for (;;)
        {
            auto state = ReadState(file);
            if (state.count(key) && state[key] == value)
                return true;
            int status = 0;
            if (m_sample > 0 && ::waitpid(m_sample, &status, WNOHANG) == m_sample)
            {
                m_sample = -1;
                ADD_FAILURE() << "the sample program ended before its " << key << " was " << value << " ("
                              << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                    : "signal " + std::to_string(WTERMSIG(status)))
                              << ")";
                return false;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::string X(const std::string& args)
    {
        return CommandOutput("DISPLAY=" + m_display + " xdotool " + args + " 2>/dev/null");
    }
    void TapAt(const std::string& window, int x, int y)
    {
        X("mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
        X("click 1");
    }

    fs::path m_dir;
    std::string m_display;
    pid_t m_xvfb = -1, m_sample = -1;
};

TEST_F(XvfbTest, SampleProgramAnswersRealXEventsAndShowsTheHeadlessPicture)
{
    const fs::path state = m_dir / "state.txt", snapshot = m_dir / "headless.png", xwd = m_dir / "screen.xwd";
    fs::create_directories(m_dir / "root");
    m_sample = Spawn({ORVA_DISPLAY_SAMPLE, state.string(), snapshot.string()},
                     {{"DISPLAY", m_display},
                      {"SDL_VIDEODRIVER", "x11"},
                      {"SDL_RENDER_DRIVER", "software"},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"ORVA_ROOT", (m_dir / "root").string()}});
    ASSERT_TRUE(WaitState(state, "ready", "1")) << "the sample program did not come up";
    const std::string window = X("search --sync --onlyvisible --name '^orvafield$'");
    ASSERT_FALSE(window.empty()) << "no SDL window named orvafield";
    X("windowfocus --sync " + window);

    // File > Name...: the menu opens under the File button; its items are 18 pixels high
    // below a one-pixel frame, so "Name..." is centred 10 pixels under the button.
    const Box file = ParseRect(ReadState(state)["file"]);
    const int itemX = file.left + 20;
    TapAt(window, (file.left + file.right) / 2, (file.top + file.bottom) / 2);
    ASSERT_TRUE(WaitState(state, "menu", "open")) << "the File menu did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TapAt(window, itemX, file.bottom + 1 + 9);
    ASSERT_TRUE(WaitState(state, "dialog", "open")) << "the menu item did not open the dialog";
    auto s = ReadState(state);
    const Box edit = ParseRect(s["edit"]), ok = ParseRect(s["ok"]);
    TapAt(window, (edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2);
    X("type --delay 30 'Ab1'");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TapAt(window, (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    ASSERT_TRUE(WaitState(state, "dialog", "closed"));
    EXPECT_EQ(ReadState(state)["name"], "Ab1");

    // File > Draw: the second item.
    ASSERT_TRUE(WaitState(state, "menu", "closed"));
    TapAt(window, (file.left + file.right) / 2, (file.top + file.bottom) / 2);
    ASSERT_TRUE(WaitState(state, "menu", "open"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TapAt(window, itemX, file.bottom + 1 + 18 + 9);
    ASSERT_TRUE(WaitState(state, "drawn", "1")) << "the Draw item was not chosen";

    // A tap on the drawing opens a popup menu at the tap point: "Blue" is its second item.
    ASSERT_TRUE(WaitState(state, "menu", "closed"));
    TapAt(window, 200, 100);
    ASSERT_TRUE(WaitState(state, "menu", "open")) << "no popup menu at the tap";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TapAt(window, 200 + 20, 100 + 1 + 18 + 9);
    ASSERT_TRUE(WaitState(state, "colour", "blue")) << "the popup menu was not answered";

    // F12 saves the headless snapshot once everything is on the screen; then the X screenshot.
    X("key F12");
    ASSERT_TRUE(WaitState(state, "snapshot", "1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(std::system(
                  ("DISPLAY=" + m_display + " xwd -silent -id " + window + " -out " + xwd.string()).c_str()),
              0);
    Image headless, screen;
    std::string why;
    ASSERT_TRUE(ReadPng(snapshot, headless));
#ifdef ORVA_SNAPSHOT_DIR
    fs::create_directories(ORVA_SNAPSHOT_DIR);
    fs::copy_file(snapshot, fs::path(ORVA_SNAPSHOT_DIR) / "xvfb_sample.png",
                  fs::copy_options::overwrite_existing);
#endif
    ASSERT_TRUE(ReadXwd(xwd, screen, why)) << why;
    ASSERT_EQ(screen.width, 240);
    ASSERT_EQ(screen.height, 320);
    ASSERT_EQ(headless.width, 240);
    ASSERT_EQ(headless.height, 320);
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            if (screen.At(x, y) != headless.At(x, y) && differ++ == 0)
            {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(differ, 0) << "first at (" << firstX << ", " << firstY << ")";
    // The picture shows what the taps did: the disc of Draw, blue from the popup menu.
    EXPECT_EQ(screen.At(120, 170), 0x1E1EDCu);
}

} // namespace

#endif
