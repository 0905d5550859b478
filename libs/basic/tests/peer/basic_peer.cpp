// A second program for the script tests.
//
//   basic_peer serve <title> <log file>
//       publishes a top-level window with that title; every WM_COPYDATA is logged as
//       "<dwData> <text>" (the record read as 16-bit units up to the first zero, written as UTF-8)
//       and answered with 77; ends after a record with dwData 99 or after 20 s
// Any other first argument: the arguments are written to the file named by $ORVA_PEER_ARGS_OUT,
// each followed by a line feed.
#include "core/DevicePath.h"
#include "ui/Publish.h"
#include "ui/Wnd.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
FILE* g_log = nullptr;
bool g_quit = false;

LRESULT ServeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds)
            return 0;
        std::wstring text;
        const auto* units = static_cast<const unsigned char*>(cds->lpData);
        for (DWORD i = 0; i + 1 < cds->cbData; i += 2)
        {
            const wchar_t c = static_cast<wchar_t>(units[i] | (units[i + 1] << 8));
            if (!c)
                break;
            text.push_back(c);
        }
        std::fprintf(g_log, "%lu %s\n", static_cast<unsigned long>(cds->dwData), DevicePath::WideToUtf8(text).c_str());
        std::fflush(g_log);
        if (cds->dwData == 99)
            g_quit = true;
        return 77;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc > 3)
    {
        g_log = std::fopen(argv[3], "a");
        if (!g_log)
            return 3;
        WNDCLASS wc{};
        wc.lpfnWndProc = ServeProc;
        wc.lpszClassName = L"BasicPeer";
        RegisterClass(&wc);
        const std::wstring title = DevicePath::Utf8ToWide(argv[2]);
        HWND self = CreateWindowEx(0, L"BasicPeer", title.c_str(), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                   nullptr, nullptr);
        if (!self || !AfxPublishWindow(self))
            return 4;
        std::fprintf(g_log, "ready\n");
        std::fflush(g_log);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!g_quit && std::chrono::steady_clock::now() < end)
        {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        DestroyWindow(self);
        std::fclose(g_log);
        return g_quit ? 0 : 5;
    }
    const char* out = std::getenv("ORVA_PEER_ARGS_OUT");
    if (!out)
        return 6;
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 7;
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
