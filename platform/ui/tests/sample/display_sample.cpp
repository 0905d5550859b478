// A small program of the window layer on the SDL display, for the on-screen tests: a main window
// with a menu bar (File: Name..., Draw, Quit), a drawing whose colour a popup menu at a tap
// chooses, and a dialog with an edit control.
// It writes what it shows and where its controls are to a state file (one "key value" line
// each), so a test that drives it with real X events can check and aim. F12 saves the headless
// snapshot of the screen to the given PNG file.
//
// Usage: display_sample STATE_FILE SNAPSHOT_PNG
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/Wnd.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace
{

constexpr UINT kNameDialog = 100;
constexpr UINT kCmdName = 1, kCmdDraw = 2, kCmdQuit = 3;
constexpr int kEdit = 1001;

std::string g_statePath, g_snapshotPath;
// Holds each key once with its latest value. Being a sorted map, it makes Save() write the lines
// in key order, whatever order they were set in.
std::map<std::string, std::string> g_state;

void Save()
{
    // The text goes to a side file that is then renamed over the state file, so a test polling the
    // state file does not read a half-written one.
    const std::string temp = g_statePath + ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename below.
        std::ofstream out(temp);
        for (const auto& [key, value] : g_state)
            out << key << ' ' << value << '\n';
    }
    std::rename(temp.c_str(), g_statePath.c_str());
}

void SetState(const std::string& key, const std::string& value)
{
    // Every call rewrites the whole file, so a watcher can see changes in the order of the
    // SetState calls. Callers rely on this: they set details first and the key that announces them
    // last.
    g_state[key] = value;
    Save();
}

// Gives "left top right bottom" in screen coordinates, ready for aiming real pointer events.
std::string RectText(HWND hwnd)
{
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    return std::to_string(rc.left) + " " + std::to_string(rc.top) + " " + std::to_string(rc.right) + " " +
           std::to_string(rc.bottom);
}

std::string Narrow(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += static_cast<char>(s[i] < 128 ? s[i] : '?');
    return out;
}

class CNameDialog : public CDialog
{
public:
    CNameDialog(CWnd* parent) : CDialog(kNameDialog, parent) {}
    CString m_name;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The control positions are saved before "dialog open", so a test that sees the dialog
        // open can already read where to click.
        SetState("edit", RectText(::GetDlgItem(m_hWnd, kEdit)));
        SetState("ok", RectText(::GetDlgItem(m_hWnd, IDOK)));
        SetState("dialog", "open");
        return TRUE;
    }
    void OnOK() override
    {
        // The edit text is copied while the control still exists; the caller reads m_name after
        // DoModal() has returned and the dialog window is gone.
        GetDlgItemText(kEdit, m_name);
        CDialog::OnOK();
    }
};

class CMainWindow : public CWnd
{
public:
    CCeCommandBar m_bar;
    CString m_name = L"nobody";
    bool m_drawn = false;
    int m_snapshots = 0;
    COLORREF m_fill = RGB(220, 30, 30);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_LBUTTONUP:
        {
            // A tap on the drawing opens a popup menu of colours at the tap.
            POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            // The message carries client coordinates, while TrackPopupMenu expects screen ones.
            ClientToScreen(&pt);
            HMENU colours = CreatePopupMenu();
            AppendMenu(colours, MF_STRING, 11, L"Red");
            AppendMenu(colours, MF_STRING, 12, L"Blue");
            // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so
            // 11 and 12 do not reach OnCommand. Dismissing the menu returns 0 and leaves the
            // colour as it was.
            const UINT cmd = ::TrackPopupMenu(colours, TPM_RETURNCMD, pt.x, pt.y, 0, m_hWnd, nullptr);
            DestroyMenu(colours);
            if (cmd)
            {
                m_fill = cmd == 12 ? RGB(30, 30, 220) : RGB(220, 30, 30);
                SetState("colour", cmd == 12 ? "blue" : "red");
                Invalidate();
            }
            return 0;
        }
        case WM_ENTERMENULOOP:
            SetState("menu", "open");
            return 0;
        case WM_EXITMENULOOP:
            SetState("menu", "closed");
            return 0;
        case WM_KEYDOWN:
            if (wParam == 0x7B) // F12
                Snapshot();
            return 0;
        case WM_CLOSE:
            SetState("closed", "1");
            DestroyWindow();
            ::PostQuitMessage(0);
            return 0;
        default:
            // WM_COMMAND takes this way too: the base class passes it on to OnCommand below.
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam))
        {
        case kCmdName:
        {
            // DoModal() runs its own message loop and returns once the dialog ends. On Cancel the
            // old name stays, and it is still written to the state.
            CNameDialog dlg(this);
            if (dlg.DoModal() == IDOK)
                m_name = dlg.m_name;
            // The name first: a watcher that sees the dialog closed reads the name it gave.
            SetState("name", Narrow(m_name));
            SetState("dialog", "closed");
            Invalidate();
            return TRUE;
        }
        case kCmdDraw:
            m_drawn = !m_drawn;
            SetState("drawn", m_drawn ? "1" : "0");
            Invalidate();
            return TRUE;
        case kCmdQuit:
            // Posted rather than handled here, so the window is destroyed from the message loop
            // after this command has returned.
            PostMessage(WM_CLOSE);
            return TRUE;
        default:
            return CWnd::OnCommand(wParam, lParam);
        }
    }

