// Message maps and command routing.
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() in its body and lists its handlers
// between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP() in one source file. Handlers are
// named as member pointers, e.g. ON_COMMAND(ID_FILE_OPEN, &CMyFrame::OnFileOpen); the ON_WM_*
// entries take the handler of the fixed name (OnPaint, OnSize, ...) of the class. Each entry
// compiles to a small function that unpacks the message parameters and calls the member with its
// own signature, so a handler of the wrong signature is a compile error.
//
// Lookup walks the class's map, then its base class's, up to CCmdTarget. Commands (WM_COMMAND)
// and notifications (WM_NOTIFY) go through OnCmdMsg, which frames, views and documents override
// to route a command on to other targets.
#pragma once

#include "ui/Rect.h"
#include "ui/WndTypes.h"

#include "core/CObject.h"

#include <tuple>
#include <type_traits>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CMenu;
class CScrollBar;

// Command notification codes passed to OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)
// nCode of OnCmdMsg for a WM_NOTIFY: MAKELONG(notify code, WM_NOTIFY); pExtra is an AFX_NOTIFY*.
struct AFX_NOTIFY
{
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Control notification codes (HIWORD of wParam of WM_COMMAND).
#ifndef BN_CLICKED
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#endif
#ifndef EN_CHANGE
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602
#endif
#ifndef CBN_SELCHANGE
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#endif
#ifndef LBN_SELCHANGE
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#endif
#ifndef STN_CLICKED
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3
#endif

// What a map entry's function receives.
struct AFX_MSGCALL
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;         // command or control id (commands, notifications)
    void* pExtra;     // CCmdUI* for update handlers, AFX_NOTIFY* for notifications
    LRESULT* pResult; // the message's result
};
// Calls the handler; FALSE when a handler that may decline (the _EX forms) declined.
using AFX_MSGTHUNK = BOOL (*)(CCmdTarget* target, const AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;         // window message; WM_COMMAND / WM_NOTIFY for commands and notifications
    UINT nCode;            // notification code, or CN_UPDATE_COMMAND_UI
    UINT nID;              // first control or command id
    UINT nLastID;          // last id (equal to nID outside the _RANGE forms)
    const UINT* pnMessage; // registered message: the variable that holds its number
    AFX_MSGTHUNK pfn;      // null ends the table
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Answers OnCmdMsg's question "is there a handler" without calling it.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

// Base of every object that receives commands: windows, documents, the application.
class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Looks for a handler of command nID with code nCode (CN_COMMAND, CN_UPDATE_COMMAND_UI, a
    // control notification code, or MAKELONG(code, WM_NOTIFY)) in this object's map and calls it.
    // With pHandlerInfo set it only reports the handler. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The wait cursor (an hourglass while long operations run): counted, process-wide.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Finds the entry of a message in a map chain (registered messages included).
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode,
                                                    UINT nID);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// True while at least one BeginWaitCursor has no matching EndWaitCursor.
BOOL AfxIsWaitCursorShown();

// The user-interface state of one command (menu item, command-bar button, control) asked of the
// update handlers (ON_UPDATE_COMMAND_UI).
class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;        // menu position
    CMenu* m_pMenu = nullptr; // the menu being updated, or null
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr; // the control or bar being updated, or null
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // Lets the handler pass the update on to the next target in the route.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks pTarget to update this command; when no handler answers and bDisableIfNoHndler is set,
    // the item is disabled unless a command handler exists. TRUE when a handler answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ---- Declaration and table macros -------------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                                                                                \
public:                                                                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;                                                        \
                                                                                                             \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static_assert(std::is_base_of_v<TheBaseClass, ThisClass>, "message map base");                       \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, 0, 0, 0, nullptr, nullptr                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};            \
    return &messageMap;                                                                                      \
    }

// ---- Entry functions --------------------------------------------------------------------------

