/*
 * Builds dialogs from templates, runs them modally or modelessly, and handles their keyboard,
 * default button and data exchange. Both ways of opening meet in CreateFromTemplate, which makes
 * the window, its font and its controls before it sends WM_INITDIALOG, so that OnInitDialog can
 * already load the controls through UpdateData. DoModal disables the owner, loops until EndDialog
 * supplies a result, and enables the owner again before the window is destroyed.
 * PreTranslateMessage hands keys to IsDialogMessage, which turns them into focus moves or
 * WM_COMMAND messages. The saved focus and the default button's id are the state that these
 * message handlers share.
 */
#include "ui/Dialog.h"

#include "ui/ControlDefs.h"
#include "ui/ControlImpl.h"
#include "ui/Controls.h"
#include "ui/DDX.h"
#include "ui/DialogTemplate.h"
#include "ui/Gdi.h"
#include "ui/ModalLoops.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <cstdint>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::HandleOK)
ON_COMMAND(IDCANCEL, &CDialog::HandleCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_MESSAGE(WM_NEXTDLGCTL, &CDialog::HandleNextDlgCtrl)
ON_MESSAGE(DM_GETDEFID, &CDialog::HandleGetDefId)
ON_MESSAGE(DM_SETDEFID, &CDialog::HandleSetDefId)
ON_MESSAGE(WM_SETFOCUS, &CDialog::HandleSetFocus)
ON_MESSAGE(WM_ACTIVATE, &CDialog::HandleActivate)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Called for every dialog created; the once_flag keeps the registration to a single run, whichever
// thread comes first.
void RegisterDialogClass()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       wc.style = CS_GLOBALCLASS;
                       wc.lpfnWndProc = &DialogClassProc;
                       wc.hbrBackground = ::GetSysColorBrush(COLOR_STATIC);
                       wc.lpszClassName = WC_DIALOG;
                       ::RegisterClass(&wc);
                   });
}

// Asks a control which keys it wants and what kind it is. No window gives 0, which reads as no
// wishes.
UINT DlgCode(HWND hwnd)
{
    return hwnd ? static_cast<UINT>(::SendMessage(hwnd, WM_GETDLGCODE, 0, 0)) : 0;
}

