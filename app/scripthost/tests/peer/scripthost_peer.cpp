// A second program for the script host's tests.
//
//   scripthost_peer script <device path of a script> <log file> <lifetime ms>
//     runs the script in a script host of its own (the way the program runs one), writes
//     "ready" to the log and handles messages until the lifetime ends or a script calls
//     peer_quit().
//   scripthost_peer receiver <window title> <log file> <lifetime ms> [<plot number>]
//     stands in for a cruising program: shows a window of that title to other programs, writes
//     "ready", then writes each WM_COPYDATA record it receives to the log as
//     "record <bytes> <code units in hex>" and ends. With a plot number it also publishes the
//     plot number and four more 16-bit values (2, 3, 4, 5) in the named shared memory, and
//     answers WM_USER + 102 with 1.
#include "scripthost/CScriptHost.h"
#include "scripthost/HandOff.h"

#include "core/SharedMemory.h"
#include "ui/Publish.h"
#include "ui/WinApp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
FILE* g_log = nullptr;
bool g_quit = false;

class CPeerApp : public IScriptHostApp
{
public:
    CWnd* GetMainWindow() override { return m_pMain; }
    void SetFeatureCodeLock(bool) override {}
    void StartEventLog(const CString&) override {}
    void SetEventLogInterval(int) override {}
    void StopEventLog() override {}
    CString GetProjectPath() override { return CString(); }
    bool GetActiveMapExtents(double&, double&, double&, double&) override { return false; }
    CMenu* GetMainMenu() override { return nullptr; }
    void ShowModeBarPart(int, bool) override {}
    void SetToolbarViewOption(int, bool) override {}
    void UpdateModeBarMenuStates() override {}
    bool SetMapMenuBox(bool) override { return false; }
    void SetModeBoxText(const CString&) override {}
    void ShowMessage(const CString&) override {}
    void RequestMapRedraw() override {}
    CWnd* m_pMain = nullptr;
};

CBasicVariable PeerQuit(COrvaBasic*, CBasicVarArray&, int)
{
    g_quit = true;
    return CBasicVariable(1);
}

class CReceiverWnd : public CWnd
{
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_COPYDATA)
        {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const auto* units = static_cast<const unsigned char*>(cds->lpData);
            std::fprintf(g_log, "record %lu", static_cast<unsigned long>(cds->cbData));
            for (DWORD i = 0; i + 1 < cds->cbData; i += 2)
                std::fprintf(g_log, " %04x", units[i] | (units[i + 1] << 8));
            std::fprintf(g_log, "\n");
            std::fflush(g_log);
            g_quit = true;
            *pResult = 1;
            return TRUE;
        }
        if (message == WM_USER + 102)
        {
            *pResult = 1;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
};

void Pump(int lifetime, CWnd& timerWindow)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetime);
    timerWindow.SetTimer(1, 20, nullptr);
    while (!g_quit && std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        if (GetMessage(&msg, nullptr, 0, 0))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const std::string mode = argv[1];
    g_log = std::fopen(argv[3], "a");
    if (!g_log)
        return 3;
    std::setvbuf(g_log, nullptr, _IOLBF, 0);
    const int lifetime = std::atoi(argv[4]);
    CWinApp app(L"Peer");
    std::wstring arg2(argv[2], argv[2] + std::strlen(argv[2]));

    if (mode == "script")
    {
        CPeerApp peerApp;
        CWnd main;
        main.CreateEx(0, nullptr, L"Peer", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
        peerApp.m_pMain = &main;
        CScriptHost host(&peerApp);
        COrvaBasic keeper;
        keeper.AddCustomFunction(L"peer_quit", PeerQuit, 0);
        host.RunScript(arg2.c_str());
        std::fprintf(g_log, "ready\n");
        Pump(lifetime, main);
        main.DestroyWindow();
    }
    else if (mode == "receiver")
    {
        CNamedSharedMemory memory;
        if (argc > 5)
        {
            if (!memory.Create(kLumbrixMapFile, 10))
                return 4;
            const int values[5] = {std::atoi(argv[5]), 2, 3, 4, 5};
            auto* bytes = static_cast<unsigned char*>(memory.GetData());
            for (int i = 0; i < 5; ++i)
            {
                bytes[2 * i] = static_cast<unsigned char>(values[i] & 0xFF);
                bytes[2 * i + 1] = static_cast<unsigned char>(values[i] >> 8);
            }
        }
        CReceiverWnd window;
        window.CreateEx(0, nullptr, arg2.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
        if (!AfxPublishWindow(window.GetSafeHwnd()) ||
            !AfxAllowRemoteMessage(window.GetSafeHwnd(), WM_USER + 102))
            return 5;
        std::fprintf(g_log, "ready\n");
        Pump(lifetime, window);
        window.DestroyWindow();
    }
    std::fclose(g_log);
    return 0;
}
