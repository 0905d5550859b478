// Script dialogs and property sheets built from `dialog`, `propertysheet` and `page` blocks into
// in-memory dialog templates and run modally, and the statements that reach their controls
// (`alter`, `setfocus`, `closedialog`, `controlvalue`).
#include "basic/CBasicEngine.h"

#include "core/Time.h"
#include "ui/ControlDefs.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/GdiApi.h"
#include "ui/PropertySheet.h"

#include <cwctype>
#include <new>

namespace
{
// Appends 16-bit units, little-endian.
void PutWord(std::vector<std::uint8_t>& t, std::uint16_t w)
{
    t.push_back(static_cast<std::uint8_t>(w & 0xFF));
    t.push_back(static_cast<std::uint8_t>(w >> 8));
}

void PutDword(std::vector<std::uint8_t>& t, std::uint32_t d)
{
    // Low half first, so that the whole value is little-endian as well: 0x10810080 is stored as 80
    // 00 81 10.
    PutWord(t, static_cast<std::uint16_t>(d & 0xFFFF));
    PutWord(t, static_cast<std::uint16_t>(d >> 16));
}

// Writes a zero-terminated string; an empty one is a single zero word, which dialog templates read
// as "no text". A character that does not fit in 16 bits becomes one U+FFFD, so that it still
// takes a single unit.
void PutText(std::vector<std::uint8_t>& t, const std::wstring& s)
{
    for (wchar_t c : s)
        PutWord(t, static_cast<std::uint16_t>(static_cast<std::uint32_t>(c) > 0xFFFF ? 0xFFFD : c));
    PutWord(t, 0);
}

// Pads with zeros to a multiple of four, counted from the start of the vector. Item templates must
// begin on such a boundary: a size of 58 grows to 60, a size of 60 stays.
void Align4(std::vector<std::uint8_t>& t)
{
    while (t.size() % 4)
        t.push_back(0);
}

// Template coordinates are signed 16-bit values. Out-of-range numbers are clamped, not wrapped:
// 40000 gives 32767, where a plain cast would give -25536 and throw the control off to the other
// side.
std::int16_t Short(const CBasicVariable& v)
{
    long n = BasicTruncToLong(v.GetNumberValue());
    return static_cast<std::int16_t>(n < -32768 ? -32768 : n > 32767 ? 32767 : n);
}

// One row of the control table: what ExecControl needs to turn a control keyword into an item
// template. A row names its window class either by atom or by className, and className is read
// just when atom is 0.
struct CControlKind
{
    int keyword;
    std::uint16_t atom; // 0: by class name
    const wchar_t* className;
    // Goes unchanged into the item template as the window style; the script has no operand for it.
    std::uint32_t style;
    // Replaces the script's id: okbutton is given 1 (IDOK) and cancelbutton 2 (IDCANCEL), the ids
    // with which the base class ends a dialog. The id operand must still be written, but its value
    // is dropped.
    int forcedId; // 0: as written
};

// Keyword numbers must match those the tokenizer puts in m_nKeyword, and must stay unique: the
// search in ExecControl runs through the whole table, so the last of two equal rows would win.
const CControlKind kControls[] = {
    {17, 0x0080, nullptr, 0x10010000, 0},           // button
    {18, 0x0081, nullptr, 0x10810080, 0},           // edittext
    {19, 0x0080, nullptr, 0x10010003, 0},           // checkbox
    {20, 0x0083, nullptr, 0x10B10041, 0},           // listbox
    {21, 0x0080, nullptr, 0x10010001, 1},           // okbutton
    {22, 0x0082, nullptr, 0x10000000, 0},           // statictext
    {23, 0x0082, nullptr, 0x1000000E, 0},           // bitmap
    {24, 0x0080, nullptr, 0x10020007, 0},           // groupbox
    {25, 0x0083, nullptr, 0x10B10049, 0},           // multilistbox
    {26, 0, L"SysDateTimePick32", 0x10010020, 0},   // datetime
    {27, 0x0081, nullptr, 0x10B110C4, 0},           // editmultiline
    {28, 0x0080, nullptr, 0x10010000, 2},           // cancelbutton
    {29, 0x0085, nullptr, 0x10210203, 0},           // combobox
    {30, 0x0081, nullptr, 0x10812080, 0},           // editnumber
    {31, 0x0080, nullptr, 0x10010009, 0},           // radiogroup
    {32, 0, L"SysTreeView32", 0x10810037, 0},       // treeview
    {50, 0, L"msctls_trackbar32", 0x10010005, 0},   // sliderhorz
    {51, 0, L"msctls_trackbar32", 0x10010007, 0},   // slidervert
    {52, 0, L"SysTabControl32", 0x10010000, 0},     // tabcontrol
};

// Returns the window class in upper case, so the class names it is compared with must be written
// in upper case too: "SysTreeView32" is matched as "SYSTREEVIEW32".
std::wstring ClassOf(HWND hwnd)
{
    // Zero-filled, so that a failed call leaves an empty name, which matches none of the classes
    // tested for.
    wchar_t buf[64] = {};
    ::GetClassName(hwnd, buf, 64);
    std::wstring s(buf);
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}

// List boxes and combo boxes answer the same two questions through different messages, so the
// caller passes the pair that fits the class. The length is asked first to size the buffer; an
// error reply (negative) gives an empty string.
CString ItemText(HWND hwnd, UINT lenMsg, UINT textMsg, int index)
{
    LRESULT len = ::SendMessage(hwnd, lenMsg, static_cast<WPARAM>(index), 0);
    if (len < 0)
        return CString();
    CString text;
    wchar_t* buf = text.GetBuffer(static_cast<int>(len) + 1);
    ::SendMessage(hwnd, textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf));
    // The length reported beforehand may be larger than the text really is, so the string's length
    // is taken again from the terminating zero.
    text.ReleaseBuffer();
    return text;
}

