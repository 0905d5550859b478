// The program at rest: the real orvafield on a real X server (Xvfb) with the on-screen display,
// the demo project open and the emulated GPS playing its walk at one fix a second. With nobody
// touching it, it must wait for messages, timers and display events rather than spin: over 10 s
// all its threads together may use at most 0.5 s of processor time. Measured in the Release build.
// Skips when Xvfb is missing.
#include "TestPaths.h"
#include "ProcessUtil.h"

#include "core/Messages.h"
#include "ui/Wnd.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <map>

namespace
{
const wchar_t kFrameClass[] = L"Halvern Varirary AutomationORVA Varira";

// An X server of its own: Xvfb picks a free display number and writes it to a pipe.
class Xvfb
{
public:
    Xvfb()
    {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::dup2(fds[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x700x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (m_pid > 0 && ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~Xvfb()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Processor time (user + system, in clock ticks) of a process or thread from its stat file.
long long CpuTicks(const std::string& statPath, std::string* name = nullptr)
{
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return -1;
    if (name)
        *name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stoll(field);
        else if (i == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

// Ticks per thread (by thread id, with its name), to say which thread worked when the whole is
// over the limit.
std::map<std::string, long long> ThreadTicks(pid_t pid)
{
    std::map<std::string, long long> ticks;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = ::opendir(dir.c_str()))
    {
        while (dirent* e = ::readdir(d))
        {
            if (e->d_name[0] == '.')
                continue;
            std::string name;
            const long long t = CpuTicks(dir + "/" + e->d_name + "/stat", &name);
            if (t >= 0)
                ticks[std::string(e->d_name) + " " + name] = t;
        }
        ::closedir(d);
    }
    return ticks;
}
} // namespace

// The processor time a program at rest may use in 10 s: the fixes of the walk and the cursor's
// blink (about 0.1 s in Release on a quiet machine; a machine busy with other work spends more on
// the same work). A program that never rests (a busy loop, the map drawn anew at every tick) uses
// whole seconds. The measurement is made on the Release build only: an instrumented build spends
// several times the processor time on the same work, and on a loaded machine its figure says more
// about the machine than about the program.
constexpr double kRestLimit = 0.5;

TEST(ShellIdleTest, ProgramOnScreenWithGpsRestsWhenNothingChanges)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "processor time at rest is measured in the Release build";
#endif
#endif
    Xvfb x;
    if (x.Display().empty())
        GTEST_SKIP() << "Xvfb could not start";
    const ChildEnv env = MakeChildEnv("idle");
    ASSERT_TRUE(MakeDemoRoot(env, "idle"));
    const std::string err = env.root + "/../program.err";
    Child program(env, {ORVAFIELD_EXE, "--display=sdl", "--zoom=1", "Demo.UDF"}, err,
                  {"DISPLAY=" + x.Display(), "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(program.Started());
    // This process finds the program's window in the program's runtime folder; the folder it had
    // before is given back at the end, for the tests that follow.
    const char* was = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtimeBefore = was ? was : "";
    struct Restore
    {
        const std::string& value;
        bool had;
        ~Restore() { had ? ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR"); }
    } restore{runtimeBefore, was != nullptr};
    ::setenv("XDG_RUNTIME_DIR", env.runtime.c_str(), 1);
    HWND frame = nullptr;
    for (int i = 0; i < 300 && !frame; ++i)
    {
        frame = ::FindWindow(kFrameClass, nullptr);
        if (!frame)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_NE(frame, nullptr) << ReadText(err);
    // The project opens, the map draws and the receiver starts playing the walk: on a busy
    // machine that takes longer, so the measurement starts once a 2-second slice used no more
    // than the limit's share (or after a minute, when the program never came to rest).
    const std::string stat = "/proc/" + std::to_string(program.Pid()) + "/stat";
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int slice = 0; slice < 30; ++slice)
    {
        const long long start = CpuTicks(stat);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long long end = CpuTicks(stat);
        if (start < 0 || end < 0 || static_cast<double>(end - start) / tick <= kRestLimit * 2 / 10)
            break;
    }
    const long long before = CpuTicks(stat);
    const auto threadsBefore = ThreadTicks(program.Pid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long after = CpuTicks(stat);
    const auto threadsAfter = ThreadTicks(program.Pid());
    ASSERT_GE(after, 0) << "the program ended: " << ReadText(err);
    const double seconds = static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::ostringstream busy;
    for (const auto& [thread, ticks] : threadsAfter)
    {
        const auto was = threadsBefore.find(thread);
        const long long used = ticks - (was == threadsBefore.end() ? 0 : was->second);
        if (used > 0)
            busy << "  thread " << thread << ": " << used << " ticks\n";
    }
    std::cout << "processor time at rest: " << seconds << " s in 10 s\n";
    EXPECT_LE(seconds, kRestLimit) << "processor time in 10 s at rest, by thread:\n" << busy.str();
    ::kill(program.Pid(), SIGTERM);
    program.Wait(std::chrono::seconds(20));
    RemoveChildEnv(env);
}