namespace afx_detail
{

template <class PMF> struct MemberClass;
template <class C, class R, class... A> struct MemberClass<R (C::*)(A...)>
{
    using type = C;
};
template <class C, class R, class... A> struct MemberClass<R (C::*)(A...) const>
{
    using type = C;
};
template <auto PMF> inline auto* Target(CCmdTarget* t)
{
    return static_cast<typename MemberClass<decltype(PMF)>::type*>(t);
}
// A window pointer for a handle (CWnd::FromHandle), converted to the handler's parameter type.
CWnd* WndFromHandle(HWND hwnd);
template <class P> inline P WndAs(HWND hwnd)
{
    if constexpr (std::is_same_v<P, CWnd*>)
        return WndFromHandle(hwnd);
    else
        return static_cast<P>(WndFromHandle(hwnd));
}
// A device context for a handle (CDC::FromHandle of the drawing layer).
template <class DC> inline DC* DcFromHandle(HDC hdc)
{
    return DC::FromHandle(hdc);
}
template <class P> inline P MenuAs(HMENU hmenu)
{
    return std::remove_pointer_t<P>::FromHandle(hmenu);
}

template <class PMF> struct Args;
template <class C, class R, class... A> struct Args<R (C::*)(A...)>
{
    template <size_t I> using arg = std::tuple_element_t<I, std::tuple<A...>>;
};

// Commands and control notifications.
template <auto PMF> BOOL Command(CCmdTarget* t, const AFX_MSGCALL&)
{
    (Target<PMF>(t)->*PMF)();
    return TRUE;
}
template <auto PMF> BOOL CommandEx(CCmdTarget* t, const AFX_MSGCALL& c)
{
    return (Target<PMF>(t)->*PMF)(c.nID);
}
template <auto PMF> BOOL CommandRange(CCmdTarget* t, const AFX_MSGCALL& c)
{
    (Target<PMF>(t)->*PMF)(c.nID);
    return TRUE;
}
template <auto PMF> BOOL UpdateUI(CCmdTarget* t, const AFX_MSGCALL& c)
{
    (Target<PMF>(t)->*PMF)(static_cast<CCmdUI*>(c.pExtra));
    return TRUE;
}
template <auto PMF> BOOL Notify(CCmdTarget* t, const AFX_MSGCALL& c)
{
    auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    (Target<PMF>(t)->*PMF)(n->pNMHDR, n->pResult);
    return TRUE;
}
template <auto PMF> BOOL NotifyRange(CCmdTarget* t, const AFX_MSGCALL& c)
{
    auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    (Target<PMF>(t)->*PMF)(c.nID, n->pNMHDR, n->pResult);
    return TRUE;
}
template <auto PMF> BOOL NotifyEx(CCmdTarget* t, const AFX_MSGCALL& c)
{
    auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    return (Target<PMF>(t)->*PMF)(c.nID, n->pNMHDR, n->pResult);
}
template <auto PMF> BOOL Message(CCmdTarget* t, const AFX_MSGCALL& c)
{
    *c.pResult = (Target<PMF>(t)->*PMF)(c.wParam, c.lParam);
    return TRUE;
}
// Reflected notifications (the control handles its own notification).
template <auto PMF> BOOL NotifyReflect(CCmdTarget* t, const AFX_MSGCALL& c)
{
    (Target<PMF>(t)->*PMF)(reinterpret_cast<NMHDR*>(c.lParam), c.pResult);
    return TRUE;
}
template <auto PMF> BOOL NotifyReflectEx(CCmdTarget* t, const AFX_MSGCALL& c)
{
    return (Target<PMF>(t)->*PMF)(reinterpret_cast<NMHDR*>(c.lParam), c.pResult);
}
template <auto PMF> BOOL ControlReflectEx(CCmdTarget* t, const AFX_MSGCALL&)
{
    return (Target<PMF>(t)->*PMF)();
}

// Window messages with unpacked parameters.
#define AFX_WM_THUNK(name, body)                                                                             \
    template <auto PMF> BOOL name(CCmdTarget* t, [[maybe_unused]] const AFX_MSGCALL& c)                      \
    {                                                                                                        \
        [[maybe_unused]] auto* p = Target<PMF>(t);                                                           \
        body;                                                                                                \
        return TRUE;                                                                                         \
    }
AFX_WM_THUNK(vv, (p->*PMF)())
AFX_WM_THUNK(Create, *c.pResult = (p->*PMF)(reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
AFX_WM_THUNK(Size, (p->*PMF)(static_cast<UINT>(c.wParam), static_cast<SHORT>(LOWORD(c.lParam)),
                             static_cast<SHORT>(HIWORD(c.lParam))))
AFX_WM_THUNK(Move, (p->*PMF)(static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam))))
AFX_WM_THUNK(Mouse, (p->*PMF)(static_cast<UINT>(c.wParam), CPoint(c.lParam)))
AFX_WM_THUNK(Key, (p->*PMF)(static_cast<UINT>(c.wParam), static_cast<UINT>(LOWORD(c.lParam)),
                            static_cast<UINT>(HIWORD(c.lParam))))
AFX_WM_THUNK(Timer, (p->*PMF)(static_cast<UINT_PTR>(c.wParam)))
AFX_WM_THUNK(ShowWindow, (p->*PMF)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)))
AFX_WM_THUNK(Activate,
             (p->*PMF)(static_cast<UINT>(LOWORD(c.wParam)),
                       WndAs<typename Args<decltype(PMF)>::template arg<1>>(reinterpret_cast<HWND>(c.lParam)),
                       static_cast<BOOL>(HIWORD(c.wParam))))