// Same two steps as ItemText, for the text of the window itself: length, then a buffer with one
// more place for the terminating zero.
CString WindowText(HWND hwnd)
{
    int len = ::GetWindowTextLength(hwnd);
    CString text;
    wchar_t* buf = text.GetBuffer(len + 1);
    ::GetWindowText(hwnd, buf, len + 1);
    text.ReleaseBuffer();
    return text;
}

// TVM_GETITEM reports no length in advance, so a fixed buffer is used: an item text longer than
// 259 characters comes back cut.
CString TreeItemText(HWND tree, HTREEITEM item)
{
    wchar_t buf[260] = {};
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buf;
    tv.cchTextMax = 260;
    ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return CString(buf);
}

// What the script dialog and the script page share: the handler names and the routing of control
// notifications into script events.
struct CScriptDialogCore
{
    // Handler names from the init and exit lines of the block, filled in by ReadDialogBlock. An
    // empty name means that there is no handler.
    CString m_strInit;
    CString m_strExit;
    CString m_strUnused;
    // Not owned. Set by ExecDialog and ExecPropertyPage before the block is read; while it is
    // null, Raise does nothing.
    CBasicEngine* m_pEngine = nullptr;
    // Handler name by control id. Ids are cut to 16 bits, as they are in the template and in
    // WM_COMMAND, so 65537 and 1 are the same key.
    std::map<std::uint16_t, CString> m_Handlers;

    // The one way from these windows into the script. Goes through RaiseFromWindow, which catches
    // the engine's exceptions before they can pass through the window procedure.
    void Raise(const CString& handler, const CBasicVariable& value)
    {
        if (m_pEngine && !m_pEngine->m_bAbandoned && !handler.IsEmpty())
            m_pEngine->RaiseFromWindow(handler, value, CBasicEngine::EHold::Never);
    }

    // Turns WM_COMMAND into a script event. The value handed to the handler depends on the
    // notification and the control's class: check state for a click, selected text for a list,
    // whole text for an edit control. Other notifications raise nothing.
    void OnCommand(CWnd* self, WPARAM wParam, LPARAM)
    {
        const auto id = static_cast<std::uint16_t>(LOWORD(wParam));
        const UINT code = HIWORD(wParam);
        auto it = m_Handlers.find(id);
        // Controls without a handler leave here, before any message is sent to them.
        if (it == m_Handlers.end())
            return;
        HWND control = ::GetDlgItem(self->m_hWnd, id);
        if (!control)
            return;
        // Notification codes are numbered separately for each class, so code 1 means a changed
        // selection just for list and combo boxes, and 0x0300 a changed text just for edit
        // controls.
        const std::wstring cls = ClassOf(control);
        CBasicVariable value;
        if (code == 0)
            value.SetValue(static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0)));
        else if (code == 1 && (cls == L"LISTBOX" || cls == L"COMBOBOX"))
        {
            const bool list = cls == L"LISTBOX";
            int sel = static_cast<int>(::SendMessage(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
            // No item is selected, so there is no text to report and no event is raised.
            if (sel < 0)
                return;
            value.SetValue(ItemText(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, list ? LB_GETTEXT : CB_GETLBTEXT,
                                    sel));
        }
        else if (code == 0x0300 && cls == L"EDIT")
            value.SetValue(WindowText(control));
        else
            return;
        Raise(it->second, value);
    }

    // The same for WM_NOTIFY, which tab controls and tree views use: the handler gets the index of
    // the chosen tab, or the text of the chosen tree item.
    void OnNotify(LPARAM lParam)
    {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr)
            return;
        auto it = m_Handlers.find(static_cast<std::uint16_t>(hdr->idFrom));
        if (it == m_Handlers.end())
            return;
        CBasicVariable value;
        if (hdr->code == static_cast<UINT>(TCN_SELCHANGE))
            value.SetValue(static_cast<int>(::SendMessage(hdr->hwndFrom, TCM_GETCURSEL, 0, 0)));
        else if (hdr->code == static_cast<UINT>(TVN_SELCHANGED))
        {
            // The header is the first member of the larger structure. The cast is valid only once
            // the code has shown that a tree view sent this notification.
            const auto* tv = reinterpret_cast<const NMTREEVIEW*>(lParam);
            // The selection was removed and not moved to another item: no text to pass, so no
            // event.
            if (!tv->itemNew.hItem)
                return;
            value.SetValue(TreeItemText(hdr->hwndFrom, tv->itemNew.hItem));
        }
        else
            return;
        Raise(it->second, value);
    }
};

