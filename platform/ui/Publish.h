// Windows seen by other programs.
//
// A top-level window that other programs must find is published: a Unix-domain socket is made
// for it in the user's private folder ($XDG_RUNTIME_DIR/orva/windows, else
// /tmp/orva-<uid>/windows; both levels mode 0700, and a folder that is not the user's own, is a
// symbolic link or is open to group or others is refused). The file is named after the window:
// "<pid>+<window id in hex>+<class>+<title>", class and title in UTF-8 with every byte other than
// a letter, digit, '-' or '_' written as %XX, cut so that the whole path fits a socket address.
// The name is only a hint; who listens and what the window is now are asked over the socket.
//
// A thread per published window accepts connections; each connection carries one request and
// gets one answer:
// - window information (class, title, style, owner, visibility), answered by that thread;
// - a message, delivered to the window's owning thread with the core's SendMessage (or
//   PostMessage) and answered with the LRESULT. WM_COPYDATA always crosses; another message
//   crosses only when the receiving window has allowed it (AfxAllowRemoteMessage), and then only
//   its two integers, since a pointer means nothing in another process.
// Peers of another user are refused; the sending process is known from the socket's peer
// credentials (SO_PEERCRED).
//
// In the other programs, FindWindow, GetWindowText and GetClassName see published windows through
// proxy handles: window ids of this process that stand for a window of another. The walk of the
// top-level windows with GetWindow goes on after the program's own last top-level window through
// the proxies of the other programs' windows, ordered by process id and then window id (the order
// of AfxGetPublishedWindows); IsWindowVisible, GetWindow(GW_OWNER), GetParent and
// GetWindowLong(GWL_STYLE, GWL_EXSTYLE) answer for a proxy what its window is now (an owned
// window's owner is AFX_HWND_REMOTE_OWNER, see ui/Wnd.h). A proxy keeps a
// connection open to its window's socket and stops being a window (IsWindow FALSE) as soon as
// the window is unpublished or its program ends. SendMessage to a proxy sends the message over
// the socket and waits for the answer (at most the time-out below); while waiting, messages sent
// to the waiting threads are still handled, so a receiver may send back to the sender.
//
// WM_COPYDATA between programs: the sender's wParam names its own window. It reaches the
// receiver as a proxy of that window only when it is a window that the sending process has
// published (checked against the sender's peer credentials); otherwise wParam is 0, so an
// unpublished sender is known as such. AfxGetCopyDataPeer tells the receiver the sending process.
// Window handles inside records stay the sender's 32-bit ids; AfxRemoteWindowFromId turns such
// an id, with the sending process id, into a handle the receiver can use.
#pragma once

#include "core/CString.h"
#include "core/Messages.h"

// The largest WM_COPYDATA record that crosses between programs.
#define AFX_COPYDATA_MAX (1u << 20)

// Publishes a top-level window of this process under its current class and title; TRUE when it
// is (or already was) published. Fails for child windows, proxies and when the private folder
// cannot be used. A window is unpublished when it is destroyed.
BOOL AfxPublishWindow(HWND hwnd);
BOOL AfxUnpublishWindow(HWND hwnd);
BOOL AfxIsPublishedWindow(HWND hwnd);

// Lets another program send or post this message (other than WM_COPYDATA, which is always
// allowed) to a published window; its wParam and lParam arrive as plain numbers.
BOOL AfxAllowRemoteMessage(HWND hwnd, UINT message);

// The private folder of published windows (made when missing); empty when it cannot be used.
// The folder is worked out again from the environment on each call.
CString AfxGetPublishFolder();

// Where a message being handled came from. Filled while a window procedure handles a WM_COPYDATA
// that came from another program, for the COPYDATASTRUCT it was given; FALSE for a record sent
// from within this process (or any other pointer).
struct AFX_PEER_INFO
{
    DWORD processId;   // the sending process
    DWORD userId;      // its user (always this process's user: others are refused)
    DWORD senderId;    // the window id that the sender named in wParam (its own number space)
    HWND senderWindow; // the proxy of that window when the sender has published it, else null
};
BOOL AfxGetCopyDataPeer(const COPYDATASTRUCT* cds, AFX_PEER_INFO* info);

// Proxies of windows published by other programs.
struct AFX_REMOTE_WINDOW_INFO
{
    DWORD processId;
    DWORD windowId; // the window's id in its own process
    DWORD style;
    DWORD exStyle;
    BOOL visible;
    BOOL owned; // the window has an owner window
    WCHAR className[256];
    WCHAR title[260];
};
// TRUE for a live proxy handle.
BOOL AfxIsRemoteWindow(HWND hwnd);
// The window's current state, asked from its program; FALSE when the handle is no proxy or the
// window is gone.
BOOL AfxGetRemoteWindowInfo(HWND hwnd, AFX_REMOTE_WINDOW_INFO* info);
// The program that owns a proxy's window (0 when the handle is no proxy).
DWORD AfxGetRemoteWindowProcessId(HWND hwnd);
// A handle for window id windowId of process processId: the window itself for this process, the
// proxy of a window that process has published, else null.
HWND AfxRemoteWindowFromId(DWORD processId, DWORD windowId);
// Proxies of every window other programs have published and that answer now (at most maxCount
// into windows, by process id and then window id); returns how many there are. Socket files whose program
// has ended are removed on the way.
int AfxGetPublishedWindows(HWND* windows, int maxCount);

// How long SendMessage to a proxy waits for the answer (milliseconds, INFINITE for no limit;
// 30 s unless set). A time-out, a refused message or a window that is gone gives 0.
void AfxSetRemoteSendTimeout(DWORD milliseconds);
