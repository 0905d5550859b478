/*
 * Shows a modal message box and returns the id of the button that answers it. The CWnd and
 * AfxMessageBox forms settle on owner and caption and hand over to the global MessageBox, which
 * picks the buttons from the type, estimates a size from the text, creates the box with its
 * children and runs its modal loop. Taps, keys and close requests all end that loop through
 * EndModalLoop with a button id. The owner is disabled just for the time of the loop. A call made
 * inside a paint returns at once and leaves the box to a posted call.
 */
#include "ui/MessageBox.h"

#include "ui/Controls.h"
#include "ui/ModalLoops.h"
#include "ui/WinApp.h"

#include "core/Resources.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <vector>

#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x00000001L
#endif

namespace
{

// WS_TABSTOP tells the two uses apart: MessageBox gives it to the buttons and not to the text, so
// a tap on the text goes to the default handling.
LRESULT CALLBACK_ItemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The buttons and text of a message box when the control classes are not there: a button
    // reports a tap to its parent as BN_CLICKED.
    if (message == WM_LBUTTONUP && (::GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP))
    {
        ::SendMessage(::GetParent(hwnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd), 0),
                      reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterClasses()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       wc.lpfnWndProc = ::DefWindowProc;
                       wc.lpszClassName = AFX_MSGBOX_CLASS;
                       // A class brush may be a system colour index plus one, which keeps index 0
                       // distinct from no brush.
                       wc.hbrBackground =
                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(15 + 1)); // button face
                       RegisterClass(&wc);
                       WNDCLASS item{};
                       item.lpfnWndProc = CALLBACK_ItemProc;
                       item.lpszClassName = L"OrvaMessageBoxItem";
                       RegisterClass(&item);
                   });
}

class CMessageBoxWnd : public CWnd
{
public:
    std::vector<int> m_buttons;
    // 0 means the type has no Cancel; Escape and WM_CLOSE then leave the box open.
    int m_cancelId = 0;
    int m_defaultId = 0;

    // Left without an answer: its Cancel, on a box without one the answer that does nothing
    // (No, Abort), never the default button.
    int GetCancelResult() const override
    {
        if (m_cancelId)
            return m_cancelId;
        // A Yes/No box gives IDNO here and Abort/Retry/Ignore gives IDABORT.
        for (int id : {IDNO, IDABORT})
            if (std::find(m_buttons.begin(), m_buttons.end(), id) != m_buttons.end())
                return id;
        return m_buttons.empty() ? IDCANCEL : m_buttons.back();
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && lParam)
        {
            int id = LOWORD(wParam);
            // Ids are checked against the box's own buttons, so a notification from the text child
            // cannot end the loop.
            for (int b : m_buttons)
                if (b == id)
                    EndModalLoop(id);
            return 0;
        }
        // Handled even without a Cancel, because the default handling of WM_CLOSE would destroy
        // the window while its loop still runs.
        if (message == WM_CLOSE)
        {
            if (m_cancelId)
                EndModalLoop(m_cancelId);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        {
            if (pMsg->wParam == VK_ESCAPE && m_cancelId)
            {
                EndModalLoop(m_cancelId);
                return TRUE;
            }
            if (pMsg->wParam == VK_RETURN)
            {
                // Return presses the button that has the focus, which may differ from the default
                // one; with the focus elsewhere or on the text, the default answers.
                HWND focus = ::GetFocus();
                int id = focus && ::IsChild(m_hWnd, focus) && ::GetDlgCtrlID(focus) != AFX_IDC_MSGBOX_TEXT
                             ? ::GetDlgCtrlID(focus)
                             : m_defaultId;
                EndModalLoop(id);
                return TRUE;
            }
        }
        // A button's underlined letter, typed or with Alt, presses it.
        if ((pMsg->message == WM_CHAR || pMsg->message == WM_SYSCHAR) &&
            (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        {
            // Ends the loop directly, without a WM_COMMAND. A character that matches no button
            // goes on to normal dispatch.
            if (HWND button = FindMnemonicButton(m_hWnd, static_cast<wchar_t>(pMsg->wParam)))
            {
                EndModalLoop(::GetDlgCtrlID(button));
                return TRUE;
            }
        }
        return FALSE;
    }
};

// The buttons' texts; the underlined letter presses the button. OK and Cancel have Enter and
// Escape instead.
LPCTSTR ButtonText(int id)
{
    switch (id)
    {
    case IDOK:
        return L"OK";
    case IDCANCEL:
        return L"Cancel";
    case IDYES:
        return L"&Yes";
    case IDNO:
        return L"&No";
    case IDABORT:
        return L"&Abort";
    case IDRETRY:
        return L"&Retry";
    case IDIGNORE:
        return L"&Ignore";
    default:
        return L"";
    }
}

} // namespace

HWND FindMnemonicButton(HWND box, wchar_t ch)
{
    // Control characters are no mnemonics: Return and Escape also arrive as WM_CHAR, with codes
    // below the space.
    if (!box || ch < L' ')
        return nullptr;
    const wchar_t wanted = static_cast<wchar_t>(std::towupper(ch));
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        // The WS_TABSTOP test also leaves out the message text, where an ampersand must not act as
        // a button's mark.
        if (!::IsWindowVisible(child) || !::IsWindowEnabled(child) ||
            !(::GetWindowLong(child, GWL_STYLE) & WS_TABSTOP))
            continue;
        wchar_t text[64] = {};
        ::GetWindowText(child, text, 64);
        for (const wchar_t* p = text; *p; ++p)
        {
            if (*p != L'&')
                continue;
            if (p[1] == L'&')
            {
                ++p; // "&&" is an ampersand shown, not a mark
                continue;
            }
            if (p[1] && static_cast<wchar_t>(std::towupper(p[1])) == wanted)
                return child;
            // The first single mark decides for this button; later ones are not looked at.
            break;
        }
    }
    return nullptr;
}