// The script dialog (Base = CDialog) and the script page (Base = CPropertyPage): control
// notifications become script events, the init and exit handlers run at WM_INITDIALOG and
// WM_DESTROY.
template <class Base> class CScriptWindow : public Base, public CScriptDialogCore
{
public:
    // The script's handler runs before the base class acts, so a handler on the OK button can
    // still read the controls before the dialog ends.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        CScriptDialogCore::OnCommand(this, wParam, lParam);
        // The handler may have got rid of the window; the base class must not then work on it.
        if (this->m_hWnd)
            Base::OnCommand(wParam, lParam); // IDOK and IDCANCEL end the dialog
        return TRUE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        CScriptDialogCore::OnNotify(lParam);
        return Base::OnNotify(wParam, lParam, pResult);
    }
    // The base class sets the dialog up first, then the init handler runs. By then the dialog is
    // on the open-dialog stack, so the handler can fill the controls through GetControlWindow.
    BOOL OnInitDialog() override
    {
        Base::OnInitDialog();
        if (m_strInit.IsEmpty())
            return FALSE;
        Raise(m_strInit, CBasicVariable());
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A window receives WM_DESTROY before its child windows are destroyed, so the exit handler
        // can still read the controls. It has to run ahead of the base class, which handles the
        // destruction.
        if (message == WM_DESTROY && !m_strExit.IsEmpty())
            Raise(m_strExit, CBasicVariable());
        return Base::WindowProc(message, wParam, lParam);
    }
};
using CScriptDialog = CScriptWindow<CDialog>;
using CScriptPage = CScriptWindow<CPropertyPage>;

// Keeps a dialog on the open-dialog stack while it runs.
struct COpenDialog
{
    // Refers to the engine's own stack, so the engine must outlive this object; ExecDialog and
    // ExecPropertySheet hold a shared pointer to it for that.
    std::vector<CWnd*>& stack;
    CWnd* wnd;
    COpenDialog(std::vector<CWnd*>& s, CWnd* w) : stack(s), wnd(w) { stack.push_back(wnd); }
    ~COpenDialog()
    {
        // Searches from the top and removes this window's entry, not simply the last one. The loop
        // must end after the erase, which invalidates the iterator.
        for (auto it = stack.end(); it != stack.begin();)
            if (*--it == wnd)
            {
                stack.erase(it);
                break;
            }
    }
};
} // namespace

// A property page together with the bytes it is built from. The page's m_psp.pResource points into
// the template, so the two have to live equally long.
struct CPropertyPageInfo
{
    std::unique_ptr<CScriptPage> m_pPage;
    std::unique_ptr<std::vector<std::uint8_t>> m_pTemplate;
};

// ---------------------------------------------------------------------------------------------
// Templates

// Builds one item template; false for a keyword that names no control (error 41 reported).
bool CBasicEngine::ExecControl(std::vector<std::uint8_t>& itemTemplate, int& size, std::wstring& handler, int& id)
{
    // The keyword after the control introducer selects the row. The rest of the line is title, id,
    // x, y, width, height and, if wanted, a handler name; the outputs are complete only when true
    // is returned.
    if (get_token() != TOK_KEYWORD)
    {
        ReportError(1);
        return false;
    }
    const CControlKind* kind = nullptr;
    for (const CControlKind& k : kControls)
        if (k.keyword == m_nKeyword)
            kind = &k;
    if (!kind)
    {
        ReportError(41);
        return false;
    }
    CBasicVariable operands[6];
    for (int i = 0; i < 6; ++i)
    {
        // Each expression is followed by one more token, its delimiter. The first five must be
        // followed by a comma; what follows the sixth is examined after the loop, since it may be
        // a comma before the handler name or the line end.
        get_exp(operands[i]);
        get_token();
        if (m_bHalt)
            return false;
        const bool comma = m_nTokenType == TOK_DELIMITER && m_strToken == L",";
        if (i < 5 && !comma)
        {
            ReportError(1);
            return false;
        }
    }
    CutNameStack();
    handler.clear();
    if (m_nTokenType == TOK_DELIMITER && m_strToken == L",")
    {
        BASIC_TOKEN_TYPE t = get_token();
        // The name is taken by its text whatever the tokenizer made of it, so quoted names, bare
        // names and names that happen to be functions or keywords all work. Any other token leaves
        // the control without a handler.
        if (t == TOK_STRING || t == TOK_VARIABLE || t == TOK_FUNCTION || t == TOK_KEYWORD)
            handler = m_strToken;
        FindEOL();
    }
    else if (!(m_nTokenType == TOK_DELIMITER && m_strToken == L"\n"))
        FindEOL(); // the line end itself has been read already
    id = kind->forcedId ? kind->forcedId : static_cast<int>(BasicTruncToLong(operands[1].GetNumberValue()));
    const std::wstring title = operands[0].GetStringValue().Str();
    // The size is measured from here, so it is right even if the vector already held something.
    const std::size_t start = itemTemplate.size();
    // From here on the order of writes is the layout Windows expects: style, extended style, x, y,
    // width, height, id, class, title, extra data. An okbutton titled "OK" takes 18 bytes up to
    // the id, 4 for the class, 6 for the title and 2 for the extra data: 30 in all.
    PutDword(itemTemplate, kind->style);
    PutDword(itemTemplate, 0);
    PutWord(itemTemplate, static_cast<std::uint16_t>(Short(operands[2])));
    PutWord(itemTemplate, static_cast<std::uint16_t>(Short(operands[3])));
    PutWord(itemTemplate, static_cast<std::uint16_t>(Short(operands[4])));
    PutWord(itemTemplate, static_cast<std::uint16_t>(Short(operands[5])));
    PutWord(itemTemplate, static_cast<std::uint16_t>(id));
    if (kind->atom)
    {
        // 0xFFFF announces a predefined class number in place of a class name string.
        PutWord(itemTemplate, 0xFFFF);
        PutWord(itemTemplate, kind->atom);
    }
    else
        PutText(itemTemplate, kind->className);
    PutText(itemTemplate, title);
    // Length of the creation data: none.
    PutWord(itemTemplate, 0);
    size = static_cast<int>(itemTemplate.size() - start);
    return true;
}