// Looks at the control's own WS_VISIBLE bit rather than at real visibility, so it also works while
// the dialog is still hidden, as when CreateFromTemplate seeks the first control.
bool IsTabStop(HWND hwnd)
{
    DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls of a dialog in tab order (its direct children in z-order).
std::vector<HWND> Children(HWND dlg)
{
    std::vector<HWND> out;
    for (HWND w = ::GetWindow(dlg, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        out.push_back(w);
    return out;
}

// The child of dlg that contains hwnd (hwnd itself when it is a direct child).
HWND DirectChild(HWND dlg, HWND hwnd)
{
    // Ends with null when hwnd is null or lies outside dlg; callers take that as "no starting
    // point".
    while (hwnd && ::GetParent(hwnd) != dlg)
        hwnd = ::GetParent(hwnd);
    return hwnd;
}

// Focuses a control as the dialog manager does: an edit control gets its whole text selected.
void FocusControl(HWND ctl)
{
    if (!ctl)
        return;
    if (DlgCode(ctl) & DLGC_HASSETSEL)
        ::SendMessage(ctl, EM_SETSEL, 0, -1);
    ::SetFocus(ctl);
}

LOGFONTW DialogLogFont(const DialogTemplate& t)
{
    LOGFONTW lf{};
    int dpi = ::AfxGetScreenDeviceCaps(LOGPIXELSY);
    if (dpi <= 0)
        dpi = 96;
    int pt = t.fontPointSize > 0 ? t.fontPointSize : 8;
    // A negative height asks for the character height rather than the cell height. Adding 36, half
    // of 72, rounds to the nearest pixel: 8 points at 96 dpi give (768 + 36) / 72 = 11, so -11.
    lf.lfHeight = -((pt * dpi + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // One place is left for the terminator, which the zeroed structure already holds; a longer
    // name is cut.
    size_t n = std::min<size_t>(t.fontName.size(), LF_FACESIZE - 1);
    std::copy_n(t.fontName.c_str(), n, lf.lfFaceName);
    return lf;
}
} // namespace

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> kids = Children(hDlg);
    if (kids.empty())
        return nullptr;
    int n = static_cast<int>(kids.size());
    HWND start = DirectChild(hDlg, hCtl);
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (kids[static_cast<size_t>(i)] == start)
            at = i;
    int step = bPrevious ? -1 : 1;
    // Without a starting control the walk begins just outside the list, so that its first step
    // lands on the first child going forward (-1 to 0) or on the last going back (n to n - 1).
    int i = at < 0 ? (bPrevious ? n : -1) : at;
    for (int k = 0; k < n; ++k)
    {
        // Adding n keeps the remainder from going negative: with 5 children, a step back from 0
        // gives (0 - 1 + 5) % 5 = 4. The n steps come round to the starting control last.
        i = (i + step + n) % n;
        if (IsTabStop(kids[static_cast<size_t>(i)]))
            return kids[static_cast<size_t>(i)];
    }
    // No tab stop at all: the focus may stay where it is.
    return at >= 0 ? start : nullptr;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> kids = Children(hDlg);
    HWND self = DirectChild(hDlg, hCtl);
    int n = static_cast<int>(kids.size()), at = -1;
    for (int i = 0; i < n; ++i)
        if (kids[static_cast<size_t>(i)] == self)
            at = i;
    if (at < 0)
        return nullptr;
    // The group runs from a WS_GROUP control up to the next one.
    int first = at;
    // With WS_GROUP on children 1 and 4, a start at 2 gives first = 1 and last = 3, and the arrow
    // keys circle through 1 to 3. Without a WS_GROUP before the start, the group begins at child
    // 0.
    while (first > 0 && !(::GetWindowLong(kids[static_cast<size_t>(first)], GWL_STYLE) & WS_GROUP))
        --first;
    int last = at;
    while (last + 1 < n && !(::GetWindowLong(kids[static_cast<size_t>(last) + 1], GWL_STYLE) & WS_GROUP))
        ++last;
    int size = last - first + 1;
    int i = at;
    for (int k = 0; k < size; ++k)
    {
        i = bPrevious ? (i == first ? last : i - 1) : (i == last ? first : i + 1);
        HWND w = kids[static_cast<size_t>(i)];
        DWORD style = static_cast<DWORD>(::GetWindowLong(w, GWL_STYLE));
        // Labels are passed over as well as hidden and disabled controls, since they have no use
        // for the focus.
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED) && !(DlgCode(w) & DLGC_STATIC))
            return w;
    }
    // Nothing in the group can be used, so the caller gets its own control back and can tell that
    // there is no move.
    return self;
}

BOOL SHInitDialog(PSHINITDLGINFO pshidi)
{
    if (!pshidi || !::IsWindow(pshidi->hDlg))
        return FALSE;
    if ((pshidi->dwMask & SHIDIM_FLAGS) && (pshidi->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)))
        ::SetWindowPos(pshidi->hDlg, nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                       ::GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    // The window goes while the object is still a CDialog, so CDialog's handlers run, but
    // overrides in derived classes no longer do. The font follows last, because the controls use
    // it until they are destroyed.
    if (m_hWnd)
        DestroyWindow();
    if (m_hDialogFont)
        ::DeleteObject(m_hDialogFont);
}

// Shared by the modal and modeless paths. Fails if the object already has a window, if a window
// cannot be created, or if the dialog is destroyed during WM_INITDIALOG.
BOOL CDialog::CreateFromTemplate(const DialogTemplate& t, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    RegisterDialogClass();
    AfxRegisterControlClasses();
    // Kept with the base units for MapDialogRect, which needs them after the template is gone.
    m_bPixelUnits = t.pixelUnits;
    m_baseUnits = DialogBaseUnits(t.fontPointSize);
    if (m_pParentWnd == nullptr)
        m_pParentWnd = pParentWnd;

    // Created hidden, so that no half-built dialog shows; the style is honoured at the end, after
    // OnInitDialog has filled the controls.
    DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    bool child = (style & WS_CHILD) != 0;
    if (!child)
        style |= WS_POPUP;
    HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    RECT rc = DialogUnitsToPixels(t, t.x, t.y, t.cx, t.cy);
    // Only a child dialog uses the template's position; for a top-level dialog just the size
    // counts.
    if (!child)
    {
        int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
        if (m_bFullScreen)
        {
            rc = RECT{0, 0, sw, sh};
        }
        else
        {
            // Centred on the owner (or the screen), kept on the screen.
            RECT area{0, 0, sw, sh};
            if (parent)
                ::GetWindowRect(parent, &area);
            int w = rc.right - rc.left, h = rc.bottom - rc.top;
            // An owner from 0 to 480 and a dialog 200 wide give x = 140.
            int x = area.left + (area.right - area.left - w) / 2;
            int y = area.top + (area.bottom - area.top - h) / 2;
            // The outer max wins when the dialog is larger than the screen: sw - w is then
            // negative and x becomes 0, which keeps the top left corner in view.
            x = std::max(0, std::min(x, sw - w));
            y = std::max(0, std::min(y, sh - h));
            rc = RECT{x, y, x + w, y + h};
        }
    }
    if (!CreateEx(t.exStyle, WC_DIALOG, t.caption.c_str(), style, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, parent, nullptr, nullptr))
        return FALSE;

    LOGFONTW lf = DialogLogFont(t);
    // Made once per object and used again if the dialog is created a second time; the destructor
    // deletes it.
    if (!m_hDialogFont)
        m_hDialogFont = ::CreateFontIndirect(&lf);
    if (m_hDialogFont)
        ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hDialogFont), FALSE);

    // Holds unless the template has a default push button; with several of those, the last one
    // counts.
    m_nDefId = IDOK;
    std::vector<HWND> groupBoxes;
    for (const DialogItemTemplate& item : t.items)
    {
        RECT r = DialogUnitsToPixels(t, item.x, item.y, item.cx, item.cy);
        DWORD itemStyle = (item.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
        HWND ctl = ::CreateWindowEx(item.exStyle, item.className.c_str(), item.caption.c_str(), itemStyle,
                                    r.left, r.top, r.right - r.left, r.bottom - r.top, m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), nullptr, nullptr);
        if (!ctl)
        {
            // A control of an unknown class: the template cannot be built.
            DestroyWindow();
            return FALSE;
        }
        if (m_hDialogFont)
            ::SendMessage(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(m_hDialogFont), FALSE);
        wchar_t cls[16] = {};
        ::GetClassName(ctl, cls, 16);
        // Button types are numbers in the low style bits, not flags, so they are compared under
        // the mask: BS_GROUPBOX (7) also contains the bit of BS_DEFPUSHBUTTON (1).
        if (std::wstring(cls) == WC_BUTTON && (itemStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            m_nDefId = static_cast<UINT>(item.id);
        if (std::wstring(cls) == WC_BUTTON && (itemStyle & BS_TYPEMASK) == BS_GROUPBOX)
            groupBoxes.push_back(ctl);
    }
    // A group box only frames the controls inside it: it goes below its siblings, so that they
    // show above it (the window's pixels are composed in z-order).
    for (HWND box : groupBoxes)
        ::SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // Looked up after the group boxes have moved, because the tab order is the z-order.
    HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    // The answer is OnInitDialog's: TRUE asks for the focus on the first tab stop, FALSE leaves
    // the focus where the dialog put it. The handler may also destroy the window, hence the test
    // that follows.
    LRESULT focus = SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
    if (!::IsWindow(m_hWnd))
        return FALSE;
    if (focus && first && ::IsWindow(first))
        FocusControl(first);
    if (t.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    const DialogTemplate* t = FindDialogTemplate(nIDTemplate);
    if (!t)
        return FALSE;
    DialogTemplate copy = *t;
    if (!CreateFromTemplate(copy, pParentWnd ? pParentWnd : m_pParentWnd))
        return FALSE;
    CTestDriver::ModelessCreated(this, nIDTemplate);
    // Read again, in case the window went away during the call above.
    return m_hWnd ? TRUE : FALSE;
}

BOOL CDialog::CreateIndirect(const DialogTemplate& dialog, CWnd* pParentWnd)
{
    return CreateFromTemplate(dialog, pParentWnd ? pParentWnd : m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd, size_t size)
{
    DialogTemplate t;
    // A size of 0 means that the caller does not know the length; the parser then gets SIZE_MAX as
    // its limit.
    if (!ParseDialogTemplate(lpDialogTemplate, size ? size : SIZE_MAX, t))
        return FALSE;
    return CreateIndirect(t, pParentWnd);
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* lpDialogTemplate, CWnd* pParentWnd, size_t size)
{
    DialogTemplate t;
    if (!ParseDialogTemplate(lpDialogTemplate, size ? size : SIZE_MAX, t))
        return FALSE;
    return InitModalIndirect(t, pParentWnd);
}

BOOL CDialog::InitModalIndirect(const DialogTemplate& dialog, CWnd* pParentWnd)
{
    // The dialog keeps its own copy, so the caller's template need not live until DoModal.
    m_pIndirect = std::make_unique<DialogTemplate>(dialog);
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return TRUE;
}

// Returns the value given to EndDialog, or -1 when there is no template, the object already has a
// window, or creation fails.
int CDialog::DoModal()
{
    const DialogTemplate* found = m_pIndirect ? m_pIndirect.get() : FindDialogTemplate(m_nIDTemplate);
    if (!found || m_hWnd)
        return -1;
    DialogTemplate t = *found;
    // A template written for a page can thus run as a dialog of its own.
    t.style &= ~static_cast<DWORD>(WS_CHILD);

    // The owner: the given parent's top-level window, else the application's main window.
    CWnd* owner = m_pParentWnd;
    if (!owner)
        owner = AfxGetMainWnd();
    HWND hOwner = owner ? owner->GetSafeHwnd() : nullptr;
    // Disabling only a child window would leave the rest of its top-level window usable, so the
    // search climbs to the top.
    while (hOwner && (::GetWindowLong(hOwner, GWL_STYLE) & WS_CHILD))
        hOwner = ::GetParent(hOwner);
    // An owner that is already disabled, perhaps by an outer modal dialog, must stay so when this
    // one ends.
    bool reenable = hOwner && ::IsWindowEnabled(hOwner);
    if (reenable)
        ::EnableWindow(hOwner, FALSE);

    // Set before the window exists, because OnInitDialog may already call EndDialog, which has to
    // see a modal run.
    m_bModalRunning = true;
    m_bEndRequested = false;
    m_nEndResult = IDCANCEL;
    int result = -1;
    if (CreateFromTemplate(t, hOwner ? CWnd::FromHandle(hOwner) : nullptr))
    {
        // EndDialog was called while the dialog was being created: its result stands and no loop
        // is entered.
        if (m_bEndRequested)
        {
            result = m_nEndResult;
        }
        else
        {
            ShowWindow(SW_SHOW);
            RunModalLoop(MLF_SHOWONIDLE);
            result = m_nModalResult;
            // A close request ended the dialog without an answer: it cancels as the user would
            // have, once every loop above it has returned (its Cancel stops what it started).
            if (AfxTakeEndedByClose(this) && m_hWnd && ::IsWindow(m_hWnd))
                OnCancel();
        }
    }
    m_bModalRunning = false;
    // The owner comes back before the dialog goes, so that it takes the activation.
    if (reenable && ::IsWindow(hOwner))
        ::EnableWindow(hOwner, TRUE);
    if (m_hWnd)
    {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    // Repeated after the window is gone, and also when the owner was disabled on entry.
    if (hOwner && ::IsWindow(hOwner))
        ::SetActiveWindow(hOwner);
    return result;
}

void CDialog::EndDialog(int nResult)
{
    if (!m_bModalRunning)
    {
        // Modeless: the window stays, hidden.
        if (m_hWnd)
            ShowWindow(SW_HIDE);
        return;
    }
    // Before the loop runs there is nothing to end, so the result is noted for DoModal to find
    // after creation.
    if (IsInModalLoop())
        EndModalLoop(nResult);
    else
    {
        m_bEndRequested = true;
        m_nEndResult = nResult;
    }
}

// Loads the controls from the member variables through DoDataExchange. TRUE lets
// CreateFromTemplate set the focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed check keeps the dialog open, with the user at the faulty control.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    // The old state is put back rather than cleared, so that an UpdateData called inside another
    // does not lift the outer lock too early.
    bool oldLock = m_bLockNotify;
    m_bLockNotify = true;
    BOOL ok = FALSE;
    try
    {
        DoDataExchange(&dx);
        ok = TRUE;
    }
    catch (CException* e)
    {
        // A failed check (CUserException) has shown its message; anything else is reported as
        // a failed exchange too, never as success.
        e->Delete();
    }
    m_bLockNotify = oldLock;
    return ok;
}

// A control's notification carries its window in lParam; menu commands have 0 there and are still
// routed during an exchange.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notifications that controls send while UpdateData changes them are not routed.
    if (m_bLockNotify && lParam != 0)
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (m_bLockNotify)
    {
        *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The result travels back as the answer to WM_INITDIALOG.
    return OnInitDialog();
}

void CDialog::NextDlgCtrl() const
{
    SendMessage(WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    SendMessage(WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->GetSafeHwnd()), 1);
}

LRESULT CDialog::HandleNextDlgCtrl(WPARAM wParam, LPARAM lParam)
{
    HWND target = nullptr;
    // The low word of lParam selects the meaning of wParam: nonzero, and wParam is the window to
    // focus; zero, and wParam is the direction, 0 for next and 1 for previous.
    if (LOWORD(lParam))
        target = reinterpret_cast<HWND>(wParam);
    else
        target = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), wParam != 0);
    // Windows outside this dialog are ignored.
    if (target && ::IsChild(m_hWnd, target))
        FocusControl(target);
    return 0;
}

CWnd* CDialog::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    HWND h = ::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->GetSafeHwnd() : nullptr, bPrevious);
    return h ? CWnd::FromHandle(h) : nullptr;
}

