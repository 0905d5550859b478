#include "gps/CAck.h"

#include "core/Messages.h"
#include "core/Time.h"
#include "gps/CGPSData.h"
#include "ui/DialogTemplate.h"
#include "ui/WinApp.h"

std::atomic<bool> CAck::m_bGotAck{false};

BEGIN_MESSAGE_MAP(CAck, CDialog)
ON_MESSAGE(WM_PRECISE_TIMER, &CAck::OnPreciseTimer)
END_MESSAGE_MAP()

const DialogTemplate& CAck::Template()
{
    static const DialogTemplate t = []
    {
        DialogTemplate d;
        d.cx = 133;
        d.cy = 31;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        d.items = {{IDC_STATIC, WC_STATIC, L"Please wait while resetting receiver", 4, 11, 125, 9,
                    WS_VISIBLE | SS_CENTER, 0}};
        return d;
    }();
    return t;
}

void CAck::RegisterTemplate()
{
    if (!FindDialogTemplate(IDD))
        RegisterDialogTemplate(IDD, Template());
}

CAck::CAck(CWnd* pParent) : CDialog(IDD, pParent)
{
    RegisterTemplate();
    // A small window centred on its owner, not the shell's full-screen dialog.
    m_bFullScreen = FALSE;
    m_bGotAck = false;
}

CAck::~CAck()
{
    m_Timer.Stop();
    if (m_hWnd)
        DestroyWindow();
}

LRESULT CAck::OnPreciseTimer(WPARAM, LPARAM)
{
    m_bTimedOut = true;
    return 0;
}

void CAck::OnNewGPSData(CGPSData* record)
{
    if (record && record->m_Status.m_bAckReceived)
        m_bGotAck = true;
}

void CAck::OnAckState(bool ackReceived)
{
    if (ackReceived)
        m_bGotAck = true;
}

bool CAck::Wait(int milliseconds)
{
    CWaitCursor cursor;
    m_bTimedOut = false;
    // Without a tick the loop could only end on an acknowledgement: refuse what cannot tick.
    if (m_Timer.Start(m_hWnd, milliseconds) == 0)
        return m_bGotAck;
    bool got = true;
    while (!m_bGotAck)
    {
        // The dialog closed by the user stays (hidden) and still ticks; a destroyed one would not.
        if (m_bTimedOut || !::IsWindow(m_hWnd))
        {
            got = m_bGotAck;
            break;
        }
        // Give the processor away briefly, then handle everything waiting in this thread's
        // queue: the timer's tick, the main window's posted fixes, input.
        Sleep(1);
        AfxPumpPendingMessages();
    }
    m_Timer.Stop();
    return got;
}
