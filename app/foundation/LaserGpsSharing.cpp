#include "foundation/LaserGpsSharing.h"

#include "foundation/AppHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/Sound.h"

namespace
{
CLaserGpsServices* g_laserGps = nullptr;
bool g_bShowEmulationWarning = true;

int ShowString(UINT id, UINT flags)
{
    return ShowMessageId(id, flags);
}
} // namespace

void SetLaserGpsServices(CLaserGpsServices* services)
{
    g_laserGps = services;
}

bool IsLaserOnGpsPort()
{
    return g_laserGps && g_laserGps->GetLaserPort() == g_laserGps->GetGpsPort();
}

bool PauseGpsForLaser()
{
    if (g_laserGps)
        g_laserGps->PauseGps();
    const bool shared = IsLaserOnGpsPort();
    if (shared)
        ShowString(IDS_CONNECT_LASER, MB_OK);
    return shared;
}

void ResumeGpsAfterLaser(bool prompt)
{
    if (prompt)
        ShowString(IDS_RECONNECT_RECEIVER, MB_OK);
    if (g_laserGps)
        g_laserGps->ResumeGps();
}

bool TakeLaserShot(CLaserShot& shot)
{
    if (!g_laserGps)
        return false;
    // The wait runs the message queue, so the command that asked for the shot (a Shot button)
    // can come again meanwhile: that second request is refused, and the first wait keeps its
    // box, its port and its way out.
    static bool s_bWaiting = false;
    if (s_bWaiting)
    {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    struct Waiting
    {
        Waiting() { s_bWaiting = true; }
        ~Waiting() { s_bWaiting = false; }
    } waiting;
    g_laserGps->ShowWaitDialog();
    if (!g_laserGps->OpenLaser())
    {
        // A laser on built-in Bluetooth is told why its port did not open.
        const CString reason = g_laserGps->GetLaserFailure();
        if (reason.IsEmpty())
            ShowString(IDS_LASER_ERROR, MB_OK);
        else
        {
            RegisterProgramResources();
            CString text;
            text.LoadString(IDS_LASER_ERROR);
            ShowMessage(text + L"\n\n" + reason, MB_OK);
        }
        g_laserGps->CloseWaitDialog();
        return false;
    }
    // The wait is a modal loop of the window layer: a close request ends it as a Cancel.
    CModalLoopScope loop;
    bool cancel = false;
    while (true)
    {
        if (g_laserGps->IsWaitCancelled() || loop.Ended())
        {
            g_laserGps->CloseLaser();
            g_laserGps->CloseWaitDialog();
            return false;
        }
        PumpIdleMessages();
        if (g_laserGps->ReadMeasurement(shot, cancel))
            break;
    }
    g_laserGps->CloseLaser();
    g_laserGps->CloseWaitDialog();
    g_laserGps->SetCurrentLaserShot(shot);
    return true;
}

void ShowGpsEmulationWarning()
{
    if (!g_bShowEmulationWarning)
        return;
    RegisterProgramResources();
    CString text;
    text.LoadString(IDS_GPS_EMULATION_WARNING);
    if (ShowMessageDontAsk(true, text, MB_OK | MB_ICONEXCLAMATION) < 0)
        g_bShowEmulationWarning = false;
}

void ResetGpsEmulationWarning()
{
    g_bShowEmulationWarning = true;
}
