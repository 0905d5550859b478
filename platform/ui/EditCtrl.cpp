// The edit control: one or several lines of text with a selection, a length limit, read-only
// and password modes, number-only and case-forcing styles, undo of the last change, and the
// EN_ notifications. The text itself is the window's text.
#include "ui/ControlImpl.h"

#include <algorithm>
#include <cwctype>

namespace orva_ctl
{
namespace
{
// The function-local static is built on first use and shared by all edit controls in the program,
// so text cut in one control can be pasted in another. It is a plain string held by this code, not
// the system clipboard.
std::wstring& Clipboard()
{
    static std::wstring clip;
    return clip;
}

// Stands for "no limit" yet still fits in an int, so it can be stored in `limit` and returned by
// EM_GETLIMITTEXT unchanged.
constexpr int kNoLimit = 0x7FFFFFFE;

// State and behaviour of one edit control. The text is not cached here: Text() reads it from the
// window and StoreText() writes it back, so offsets such as selStart must be clamped against a
// fresh copy before they index into it. Edits by typing, pasting, cutting and clearing go through
// ReplaceSel, while undo stores its text directly.
struct EditState
{
    HWND hwnd = nullptr;
    // The selection is the half-open range selStart..selEnd in characters. When both are equal
    // there is no selection and the value is the caret position.
    int selStart = 0;
    int selEnd = 0;
    int limit = kNoLimit;
    bool modified = false;
    bool focus = false;
    // Zero means the text is shown as it is. Any other value masks a single-line control and also
    // blocks copy and cut.
    wchar_t passwordChar = 0;
    // The text to swap in on the next undo. It has meaning only while canUndo is true, so clearing
    // the flag is enough to discard it.
    std::wstring undoText;
    bool canUndo = false;
    // Where the caret goes after an undo: the start of the selection that the recorded edit
    // replaced.
    int undoSel = 0;

    // Read from the window on each call rather than stored, so a style changed later, as
    // EM_SETREADONLY does, takes effect at once.
    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
    // A list or tree view whose label this edit control is editing.
    HWND LabelOwner() const
    {
        // Decided by the parent's class name, compared without regard to case. The result is null
        // for an ordinary edit control, and the callers use that to keep normal key handling.
        HWND parent = ::GetParent(hwnd);
        if (!parent)
            return nullptr;
        wchar_t cls[32] = {};
        ::GetClassName(parent, cls, 32);
        if (CompareNoCase(cls, WC_LISTVIEW) == 0 || CompareNoCase(cls, WC_TREEVIEW) == 0)
            return parent;
        return nullptr;
    }

    std::wstring Text() const { return WindowText(hwnd); }
    // Goes straight to DefWindowProc instead of sending WM_SETTEXT to the control, because the
    // WM_SETTEXT case in Proc would reset the selection, the modified flag and the undo state in
    // the middle of an edit.
    void StoreText(const std::wstring& s)
    {
        ::DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }

    // Brings both ends into 0..len and puts them in order. Substring and replace calls rely on
    // selEnd - selStart not being negative. For example, 7 and 2 with a length of 5 become 2 and
    // 5.
    void Clamp(int len)
    {
        selStart = std::clamp(selStart, 0, len);
        selEnd = std::clamp(selEnd, 0, len);
        if (selStart > selEnd)
            std::swap(selStart, selEnd);
    }

    // Call this after the new text and selection are in place, since a parent that handles the
    // notifications may query the control at once. The flag is set first so that EM_GETMODIFY
    // already answers TRUE by then.
    void Changed()
    {
        modified = true;
        ::InvalidateRect(hwnd, nullptr, TRUE);
        NotifyCommand(hwnd, EN_UPDATE);
        NotifyCommand(hwnd, EN_CHANGE);
    }

