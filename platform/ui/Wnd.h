// Windows of the headless window layer.
//
// A window is a record behind a window id of the core (core/Messages.h): class, procedure, style,
// rectangle, text, parent, owner, children in z-order, update rectangle. It belongs to the thread
// that created it; messages reach its procedure through the core's queues. Window classes
// (RegisterClass) give the procedure of windows created by class name (CreateWindowEx).
// Rectangles of child windows are kept in their parent's client coordinates, those of top-level
// windows in screen coordinates. Top-level windows show their caption in the shell's bar, so a
// caption takes no room in the window; WS_BORDER/WS_DLGFRAME/WS_THICKFRAME take 1 pixel on each
// side, WS_EX_CLIENTEDGE 2 and WS_EX_STATICEDGE 1.
//
// CWnd is the class-library object on such a window: its procedure passes each message to
// CWnd::WindowProc -> OnWndMsg -> the message map -> DefWindowProc. The permanent map links a
// handle to its CWnd for the window's life (FromHandlePermanent); FromHandle also gives a
// temporary object for windows that have none, kept until that window is destroyed.
#pragma once

#include "ui/MsgMap.h"

#include "core/CString.h"

// ---- Window classes and windows -------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc);
// Fails while windows of the class exist.
BOOL UnregisterClass(LPCTSTR className, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCTSTR className, LPWNDCLASS wc);
int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount);

// Creates a window of a registered class on the calling thread. WM_NCCREATE and WM_CREATE are
// sent with the CREATESTRUCT; a FALSE / -1 answer destroys the window and gives null. Then
// WM_SIZE and WM_MOVE, and WM_SHOWWINDOW for a window created visible. CW_USEDEFAULT places a
// top-level window over the whole screen. For child windows hMenu is the control id.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param);
inline HWND CreateWindow(LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE hInstance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, hInstance,
                          param);
}
// Destroys the window, its owned windows and its children (owner thread only): WM_DESTROY to
// the window and then to its children, WM_NCDESTROY to each once its children are gone.
BOOL DestroyWindow(HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLong(HWND hwnd, int index);
// Returns the previous value. GWL_STYLE/GWL_EXSTYLE send WM_STYLECHANGING/WM_STYLECHANGED;
// non-negative indices address the class's extra bytes (cbWndExtra) in steps of LONG_PTR.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
#define GetWindowLongW GetWindowLong
#define SetWindowLongW SetWindowLong
#define GetWindowLongPtr GetWindowLong
#define SetWindowLongPtr SetWindowLong
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID

// ---- Hierarchy --------------------------------------------------------------------------------

HWND GetParent(HWND hwnd); // the parent of a child window, else the owner
HWND SetParent(HWND child, HWND newParent);
// GW_CHILD of the desktop (a null window) is the first top-level window; the top-level windows
// are walked on from it with GW_HWNDNEXT.
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND parent); // parent null: the top-level windows
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow();
// Top-level windows by class and/or title (null matches any); exact, case-sensitive title.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

// Windows of other programs (published by the layer between programs, ui/Publish.h): when set,
// FindWindow, GetWindowText and GetClassName fall back on these for names and handles not of this
// process. The walk of the top-level windows (GetWindow with GW_HWNDFIRST/LAST/NEXT/PREV, and
// GW_CHILD of the desktop when this process has no top-level window) goes on after this process's
// last top-level window into the other programs' windows in the order nextWindow gives them.
// For their handles IsWindowVisible, GetWindow(GW_OWNER), GetParent and GetWindowLong
// (GWL_STYLE, GWL_EXSTYLE, GWL_HWNDPARENT) answer from getWindowInfo.
struct AFX_REMOTE_WINDOW_INFO;
struct AFX_REMOTE_WINDOW_HOOKS
{
    HWND (*findWindow)(LPCTSTR className, LPCTSTR windowName);
    int (*getWindowText)(HWND hwnd, LPTSTR buffer, int maxCount);
    int (*getClassName)(HWND hwnd, LPTSTR buffer, int maxCount);
    // The other programs' window that follows after (a handle given by this hook) in a fixed
    // order; after null: the first one. Null at the end, or when after is no such handle.
    HWND (*nextWindow)(HWND after);
    // The current state of such a window; FALSE when hwnd is none (or its window is gone).
    BOOL (*getWindowInfo)(HWND hwnd, AFX_REMOTE_WINDOW_INFO* info);
};
void AfxSetRemoteWindowHooks(const AFX_REMOTE_WINDOW_HOOKS* hooks);
// The owner that GetWindow(GW_OWNER) and GetParent give for another program's window that has an
// owner there: not null, and no window (the owner itself cannot be reached from this process).
#define AFX_HWND_REMOTE_OWNER HwndFromId(0xFFFFFFFFu)