AFX_WM_THUNK(SettingChange, (p->*PMF)(static_cast<UINT>(c.wParam), reinterpret_cast<LPCTSTR>(c.lParam)))
AFX_WM_THUNK(
    Focus, (p->*PMF)(WndAs<typename Args<decltype(PMF)>::template arg<0>>(reinterpret_cast<HWND>(c.wParam))))
AFX_WM_THUNK(CaptureChanged, (p->*PMF)(WndAs<typename Args<decltype(PMF)>::template arg<0>>(
                                 reinterpret_cast<HWND>(c.lParam))))
AFX_WM_THUNK(CopyData, *c.pResult = (p->*PMF)(WndAs<typename Args<decltype(PMF)>::template arg<0>>(
                                                  reinterpret_cast<HWND>(c.wParam)),
                                              reinterpret_cast<COPYDATASTRUCT*>(c.lParam)))
AFX_WM_THUNK(
    Scroll,
    (p->*PMF)(static_cast<UINT>(LOWORD(c.wParam)), static_cast<UINT>(static_cast<SHORT>(HIWORD(c.wParam))),
              WndAs<typename Args<decltype(PMF)>::template arg<2>>(reinterpret_cast<HWND>(c.lParam))))
AFX_WM_THUNK(
    EraseBkgnd,
    *c.pResult = (p->*PMF)(DcFromHandle<std::remove_pointer_t<typename Args<decltype(PMF)>::template arg<0>>>(
        reinterpret_cast<HDC>(c.wParam))))
AFX_WM_THUNK(CtlColor,
             *c.pResult = reinterpret_cast<LRESULT>((p->*PMF)(
                 DcFromHandle<std::remove_pointer_t<typename Args<decltype(PMF)>::template arg<0>>>(
                     reinterpret_cast<HDC>(c.wParam)),
                 WndAs<typename Args<decltype(PMF)>::template arg<1>>(reinterpret_cast<HWND>(c.lParam)),
                 static_cast<UINT>(c.message - WM_CTLCOLORMSGBOX))))
AFX_WM_THUNK(DrawItem, (p->*PMF)(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)))
AFX_WM_THUNK(MeasureItem,
             (p->*PMF)(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)))
AFX_WM_THUNK(GetDlgCode, *c.pResult = static_cast<LRESULT>((p->*PMF)()))
AFX_WM_THUNK(Enable, (p->*PMF)(static_cast<BOOL>(c.wParam)))
AFX_WM_THUNK(WindowPos, (p->*PMF)(reinterpret_cast<WINDOWPOS*>(c.lParam)))
AFX_WM_THUNK(ContextMenu,
             (p->*PMF)(WndAs<typename Args<decltype(PMF)>::template arg<0>>(reinterpret_cast<HWND>(c.wParam)),
                       CPoint(c.lParam)))
AFX_WM_THUNK(
    InitMenuPopup,
    (p->*PMF)(MenuAs<typename Args<decltype(PMF)>::template arg<0>>(reinterpret_cast<HMENU>(c.wParam)),
              static_cast<UINT>(LOWORD(c.lParam)), static_cast<BOOL>(HIWORD(c.lParam))))
