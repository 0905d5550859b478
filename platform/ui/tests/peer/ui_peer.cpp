// A second program for the tests of windows published between programs and of program start.
//
//   ui_peer exit <n>                      ends with exit code n
//   ui_peer sleep                         sleeps for a minute
//   ui_peer args <file> <arg>...          writes its arguments to file, each followed by a zero byte
//   ui_peer cwd <file>                    writes its current folder to file
//   ui_peer send <0|1> <class> <title> <dwData> <text>
//       makes a window (published when 1) and sends the text with WM_COPYDATA, wParam = its
//       window, to the window found by class and title; ends with the answer, plus 100 when the
//       receiver sent a record back to its window while handling it
//   ui_peer serve <class> <title>
//       publishes a window that answers WM_COPYDATA with twice the record's size after sending
//       "echo:" and the record back to the sender's window (when the sender is known), answers
//       WM_USER + 102 with 1, answers a posted WM_USER + 104 by sending "posted:<wParam>" to the
//       last known sender, and ends after a record with dwData 99 (or after 20 s)
//   ui_peer hang <class> <title>
//       publishes a window that takes 10 s over each WM_COPYDATA; ends after the first one
//   ui_peer windows <class> <prefix>
//       publishes three windows that answer as with serve, made in this order: "<prefix>-shown"
//       (visible), "<prefix>-hidden" (not visible) and "<prefix>-owned" (visible, owned by the
//       first); ends after a record with dwData 99 (or after 20 s)
//   ui_peer session <file>
//       a program with a main frame whose handler opens a Yes/No box and waits there for the end
//       of the desktop session (SIGTERM or SIGHUP); writes one line to file at each step: "box
//       up", "answer <n>", "handler returned", "frame closes", "exit instance"
// Any other first argument: the arguments are written to the file named by $ORVA_PEER_ARGS_OUT.
#include "ui/DocView.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/MsgMap.h"
#include "ui/Publish.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{

bool g_gotReply = false;
bool g_quit = false;
HWND g_lastSender = nullptr;

std::wstring Wide(const char* s)
{
    std::wstring w;
    while (*s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(*s++));
    return w;
}

bool WriteArgs(const char* file, int argc, char** argv, int from)
{
    FILE* f = std::fopen(file, "wb");
    if (!f)
        return false;
    for (int i = from; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
    std::fclose(f);
    return true;
}

LRESULT SenderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_gotReply = cds && cds->cbData >= 4 && std::memcmp(cds->lpData, "ack:", 4) == 0;
        return 55;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT ServeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds)
            return 0;
        if (wParam)
        {
            g_lastSender = reinterpret_cast<HWND>(wParam);
            std::string echo = "echo:" + std::string(static_cast<const char*>(cds->lpData), cds->cbData);
            COPYDATASTRUCT back{1, static_cast<DWORD>(echo.size()), echo.data()};
            SendMessage(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                        reinterpret_cast<LPARAM>(&back));
        }
        if (cds->dwData == 99)
            g_quit = true;
        return static_cast<LRESULT>(cds->cbData) * 2;
    }
    if (message == WM_USER + 102)
        return 1;
    if (message == WM_USER + 104 && g_lastSender)
    {
        std::string text = "posted:" + std::to_string(wParam);
        COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size()), text.data()};
        SendMessage(g_lastSender, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd),
                    reinterpret_cast<LPARAM>(&cds));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT HangProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        g_quit = true;
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow(WNDPROC proc, LPCTSTR cls, LPCTSTR title, DWORD style = WS_POPUP, HWND owner = nullptr)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    return CreateWindowEx(0, cls, title, style, 0, 0, 100, 100, owner, nullptr, nullptr, nullptr);
}

// Handles messages until a record with dwData 99 arrives (0) or 20 s have passed (3).
int RunUntilQuit()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_quit && std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return g_quit ? 0 : 3;
}

int Send(bool publish, const char* cls, const char* title, const char* dwData, const char* text)
{
    const std::wstring own = L"sender-" + std::to_wstring(getpid());
    HWND self = MakeWindow(SenderProc, L"OrvaPeerSender", own.c_str());
    if (!self || (publish && !AfxPublishWindow(self)))
        return 90;
    HWND target = nullptr;
    for (int i = 0; i < 500 && !target; ++i)
    {
        target = FindWindow(Wide(cls).c_str(), Wide(title).c_str());
        if (!target)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!target)
        return 91;
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(std::atoi(dwData)), static_cast<DWORD>(std::strlen(text)),
                       const_cast<char*>(text)};
    LRESULT r =
        SendMessage(target, WM_COPYDATA, reinterpret_cast<WPARAM>(self), reinterpret_cast<LPARAM>(&cds));
    DestroyWindow(self);
    return static_cast<int>(r) + (g_gotReply ? 100 : 0);
}