CWnd* CDialog::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    HWND h = ::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->GetSafeHwnd() : nullptr, bPrevious);
    return h ? CWnd::FromHandle(h) : nullptr;
}

BOOL CDialog::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!lpScrollInfo)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CDialog::GetScrollLimit(int nBar) const
{
    SCROLLINFO si{};
    if (!GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE))
        return 0;
    // The highest position the thumb can reach, as the page covers the end of the range: 0 to 99
    // with a page of 10 gives 99 - 9 = 90. With no page it is nMax, and a page larger than the
    // range gives nMin.
    return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

void CDialog::SetDefID(UINT nID)
{
    SendMessage(DM_SETDEFID, nID);
}

DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

LRESULT CDialog::HandleGetDefId(WPARAM, LPARAM)
{
    // The id is in the low word and the DC_HASDEFID mark in the high word, so callers of GetDefID
    // must take LOWORD.
    return MAKELONG(static_cast<WORD>(m_nDefId), DC_HASDEFID);
}

LRESULT CDialog::HandleSetDefId(WPARAM wParam, LPARAM)
{
    UINT newId = static_cast<UINT>(wParam);
    auto setStyle = [this](UINT id, DWORD type)
    {
        HWND b = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (!b)
            return;
        // Only push buttons change their look; a check box or radio button with this id keeps its
        // type.
        DWORD t = static_cast<DWORD>(::GetWindowLong(b, GWL_STYLE)) & BS_TYPEMASK;
        if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON)
            ::SendMessage(b, BM_SETSTYLE, type, TRUE);
    };
    // The old button loses its default look first, so that two are not marked at once. The same id
    // again just refreshes the style.
    if (m_nDefId != newId)
        setStyle(m_nDefId, BS_PUSHBUTTON);
    m_nDefId = newId;
    setStyle(newId, BS_DEFPUSHBUTTON);
    return TRUE;
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    // A template measured in pixels needs no conversion.
    if (!lpRect || m_bPixelUnits)
        return;
    SIZE b = m_baseUnits;
    auto scale = [](int v, int base, int div)
    {
        // Rounds to the nearest pixel, halves away from zero, alike on both sides: 7 units with
        // base 6 and divisor 4 give (42 + 2) / 4 = 11, and -7 gives -11. The wide product keeps
        // large values from overflowing. Horizontal units are quarters of the base width, vertical
        // ones eighths of the base height.
        long long p = static_cast<long long>(v) * base;
        return static_cast<int>(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
    };
    lpRect->left = scale(lpRect->left, b.cx, 4);
    lpRect->right = scale(lpRect->right, b.cx, 4);
    lpRect->top = scale(lpRect->top, b.cy, 8);
    lpRect->bottom = scale(lpRect->bottom, b.cy, 8);
}

