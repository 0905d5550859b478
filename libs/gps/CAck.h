// Wait for a receiver's acknowledgement of a command. A small modeless dialog ("Please wait while
// resetting receiver") receives the ticks of the library's precise timer while the waiting loop
// keeps the user-interface thread's messages flowing, until a posted fix record carries the
// acknowledgement or one tick (the time limit) has passed.
//
// The library carries the dialog's template itself (resource id CAck::IDD) and registers it with
// the window layer's template registry whenever a CAck is constructed and the id has no template.
// The caller creates the dialog window before the wait (Create(CAck::IDD, parent)), shows it when
// there is a user to see it, and destroys it after. A user who closes the dialog only hides it:
// the wait still ends on the acknowledgement or the time limit.
#pragma once

#include "core/WinTypes.h"
#include "gps/CPreciseTimer.h"
#include "ui/Dialog.h"

#include <atomic>

class CGPSData;
struct DialogTemplate;

class CAck : public CDialog
{
public:
    enum
    {
        IDD = 129
    };

    explicit CAck(CWnd* pParent = nullptr);
    ~CAck() override;
    CAck(const CAck&) = delete;
    CAck& operator=(const CAck&) = delete;

    // True when the acknowledgement came within the milliseconds; false on the time limit, when
    // the milliseconds are not above 0, or when the dialog window is gone (no tick can come then).
    bool Wait(int milliseconds);

    // Called for every record the receiver thread posts: notes an acknowledgement it carries.
    static void OnNewGPSData(CGPSData* record);
    // The same for a record whose acknowledgement flag is already known.
    static void OnAckState(bool ackReceived);
    LRESULT OnPreciseTimer(WPARAM wParam, LPARAM lParam);

    // The dialog's template as the library registers it.
    static const DialogTemplate& Template();
    // Registers the template under IDD (again when it was removed).
    static void RegisterTemplate();

    // Written on the receiver thread, read by the waiting loop.
    static std::atomic<bool> m_bGotAck;

private:
    gps::CPreciseTimer m_Timer;
    bool m_bTimedOut = false;

    DECLARE_MESSAGE_MAP()
};