int MessageBox(HWND hwnd, LPCTSTR text, LPCTSTR caption, UINT type)
{
    RegisterClasses();
    CMessageBoxWnd box;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        box.m_buttons = {IDOK, IDCANCEL};
        box.m_cancelId = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        box.m_buttons = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        box.m_buttons = {IDYES, IDNO, IDCANCEL};
        box.m_cancelId = IDCANCEL;
        break;
    case MB_YESNO:
        box.m_buttons = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        box.m_buttons = {IDRETRY, IDCANCEL};
        box.m_cancelId = IDCANCEL;
        break;
    // MB_OK and unlisted type values come here. IDOK doubles as the Cancel, so Escape and WM_CLOSE
    // can dismiss a box with one button.
    default:
        box.m_buttons = {IDOK};
        box.m_cancelId = IDOK;
        break;
    }
    // The flag's bits shifted down are a button index: MB_DEFBUTTON2 is 0x100, giving 1, which is
    // IDNO on a Yes/No box. MB_DEFBUTTON3 there gives 2, past the end, and falls back to the first
    // button.
    size_t def = (type & MB_DEFMASK) >> 8;
    box.m_defaultId = box.m_buttons[def < box.m_buttons.size() ? def : 0];

    // Asked for inside a paint: the box opens once the paint is done, and the caller goes on as
    // if it had been left without an answer.
    const std::wstring postedText = text ? text : L"";
    // Text and caption are copied because the posted call may run after the caller's buffers are
    // gone; the owner is checked again then for the same reason.
    const std::wstring postedCaption = caption ? caption : L"";
    if (AfxPostFromPaint(postedText.c_str(),
                         [hwnd, postedText, postedCaption, type]
                         {
                             ::MessageBox(hwnd && ::IsWindow(hwnd) ? hwnd : nullptr, postedText.c_str(),
                                          postedCaption.empty() ? nullptr : postedCaption.c_str(), type);
                         }))
        return box.GetCancelResult();

    HWND owner = hwnd ? hwnd : ::GetActiveWindow();
    // The owner must be a top-level window, so that disabling it blocks the whole frame and not
    // one child.
    if (owner && (::GetWindowLong(owner, GWL_STYLE) & WS_CHILD))
        owner = CWnd::FromHandle(owner)->GetTopLevelParent()->GetSafeHwnd();

    // Size: the text's lines at about 7 x 16 pixels per character, the buttons below.
    std::wstring body = text ? text : L"";
    int lines = 1, longest = 0, run = 0;
    for (wchar_t c : body)
    {
        if (c == L'\n')
            ++lines, run = 0;
        else
            longest = std::max(longest, ++run);
    }
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // A longest line of 30 characters gives 30 * 7 + 20 = 230 pixels; short texts get 160, and the
    // screen less 8 is the limit.
    int width = std::min(screenW - 8, std::max(160, std::min(longest * 7, screenW) + 20));
    // At least 1, as it is a divisor below and a very narrow screen could make it 0 or less.
    int perLine = std::max(1, (width - 20) / 7);
    int wrapped = 0;
    run = 0;
    for (wchar_t c : body)
    {
        // Rows are rounded up generously: with 30 characters a row, a line of 45 takes 1 + 45 / 30
        // = 2, and one of exactly 30 also counts 2.
        if (c == L'\n')
            wrapped += 1 + run / perLine, run = 0;
        else
            ++run;
    }
    wrapped += 1 + run / perLine;
    lines = std::max(lines, wrapped);
    // Margin, text rows, gap, button height and margin: two rows give 10 + 32 + 10 + 24 + 10 = 86.
    int height = std::min(screenH - 8, 10 + lines * 16 + 10 + 24 + 10);
    int x = (screenW - width) / 2, y = (screenH - height) / 2;

    // Remembered so that an owner already disabled, say by an outer modal window, is not enabled
    // when this box ends.
    bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (!box.CreateEx(WS_EX_DLGMODALFRAME, AFX_MSGBOX_CLASS, caption ? caption : AfxGetAppName(),
                      WS_POPUP | WS_BORDER | WS_CAPTION, x, y, width, height, owner, nullptr))
        return 0;
    AfxRegisterControlClasses();
    WNDCLASS wc;
    // Both classes must be there; otherwise text and buttons alike use the plain item class.
    bool controls = GetClassInfo(nullptr, L"STATIC", &wc) && GetClassInfo(nullptr, L"BUTTON", &wc);
    RECT client;
    box.GetClientRect(&client);
    ::CreateWindowEx(0, controls ? L"STATIC" : L"OrvaMessageBoxItem", body.c_str(), WS_CHILD | WS_VISIBLE, 10,
                     10, client.right - 20, lines * 16, box.m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDC_MSGBOX_TEXT)), nullptr, nullptr);
    int n = static_cast<int>(box.m_buttons.size());
    int bw = 60, gap = 8;
    // Centres the row: three buttons take 3 * 60 + 2 * 8 = 196, so a client width of 230 starts
    // them at 17.
    int bx = (client.right - (n * bw + (n - 1) * gap)) / 2;
    HWND defButton = nullptr;
    for (int id : box.m_buttons)
    {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == box.m_defaultId ? BS_DEFPUSHBUTTON : 0);
        HWND b = ::CreateWindowEx(0, controls ? L"BUTTON" : L"OrvaMessageBoxItem", ButtonText(id), style, bx,
                                  client.bottom - 10 - 24, bw, 24, box.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        if (id == box.m_defaultId)
            defButton = b;
        bx += bw + gap;
    }
    // Done after the box exists, so the early return on a failed creation leaves the owner usable.
    if (owner && ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    box.ShowWindow(SW_SHOW);
    if (defButton)
        ::SetFocus(defButton);
    box.UpdateWindow();
    int result = box.RunModalLoop(0);
    // -1 is a loop that ended without an answer; callers get a real button id instead.
    if (result == -1)
        result = box.GetCancelResult();
    // Enabled before the box is destroyed, since a disabled window cannot take the activation
    // back. Handlers run during the loop and may have destroyed the owner, hence the IsWindow
    // checks.
    if (owner && ownerWasEnabled && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    box.DestroyWindow();
    if (owner && ::IsWindow(owner))
        ::SetActiveWindow(owner);
    return result;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return ::MessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    CWnd* main = AfxGetMainWnd();
    // The active window comes before the main window, so a box asked for from an open dialog is
    // owned by, and blocks, that dialog.
    HWND owner = ::GetActiveWindow();
    if (!owner && main)
        owner = main->m_hWnd;
    return ::MessageBox(owner, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    // A string that is not found gives a box with empty text, so the user can still answer it.
    LPCWSTR text = AfxLoadStringText(nIDPrompt);
    return AfxMessageBox(text ? text : L"", nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}