// The dialog itself taking the focus hands it on to the control that had it when the dialog was
// left, or else to the first tab stop.
LRESULT CDialog::HandleSetFocus(WPARAM, LPARAM)
{
    // The saved control may since have been destroyed, hidden or disabled, so it is checked before
    // use.
    HWND target = m_hWndFocusSaved;
    if (!target || !::IsChild(m_hWnd, target) || !::IsWindowVisible(target) || !::IsWindowEnabled(target))
        target = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    if (target)
        FocusControl(target);
    return 0;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == orva_ctl::ChildFocusMessage())
    {
        // A control of this dialog (or of a page inside it) took the focus: remember it, and
        // tell the dialog above a page too.
        m_hWndFocusSaved = reinterpret_cast<HWND>(wParam);
        // Each page passes the message on to its parent, so that the top-level dialog also
        // remembers the control inside the page.
        if ((GetStyle() & WS_CHILD) && ::GetParent(m_hWnd))
            ::SendMessage(::GetParent(m_hWnd), message, wParam, lParam);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::HandleActivate(WPARAM wParam, LPARAM)
{
    // On losing activation the current control is noted, which HandleSetFocus returns to later.
    if (LOWORD(wParam) == WA_INACTIVE)
    {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(m_hWnd, focus))
            m_hWndFocusSaved = focus;
    }
    return Default();
}

