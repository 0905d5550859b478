// A stand-in connector program for the connector receiver tests. It publishes a top-level window
// titled $ORVA_FAKE_CONNECTOR_TITLE and appends every WM_COPYDATA record it receives to the file
// $ORVA_FAKE_CONNECTOR_OUT (host path) as a 4-byte little-endian length and the record's bytes.
// It ends after a stop (message 16 or command 106) or after 30 s.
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
bool g_quit = false;

LRESULT ConnectorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const char* out = std::getenv("ORVA_FAKE_CONNECTOR_OUT");
        if (cds && out)
            if (FILE* f = std::fopen(out, "ab"))
            {
                const unsigned n = cds->cbData;
                const unsigned char length[4] = {
                    static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
                std::fwrite(length, 1, 4, f);
                std::fwrite(cds->lpData, 1, n, f);
                std::fclose(f);
            }
        int code = 0;
        if (cds && cds->cbData >= 4)
            std::memcpy(&code, cds->lpData, 4);
        if (cds && ((cds->cbData == 40 && code == 16) || (cds->cbData == 8 && code == 106)))
            g_quit = true;
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace

int main()
{
    const char* title = std::getenv("ORVA_FAKE_CONNECTOR_TITLE");
    if (!title)
        return 2;
    std::wstring wide;
    for (const char* p = title; *p; ++p)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    WNDCLASS wc{};
    wc.lpfnWndProc = ConnectorProc;
    wc.lpszClassName = L"OrvaFakeConnector";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, L"OrvaFakeConnector", wide.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    if (!window || !AfxPublishWindow(window))
        return 3;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g_quit && std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Let the sender's call return before the window goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    DestroyWindow(window);
    return 0;
}
