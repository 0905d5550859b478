// Messages that the library posts to the program's main window, and the window it posts to.
#pragma once

#include "core/WinTypes.h"

#include <vector>

// wParam: a heap CGPSData; the receiver of the message frees it.
constexpr UINT WM_GPS_NEW_DATA = 0x8000 + 10;
// wParam: a heap CString with the text of one framed message.
constexpr UINT WM_GPS_RAW_SENTENCE = 0x8000 + 11;
// wParam: a heap CGPSDataRaw.
constexpr UINT WM_GPS_RAW_DATA = 0x8000 + 12;
// wParam: a heap CGPSDataEphemeris.
constexpr UINT WM_GPS_EPHEMERIS = 0x8000 + 13;
// wParam: a heap CGPSBinaryMessage with the words of the binary message (may be 0 when the
// library could not allocate it); lParam 0.
constexpr UINT WM_GPS_BINARY = 0x8000 + 14;
// A notice of the receiver thread for the user (the thread never opens windows itself).
// wParam: a heap CString with the text, which the receiver frees; lParam: a GPSNoticeKind in its
// low byte (GpsNoticeKind) and, for GPS_NOTICE_PAUSE, the number of the pause above it
// (GpsNoticePause). The playback waits until the program calls CGPSEngine::ContinuePlayback with
// that number (after the user has closed the box that shows the text) or the engine stops.
constexpr UINT WM_GPS_NOTICE = 0x8000 + 15;

enum GPSNoticeKind
{
    GPS_NOTICE_ERROR = 0,
    GPS_NOTICE_PAUSE = 1
};

inline GPSNoticeKind GpsNoticeKind(LPARAM notice)
{
    return static_cast<GPSNoticeKind>(notice & 0xFF);
}
inline unsigned GpsNoticePause(LPARAM notice)
{
    return static_cast<unsigned>(static_cast<ULONG_PTR>(notice) >> 8);
}

// Words of one binary message, handed over with WM_GPS_BINARY.
struct CGPSBinaryMessage
{
    std::vector<WORD> m_Words;
};

// The program's main window; 0 until the program sets it. Posts go nowhere while it is 0.
void GpsSetMainWindow(HWND wnd);
HWND GpsGetMainWindow();
// Posts to the main window; false when there is none or the post failed (the caller then
// still owns what wParam points to).
bool GpsPostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