// Reflected draw/measure/colour messages on the control itself.
AFX_WM_THUNK(DrawItemReflect, (p->*PMF)(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)))
AFX_WM_THUNK(MeasureItemReflect, (p->*PMF)(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)))
AFX_WM_THUNK(CtlColorReflect,
             *c.pResult = reinterpret_cast<LRESULT>(
                 (p->*PMF)(DcFromHandle<std::remove_pointer_t<typename Args<decltype(PMF)>::template arg<0>>>(
                               reinterpret_cast<HDC>(c.wParam)),
                           static_cast<UINT>(c.message - WM_CTLCOLORMSGBOX))))
#undef AFX_WM_THUNK

} // namespace afx_detail

// WM_CTLCOLOR stands for the whole WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC family in a map.
#define WM_CTLCOLOR 0x0019

#define AFX_ENTRY(msg, code, id, last, thunk)                                                                \
    {static_cast<UINT>(msg),                                                                                 \
     static_cast<UINT>(code),                                                                                \
     static_cast<UINT>(id),                                                                                  \
     static_cast<UINT>(last),                                                                                \
     nullptr,                                                                                                \
     thunk},

#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, &afx_detail::Command<fn>)
#define ON_COMMAND_EX(id, fn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, &afx_detail::CommandEx<fn>)
#define ON_COMMAND_RANGE(first, last, fn)                                                                    \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, first, last, &afx_detail::CommandRange<fn>)
#define ON_COMMAND_EX_RANGE(first, last, fn)                                                                 \
    AFX_ENTRY(WM_COMMAND, CN_COMMAND, first, last, &afx_detail::CommandEx<fn>)
#define ON_UPDATE_COMMAND_UI(id, fn)                                                                         \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, &afx_detail::UpdateUI<fn>)
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                          \
    AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, first, last, &afx_detail::UpdateUI<fn>)
#define ON_CONTROL(code, id, fn) AFX_ENTRY(WM_COMMAND, code, id, id, &afx_detail::Command<fn>)
#define ON_CONTROL_RANGE(code, first, last, fn)                                                              \
    AFX_ENTRY(WM_COMMAND, code, first, last, &afx_detail::CommandRange<fn>)
#define ON_NOTIFY(code, id, fn) AFX_ENTRY(WM_NOTIFY, code, id, id, &afx_detail::Notify<fn>)
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                               \
    AFX_ENTRY(WM_NOTIFY, code, first, last, &afx_detail::NotifyRange<fn>)
#define ON_NOTIFY_EX(code, id, fn) AFX_ENTRY(WM_NOTIFY, code, id, id, &afx_detail::NotifyEx<fn>)
#define ON_NOTIFY_EX_RANGE(code, first, last, fn)                                                            \
    AFX_ENTRY(WM_NOTIFY, code, first, last, &afx_detail::NotifyEx<fn>)
#define ON_MESSAGE(msg, fn) AFX_ENTRY(msg, 0, 0, 0, &afx_detail::Message<fn>)
#define ON_REGISTERED_MESSAGE(var, fn) {0, 0, 0, 0, &var, &afx_detail::Message<fn>},
// Reflected notifications, handled by the control that sent them.
#define ON_NOTIFY_REFLECT(code, fn)                                                                          \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, &afx_detail::NotifyReflect<fn>)
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                                       \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, &afx_detail::NotifyReflectEx<fn>)
#define ON_CONTROL_REFLECT(code, fn)                                                                         \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, &afx_detail::Command<fn>)
#define ON_CONTROL_REFLECT_EX(code, fn)                                                                      \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, &afx_detail::ControlReflectEx<fn>)
#define ON_WM_DRAWITEM_REFLECT()                                                                             \
    AFX_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, &afx_detail::DrawItemReflect<&ThisClass::DrawItem>)
#define ON_WM_MEASUREITEM_REFLECT()                                                                          \
    AFX_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0,                                                     \
              &afx_detail::MeasureItemReflect<&ThisClass::MeasureItem>)
#define ON_WM_CTLCOLOR_REFLECT()                                                                             \
    AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, &afx_detail::CtlColorReflect<&ThisClass::CtlColor>)

// Control notifications by control kind.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)