// Reads a dialog or page header's operands and block into a template; false after an error.
bool CBasicEngine::ReadDialogBlock(CWnd* pDialog, std::vector<std::uint8_t>& tmpl, int& count, bool page)
{
    // Null if the window is not one of the script windows; the block is then read in the same way,
    // but its handler names are not kept.
    auto* core = dynamic_cast<CScriptDialogCore*>(pDialog);
    CBasicVarArray operands;
    GetParamGroup(operands);
    CutNameStack();
    if (m_bHalt)
        return false;
    // Title, x, y, width and height are required.
    if (operands.size() < 5)
    {
        ReportError(1);
        return false;
    }
    // Point size and face name count only as a pair: with six operands the lone point size is
    // ignored.
    const bool font = operands.size() >= 7;
    tmpl.clear();
    // The two styles differ in bit 0x40, DS_SETFONT, which tells Windows that a point size and a
    // face name follow the title. It must agree with the condition under which they are written
    // below, or the items would be read from the wrong place.
    PutDword(tmpl, font ? 0x80CC00C0u : 0x80CC0080u);
    PutDword(tmpl, 0);
    PutWord(tmpl, 0); // the number of items, filled in below
    for (int i = 1; i <= 4; ++i)
        PutWord(tmpl, static_cast<std::uint16_t>(Short(operands[static_cast<std::size_t>(i)])));
    PutWord(tmpl, 0); // menu
    PutWord(tmpl, 0); // class
    PutText(tmpl, operands[0].GetStringValue().Str());
    if (font)
    {
        PutWord(tmpl, static_cast<std::uint16_t>(Short(operands[5])));
        PutText(tmpl, operands[6].GetStringValue().Str());
    }
    // The first item has to start on a four-byte boundary.
    Align4(tmpl);
    count = 0;
    for (;;)
    {
        BASIC_TOKEN_TYPE t = get_token();
        if (m_bHalt)
            return false;
        // Command 11 on a delimiter ends the block just as an end command does: the template is
        // still completed and true is returned.
        if (m_nCommand == 11 && t == TOK_DELIMITER)
            break;
        if (t == TOK_COMMAND && (m_nCommand == 24 || (page && m_nCommand == 49)))
        {
            // Handing the token back lets the loop in ExecPropertySheet meet it again and end as
            // well.
            if (m_nCommand == 24 && page)
                putback(); // the sheet's end also ends the page
            break;
        }
        if (t == TOK_NONE && m_nPos < m_nEndPos)
        {
            // Nothing was recognised here: step over one character so that the scan moves on.
            ++m_nPos;
            continue;
        }
        if (t != TOK_KEYWORD)
        {
            // The rest of an unknown line is passed over. A line-end token has already consumed
            // its line, and a further FindEOL would swallow the next one.
            if (!(t == TOK_DELIMITER && m_strToken == L"\n"))
                FindEOL();
            continue;
        }
        if (m_nKeyword == 16)
        {
            std::vector<std::uint8_t> item;
            int size = 0, id = 0;
            std::wstring handler;
            // ExecControl has reported the error; the whole block is given up, not just this
            // control.
            if (!ExecControl(item, size, handler, id))
                return false;
            // Padding goes before an item, not after it, so none is left behind the last one. An
            // item of 30 bytes placed at 28 ends at 58, and the next one starts at 60.
            Align4(tmpl);
            tmpl.insert(tmpl.end(), item.begin(), item.end());
            ++count;
            // Of two controls with the same id, the later handler replaces the earlier; a later
            // control without a handler leaves the earlier name in place.
            if (!handler.empty() && core)
                core->m_Handlers[static_cast<std::uint16_t>(id)] = CString(handler.c_str());
        }
        else if (m_nKeyword == 41 || m_nKeyword == 42)
        {
            const bool init = m_nKeyword == 41;
            BASIC_TOKEN_TYPE h = get_token();
            // Accepts the same kinds of token as a control's handler, but here the name is
            // mandatory.
            if ((h != TOK_VARIABLE && h != TOK_STRING && h != TOK_FUNCTION && h != TOK_KEYWORD) || m_strToken.empty())
            {
                ReportError(1);
                return false;
            }
            if (core)
                (init ? core->m_strInit : core->m_strExit) = CString(m_strToken.c_str());
            FindEOL();
        }
        else
            FindEOL();
    }
    // The item count sits behind two double words, at offset 8, and could not be known until the
    // block was read. 300 items are stored as 2C 01.
    tmpl[8] = static_cast<std::uint8_t>(count & 0xFF);
    tmpl[9] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
    m_LastTemplate = tmpl;
    return true;
}