int Serve(WNDPROC proc, const char* cls, const char* title)
{
    HWND self = MakeWindow(proc, Wide(cls).c_str(), Wide(title).c_str());
    if (!self || !AfxPublishWindow(self) || !AfxAllowRemoteMessage(self, WM_USER + 102) ||
        !AfxAllowRemoteMessage(self, WM_USER + 104))
        return 90;
    const int code = RunUntilQuit();
    DestroyWindow(self);
    return code;
}

int ServeWindows(const char* cls, const char* prefix)
{
    const std::wstring c = Wide(cls);
    const std::wstring p = Wide(prefix);
    HWND shown = MakeWindow(ServeProc, c.c_str(), (p + L"-shown").c_str(), WS_POPUP | WS_VISIBLE);
    HWND hidden = MakeWindow(ServeProc, c.c_str(), (p + L"-hidden").c_str());
    HWND owned = MakeWindow(ServeProc, c.c_str(), (p + L"-owned").c_str(), WS_POPUP | WS_VISIBLE, shown);
    if (!shown || !hidden || !owned || !AfxPublishWindow(shown) || !AfxPublishWindow(hidden) ||
        !AfxPublishWindow(owned))
        return 90;
    const int code = RunUntilQuit();
    DestroyWindow(hidden);
    DestroyWindow(shown); // and the window it owns
    return code;
}

// ---- session ----

FILE* g_sessionLog = nullptr;

void SessionStep(const std::string& line)
{
    std::fprintf(g_sessionLog, "%s\n", line.c_str());
    std::fflush(g_sessionLog);
}

class CSessionFrame : public CFrameWnd
{
public:
    LRESULT OnStep(WPARAM, LPARAM)
    {
        // The box says when it is up; the session then ends while it is.
        CTestDriver::OnText(L"Leave the survey?", [](CWnd*) { SessionStep("box up"); });
        CTestDriver::SetStallTicks(1000);
        SessionStep("answer " + std::to_string(AfxMessageBox(L"Leave the survey?", MB_YESNO)));
        SessionStep("handler returned");
        return 0;
    }
    void OnClose()
    {
        SessionStep("frame closes");
        CFrameWnd::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSessionFrame, CFrameWnd)
ON_MESSAGE(WM_APP + 1, &CSessionFrame::OnStep)
ON_WM_CLOSE()
END_MESSAGE_MAP()

class CSessionApp : public CWinApp
{
public:
    CSessionApp() : CWinApp(L"Session") {}
    BOOL InitInstance() override
    {
        auto* frame = new CSessionFrame;
        if (!frame->CreateEx(0, nullptr, L"Session", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr))
            return FALSE;
        m_pMainWnd = frame;
        frame->PostMessage(WM_APP + 1);
        return TRUE;
    }
    int ExitInstance() override
    {
        SessionStep("exit instance");
        return CWinApp::ExitInstance();
    }
};

int Session(const char* file)
{
    g_sessionLog = std::fopen(file, "w");
    if (!g_sessionLog)
        return 1;
    AfxCloseOnSessionEnd();
    CSessionApp app;
    const int code = AfxWinMain(0, nullptr);
    std::fclose(g_sessionLog);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc > 2)
        return std::atoi(argv[2]);
    if (mode == "sleep")
    {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    if (mode == "args" && argc > 2)
        return WriteArgs(argv[2], argc, argv, 3) ? 0 : 1;
    if (mode == "cwd" && argc > 2)
    {
        char buf[4096];
        if (!getcwd(buf, sizeof(buf)))
            return 1;
        FILE* f = std::fopen(argv[2], "wb");
        if (!f)
            return 1;
        std::fputs(buf, f);
        std::fclose(f);
        return 0;
    }
    if (mode == "send" && argc > 6)
        return Send(std::strcmp(argv[2], "1") == 0, argv[3], argv[4], argv[5], argv[6]);
    if (mode == "serve" && argc > 3)
        return Serve(ServeProc, argv[2], argv[3]);
    if (mode == "hang" && argc > 3)
        return Serve(HangProc, argv[2], argv[3]);
    if (mode == "windows" && argc > 3)
        return ServeWindows(argv[2], argv[3]);
    if (mode == "session" && argc > 2)
        return Session(argv[2]);
    if (const char* out = std::getenv("ORVA_PEER_ARGS_OUT"))
        return WriteArgs(out, argc, argv, 1) ? 0 : 1;
    return 2;
}
