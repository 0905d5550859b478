#include "gps/CAck.h"

#include "core/Messages.h"
#include "core/Time.h"
#include "gps/CGPSData.h"
#include "gps/GPSSupport.h"

std::atomic<bool> CAck::m_bGotAck{false};

namespace
{
std::atomic<IGpsAckDialog*> g_dialog{nullptr};
}

void GpsSetAckDialog(IGpsAckDialog* dialog)
{
    g_dialog = dialog;
}

CAck::CAck()
{
    m_bGotAck = false;
}

CAck::~CAck()
{
    m_Timer.Stop();
    Destroy();
}

bool CAck::Create()
{
    if (m_hWnd)
        return true;
    m_hWnd = RegisterWindowId(&CAck::WindowProc, this);
    if (!m_hWnd)
        return false;
    if (IGpsAckDialog* d = g_dialog.load())
    {
        if (!d->Create())
        {
            UnregisterWindowId(m_hWnd);
            m_hWnd = nullptr;
            return false;
        }
        m_bDialog = true;
    }
    return true;
}

void CAck::Destroy()
{
    m_Timer.Stop();
    if (m_bDialog)
    {
        if (IGpsAckDialog* d = g_dialog.load())
            d->Destroy();
        m_bDialog = false;
    }
    if (m_hWnd)
    {
        UnregisterWindowId(m_hWnd);
        m_hWnd = nullptr;
    }
}

LRESULT CAck::WindowProc(void* user, HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRECISE_TIMER)
        return static_cast<CAck*>(user)->OnPreciseTimer(wParam, lParam);
    return 0;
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
    if (milliseconds <= 0)
        return m_bGotAck;
    if (!m_hWnd && !Create())
        return false;
    GpsWaitCursor cursor;
    m_bTimedOut = false;
    m_Timer.Start(m_hWnd, milliseconds);
    while (!m_bGotAck)
    {
        if (m_bTimedOut)
        {
            m_Timer.Stop();
            return false;
        }
        Sleep(0);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    m_Timer.Stop();
    return true;
}