// Reads the block into a template, shows it and returns once the dialog has closed. Script
// handlers run inside DoModal, so this method can be entered again for a nested dialog before it
// returns.
bool CBasicEngine::ExecDialog()
{
    CScriptDialog dialog;
    dialog.m_pEngine = this;
    dialog.m_bFullScreen = FALSE;
    std::vector<std::uint8_t> tmpl;
    int count = 0;
    if (!ReadDialogBlock(&dialog, tmpl, count, false))
    {
        // Nothing is shown: the rest of the block is passed over.
        FindLastPair(23, 24, 0);
        return false;
    }
    // The template is a local that outlives DoModal, so a pointer into it stays valid for as long
    // as the dialog runs.
    if (!dialog.InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()), nullptr, tmpl.size()))
    {
        ReportError(42);
        return false;
    }
    // A handler run by the dialog may release the last outside reference to the engine. Without
    // this one, the members used after DoModal could already be gone. The engine must be owned by
    // a shared pointer for this to work.
    std::shared_ptr<CBasicEngine> keep = shared_from_this();
    int result;
    {
        // The inner scope takes the dialog off the stack before a failure is reported, so
        // GetControlWindow no longer finds it by then.
        COpenDialog open(m_DialogStack, &dialog);
        result = dialog.DoModal();
    }
    // -1 means that the dialog could not be shown. After a halt the script is ending anyway, and
    // no further error is raised.
    if (result == -1 && !m_bHalt)
        ReportError(42);
    return true;
}

// Builds one page without showing it; null after an error, which has been reported by then. The
// caller keeps the result until the sheet has closed.
std::unique_ptr<CPropertyPageInfo> CBasicEngine::ExecPropertyPage()
{
    auto info = std::make_unique<CPropertyPageInfo>();
    info->m_pPage = std::make_unique<CScriptPage>();
    info->m_pPage->m_pEngine = this;
    info->m_pTemplate = std::make_unique<std::vector<std::uint8_t>>();
    int count = 0;
    if (!ReadDialogBlock(info->m_pPage.get(), *info->m_pTemplate, count, true))
        return nullptr;
    info->m_pPage->m_psp.dwFlags |= PSP_DLGINDIRECT;
    // Taken only after the block has been read: the vector's storage can move each time it grows.
    info->m_pPage->m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(info->m_pTemplate->data());
    return info;
}

// Collects the pages of the block, then runs them as one modal sheet. Handlers fire while DoModal
// is running, as with a plain dialog.
bool CBasicEngine::ExecPropertySheet()
{
    CBasicVarArray operands;
    GetParamGroup(operands);
    CutNameStack();
    if (operands.empty() || m_bHalt)
    {
        ReportError(1);
        return false;
    }
    CPropertySheet sheet(operands[0].GetStringValue());
    // Owns the pages and their templates. The sheet receives plain pointers, so nothing may be
    // removed from here until DoModal has returned.
    std::vector<std::unique_ptr<CPropertyPageInfo>> pages;
    for (;;)
    {
        BASIC_TOKEN_TYPE t = get_token();
        if (m_bHalt)
            return false;
        if ((m_nCommand == 11 && t == TOK_DELIMITER) || (t == TOK_COMMAND && m_nCommand == 24))
            break;
        if (t == TOK_NONE && m_nPos < m_nEndPos)
        {
            ++m_nPos;
            continue;
        }
        if (t == TOK_COMMAND && m_nCommand == 48)
        {
            std::unique_ptr<CPropertyPageInfo> page = ExecPropertyPage();
            // A page with an error is left out; reading goes on, and the sheet is shown with the
            // pages that succeeded.
            if (page)
            {
                sheet.AddPage(page->m_pPage.get());
                pages.push_back(std::move(page));
            }
            continue;
        }
        if (!(t == TOK_DELIMITER && m_strToken == L"\n"))
            FindEOL();
    }
    std::shared_ptr<CBasicEngine> keep = shared_from_this();
    {
        // The sheet goes on the stack, not its pages, which is why GetControlWindow has to look
        // into the pages itself.
        COpenDialog open(m_DialogStack, &sheet);
        sheet.DoModal();
    }
    // The pages and their templates go with the sheet.
    return true;
}

void CBasicEngine::EndOpenDialogs()
{
    // Innermost dialog first. The entries stay on the stack here: each is removed by its
    // COpenDialog when the matching DoModal returns.
    for (auto it = m_DialogStack.rbegin(); it != m_DialogStack.rend(); ++it)
    {
        if (auto* sheet = dynamic_cast<CPropertySheet*>(*it))
            sheet->EndDialog(IDCANCEL);
        else if (auto* dialog = dynamic_cast<CDialog*>(*it))
            dialog->EndDialog(IDCANCEL);
    }
}

// ---------------------------------------------------------------------------------------------
// Controls