// Window messages; the handler has the fixed name and signature shown.
#define AFX_WM(msg, thunk, fn) AFX_ENTRY(msg, 0, 0, 0, &afx_detail::thunk<&ThisClass::fn>)
#define ON_WM_CREATE() AFX_WM(WM_CREATE, Create, OnCreate)      // int OnCreate(LPCREATESTRUCT)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, vv, OnDestroy)       // void OnDestroy()
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, vv, OnNcDestroy) // void OnNcDestroy()
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, vv, OnClose)             // void OnClose()
#define ON_WM_PAINT() AFX_WM(WM_PAINT, vv, OnPaint)             // void OnPaint()
#define ON_WM_SIZE() AFX_WM(WM_SIZE, Size, OnSize)              // void OnSize(UINT, int cx, int cy)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, Move, OnMove)              // void OnMove(int x, int y)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, EraseBkgnd, OnEraseBkgnd) // BOOL OnEraseBkgnd(CDC*)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, ShowWindow, OnShowWindow) // void OnShowWindow(BOOL, UINT)
#define ON_WM_ACTIVATE() AFX_WM(WM_ACTIVATE, Activate, OnActivate) // void OnActivate(UINT, CWnd*, BOOL)
#define ON_WM_SETTINGCHANGE() AFX_WM(WM_SETTINGCHANGE, SettingChange, OnSettingChange) // (UINT, LPCTSTR)
#define ON_WM_LBUTTONDOWN() AFX_WM(WM_LBUTTONDOWN, Mouse, OnLButtonDown) // void (UINT nFlags, CPoint)
#define ON_WM_LBUTTONUP() AFX_WM(WM_LBUTTONUP, Mouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM(WM_LBUTTONDBLCLK, Mouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM(WM_RBUTTONDOWN, Mouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM(WM_RBUTTONUP, Mouse, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WM(WM_MOUSEMOVE, Mouse, OnMouseMove)
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, Key, OnKeyDown) // void (UINT nChar, UINT nRepCnt, UINT nFlags)
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, Key, OnKeyUp)
#define ON_WM_CHAR() AFX_WM(WM_CHAR, Key, OnChar)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, Timer, OnTimer)             // void OnTimer(UINT_PTR)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, Focus, OnSetFocus)    // void OnSetFocus(CWnd* pOld)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, Focus, OnKillFocus) // void OnKillFocus(CWnd* pNew)
#define ON_WM_CAPTURECHANGED() AFX_WM(WM_CAPTURECHANGED, CaptureChanged, OnCaptureChanged) // (CWnd*)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, vv, OnCancelMode)
#define ON_WM_COPYDATA() AFX_WM(WM_COPYDATA, CopyData, OnCopyData) // BOOL (CWnd*, COPYDATASTRUCT*)
#define ON_WM_HSCROLL() AFX_WM(WM_HSCROLL, Scroll, OnHScroll)      // void (UINT, UINT, CScrollBar*)
#define ON_WM_VSCROLL() AFX_WM(WM_VSCROLL, Scroll, OnVScroll)
#define ON_WM_CTLCOLOR() AFX_WM(WM_CTLCOLOR, CtlColor, OnCtlColor) // HBRUSH (CDC*, CWnd*, UINT)
#define ON_WM_DRAWITEM() AFX_WM(WM_DRAWITEM, DrawItem, OnDrawItem) // void (int, LPDRAWITEMSTRUCT)
#define ON_WM_MEASUREITEM() AFX_WM(WM_MEASUREITEM, MeasureItem, OnMeasureItem)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, GetDlgCode, OnGetDlgCode) // UINT OnGetDlgCode()
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, Enable, OnEnable)                 // void OnEnable(BOOL)
#define ON_WM_WINDOWPOSCHANGED() AFX_WM(WM_WINDOWPOSCHANGED, WindowPos, OnWindowPosChanged) // (WINDOWPOS*)
#define ON_WM_WINDOWPOSCHANGING() AFX_WM(WM_WINDOWPOSCHANGING, WindowPos, OnWindowPosChanging)
#define ON_WM_CONTEXTMENU() AFX_WM(WM_CONTEXTMENU, ContextMenu, OnContextMenu)         // (CWnd*, CPoint)
#define ON_WM_INITMENUPOPUP() AFX_WM(WM_INITMENUPOPUP, InitMenuPopup, OnInitMenuPopup) // (CMenu*, UINT, BOOL)
#define ON_WM_SYSCOLORCHANGE() AFX_WM(WM_SYSCOLORCHANGE, vv, OnSysColorChange)