private:
    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT client;
        GetClientRect(&client);
        // The whole client area is cleared first, which is also what removes the drawing when Draw
        // is toggled off.
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        CString text = L"Name: " + m_name;
        SetBkMode(dc, TRANSPARENT);
        TextOut(dc, 10, 40, text, text.GetLength());
        if (m_drawn)
        {
            HBRUSH red = CreateSolidBrush(m_fill);
            HPEN dashed = CreatePen(PS_DASH, 3, RGB(0, 0, 160));
            // The previous objects are kept so they can be selected back; a brush or pen must not
            // be deleted while it is still selected into the DC.
            HGDIOBJ oldBrush = SelectObject(dc, red), oldPen = SelectObject(dc, dashed);
            Ellipse(dc, 60, 110, 180, 230);
            MoveToEx(dc, 20, 290, nullptr);
            // Draws a zigzag from (20, 290): odd steps go up to y 260, even ones back to 290, so i
            // = 1 gives (40, 260), i = 2 gives (60, 290) and i = 10 ends at (220, 290).
            for (int i = 1; i <= 10; ++i)
                LineTo(dc, 20 + i * 20, 290 - (i % 2) * 30);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(red);
            DeleteObject(dashed);
        }
        ::EndPaint(m_hWnd, &ps);
    }
    void Snapshot()
    {
        AfxSaveScreenAsPng(g_snapshotPath.c_str());
        AfxFlushDisplay(10000);
        // The count is written last and rises each time, so a test can tell a new snapshot from an
        // earlier one although the file path is the same.
        SetState("snapshot", std::to_string(++m_snapshots));
    }
};

void RegisterResources()
{
    DialogTemplate t;
    t.caption = L"Name";
    t.pixelUnits = true;
    t.x = 20;
    t.y = 80;
    t.cx = 200;
    t.cy = 110;
    t.style = WS_POPUP | WS_BORDER | DS_MODALFRAME;
    t.items.push_back({IDC_STATIC, WC_STATIC, L"Your name:", 10, 10, 180, 16, WS_VISIBLE});
    t.items.push_back(
        {kEdit, WC_EDIT, L"", 10, 30, 180, 22, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL});
    t.items.push_back({IDOK, WC_BUTTON, L"OK", 10, 70, 80, 26, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON});
    t.items.push_back({IDCANCEL, WC_BUTTON, L"Cancel", 110, 70, 80, 26, WS_VISIBLE | WS_TABSTOP});
    // CNameDialog finds its layout by this id, so registration has to come before the first
    // DoModal().
    RegisterDialogTemplate(kNameDialog, t);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: display_sample STATE_FILE SNAPSHOT_PNG\n");
        return 2;
    }
    g_statePath = argv[1];
    g_snapshotPath = argv[2];
    RegisterResources();
    if (!AfxStartDisplay("sdl", 1))
    {
        std::fprintf(stderr, "display_sample: no display\n");
        return 3;
    }
    CMainWindow main;
    if (!main.CreateEx(0, nullptr, L"Sample", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr))
        return 4;
    main.m_bar.Create(&main);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kCmdName, L"Name...");
    AppendMenu(file, MF_STRING, kCmdDraw, L"Draw");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kCmdQuit, L"Quit");
    // The bar now owns the File popup, so the single DestroyMenu(bar) at the end frees both.
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
    main.m_bar.InsertMenuBar(bar);
    main.UpdateWindow();
    RECT button;
    // Item 0 is File, the only entry on the bar; its rectangle can be asked for only after the
    // menu has been inserted.
    main.m_bar.GetItemRect(0, &button);
    main.m_bar.ClientToScreen(&button);
    SetState("file", std::to_string(button.left) + " " + std::to_string(button.top) + " " +
                         std::to_string(button.right) + " " + std::to_string(button.bottom));
    SetState("name", "nobody");
    SetState("drawn", "0");
    // Set last, so a test that waits for it finds the File position and the starting values
    // already in place.
    SetState("ready", "1");
    // The work happens inside the call, which returns false once WM_CLOSE has posted the quit
    // message.
    while (AfxPumpMessage())
    {
    }
    AfxStopDisplay();
    DestroyMenu(bar);
    return 0;
}