    // Replaces the selection with `ins`, keeping the length limit; returns false when nothing
    // could be inserted and nothing was deleted.
    bool ReplaceSel(std::wstring ins, bool undoable)
    {
        std::wstring text = Text();
        Clamp(static_cast<int>(text.size()));
        if (!Multi())
        {
            // One line: line breaks end the inserted text.
            size_t br = ins.find_first_of(L"\r\n");
            if (br != std::wstring::npos)
                ins.resize(br);
        }
        // Case forcing touches the inserted text alone and maps character by character, so the
        // length does not change and the limit check below stays valid.
        DWORD style = Style();
        if (style & ES_UPPERCASE)
            for (auto& c : ins)
                c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        if (style & ES_LOWERCASE)
            for (auto& c : ins)
                c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        // The selected text is about to go, so it does not count against the limit. With a limit
        // of 10, 8 characters of text and 3 of them selected, room is 10 - (8 - 3) = 5. The result
        // can be negative, because WM_SETTEXT and EM_LIMITTEXT do not trim the text to the limit.
        long long room =
            static_cast<long long>(limit) - (static_cast<long long>(text.size()) - (selEnd - selStart));
        bool cut = false;
        if (static_cast<long long>(ins.size()) > room)
        {
            // Text that is too long is cut to what fits, not refused. EN_MAXTEXT then tells the
            // parent that something was dropped.
            ins.resize(static_cast<size_t>(std::max(0LL, room)));
            cut = true;
        }
        // Nothing to insert and nothing to delete: leave before the undo record is overwritten and
        // before EN_CHANGE is sent for text that did not change.
        if (ins.empty() && selStart == selEnd)
        {
            if (cut)
                NotifyCommand(hwnd, EN_MAXTEXT);
            return false;
        }
        // The record must be taken before the replacement below, while `text` and selStart still
        // describe the old state.
        if (undoable)
        {
            undoText = text;
            undoSel = selStart;
            canUndo = true;
        }
        text.replace(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart), ins);
        StoreText(text);
        // The caret ends up behind the inserted text. Inserting 3 characters over the selection
        // 2..6 leaves it at 5.
        selStart = selEnd = selStart + static_cast<int>(ins.size());
        Changed();
        if (cut)
            NotifyCommand(hwnd, EN_MAXTEXT);
        return true;
    }

    // Splits at "\r\n" pairs, whose two characters belong to no line. "ab\r\ncd" gives {0,2} and
    // {4,2}, and a trailing break adds an empty last line. There is at least one entry even for
    // empty text, which the callers that index the result depend on.
    std::vector<std::pair<int, int>> Lines() const // start and length of each line
    {
        std::wstring t = Text();
        std::vector<std::pair<int, int>> lines;
        size_t start = 0;
        for (;;)
        {
            size_t br = t.find(L"\r\n", start);
            if (br == std::wstring::npos)
            {
                lines.emplace_back(static_cast<int>(start), static_cast<int>(t.size() - start));
                break;
            }
            lines.emplace_back(static_cast<int>(start), static_cast<int>(br - start));
            start = br + 2;
        }
        return lines;
    }

    // Picks the first line whose end is not before the index, so a caret right behind a line's
    // last character still belongs to that line. An index past the text yields the last line.
    int LineFromChar(int index) const
    {
        auto lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (index <= lines[i].first + lines[i].second)
                return static_cast<int>(i);
        return static_cast<int>(lines.size()) - 1;
    }

    // The mask has the same length as the text, so selection offsets into the real text are
    // equally valid in the shown string.
    std::wstring Shown(const std::wstring& text) const
    {
        if (passwordChar && !Multi())
            return std::wstring(text.size(), passwordChar);
        return text;
    }

    // Finds the caret position nearest to a client x on a single line by measuring ever longer
    // prefixes. The 2 added to the widths is the left margin Paint uses. An x beyond the last
    // character gives the position after it.
    int CharFromX(int x) const
    {
        std::wstring shown = Shown(Text());
        if (shown.empty())
            return 0;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ControlFont(hwnd));
        int best = static_cast<int>(shown.size());
        for (int i = 0; i <= static_cast<int>(shown.size()); ++i)
        {
            SIZE s{0, 0};
            ::GetTextExtentPoint32(dc, shown.c_str(), i, &s);
            if (s.cx + 2 > x)
            {
                SIZE prev{0, 0};
                if (i > 0)
                    ::GetTextExtentPoint32(dc, shown.c_str(), i - 1, &prev);
                // Chooses the closer edge of the character that was hit. With characters 8 pixels
                // wide and x = 12, the edges lie at 10 and 18, the distances are 2 and 6, and the
                // result is position 1. A tie goes to the right edge.
                best = (i > 0 && x - (prev.cx + 2) < s.cx + 2 - x) ? i - 1 : i;
                break;
            }
        }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return best;
    }

