// Starts a private X server (Xvfb) for on-screen tests: Xvfb chooses a free display itself and
// tells its number (-displayfd), so that tests running side by side never share a server.
#pragma once

#include <array>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// What a shell command writes on standard output, without its trailing line ends and blanks.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r"))
    {
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), buf.size(), p))
            out += buf.data();
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The display (":N") of a new Xvfb with one screen of the given geometry ("640x480x24"), its
// process in pid; empty (pid -1) when it could not start.
inline std::string StartXvfb(const char* screen, pid_t& pid)
{
    int fds[2];
    pid = -1;
    if (::pipe(fds) != 0)
        return {};
    pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        ::dup2(fds[1], 3);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    while (pid > 0 && ::poll(&pfd, 1, 20000) > 0)
    {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty() && pid > 0)
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    return number.empty() ? std::string() : ":" + number;
}