// ---- State --------------------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsWindowVisible(HWND hwnd);           // the window and all its ancestors have WS_VISIBLE
BOOL EnableWindow(HWND hwnd, BOOL enable); // returns TRUE when it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hwnd);

// Key events as the keyboard driver makes them: WM_KEYDOWN (or WM_KEYUP with KEYEVENTF_KEYUP)
// for the key, posted to the focus window (else the active window). KEYEVENTF_SILENT only asks
// for no key click, which a headless device does not make anyway.
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo);

// ---- Text ---------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, LPTSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
BOOL SetDlgItemText(HWND dlg, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dlg, int id, LPTSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Geometry -----------------------------------------------------------------------------------

BOOL GetWindowRect(HWND hwnd, LPRECT rect); // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect); // (0, 0, width, height) of the client area
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Deferred window positioning: the moves collected between Begin and End are applied together
// by EndDeferWindowPos (each as SetWindowPos would). DeferWindowPos returns the handle to use for
// the next call, or null (the whole batch dropped) for a window that does not exist.
using HDWP = struct HDWP__*;
HDWP BeginDeferWindowPos(int numWindows);
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Converts points from one window's client coordinates to another's (null: the screen).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// The visible, deepest window at a screen point (disabled windows included).
HWND WindowFromPoint(POINT screenPoint);
// The visible child of parent at a point of parent's client area, the parent itself when none.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

// ---- Painting -----------------------------------------------------------------------------------

// Adds a rectangle (client coordinates; null: all) to the update rectangle. Children are
// invalidated with the parent unless the parent has WS_CLIPCHILDREN.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
// The update rectangle (client coordinates); FALSE when nothing is to be painted.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Sends WM_PAINT now when the window has something to paint.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN region, UINT flags);
// For the painting code (BeginPaint): hands over the update rectangle and whether the
// background is to be erased, and validates the window. FALSE when it had nothing to paint
// (rect then holds the client rectangle).
BOOL AfxTakeUpdateRect(HWND hwnd, LPRECT rect, BOOL* erase);
// For the scroll bars: a window's own bar (SB_HORZ / SB_VERT) is shown or not; the client area
// gives it room. WM_SIZE follows a change, and the window is invalidated.
void AfxSetScrollBarRoom(HWND hwnd, int nBar, BOOL shown);
// The bar's rectangle in window coordinates (0, 0 at the window's top-left corner); FALSE when
// it is not shown.
BOOL AfxGetScrollBarRect(HWND hwnd, int nBar, LPRECT rect);
// The class background brush (WNDCLASS::hbrBackground) of a window.
HBRUSH AfxGetClassBackground(HWND hwnd);
// Calls hook(hwnd) for every window as it is finally destroyed (the drawing layer frees the
// window's pixels there). Several hooks may be added.
void AfxAddWindowDestroyHook(void (*hook)(HWND));

// ---- Screen -------------------------------------------------------------------------------------

// The screen is 240 x 320 pixels unless set otherwise (tests and the display back end).
void AfxSetScreenSize(int width, int height);
int GetSystemMetrics(int index);
// The screen's device capabilities (HORZRES, VERTRES, BITSPIXEL, LOGPIXELSX/Y ...).
int AfxGetScreenDeviceCaps(int index);

// ---- Class-library windows ------------------------------------------------------------------

struct CCreateContext;
class CFrameWnd;
class CFont;

// Alignment and border styles of control bars (command bars).
#define CBRS_BORDER_LEFT 0x0100u
#define CBRS_BORDER_TOP 0x0200u
#define CBRS_BORDER_RIGHT 0x0400u
#define CBRS_BORDER_BOTTOM 0x0800u
#define CBRS_ALIGN_LEFT 0x1000u
#define CBRS_ALIGN_TOP 0x2000u
#define CBRS_ALIGN_RIGHT 0x4000u
#define CBRS_ALIGN_BOTTOM 0x8000u

// Flags of RunModalLoop.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

class CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    // Destroys a window still attached (on its owner thread).
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    // Insert-after places for SetWindowPos (HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST).
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    bool operator==(const CWnd& o) const { return m_hWnd == o.m_hWnd; }
    bool operator!=(const CWnd& o) const { return m_hWnd != o.m_hWnd; }

    // The object of a handle: the permanent one, or a temporary one; null for a null handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Links an existing window to this object (FALSE when either is linked already).
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Links the window and routes its messages through this object; the previous procedure
    // becomes the default procedure.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();
    // Called when the object is linked to its window, by creation or by subclassing, before
    // the window's messages reach it: controls adjust their styles here.
    virtual void PreSubclassWindow() {}

    // Creation. lpszClassName null gives the layer's plain window class.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    // May change the creation parameters; FALSE cancels the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called after the window's last message (WM_NCDESTROY); self-deleting windows delete
    // themselves here.
    virtual void PostNcDestroy();

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A parent passes a child's notification (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR*,
    // scroll messages ...) to the child first; TRUE when the child's map handled it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    // Called for each message before it is dispatched by the application's loops, from the
    // target window up through its parents; TRUE when the message was used up.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Runs PreTranslateMessage of the message's window and its parents up to the top-level
    // window (or hWndStop); TRUE when one of them used the message up.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // The template id of a dialog (0 for other windows); the test driver answers by it.
    virtual UINT GetDialogTemplateId() const { return 0; }
    // Text that the window draws itself rather than in a child control (a message box's message):
    // what the test driver matches and reports besides the caption and the children's texts.
    virtual CString GetDrawnText() const { return CString(); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE) const;

    // Hierarchy.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd);
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    CWnd* GetTopLevelParent() const;
    CWnd* GetTopLevelOwner() const;
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    BOOL IsChild(const CWnd* pWnd) const;
    static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
    int GetClassName(LPTSTR buffer, int maxCount) const { return ::GetClassName(m_hWnd, buffer, maxCount); }

    // Style.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    // State.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    static CWnd* GetForegroundWindow();
    void BringWindowToTop();
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    // Text and fonts.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    // WM_SETFONT / WM_GETFONT with the drawing layer's font objects.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // Device contexts of the client area and of the whole window (release them with ReleaseDC).
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);

    // Geometry.
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    CWnd* ChildWindowFromPoint(POINT point) const;
    static CWnd* WindowFromPoint(POINT point);

    // Painting.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL bRedraw = TRUE);

    // Places the control bars among the children with ids nIDFirst..nIDLast (in z-order): those
    // with CBRS_ALIGN_TOP along the top of the client area, the others along the bottom, each
    // the full width at its own height; the child nIDLeftOver gets what remains.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = 0,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);

    // Timers (WM_TIMER to this window).
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Modal loops: runs a nested message loop until EndModalLoop; returns its result.
    // MLF_SHOWONIDLE shows the window once the queue is empty. Each message goes through
    // the application's PreTranslateMessage chain.
    // A close request ends the loop as its Cancel (GetCancelResult); inside a paint the loop
    // does not run and returns that result at once (ui/ModalLoops.h).
    virtual int RunModalLoop(DWORD dwFlags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int nResult);
    // The result of the window's modal loop when it is left without an answer (a close request):
    // IDCANCEL unless the window says otherwise (a Yes/No box: IDNO).
    virtual int GetCancelResult() const { return IDCANCEL; }
    BOOL IsInModalLoop() const { return m_nModalDepth > 0; }

    // Command user-interface updates of the window's child controls (by control id).
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    // A message box owned by this window (ui/MessageBox.h).
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = 0);

    // Default handlers, for derived handlers to call (each runs the default processing).
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnTimer(UINT_PTR nIDEvent);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnCaptureChanged(CWnd* pWnd);
    void OnCancelMode();
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    UINT OnGetDlgCode();
    void OnEnable(BOOL bEnable);
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnSysColorChange();

    // The procedure that every class-library window runs (also the default class's procedure).
    static LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    explicit CWnd(HWND placeHolder) : m_hWnd(placeHolder) {}

    WNDPROC m_pfnSuper = nullptr; // the procedure in place before this object subclassed it
    int m_nModalDepth = 0;
    int m_nModalResult = -1;
    int m_nFlags = 0;
    friend struct CWndInternals;

    DECLARE_MESSAGE_MAP()
};

// The class name of the layer's plain window class (a CWnd created with class name null).
#define AFX_WND_CLASS L"OrvaWnd"

// Runs the PreTranslateMessage chain of the calling thread for a message: the target window and
// its parents, then the application object. TRUE when the message was used up.
BOOL AfxPreTranslateMessage(MSG* pMsg);
// Takes one message (waiting for it), runs the chain and dispatches it; FALSE at WM_QUIT (the
// quit message is put back for the outer loop).
BOOL AfxPumpMessage();
