// Wait for a receiver's acknowledgement of a command: the user-interface thread keeps handling
// its messages until a posted fix record carries the acknowledgement or a time limit passes (one
// tick of the library's precise timer).
//
// The window part (a small modeless dialog "Please wait while resetting receiver") belongs to
// the window layer; the program plugs it in through GpsSetAckDialog. Without it the wait runs
// headless on a message-only window of the calling thread.
#pragma once

#include "core/WinTypes.h"
#include "gps/CPreciseTimer.h"

#include <atomic>

class CGPSData;

// The dialog shown during a wait.
class IGpsAckDialog
{
public:
    virtual ~IGpsAckDialog() = default;
    // Shows the dialog modeless (text "Please wait while resetting receiver"); false when it
    // cannot be created.
    virtual bool Create() = 0;
    virtual void Destroy() = 0;
};
void GpsSetAckDialog(IGpsAckDialog* dialog);

class CAck
{
public:
    CAck();
    ~CAck();
    CAck(const CAck&) = delete;
    CAck& operator=(const CAck&) = delete;

    // Creates the window that receives the timer's tick (and the dialog, when one is plugged in).
    bool Create();
    void Destroy();

    // True when the acknowledgement came within the milliseconds.
    bool Wait(int milliseconds);

    static void OnNewGPSData(CGPSData* record);
    // The same for a record whose acknowledgement flag is already known.
    static void OnAckState(bool ackReceived);
    LRESULT OnPreciseTimer(WPARAM wParam, LPARAM lParam);

    static std::atomic<bool> m_bGotAck;

private:
    static LRESULT WindowProc(void* user, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    CPreciseTimer m_Timer;
    bool m_bTimedOut = false;
    HWND m_hWnd = nullptr;
    bool m_bDialog = false;
};