HWND CBasicEngine::GetControlWindow(int id)
{
    // Looks in the topmost dialog alone; controls of a dialog underneath cannot be reached until
    // the upper one has closed. Null if nothing is found.
    if (m_DialogStack.empty())
        return nullptr;
    CWnd* top = m_DialogStack.back();
    // The dialog is on the stack before its window exists, so there may be nothing to search yet.
    if (!top->m_hWnd)
        return nullptr;
    for (HWND h = ::GetWindow(top->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::GetDlgCtrlID(h) == id)
            return h;
    // A sheet's own controls first; then the controls of the pages made so far, so that the
    // handlers of a page reach the page's controls.
    if (auto* sheet = dynamic_cast<CPropertySheet*>(top))
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (CPropertyPage* page = sheet->GetPage(i); page && page->m_hWnd)
                for (HWND h = ::GetWindow(page->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
                    if (::GetDlgCtrlID(h) == id)
                        return h;
    return nullptr;
}

// Reads a control in the form in which scripts see it. The class decides: text for lists and
// trees, an index for tabs, a position for sliders, a check state for buttons, six numbers for a
// date. Anything else, such as edit and static controls, gives its window text.
void CBasicEngine::GetControlValue(HWND control, CBasicVariable& value)
{
    const std::wstring cls = ClassOf(control);
    if (cls == L"LISTBOX" || cls == L"COMBOBOX")
    {
        const bool list = cls == L"LISTBOX";
        int sel = static_cast<int>(::SendMessage(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
        value.SetValue(sel < 0 ? CString()
                               : ItemText(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                          list ? LB_GETTEXT : CB_GETLBTEXT, sel));
    }
    else if (cls == L"SYSDATETIMEPICK32")
    {
        // Zero-filled, so a picker that supplies no date yields six zeros.
        SYSTEMTIME st{};
        ::SendMessage(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
        CBasicVariable six;
        // Day, month, year, hour, minute, second, the order ExecControlValue expects back. 5 March
        // 2024, 14:30 gives 5, 3, 2024, 14, 30, 0.
        for (int v : {static_cast<int>(st.wDay), static_cast<int>(st.wMonth), static_cast<int>(st.wYear),
                      static_cast<int>(st.wHour), static_cast<int>(st.wMinute), static_cast<int>(st.wSecond)})
            six.AddItem(v);
        value.Set(six);
    }
    else if (cls == L"SYSTREEVIEW32")
    {
        // The caret item is the selected one; null if nothing is selected.
        auto item = reinterpret_cast<HTREEITEM>(::SendMessage(control, TVM_GETNEXTITEM, TVGN_CARET, 0));
        value.SetValue(item ? TreeItemText(control, item) : CString());
    }
    else if (cls == L"SYSTABCONTROL32")
        value.SetValue(static_cast<int>(::SendMessage(control, TCM_GETCURSEL, 0, 0)));
    else if (cls == L"MSCTLS_TRACKBAR32")
        value.SetValue(static_cast<int>(::SendMessage(control, TBM_GETPOS, 0, 0)));
    else if (cls == L"BUTTON")
        value.SetValue(static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0)));
    else
        value.SetValue(WindowText(control));
}

// Counterpart of GetControlValue: replaces the control's content with the operands. Filling a
// list, tab or button this way raises no event, but setting the text of a single-line edit control
// sends its change notification, and so runs its handler.
bool CBasicEngine::ExecControlValue(HWND control)
{
    // Looks one token ahead: a value line without operands leaves the control as it is. Otherwise
    // the token is handed back, so that the operand list is read from its start.
    get_token();
    if (m_nTokenType == TOK_DELIMITER && (m_strToken == L"\n" || m_strToken.empty()))
        return true;
    putback();
    CBasicVarArray operands;
    GetParamGroup(operands);
    putback();
    CutNameStack();
    if (operands.empty())
        return true;
    // Just the first operand is used, with its array items as rows, tabs or date parts; the tree
    // view alone goes through all operands.
    const CBasicVariable& v = operands[0];
    const std::wstring cls = ClassOf(control);
    // A single unset value stands for "empty": lists and trees are cleared and get no blank entry.
    const bool singleUnset = v.GetNumItems() == 1 && !v.GetCurItem().IsSet();
    if (cls == L"LISTBOX" || cls == L"COMBOBOX")
    {
        const bool list = cls == L"LISTBOX";
        ::SendMessage(control, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
        if (!singleUnset)
        {
            for (int i = 0; i < v.GetNumItems(); ++i)
                ::SendMessage(control, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(v.GetItem(i).GetStringValue())));
            ::SendMessage(control, list ? LB_SETCURSEL : CB_SETCURSEL, 0, 0);
        }
    }
    else if (cls == L"SYSDATETIMEPICK32")
    {
        // With fewer than six parts the picker keeps its present date.
        if (v.GetNumItems() >= 6)
        {
            SYSTEMTIME st{};
            st.wDay = static_cast<WORD>(v.GetItem(0).GetLongValue());
            st.wMonth = static_cast<WORD>(v.GetItem(1).GetLongValue());
            st.wYear = static_cast<WORD>(v.GetItem(2).GetLongValue());
            st.wHour = static_cast<WORD>(v.GetItem(3).GetLongValue());
            st.wMinute = static_cast<WORD>(v.GetItem(4).GetLongValue());
            st.wSecond = static_cast<WORD>(v.GetItem(5).GetLongValue());
            ::SendMessage(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
        }
    }
    else if (cls == L"SYSTREEVIEW32")
    {
        ::SendMessage(control, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        // Each operand is one branch: its first item is the root, the others are the children. An
        // operand holding Fruit, Apple, Pear and a second holding Nuts give two roots, the first
        // with two children.
        if (!(operands.size() == 1 && singleUnset))
            for (const CBasicVariable& branch : operands)
            {
                if (branch.GetNumItems() < 1)
                    continue;
                // Kept in a local because the insert structure only points at the text, which must
                // exist until the message returns.
                CString rootText = branch.GetItem(0).GetStringValue();
                TVINSERTSTRUCT ins{};
                ins.hParent = TVI_ROOT;
                ins.hInsertAfter = TVI_LAST;
                ins.item.mask = TVIF_TEXT;
                ins.item.pszText = const_cast<LPWSTR>(static_cast<LPCTSTR>(rootText));
                auto node = reinterpret_cast<HTREEITEM>(
                    ::SendMessage(control, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
                // If the root could not be inserted there is no parent, and its children are
                // skipped.
                for (int i = 1; i < branch.GetNumItems() && node; ++i)
                {
                    CString childText = branch.GetItem(i).GetStringValue();
                    TVINSERTSTRUCT child{};
                    child.hParent = node;
                    child.hInsertAfter = TVI_LAST;
                    child.item.mask = TVIF_TEXT;
                    child.item.pszText = const_cast<LPWSTR>(static_cast<LPCTSTR>(childText));
                    ::SendMessage(control, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&child));
                }
            }
    }
    else if (cls == L"SYSTABCONTROL32")
    {
        ::SendMessage(control, TCM_DELETEALLITEMS, 0, 0);
        for (int i = 0; i < v.GetNumItems(); ++i)
        {
            CString text = v.GetItem(i).GetStringValue();
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPWSTR>(static_cast<LPCTSTR>(text));
            ::SendMessage(control, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
    }
    else if (cls == L"MSCTLS_TRACKBAR32")
        ::SendMessage(control, TBM_SETPOS, TRUE, static_cast<LPARAM>(BasicTruncToLong(v.GetNumberValue())));
    else if (cls == L"BUTTON")
        ::SendMessage(control, BM_SETCHECK, v.GetNumberValue() != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    else
        ::SetWindowText(control, v.GetCurItem().IsSet() ? static_cast<LPCTSTR>(v.GetStringValue()) : L"");
    return true;
}

// Changes the selection without touching the content. The expression is read before the class is
// looked at, so it is consumed even for a control that has no selection.
bool CBasicEngine::ExecControlSelection(HWND control)
{
    CBasicVariable s;
    get_exp(s);
    CutNameStack();
    const std::wstring cls = ClassOf(control);
    if (cls == L"LISTBOX" || cls == L"COMBOBOX")
    {
        const bool list = cls == L"LISTBOX";
        WPARAM index;
        // A string picks the first row that begins with it, ignoring case; -1 makes the search
        // start at the top. "app" selects "Apple". If no row matches, the result is -1, which
        // clears the selection.
        if (s.GetType() == VAR_STRING)
            index = static_cast<WPARAM>(::SendMessage(control, list ? LB_FINDSTRING : CB_FINDSTRING,
                                                      static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(s.GetStringValue()))));
        else
            index = static_cast<WPARAM>(BasicTruncToLong(s.GetNumberValue()));
        ::SendMessage(control, list ? LB_SETCURSEL : CB_SETCURSEL, index, 0);
    }
    else if (cls == L"SYSTABCONTROL32")
    {
        // Tabs are chosen by zero-based index; a string has no effect.
        if (s.GetType() != VAR_STRING)
            ::SendMessage(control, TCM_SETCURSEL, static_cast<WPARAM>(BasicTruncToLong(s.GetNumberValue())), 0);
    }
    else if (cls == L"BUTTON")
        ::SendMessage(control, BM_SETCHECK, s.GetNumberValue() != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
}

// Finds the control once, then applies each property line of the block to it. An error in one
// property does not stop the lines after it, unless the script is halted.
bool CBasicEngine::ExecAlterControl()
{
    CBasicVariable idValue;
    get_exp(idValue);
    CutNameStack();
    HWND control = GetControlWindow(static_cast<int>(BasicTruncToLong(idValue.GetNumberValue())));
    if (!control)
    {
        ReportError(44);
        // Without a control the lines have nothing to act on: move past the matching end, so that
        // they are not run as ordinary statements.
        FindLastPair(40, 41, 0);
        return false;
    }
    for (;;)
    {
        BASIC_TOKEN_TYPE t = get_token();
        if (m_bHalt)
            return false;
        if ((m_nCommand == 11 && t == TOK_DELIMITER) || (t == TOK_COMMAND && m_nCommand == 41))
            break;
        if (t == TOK_NONE && m_nPos < m_nEndPos)
        {
            ++m_nPos;
            continue;
        }
        if (t != TOK_KEYWORD)
            continue;
        switch (m_nKeyword)
        {
        case 44: // enable
        case 43: // show
        {
            // Both properties take exactly 0 or 1. Any other number, 0.5 and 2 included, reports
            // error 45 and leaves the control unchanged.
            const bool enable = m_nKeyword == 44;
            CBasicVariable v;
            get_exp(v);
            CutNameStack();
            const double n = v.GetNumberValue();
            if (n != 0 && n != 1)
            {
                ReportError(45);
                break;
            }
            if (enable)
                ::EnableWindow(control, n == 1);
            else
                ::ShowWindow(control, n == 1 ? SW_SHOW : SW_HIDE);
            break;
        }
        case 14: // title
        {
            CBasicVariable v;
            get_exp(v);
            CutNameStack();
            ::SetWindowText(control, v.GetStringValue());
            break;
        }
        case 33: // font
        {
            get_token();
            if (m_nTokenType == TOK_DELIMITER && (m_strToken == L"\n" || m_strToken.empty()))
            {
                // The line end goes back for the main loop, and the control keeps its font.
                putback();
                break;
            }
            putback();
            CBasicVarArray operands;
            GetParamGroup(operands);
            putback();
            CutNameStack();
            // The report does not leave this case. If execution goes on, a missing face becomes
            // Arial and a missing size becomes height 0, for which Windows picks a default.
            if (operands.size() < 2)
                ReportError(24);
            LOGFONTW lf{};
            lf.lfWeight = 400;
            std::wstring face = operands.empty() ? std::wstring(L"Arial") : std::wstring(operands[0].GetStringValue().Str());
            if (face.empty())
                face = L"Arial";
            // A negative height asks for character height, without the internal leading: size 12
            // becomes -12.
            lf.lfHeight = operands.size() > 1 ? -static_cast<LONG>(BasicTruncToLong(operands[1].GetNumberValue())) : 0;
            for (std::size_t i = 2; i < operands.size(); ++i)
            {
                // The style words come in any order and any case, and unknown ones are ignored.
                // Bold and heavy set the same field, so the later of the two wins.
                CString word = operands[i].GetStringValue();
                word.MakeUpper();
                if (word == L"BOLD")
                    lf.lfWeight = 700;
                else if (word == L"HEAVY")
                    lf.lfWeight = 900;
                else if (word == L"ITALIC")
                    lf.lfItalic = TRUE;
                else if (word == L"UNDERLINE")
                    lf.lfUnderline = TRUE;
            }
            // One place less than the array holds: the last element stays zero from the
            // initialisation, and a longer face name is cut to 31 characters.
            std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            HFONT hFont = ::CreateFontIndirectW(&lf);
            if (hFont)
            {
                ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
                // The control uses the font without copying it, so it must not be deleted here.
                // The engine keeps the handle.
                m_GdiObjects.push_back(hFont);
            }
            break;
        }
        case 45: // value
            ExecControlValue(control);
            break;
        case 46: // selection
            ExecControlSelection(control);
            break;
        default:
            break;
        }
    }
    return true;
}

bool CBasicEngine::ExecSetFocus()
{
    CBasicVariable idValue;
    get_exp(idValue);
    CutNameStack();
    // An unknown id is passed over silently, unlike in ExecAlterControl, which reports error 44.
    if (HWND control = GetControlWindow(static_cast<int>(BasicTruncToLong(idValue.GetNumberValue()))))
        ::SetFocus(control);
    return true;
}

bool CBasicEngine::ExecCloseDialog()
{
    if (m_DialogStack.empty())
    {
        ReportError(43);
        return false;
    }
    // Closes the innermost dialog. Its stack entry stays until DoModal returns, so a second call
    // from the same handler still refers to this dialog and not to the one below.
    CWnd* top = m_DialogStack.back();
    if (auto* sheet = dynamic_cast<CPropertySheet*>(top))
        sheet->EndDialog(1);
    else if (auto* dialog = dynamic_cast<CDialog*>(top))
        dialog->EndDialog(1);
    return true;
}

bool CBasicEngine::RaiseFromWindow(const CString& event, const CBasicVariable& value, EHold hold, bool tick)
{
    // The handler may release the last outside reference to the engine, which is still needed
    // below when an exception is caught.
    std::shared_ptr<CBasicEngine> keep = shared_from_this();
    try
    {
        // The handler receives the control's value as its single argument.
        CBasicVarArray args(1, value);
        return RaiseOutside(event, args, hold, tick);
    }
    catch (CException* e)
    {
        // Cancel in an error box: the script ends here, with the dialogs it opened.
        e->Delete();
        EndAfterCancel();
        return false;
    }
    catch (const std::bad_alloc&)
    {
        EndAfterNoMemory();
        return false;
    }
}

// Reached from inside a catch block, where the neighbouring catch clauses no longer apply. The
// cancel exception that the error box may throw is therefore caught here; whichever way the box is
// left, the script ends.
void CBasicEngine::EndAfterNoMemory()
{
    try
    {
        ReportError(50);
    }
    catch (CUserException* e)
    {
        e->Delete();
    }
    EndAfterCancel();
}

// Ends the script for good while its windows may still be on the call stack. Nothing is destroyed
// here; the running statements unwind by themselves once their dialogs return.
void CBasicEngine::EndAfterCancel()
{
    // The flags come first: the block-reading loops return on m_bHalt, and ExecDialog then reports
    // no error for a dialog that is ending.
    m_bCancelled = true;
    m_bHalt = true;
    m_bStop = true;
    // Nothing of the script runs any more: no handler is called, no held event delivered, no
    // watched variable or tick raises anything.
    m_EventTable.clear();
    ClearHeld();
    for (auto& v : m_Variables)
        v.second->RemoveChangeEvent();
    ExecTimerStop();
    COMPortCloseAll();
    // Last, after the sources of events are gone, so that closing the windows does not start the
    // script again.
    EndOpenDialogs();
}