void CDialog::OnClose()
{
    // Closing is cancelling: the base class handler is not called, so an OnCancel override decides
    // whether the dialog goes away.
    OnCancel();
}

void CDialog::OnDestroy()
{
    CWnd::OnDestroy();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // The base class has the first say; the dialog keys are tried only on what it leaves.
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    return IsDialogMessage(pMsg);
}

// TRUE means that the message is used up and must not be dispatched. Messages for windows outside
// the dialog give FALSE.
BOOL CDialog::IsDialogMessage(LPMSG msg)
{
    if (!msg || !m_hWnd || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)))
        return FALSE;
    // A dialog inside another (a page) leaves the dialog keys to the top-level dialog.
    if (GetStyle() & WS_CHILD)
        return FALSE;
    // The shift key's state, seen as its key messages pass (Shift+Tab walks backwards).
    static thread_local bool shiftDown = false;
    // Recorded before the filters below, which let key releases go by. Each thread keeps its own
    // state.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_SHIFT)
        shiftDown = msg->message == WM_KEYDOWN;
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR)
        return FALSE;
    // Keys inside a child dialog (a page) are the page's own business first.
    HWND target = msg->hwnd;
    UINT code = DlgCode(target);
    UINT key = static_cast<UINT>(msg->wParam);
    // The control wants this message itself, so no dialog key applies.
    if (code & DLGC_WANTMESSAGE)
        return FALSE;
    if (msg->message == WM_CHAR)
    {
        // The characters of the keys handled below do not reach the control.
        return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
    }
    switch (key)
    {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return FALSE;
        FocusControl(::GetNextDlgTabItem(m_hWnd, target, shiftDown ? TRUE : FALSE));
        return TRUE;
    case VK_ESCAPE:
    {
        HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
        // A disabled Cancel button blocks the key, which is still used up. With no such button the
        // command is sent all the same, with a null control.
        if (cancel && !::IsWindowEnabled(cancel))
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
    }
    case VK_RETURN:
    {
        UINT id = LOWORD(GetDefID());
        // A focused push button takes Enter for itself, ahead of the dialog's default button.
        if (code & DLGC_DEFPUSHBUTTON || code & DLGC_UNDEFPUSHBUTTON)
            id = static_cast<UINT>(::GetDlgCtrlID(target));
        HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(id));
        if (button && !::IsWindowEnabled(button))
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    {
        if (code & DLGC_WANTARROWS)
            return FALSE;
        HWND next = ::GetNextDlgGroupItem(m_hWnd, target, key == VK_LEFT || key == VK_UP);
        // The group search returns the starting control when there is no other to go to. The focus
        // may sit deeper inside a child, so direct children are compared.
        if (next && next != DirectChild(m_hWnd, target))
        {
            FocusControl(next);
            UINT nextCode = DlgCode(next);
            // Arriving by arrow key also checks an automatic radio button, through a click, so
            // that it acts as if the user had pressed it. Other radio buttons only get the focus.
            if ((nextCode & DLGC_RADIOBUTTON) &&
                (static_cast<DWORD>(::GetWindowLong(next, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                ::SendMessage(next, BM_CLICK, 0, 0);
        }
        // Used up even when the focus did not move.
        return TRUE;
    }
    default:
        return FALSE;
    }
}
