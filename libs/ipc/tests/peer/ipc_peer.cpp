// A second program for the IPC tests and benchmark: one sink, driven by messages on its own topic.
//
//   ipc_peer <index> <log file> [<runtime folder> | -] [<lifetime ms>]
//
// Creates its sink (in the given runtime folder when one is named) and writes
//   role server|client <window title> <window id>
// to the log, registers the topic "ctl<index>" (then writes "ready 1", or "ready 0" when that
// failed) and then handles messages for the lifetime
// (default 30 s). Every message of another topic is logged as
//   msg <topic> <name> <first real>
// (messages of topics that start with "quiet" are only counted). Commands arrive as the name of a
// "ctl<index>" message and run once the message has been
// handled; each is answered on the topic "ack" with the name "<index> <command word>" and the
// result as the first real:
//   reg <topic>    RegisterClient(topic)
//   send <topic>   BroadcastMessage(topic) with the name "from<index>"
//   count          answers with the number of "quiet" messages received
//   quit           ends the program (exit code 0)
#include "ipc/CIPCSink.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

namespace
{
FILE* g_log = nullptr;
std::wstring g_control;
std::deque<std::wstring> g_commands;
bool g_quit = false;

std::string Narrow(const CString& s)
{
    std::string out;
    for (const wchar_t* p = s; *p; ++p)
        out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return out;
}

int OnControl(const CIPCMessageData* message)
{
    g_commands.push_back(message->GetName().Str());
    return 0;
}

int g_quiet = 0;

int OnMessage(const CIPCMessageData* message)
{
    // Topics that start with "quiet" are only counted (the benchmark's messages).
    if (message->GetTopic().Left(5) == L"quiet")
    {
        ++g_quiet;
        return 0;
    }
    std::fprintf(g_log, "msg %s %s %g\n", Narrow(message->GetTopic()).c_str(), Narrow(message->GetName()).c_str(),
                 message->m_dReal1);
    std::fflush(g_log);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int index = std::atoi(argv[1]);
    if (argc > 3 && std::string(argv[3]) != "-")
        ::setenv("XDG_RUNTIME_DIR", argv[3], 1);
    const int lifetime = argc > 4 ? std::atoi(argv[4]) : 30000;
    g_log = std::fopen(argv[2], "a");
    if (!g_log)
        return 3;
    std::setvbuf(g_log, nullptr, _IOLBF, 0);

    CIPCSink sink;
    if (!sink.Create())
        return 4;
    wchar_t title[64] = {};
    ::GetWindowText(sink.m_hWnd, title, 64);
    std::fprintf(g_log, "role %s %s %lu\n", sink.IsServer() ? "server" : "client", Narrow(CString(title)).c_str(),
                 static_cast<unsigned long>(IdFromHwnd(sink.m_hWnd)));
    g_control = L"ctl" + std::to_wstring(index);
    std::fprintf(g_log, "ready %d\n", sink.RegisterClient(g_control.c_str(), OnControl) ? 1 : 0);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetime);
    // Waits in GetMessage (records sent by other programs are handled inside it); a timer wakes
    // the loop for the queued commands and the lifetime.
    sink.SetTimer(1, 20, nullptr);
    while (!g_quit && std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        if (GetMessage(&msg, nullptr, 0, 0))
            DispatchMessage(&msg);
        while (!g_commands.empty())
        {
            const std::wstring command = g_commands.front();
            g_commands.pop_front();
            const std::size_t blank = command.find(L' ');
            const std::wstring word = command.substr(0, blank);
            const std::wstring arg = blank == std::wstring::npos ? L"" : command.substr(blank + 1);
            double result = 0;
            if (word == L"reg")
                result = sink.RegisterClient(arg.c_str(), OnMessage);
            else if (word == L"send")
            {
                CIPCMessageData data;
                data.SetName((L"from" + std::to_wstring(index)).c_str());
                data.m_dReal1 = index;
                result = sink.BroadcastMessage(arg.c_str(), &data);
            }
            else if (word == L"count")
                result = g_quiet;
            else if (word == L"quit")
                g_quit = true;
            CIPCMessageData ack;
            ack.SetName((std::to_wstring(index) + L" " + word).c_str());
            ack.m_dReal1 = result;
            sink.BroadcastMessage(L"ack", &ack);
        }
    }
    std::fclose(g_log);
    return 0;
}