    // Draws background, text, selection and caret from the current state. The caret is drawn here
    // too, so code that changes the focus or the selection has to invalidate the window to make it
    // visible.
    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        FillSys(dc, rc, enabled && !ReadOnly() ? COLOR_WINDOW : COLOR_BTNFACE);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        std::wstring text = Shown(Text());
        TEXTMETRIC tm{};
        ::GetTextMetrics(dc, &tm);
        // At least 1, so lines still advance if the font metrics come back as zero.
        int lineH = std::max<int>(1, tm.tmHeight);
        bool showSel = (focus || (Style() & ES_NOHIDESEL)) && selStart != selEnd;
        // A single-line control gets one range over the whole text, so a line break set through
        // WM_SETTEXT does not split it.
        auto lines = Multi() ? Lines() : std::vector<std::pair<int, int>>{{0, static_cast<int>(text.size())}};
        // One line is centred vertically: a client height of 20 and a line height of 12 start at y
        // = 4. A font taller than the client starts at 0 rather than above it.
        int y = Multi() ? 1 : std::max(0, (static_cast<int>(rc.bottom) - lineH) / 2);
        for (auto [start, len] : lines)
        {
            std::wstring line = text.substr(static_cast<size_t>(start), static_cast<size_t>(len));
            int x = 2;
            if (!Multi())
            {
                SIZE full{0, 0};
                ::GetTextExtentPoint32(dc, line.c_str(), static_cast<int>(line.size()), &full);
                if (Style() & ES_RIGHT)
                    x = rc.right - 2 - full.cx;
                else if (Style() & ES_CENTER)
                    x = (rc.right - full.cx) / 2;
            }
            ::TextOut(dc, x, y, line.c_str(), static_cast<int>(line.size()));
            // Turns the selection into offsets within this line. For selection 3..9 and a line at
            // 5 with length 3, a is 0 and b is 3, so the whole line is highlighted. A line outside
            // the selection gets a == b and is skipped.
            int a = std::clamp(selStart - start, 0, len), b = std::clamp(selEnd - start, 0, len);
            if (showSel && a < b)
            {
                SIZE sa{0, 0}, sb{0, 0};
                ::GetTextExtentPoint32(dc, line.c_str(), a, &sa);
                ::GetTextExtentPoint32(dc, line.c_str(), b, &sb);
                // The line was already drawn in the normal colour. The highlight covers the
                // selected stretch, and that part is drawn again on top, so this order matters.
                RECT hr{x + sa.cx, y, x + sb.cx, y + lineH};
                FillSys(dc, hr, COLOR_HIGHLIGHT);
                ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
                ::TextOut(dc, x + sa.cx, y, line.c_str() + a, b - a);
                ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            }
            // The position behind the last character counts as part of the line. The next line
            // starts two characters later, after "\r\n", so no caret position is drawn on two
            // lines.
            if (focus && selStart == selEnd && selEnd >= start && selEnd <= start + len)
            {
                SIZE sc{0, 0};
                ::GetTextExtentPoint32(dc, line.c_str(), selEnd - start, &sc);
                RECT caret{x + sc.cx, y, x + sc.cx + 1, y + lineH};
                FillSys(dc, caret, COLOR_WINDOWTEXT);
            }
            y += lineH;
        }
        ::SelectObject(dc, oldFont);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case WM_NCCREATE:
        {
            LRESULT r = ::DefWindowProc(hwnd, msg, wParam, lParam);
            return r;
        }
        case WM_CREATE:
        {
            // The style supplies the initial mask character only at creation. After that
            // EM_SETPASSWORDCHAR decides, and 0 turns masking off.
            auto* cs = reinterpret_cast<LPCREATESTRUCT>(lParam);
            if (cs && (cs->style & ES_PASSWORD))
                passwordChar = L'*';
            return 0;
        }
        case WM_SETTEXT:
        {
            // Text set from outside starts afresh: caret at 0, not modified, nothing to undo. The
            // parent still receives EN_UPDATE and EN_CHANGE, so its handlers run for program
            // changes too.
            LRESULT r = ::DefWindowProc(hwnd, msg, wParam, lParam);
            selStart = selEnd = 0;
            modified = false;
            canUndo = false;
            ::InvalidateRect(hwnd, nullptr, TRUE);
            NotifyCommand(hwnd, EN_UPDATE);
            NotifyCommand(hwnd, EN_CHANGE);
            return r;
        }
        case EM_GETSEL:
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(selStart);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(selEnd);
            // The packed result has 16 bits for each end, so larger offsets are capped at 0xFFFF.
            // The optional pointers receive the full values.
            return MAKELONG(static_cast<WORD>(std::min(selStart, 0xFFFF)),
                            static_cast<WORD>(std::min(selEnd, 0xFFFF)));
        case EM_SETSEL:
        {
            int len = static_cast<int>(Text().size());
            int s = static_cast<int>(wParam), e = static_cast<int>(lParam);
            // A start of -1 drops the selection and leaves the caret at its end. Otherwise a
            // negative or too large end means the end of the text, so 0 and -1 select everything.
            // Clamp swaps ends given in reverse.
            if (s == -1)
            {
                selStart = selEnd;
            }
            else
            {
                if (e < 0 || e > len)
                    e = len;
                if (s < 0 || s > len)
                    s = len;
                selStart = s;
                selEnd = e;
                Clamp(len);
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case EM_REPLACESEL:
            // Read-only is not tested here or in ReplaceSel, so a program can still change a
            // read-only control. The cases that serve the user, such as WM_CHAR and WM_PASTE, test
            // it themselves.
            ReplaceSel(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", wParam != 0);
            return 0;
        case EM_LIMITTEXT:
            // Zero lifts the limit. The minimum is taken before the cast, so a huge wParam cannot
            // turn into a negative int. Existing text is not shortened.
            limit = wParam == 0 ? kNoLimit : static_cast<int>(std::min<WPARAM>(wParam, kNoLimit));
            return 0;
        case EM_GETLIMITTEXT:
            return limit;
        case EM_GETMODIFY:
            return modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            modified = wParam != 0;
            return 0;
        case EM_SETREADONLY:
        {
            DWORD style = Style();
            style = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
            ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case EM_SETPASSWORDCHAR:
            passwordChar = static_cast<wchar_t>(wParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return passwordChar;
        case EM_CANUNDO:
            return canUndo ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            canUndo = false;
            return 0;
        case EM_UNDO:
        case WM_UNDO:
        {
            if (!canUndo)
                return FALSE;
            // Swaps the current text with the saved one and leaves canUndo set, so a second undo
            // brings the change back. After typing "c" behind "ab", undo gives "ab" and the next
            // one "abc".
            std::wstring now = Text();
            StoreText(undoText);
            undoText = now;
            selStart = selEnd = std::min(undoSel, static_cast<int>(Text().size()));
            Changed();
            return TRUE;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(Multi() ? Lines().size() : 1);
        case EM_LINEINDEX:
        {
            auto lines = Lines();
            // A negative line number means the line that holds selEnd.
            int line = static_cast<int>(wParam) < 0 ? LineFromChar(selEnd) : static_cast<int>(wParam);
            if (line >= static_cast<int>(lines.size()))
                return -1;
            return lines[static_cast<size_t>(line)].first;
        }
        case EM_LINEFROMCHAR:
            return LineFromChar(static_cast<int>(wParam) < 0 ? selEnd : static_cast<int>(wParam));
        case EM_LINELENGTH:
        {
            auto lines = Lines();
            int idx = static_cast<int>(wParam);
            if (idx < 0)
                return lines[static_cast<size_t>(LineFromChar(selEnd))].second;
            return lines[static_cast<size_t>(LineFromChar(idx))].second;
        }
        case EM_GETLINE:
        {
            auto lines = Lines();
            auto* buf = reinterpret_cast<LPWSTR>(lParam);
            if (!buf || wParam >= lines.size())
                return 0;
            // The caller passes the buffer's capacity in its first WORD, which has to be read
            // before the copy overwrites it. No terminator is written; the returned count tells
            // how much is valid.
            int room = static_cast<int>(*reinterpret_cast<WORD*>(buf));
            auto [start, len] = lines[wParam];
            int n = std::min(room, len);
            std::wstring t = Text();
            std::copy_n(t.data() + start, n, buf);
            return n;
        }
        // Paint starts at the first line without any scroll offset, so there is nothing to scroll
        // and the first visible line is 0.
        case EM_SCROLLCARET:
        case EM_LINESCROLL:
        case EM_GETFIRSTVISIBLELINE:
            return 0;
        case WM_CLEAR:
            if (!ReadOnly() && selStart != selEnd)
                ReplaceSel(L"", true);
            return 0;
        case WM_COPY:
        case WM_CUT:
        {
            std::wstring t = Text();
            Clamp(static_cast<int>(t.size()));
            // A masked control gives its text neither to copy nor to cut. On a read-only control
            // WM_CUT behaves as a copy.
            if (selStart != selEnd && !passwordChar)
            {
                Clipboard() = t.substr(static_cast<size_t>(selStart), static_cast<size_t>(selEnd - selStart));
                if (msg == WM_CUT && !ReadOnly())
                    ReplaceSel(L"", true);
            }
            return 0;
        }
        case WM_PASTE:
            if (!ReadOnly())
                ReplaceSel(Clipboard(), true);
            return 0;
        case WM_GETDLGCODE:
        {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            // Asks the dialog to pass on keys it would otherwise use itself. Without this, Enter
            // and Escape would act on the dialog instead of ending a label edit or, for Enter,
            // starting a new line.
            if (LabelOwner() || (Multi() && (Style() & ES_WANTRETURN)))
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_CHAR:
        {
            wchar_t c = static_cast<wchar_t>(wParam);
            // Checked before read-only so that the keys end a label edit in either mode. The
            // wParam sent to the owner is 1 for Escape and 0 for Enter.
            if (HWND owner = LabelOwner(); owner && (c == VK_RETURN || c == VK_ESCAPE))
            {
                ::SendMessage(owner, WM_ORVA_ENDLABELEDIT, c == VK_ESCAPE, reinterpret_cast<LPARAM>(hwnd));
                return 0;
            }
            if (ReadOnly())
                return 0;
            if (c == VK_BACK)
            {
                std::wstring t = Text();
                Clamp(static_cast<int>(t.size()));
                // With no selection, Backspace first selects the character before the caret, and
                // ReplaceSel then deletes it. A "\r\n" pair is taken as a whole, so no half of a
                // line break stays behind.
                if (selStart == selEnd && selStart > 0)
                {
                    selStart -= (selStart >= 2 && t[static_cast<size_t>(selStart) - 1] == L'\n' &&
                                 t[static_cast<size_t>(selStart) - 2] == L'\r')
                                    ? 2
                                    : 1;
                }
                ReplaceSel(L"", true);
                return 0;
            }
            if (c == VK_RETURN)
            {
                if (Multi())
                    ReplaceSel(L"\r\n", true);
                return 0;
            }
            if (c < 0x20 && c != VK_TAB)
                return 0;
            if (c == VK_TAB && !Multi())
                return 0;
            if ((Style() & ES_NUMBER) && !(c >= L'0' && c <= L'9'))
                return 0;
            ReplaceSel(std::wstring(1, c), true);
            return 0;
        }
        case WM_KEYDOWN:
        {
            if (HWND owner = LabelOwner(); owner && (wParam == VK_RETURN || wParam == VK_ESCAPE))
            {
                ::SendMessage(owner, WM_ORVA_ENDLABELEDIT, wParam == VK_ESCAPE,
                              reinterpret_cast<LPARAM>(hwnd));
                return 0;
            }
            int len = static_cast<int>(Text().size());
            switch (wParam)
            {
            case VK_LEFT:
                // With a selection, Left goes to its start and Right to its end without moving
                // further: 2..5 collapses to 2 or 5. Without one, the caret moves by one and stops
                // at the ends of the text.
                selStart = selEnd = std::max(0, (selStart == selEnd ? selEnd - 1 : selStart));
                break;
            case VK_RIGHT:
                selStart = selEnd = std::min(len, (selStart == selEnd ? selEnd + 1 : selEnd));
                break;
            case VK_HOME:
                selStart = selEnd = 0;
                break;
            case VK_END:
                selStart = selEnd = len;
                break;
            case VK_DELETE:
                if (!ReadOnly())
                {
                    if (selStart == selEnd && selEnd < len)
                        ++selEnd;
                    ReplaceSel(L"", true);
                }
                break;
            default:
                return 0;
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        {
            ::SetFocus(hwnd);
            int len = static_cast<int>(Text().size());
            if (msg == WM_LBUTTONDBLCLK)
            {
                selStart = 0;
                selEnd = len;
            }
            else
            {
                // CharFromX measures the text as one line, so a click in a multi-line control puts
                // the caret at the end of the text instead.
                selStart = selEnd = Multi() ? len : CharFromX(CPoint(lParam).x);
            }
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_SETFOCUS:
            focus = true;
            ::InvalidateRect(hwnd, nullptr, TRUE);
            NotifyCommand(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            focus = false;
            ::InvalidateRect(hwnd, nullptr, TRUE);
            NotifyCommand(hwnd, EN_KILLFOCUS);
            // Leaving the control ends a label edit with wParam FALSE, as Enter does. The message
            // is posted, so the owner handles it after this focus change has been processed.
            if (HWND owner = LabelOwner())
                ::PostMessage(owner, WM_ORVA_ENDLABELEDIT, FALSE, reinterpret_cast<LPARAM>(hwnd));
            return 0;
        case WM_ENABLE:
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area itself, so erasing first would only cause flicker.
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

// Has to run before a window of class WC_EDIT is created from it. EditState's methods work on
// `hwnd`, so that must be set before Proc gets its first message.
void RegisterEditClass()
{
    RegisterControlClass(WC_EDIT, &StateProc<EditState>);
}
} // namespace orva_ctl
